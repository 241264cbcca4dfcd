#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"

namespace {
// Until the export panels exist, the sheet shows its default panel for export boxes.
class ExportPanel : public KindPanel
{
public:
    explicit ExportPanel(EditSheet& sheet) : m_sheet(sheet) {}
    void fill(BoxBaseObj&) override { m_sheet.showDefaultPanel(); }
    void writeBack(BoxBaseObj&) override {}

private:
    EditSheet& m_sheet;
};
}

std::unique_ptr<KindPanel> makeExportPanel(EditSheet& sheet)
{
    return std::make_unique<ExportPanel>(sheet);
}
