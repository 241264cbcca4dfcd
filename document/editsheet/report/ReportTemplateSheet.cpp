/*
 * Binds the type and the address of a report template. The address is a plain row, while the type
 * is stored as a position in the popup and has its own functions, because the stored number can
 * lie past the items.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/processor/SheetControls.h"
#include "engine/reports/BoxReportObject.h"

#include "ui_WKLEditReportTemplateView.h"

namespace {

// The results poured into a template read from an address.
class ReportTemplateSheet : public FormSheet<BoxReportObject, Ui::WKLEditReportTemplateView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        QComboBox* type = m_form.WKLEditReportTypeTemplateTypePopUp;
        return {{"boxReportTemplateType",
                 {type},
                 [=](const Box& box) {
                     // A type past the items shows the last item.
                     SheetControls::selectPosition(
                         type, std::min(box.boxReportTemplateType(), type->count() - 1));
                 },
                 [=](Box& box) {
                     // This stores the position shown, not the number read before: with three
                     // items, a stored type of 7 selects position 2 and is written back as 2.
                     box.setBoxReportTemplateType(SheetControls::selectedPosition(type));
                 }},
                Bind::row<Box>("boxReportTemplate", m_form.WKLEditReportTypeTemplateURLField)};
    }
};

const SheetEntry<ReportTemplateSheet> reportTemplateSheetEntry("WKLEditReportTemplateView");

} // namespace
