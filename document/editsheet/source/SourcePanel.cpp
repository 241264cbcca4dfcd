/*
 * Provides the edit sheet's panel for source boxes and carries settings between the box copy and
 * the view that shows them. Both fill and writeBack sort the subtype in the same order: database
 * plug-in entries of the registry, then subtypes with a sheet of their own, then the plug-in named
 * like the subtype. The two orders must stay alike, or settings would be read from a view that was
 * not filled for this box. When writing back, a missing controller or plug-in leaves the box's
 * settings as they are.
 */
#include "document/editsheet/EditSheet.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/source/PanelControls.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceRegistry.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/plugins/QUILPluginProtocol.h"

namespace {
const QString SourcePostgresPluginName = QStringLiteral("QUILPostgresPlugin");
const QString SourcePluginViewType = QStringLiteral("Source");

// Null covers three cases alike: no controller, no plug-in of that name, and an object that does
// not implement the interface.
QUILPlugin_Protocol* sourcePluginNamed(AppControllerServices* controller, const QString& name)
{
    return controller ? qobject_cast<QUILPlugin_Protocol*>(controller->pluginWithName(name))
                      : nullptr;
}

// plugin must not be null; the result is null when the content view is not a QWidget.
QWidget* sourcePluginView(QUILPlugin_Protocol* plugin)
{
    return qobject_cast<QWidget*>(plugin->contentViewForType(SourcePluginViewType));
}

QString sourcePanelOf(const QString& subtype)
{
    return SubtypeRegistry::panelOf(SourceRegistry::subtypes(), subtype);
}

// A subtype whose registry entry shows the database plug-in's view instead of a panel.
bool sourceShowsDatabasePlugin(const QString& subtype)
{
    // An unknown subtype has no entry and answers false, so the callers go on to the sheets and
    // then to the plug-in lookup.
    const SourceRegistry::Entry* entry = SubtypeRegistry::find(SourceRegistry::subtypes(), subtype);
    return entry && entry->showsPluginView();
}

// The panels of source boxes: the sheet of each subtype that has one (a file of its own in
// this folder); plug-in subtypes show the plug-in's view. The sheets' buttons act on the copy
// under edit at once (only OK reaches the real box).
class SourcePanel : public KindPanel
{
public:
    explicit SourcePanel(EditSheet& sheet) : m_sheet(sheet), m_sheets(sheet, sourcePanelOf) { }

    void fill(BoxBaseObj& copy) override;
    void writeBack(BoxBaseObj& copy) override;
    QStringList boundKeys(const QString& subtype) const override
    {
        return m_sheets.panels().keys(subtype);
    }

private:
    // The subtypes without a panel of the sheet's: their plug-in's view.
    void fillPostgres(BoxSourceObject& box);
    void fillPlugin(BoxSourceObject& box);
    void writePostgres(BoxSourceObject& box);
    void writePlugin(BoxSourceObject& box);

    // Held by reference, so the sheet has to outlive this panel.
    EditSheet& m_sheet;
    SubtypeSheets<BoxSourceObject> m_sheets;
};

void SourcePanel::fill(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<BoxSourceObject*>(&copy);
    if (!box) {
        m_sheet.showDefaultPanel();
        return;
    }
    // lock() gives a shared owner of the copy, or null if no shared_ptr owns it. It is handed over
    // before the filling, so the sheets already have this box as their copy.
    m_sheets.editCopy(copy.weak_from_this().lock());
    const QString subtype = box->subtype();
    if (sourceShowsDatabasePlugin(subtype)) {
        // The fill in the next condition answers false for a subtype without a sheet, which leads
        // on to fillPlugin; after true, find can be dereferenced.
        fillPostgres(*box);
    } else if (m_sheets.panels().fill(subtype, *box)) {
        m_sheet.showPanel(m_sheets.panels().find(subtype)->viewName);
    } else {
        fillPlugin(*box);
    }
}

void SourcePanel::writeBack(BoxBaseObj& copy)
{
    auto* box = dynamic_cast<BoxSourceObject*>(&copy);
    if (!box)
        return;
    const QString subtype = box->subtype();
    // The panels' writeBack likewise answers false when the subtype has no sheet, and the plug-in
    // branch takes over.
    if (sourceShowsDatabasePlugin(subtype))
        writePostgres(*box);
    else if (!m_sheets.panels().writeBack(subtype, *box))
        writePlugin(*box);
}

void SourcePanel::fillPostgres(BoxSourceObject& box)
{
    AppControllerServices* controller = PanelControls::appController();
    if (!controller) {
        Console::log("WKLEditWindowController", "doHandleEditSource", Console::Debug,
                     QStringLiteral("myAppController is nil"));
        m_sheet.showDefaultPanel();
        return;
    }
    QUILPlugin_Protocol* plugin = sourcePluginNamed(controller, SourcePostgresPluginName);
    QWidget* view = plugin ? sourcePluginView(plugin) : nullptr;
    if (!view) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Edit Window Controller:Unable to load plugin view."),
            LogPriority::Error);
        return;
    }
    // Configured before it is shown, so the view appears with this box's settings.
    plugin->configureWithSettings(box.sourcePostgresSettings());
    m_sheet.showForeignView(view);
}

void SourcePanel::fillPlugin(BoxSourceObject& box)
{
    const QString subtype = box.subtype();
    QUILPlugin_Protocol* plugin =
        sourcePluginNamed(LogMessageSender::sharedLogMessageSender()->appController(), subtype);
    if (!plugin) {
        m_sheet.showDefaultPanel();
        return;
    }
    // This box's settings, none as an empty map: the plug-in's one view must not show the
    // last box's.
    plugin->configureWithSettings(box.baseSettingsDict().value(subtype).toMap());
    if (QWidget* view = sourcePluginView(plugin))
        m_sheet.showForeignView(view);
    else
        m_sheet.showDefaultPanel();
}

void SourcePanel::writePostgres(BoxSourceObject& box)
{
    AppControllerServices* controller = PanelControls::appController();
    if (!controller) {
        Console::log("WKLEditWindowController", "doHandleSourceObjectEdits", Console::Error,
                     QStringLiteral("myAppController is nil"));
        return;
    }
    QUILPlugin_Protocol* plugin = sourcePluginNamed(controller, SourcePostgresPluginName);
    if (!plugin) {
        Console::log("WKLEditWindowController", "doHandleSourceObjectEdits", Console::Error,
                     QStringLiteral("QUILSourceObjTypeKeyPostgres:plugin NIL"));
        return;
    }
    // A box without settings starts from an empty map. The insert replaces one key, and the whole
    // map goes back, so the other settings keep their values.
    QVariantMap settings = box.settings().value_or(QVariantMap());
    settings.insert(QStringLiteral("sourcePostgresSettings"), plugin->settings());
    box.configureFromSettings(settings);
}

void SourcePanel::writePlugin(BoxSourceObject& box)
{
    QUILPlugin_Protocol* plugin = sourcePluginNamed(PanelControls::appController(), box.subtype());
    if (!plugin)
        return;
    // Settings are kept per subtype: the entry under this subtype, the same key fillPlugin reads,
    // is replaced and those of other subtypes remain.
    QVariantMap base = box.baseSettingsDict();
    base.insert(box.subtype(), plugin->settings());
    box.setBaseSettingsDict(base);
}

} // namespace

// The caller owns the returned panel and must keep the sheet alive for as long as the panel
// exists.
std::unique_ptr<KindPanel> makeSourcePanel(EditSheet& sheet)
{
    return std::make_unique<SourcePanel>(sheet);
}
