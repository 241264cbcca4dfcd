/*
 * Connects report boxes to the sheet of their subtype. reportPanelOf turns a subtype into a view
 * name, and fill and writeBack run the bindings of the matching sheet on the copy under edit. A
 * subtype without a sheet is logged and otherwise passed over. The class is local to this file, so
 * makeReportPanel is the way to get one.
 */
#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/SubtypeSheet.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

namespace {

// The report kind has no registry of subtypes: its panels are named here.
QString reportPanelOf(const QString& subtype)
{
    if (subtype == WCKReportObjTypeKeyBasic)
        return QStringLiteral("WKLEditReportBasicView");
    if (subtype == WCKReportObjTypeKeyTemplate)
        return QStringLiteral("WKLEditReportTemplateView");
    if (subtype == QUILReportObjTypeKeyConditional)
        return QStringLiteral("QUILEditReportConditionalView");
    // An empty name stands for a subtype that has no panel.
    return {};
}

// The panels of report boxes: the sheet of each subtype, a file of its own in this folder.
class ReportPanel : public KindPanel
{
public:
    explicit ReportPanel(EditSheet& sheet) : m_sheet(sheet), m_sheets(sheet, reportPanelOf) { }

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj& copy) override;
    QStringList boundKeys(const QString& subtype) const override
    {
        return m_sheets.panels().keys(subtype);
    }

private:
    EditSheet& m_sheet;
    SubtypeSheets<BoxReportObject> m_sheets;
};

void ReportPanel::fill(BoxBaseObj& copy)
{
    // The sheets receive the copy as a shared pointer, so it must already be owned by one;
    // otherwise lock() gives null. This comes before the fields are filled, for sheets that need
    // the copy itself, as the input table of the basic report does.
    m_sheets.editCopy(copy.weak_from_this().lock());
    auto* box = dynamic_cast<BoxReportObject*>(&copy);
    const QString subtype = copy.subtype();
    // The null test has to come first, since the call dereferences box.
    if (!box || !m_sheets.panels().fill(subtype, *box)) {
        // The panel box keeps what it showed.
        Console::log("WKLEditWindowController", "doHandleEditReport", Console::Error,
                     cocoaFormat(QStringLiteral("UNKNOWN/UNHANDLED SUBTYPE:%@"), {subtype}));
        return;
    }
    // The result of find is used unchecked, which relies on fill having just succeeded for the
    // same subtype.
    m_sheet.showPanel(m_sheets.panels().find(subtype)->viewName);
}

void ReportPanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<BoxReportObject*>(&copy);
    const QString subtype = copy.subtype();
    if (!box || !m_sheets.panels().writeBack(subtype, *box)) {
        Console::log("WKLEditWindowController", "doHandleReportObjectEdits", Console::Debug,
                     cocoaFormat(QStringLiteral("UNKNOWN/UNHANDLED SUBTYPE:%@"), {subtype}));
    }
}

} // namespace

std::unique_ptr<KindPanel> makeReportPanel(EditSheet& sheet)
{
    return std::make_unique<ReportPanel>(sheet);
}
