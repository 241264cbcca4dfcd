#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"

namespace {
// Until the results panels exist, the sheet shows its default panel for results boxes.
class ResultsPanel : public KindPanel
{
public:
    explicit ResultsPanel(EditSheet& sheet) : m_sheet(sheet) {}
    void fill(BoxBaseObj&) override { m_sheet.showDefaultPanel(); }
    void writeBack(BoxBaseObj&) override {}

private:
    EditSheet& m_sheet;
};
}

std::unique_ptr<KindPanel> makeResultsPanel(EditSheet& sheet)
{
    return std::make_unique<ResultsPanel>(sheet);
}
