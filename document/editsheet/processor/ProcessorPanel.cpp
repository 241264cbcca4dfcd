#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"

namespace {
// Until the processor panels exist, the sheet shows its default panel for processor boxes.
class ProcessorPanel : public KindPanel
{
public:
    explicit ProcessorPanel(EditSheet& sheet) : m_sheet(sheet) {}
    void fill(BoxBaseObj&) override { m_sheet.showDefaultPanel(); }
    void writeBack(BoxBaseObj&) override {}

private:
    EditSheet& m_sheet;
};
}

std::unique_ptr<KindPanel> makeProcessorPanel(EditSheet& sheet)
{
    return std::make_unique<ProcessorPanel>(sheet);
}
