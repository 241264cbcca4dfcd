/*
 * Ties one key of a processor box to one pop-up and enters that single-row sheet under its view
 * name.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/processors/BoxProcessorObject.h"

#include "ui_QUILEditHTMLEntitiesView.h"

namespace {

// Characters made into entities or back.
class HTMLEntitiesSheet : public FormSheet<BoxProcessorObject, Ui::QUILEditHTMLEntitiesView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& he = m_form;
        // Both directions share this one key, so the pop-up can never ask for both at once.
        return {Bind::row<Box>("htmlEntitiesToFromSetting", he.QUILEditHTMLEntitiesToFromPopUp)};
    }
};

const SheetEntry<HTMLEntitiesSheet> hTMLEntitiesSheetEntry("QUILEditHTMLEntitiesView");

} // namespace
