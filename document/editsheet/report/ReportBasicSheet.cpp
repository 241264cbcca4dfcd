#include <QTableView>

#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/tables/ReportInputsTableModel.h"
#include "engine/reports/BoxReportObject.h"

#include "ui_WKLEditReportBasicView.h"

namespace {

// The inputs' results one after another, in the order of the input table, between a header
// and a footer.
class ReportBasicSheet : public FormSheet<BoxReportObject, Ui::WKLEditReportBasicView>
{
public:
    explicit ReportBasicSheet(EditSheet& sheet) : FormSheet(sheet)
    {
        // The sheet sets the table up for dragging rows when its window loads.
        m_inputs = new ReportInputsTableModel(m_form.WKLEditReportTypeBasicTableView);
        m_form.WKLEditReportTypeBasicTableView->setModel(m_inputs);
    }

    QList<FieldBinding<Box>> bindings() override
    {
        auto& ba = m_form;
        return {
            Bind::row<Box>("boxReportBasicShowSource", ba.WKLEditReportTypeBasicShowSourceCheckbox),
            Bind::row<Box>("boxReportBasicShowSourceAsLink",
                           ba.WKLEditReportTypeBasicShowSourceAsLinkCheckbox),
            Bind::row<Box>("boxReportBasicHeader", ba.WKLEditReportTypeBasicHeaderField),
            Bind::row<Box>("boxReportBasicFooter", ba.WKLEditReportTypeBasicFooterField)};
    }

protected:
    // The table reorders the inputs of the real box the copy stands for.
    void showCopy(const std::shared_ptr<BoxBaseObj>& copy) override
    {
        m_inputs->setDocument(m_sheet.creatorDoc());
        m_inputs->setEditedBox(m_sheet.inObjectToEditPointer());
        m_inputs->setObjectToEdit(copy);
    }

private:
    ReportInputsTableModel* m_inputs = nullptr;
};

const SheetEntry<ReportBasicSheet> reportBasicSheetEntry("WKLEditReportBasicView");

} // namespace
