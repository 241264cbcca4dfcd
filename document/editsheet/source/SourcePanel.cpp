#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"

namespace {
// Until the source panels exist, the sheet shows its default panel for source boxes.
class SourcePanel : public KindPanel
{
public:
    explicit SourcePanel(EditSheet& sheet) : m_sheet(sheet) {}
    void fill(BoxBaseObj&) override { m_sheet.showDefaultPanel(); }
    void writeBack(BoxBaseObj&) override {}

private:
    EditSheet& m_sheet;
};
}

std::unique_ptr<KindPanel> makeSourcePanel(EditSheet& sheet)
{
    return std::make_unique<SourcePanel>(sheet);
}
