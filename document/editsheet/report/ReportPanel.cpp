#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"

namespace {
// Until the report panels exist, the sheet shows its default panel for report boxes.
class ReportPanel : public KindPanel
{
public:
    explicit ReportPanel(EditSheet& sheet) : m_sheet(sheet) {}
    void fill(BoxBaseObj&) override { m_sheet.showDefaultPanel(); }
    void writeBack(BoxBaseObj&) override {}

private:
    EditSheet& m_sheet;
};
}

std::unique_ptr<KindPanel> makeReportPanel(EditSheet& sheet)
{
    return std::make_unique<ReportPanel>(sheet);
}
