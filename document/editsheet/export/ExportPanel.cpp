#include <QWidget>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/processor/SheetControls.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportRegistry.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/plugins/QUILPluginProtocol.h"

namespace {

const QString exportPostgresSettingsKey = QStringLiteral("exportPostgresSettings");

QString exportPanelOf(const QString& subtype)
{
    return SubtypeRegistry::panelOf(ExportRegistry::subtypes(), subtype);
}

// A subtype whose registry entry shows the database plug-in's view instead of a panel.
bool exportShowsDatabasePlugin(const QString& subtype)
{
    const ExportRegistry::Entry* entry = SubtypeRegistry::find(ExportRegistry::subtypes(), subtype);
    return entry && entry->showsPluginView();
}

// The panels of export boxes: the sheet of each subtype that has one, a file of its own in
// this folder; the database subtype shows the plug-in's view.
class ExportPanel : public KindPanel
{
public:
    explicit ExportPanel(EditSheet& sheet) : m_sheet(sheet), m_sheets(sheet, exportPanelOf) { }

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj& copy) override;
    QStringList boundKeys(const QString& subtype) const override
    {
        return m_sheets.panels().keys(subtype);
    }

private:
    // The database plug-in, or nullptr; hasController tells whether a controller answered.
    QUILPlugin_Protocol* postgresPlugin(bool& hasController) const;
    void fillPostgres(BoxExportObject& box);
    void writeBackPostgres(BoxExportObject& box);

    EditSheet& m_sheet;
    SubtypeSheets<BoxExportObject> m_sheets;
    // Whether the last fill configured the plug-in with the copy and showed its view. Only
    // then does OK take the plug-in's settings: otherwise they belong to another box or to
    // none, and would overwrite the copy's.
    bool m_postgresViewShown = false;
};

QUILPlugin_Protocol* ExportPanel::postgresPlugin(bool& hasController) const
{
    AppControllerServices* controller = SheetControls::appController(m_sheet);
    hasController = controller != nullptr;
    if (!controller)
        return nullptr;
    return qobject_cast<QUILPlugin_Protocol*>(
        controller->pluginWithName(QUILPostgresPluginClassName));
}

void ExportPanel::fillPostgres(BoxExportObject& box)
{
    bool hasController = false;
    QUILPlugin_Protocol* plugin = postgresPlugin(hasController);
    if (!hasController) {
        Console::log("WKLEditWindowController", "doHandleEditExport", Console::Debug,
                     QStringLiteral("myAppController is nil"));
        m_sheet.showDefaultPanel();
        return;
    }
    QWidget* view = plugin
        ? qobject_cast<QWidget*>(plugin->contentViewForType(QStringLiteral("Export")))
        : nullptr;
    if (!view)
        return;
    plugin->configureWithSettings(
        box.settings().value_or(QVariantMap()).value(exportPostgresSettingsKey).toMap());
    m_sheet.showForeignView(view);
    m_postgresViewShown = true;
}

void ExportPanel::writeBackPostgres(BoxExportObject& box)
{
    bool hasController = false;
    QUILPlugin_Protocol* plugin = postgresPlugin(hasController);
    if (!plugin || !m_postgresViewShown)
        return;
    QVariantMap settings = box.settings().value_or(QVariantMap());
    settings.insert(exportPostgresSettingsKey, plugin->settings());
    box.configureFromSettings(settings);
}

void ExportPanel::fill(BoxBaseObj& copy)
{
    m_postgresViewShown = false;
    m_sheets.editCopy(copy.weak_from_this().lock());
    auto* box = dynamic_cast<BoxExportObject*>(&copy);
    const QString subtype = copy.subtype();
    if (box && exportShowsDatabasePlugin(subtype)) {
        fillPostgres(*box);
        return;
    }
    if (!box || !m_sheets.panels().fill(subtype, *box)) {
        Console::logRaw(cocoaFormat(
            QStringLiteral("Edit Window Controller:ERROR:Unknown Export Object Type:%@"),
            {subtype}));
        m_sheet.showDefaultPanel();
        return;
    }
    m_sheet.showPanel(m_sheets.panels().find(subtype)->viewName);
}

void ExportPanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<BoxExportObject*>(&copy);
    const QString subtype = copy.subtype();
    if (box && exportShowsDatabasePlugin(subtype)) {
        writeBackPostgres(*box);
        return;
    }
    if (!box || !m_sheets.panels().writeBack(subtype, *box)) {
        Console::log("WKLEditWindowController", "doHandleExportObjectEdits", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown Subtype:%@"), {subtype}));
    }
}

} // namespace

std::unique_ptr<KindPanel> makeExportPanel(EditSheet& sheet)
{
    return std::make_unique<ExportPanel>(sheet);
}
