/*
 * Builds the document window's toolbar and turns clicks on it into calls on the document. Setup
 * reads the stored list of identifiers, or the default one, and makes an action for each that is
 * allowed. An action carries its identifier as object name and a number as data, and the click
 * handler decides by these two. When the document reports changed presets, their buttons are
 * removed or added and the resulting order is stored again.
 */
#include "document/window/Bartender.h"

#include "document/BoxKinds.h"
#include "document/MyDocument.h"
#include "document/ToolbarPresets.h"
#include "document/canvas/CanvasIcons.h"
#include "engine/BoxTypeKeys.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QSizePolicy>
#include <QToolBar>
#include <QWidgetAction>

namespace {

// One built-in button. The label and tooltip are string table keys where their flag is set and
// shown as they stand otherwise. The identifier is a reference, so the string it names must
// outlive the table.
struct FixedItem
{
    const QString& identifier;
    const char* label;
    bool localizedLabel;
    const char* toolTip;
    bool localizedToolTip;
    const char* image;
    int tag;
};

const FixedItem FixedItems[] = {
    {docToolbarItemRun, "Run", false, "Run Process", false, "Run", 32000},
    {docToolbarItemSource, "Obj-Source", true, "Tooltip-Source", true, "Sphere3DToolbar", 32002},
    {docToolbarItemProcessor, "Obj-Processor", true, "Tooltip-Processor", true, "3DIsoPlusToolbar",
     32003},
    {docToolbarItemReport, "Obj-Report", true, "Tooltip-Report", true, "Report3DToolbar", 32004},
    {docToolbarItemExport, "Obj-Export", true, "Tooltip-Export", true, "Cone3DToolbar", 32005},
    {docToolbarItemResult, "Obj-Result", true, "Tooltip-Result", true, "BlueBoxToolbar", 32006},
    {docToolbarItemEditPresets, "Toolbar-EditPresets", true, "Tooltip-EditPresets", true, "GrayBox",
     32007},
    {docToolbarItemProcessorDefaultExtractLinks, "Extract Links", false, "Extract Links Preset",
     false, "3DIsoPlusToolbar", 32100},
};

QString text(const char* value, bool localized)
{
    const QString plain = QString::fromLatin1(value);
    return localized ? StringTable::localizedString(plain) : plain;
}

// The toolbar images are the canvas's drawings; "Sphere3DToolbar" is "Sphere3D".
QIcon toolbarImage(const QString& name)
{
    // Made at the first call and shared by the later ones.
    static CanvasIcons icons;
    QString drawing = name;
    // The suffix has seven letters: "Cone3DToolbar" becomes "Cone3D", while "GrayBox" stays whole.
    if (drawing.endsWith(QStringLiteral("Toolbar")))
        drawing.chop(7);
    const QPixmap pixmap = icons.pixmap(drawing, QSize(32, 32));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

// A preset's identifier has exactly one colon: "a:5" splits into two parts and is one, "a" and
// "a:b:5" are not.
bool isPresetIdentifier(const QString& identifier)
{
    return identifier.split(QLatin1Char(':')).size() == 2;
}

} // namespace

Bartender::Bartender(MyDocument* document, QObject* parent) : QObject(parent), m_myDoc(document) { }

// Nothing of the document goes into the key, so the toolbars of all documents share one stored
// configuration.
QString Bartender::configurationDefaultsKey()
{
    return QStringLiteral("NSToolbar Configuration ") + MyDocCustomToolbarIdentifier;
}

// The order matters at the end: syncPresetItems puts new presets before the last two items, here
// the flexible space and the edit button.
QStringList Bartender::toolbarDefaultItemIdentifiers()
{
    return {docToolbarItemRun,
            ToolbarSeparatorItemIdentifier,
            docToolbarItemSource,
            docToolbarItemProcessor,
            docToolbarItemReport,
            docToolbarItemExport,
            docToolbarItemResult,
            ToolbarSeparatorItemIdentifier,
            docToolbarItemProcessorDefaultExtractLinks,
            ToolbarFlexibleSpaceItemIdentifier,
            docToolbarItemEditPresets};
}

// The presets are read at each call, so a stored identifier whose preset has been removed no
// longer passes the check in setupCustomToolbar.
QStringList Bartender::toolbarAllowedItemIdentifiers()
{
    return toolbarDefaultItemIdentifiers() + ToolbarPresets::presets().keys();
}

void Bartender::setupCustomToolbar(QMainWindow* window)
{
    // The toolbar is built once; a later call changes nothing.
    if (!window || m_toolbar)
        return;
    m_toolbar = new QToolBar(window);
    m_toolbar->setObjectName(MyDocCustomToolbarIdentifier);
    // The user may not customise it.
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->toggleViewAction()->setEnabled(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    window->addToolBar(Qt::TopToolBarArea, m_toolbar);

    const QStringList allowed = toolbarAllowedItemIdentifiers();
    QStringList configuration = UserDefaults::standardUserDefaults()
                                    .objectForKey(configurationDefaultsKey())
                                    .toStringList();
    // Nothing stored and an empty stored list both lead to the default items.
    if (configuration.isEmpty())
        configuration = toolbarDefaultItemIdentifiers();
    // The position is the current number of actions, not the loop's count, because an identifier
    // may be skipped or yield no item. A position equal to the size appends.
    for (const QString& identifier : std::as_const(configuration))
        if (allowed.contains(identifier))
            insertItem(identifier, int(m_toolbar->actions().size()));
    if (m_myDoc)
        connect(m_myDoc, &MyDocument::presetsChanged, this, &Bartender::syncPresetItems);
}

// Makes a new action owned by the parent. Identifiers without exactly one colon are looked up
// among the fixed items, the others among the presets. Null comes back only for a preset without a
// title, so callers must check.
QAction* Bartender::itemForItemIdentifier(const QString& identifier, QObject* parent)
{
    const QVariantMap presets = ToolbarPresets::presets();
    const QStringList parts = identifier.split(QLatin1Char(':'));
    auto* item = new QAction(parent);
    item->setObjectName(identifier);
    connect(item, &QAction::triggered, this, [this, item] { handleMyTBarItemClick(item); });
    if (parts.size() != 2) {
        for (const FixedItem& fixed : FixedItems) {
            if (fixed.identifier != identifier)
                continue;
            item->setText(text(fixed.label, fixed.localizedLabel));
            item->setToolTip(text(fixed.toolTip, fixed.localizedToolTip));
            item->setIcon(toolbarImage(QString::fromLatin1(fixed.image)));
            item->setData(fixed.tag);
            item->setEnabled(validateToolbarItem(identifier));
            return item;
        }
        // An unknown identifier still gets a visible button, with tag 0, for which newBoxSettings
        // has no case.
        Console::log("Bartender", "itemForItemIdentifier",
                     cocoaFormat(QStringLiteral("Unknown Item/Format:%@"), {identifier}));
        item->setText(QStringLiteral("Unknown"));
        item->setToolTip(QStringLiteral("Unknown"));
        item->setIcon(toolbarImage(QStringLiteral("GrayBox")));
        item->setData(0);
        item->setEnabled(validateToolbarItem(identifier));
        return item;
    }
    const QVariantMap settings = presets.value(identifier).toMap();
    const QString title = settings.value(QStringLiteral("title")).toString();
    // This also catches a preset that does not exist, since its settings are then an empty map.
    if (title.isEmpty()) {
        delete item;
        return nullptr;
    }
    item->setText(title);
    item->setToolTip(settings.value(QStringLiteral("type")).toString() + QLatin1Char(':')
                     + settings.value(QStringLiteral("subtype")).toString());
    // A number that cannot be read becomes 0. That does no harm to the click, which finds a preset
    // by its identifier.
    item->setData(parts.at(1).toInt());
    const QString& prefix = parts.at(0);
    if (prefix == docToolbarItemSource)
        item->setIcon(toolbarImage(QStringLiteral("Sphere3DToolbar")));
    else if (prefix == docToolbarItemProcessor)
        item->setIcon(toolbarImage(QStringLiteral("3DIsoPlusToolbar")));
    else if (prefix == docToolbarItemExport)
        item->setIcon(toolbarImage(QStringLiteral("Cone3DToolbar")));
    else
        Console::log("Bartender", "toolbar itemForItemIdentifier", Console::Warning,
                     cocoaFormat(QStringLiteral("%@ (Unknown, no image set)"), {identifier}));
    item->setEnabled(validateToolbarItem(identifier));
    return item;
}

// Only the part before the first colon counts, so a preset is enabled whenever the fixed item of
// its prefix is. The document's state plays no part.
bool Bartender::validateToolbarItem(const QString& identifier)
{
    static const QStringList enabled = {
        docToolbarItemSource,      docToolbarItemProcessor,
        docToolbarItemExport,      docToolbarItemResult,
        docToolbarItemReport,      docToolbarItemRun,
        docToolbarItemEditPresets, docToolbarItemProcessorDefaultExtractLinks};
    return enabled.contains(identifier.section(QLatin1Char(':'), 0, 0));
}

// Gives the settings of the box that a fixed item adds. Tags that add no box, such as 32000 and
// 32007, give an empty map.
QVariantMap Bartender::newBoxSettings(int tag)
{
    const QString type = QStringLiteral("type");
    const QString subtype = QStringLiteral("subtype");
    const QString title = QStringLiteral("title");
    auto key = [](const char* name) {
        return StringTable::localizedString(QString::fromLatin1(name));
    };
    // A new box of the kind, as the palette makes it.
    auto newBox = [&](const QString& kind, const char* titleKey) {
        // The title is translated now and stored as text. The subtype is left out when the kind
        // has none to start with.
        QVariantMap settings{{title, key(titleKey)}, {type, kind}};
        const QString startsAs = BoxKinds::newSubtype(kind);
        if (!startsAs.isEmpty())
            settings.insert(subtype, startsAs);
        return settings;
    };
    switch (tag) {
    case 32100:
        // This item brings its own subtype and filter values instead of the kind's starting ones.
        return {{QStringLiteral("filterTagFilterType"), 1},
                {QStringLiteral("removeTagChosenTagString"), QStringLiteral("a")},
                {title, key("Toolbar-PresetExtractLinks")},
                {subtype, QUILProcessorTypeKeyFilterTag},
                {type, WCKObjTypeKeyProcessor}};
    case 32002: return newBox(WCKObjTypeKeySource, "Toolbar-NewSource");
    case 32003: return newBox(WCKObjTypeKeyProcessor, "Toolbar-NewProcessor");
    case 32004: return newBox(WCKObjTypeKeyReport, "Toolbar-NewReport");
    case 32005: return newBox(WCKObjTypeKeyExport, "Toolbar-NewExport");
    case 32006: return newBox(WCKObjTypeKeyResults, "Toolbar-NewResults");
    default: return {};
    }
}

// The order of the checks matters: presets first, then the two tags that call the document for
// something other than a new box, and last the tags that newBoxSettings turns into one.
void Bartender::handleMyTBarItemClick(QObject* sender)
{
    if (!m_myDoc)
        return;
    auto* item = qobject_cast<QAction*>(sender);
    // A preset goes by its identifier, so a preset numbered like a fixed item's tag is
    // still a preset.
    if (item && isPresetIdentifier(item->objectName())) {
        // The settings are read at the click, not when the button was made, so a preset edited
        // since then is added in its present form.
        m_myDoc->doAddBoxFromSettings(ToolbarPresets::presets().value(item->objectName()).toMap());
        return;
    }
    // A sender that is not an action counts as tag 0.
    const int tag = item ? item->data().toInt() : 0;
    if (tag == 32000) {
        m_myDoc->doProcess();
        return;
    }
    if (tag == 32007) {
        m_myDoc->doHandleEditPresetsRequest();
        return;
    }
    const QVariantMap settings = newBoxSettings(tag);
    if (settings.isEmpty() && !item)
        Console::log(
            "Bartender", "handleMyTBarItemClick", Console::Warning,
            cocoaFormat(QStringLiteral("Unknown sender class:%@"),
                        {QString::fromLatin1(sender ? sender->metaObject()->className() : "nil")}));
    m_myDoc->doAddBoxFromSettings(settings);
}

void Bartender::insertItem(const QString& identifier, int position)
{
    if (!m_toolbar)
        return;
    const QList<QAction*> actions = m_toolbar->actions();
    // A position outside the list leaves this null, and insertAction then appends.
    QAction* before = position >= 0 && position < actions.size() ? actions.at(position) : nullptr;
    QAction* item = nullptr;
    if (identifier == ToolbarSeparatorItemIdentifier) {
        item = new QAction(m_toolbar);
        item->setSeparator(true);
    } else if (identifier == ToolbarFlexibleSpaceItemIdentifier) {
        auto* space = new QWidgetAction(m_toolbar);
        auto* spacer = new QWidget(m_toolbar);
        // The expanding spacer takes the free width and pushes the items after it to the far end.
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        space->setDefaultWidget(spacer);
        item = space;
    } else {
        item = itemForItemIdentifier(identifier, m_toolbar);
    }
    if (!item)
        return;
    // Separators and spaces need the name too: itemIdentifiers reads it back, and without it they
    // would be stored as empty strings.
    item->setObjectName(identifier);
    m_toolbar->insertAction(before, item);
}

void Bartender::handleRemoveItem(const QString& presetIdentifier)
{
    if (QAction* item = itemWithIdentifier(presetIdentifier)) {
        // Taking an action off the toolbar does not delete it, so that is done separately.
        m_toolbar->removeAction(item);
        delete item;
        saveConfiguration();
    }
}

// Brings the buttons in line with the stored presets. Fixed items, separators and spaces have no
// place in the comparison and keep their order.
void Bartender::syncPresetItems()
{
    if (!m_toolbar)
        return;
    const QVariantMap presets = ToolbarPresets::presets();
    // A copy of the names, so the loop can remove actions while it runs.
    const QStringList shown = itemIdentifiers();
    for (const QString& identifier : shown)
        if (isPresetIdentifier(identifier) && !presets.contains(identifier))
            handleRemoveItem(identifier);
    // With the eleven default items the first new preset goes to position 9, just before the
    // flexible space. The toolbar then has twelve, so the next goes to 10, behind the first, and
    // the presets stay in key order. The lower bound of 0 covers a toolbar with fewer than two
    // items.
    for (auto it = presets.cbegin(); it != presets.cend(); ++it)
        if (!shown.contains(it.key()))
            insertItem(it.key(), std::max(0, int(m_toolbar->actions().size()) - 2));
    // insertItem does not store anything, so the additions are saved here in one go.
    saveConfiguration();
}

// Lists the items in toolbar order, repeated separators included, so that setup can rebuild the
// same row from it.
QStringList Bartender::itemIdentifiers() const
{
    QStringList identifiers;
    if (m_toolbar)
        for (const QAction* item : m_toolbar->actions())
            identifiers.append(item->objectName());
    return identifiers;
}

// Returns the first match, which matters for names that occur more than once, such as the
// separator's.
QAction* Bartender::itemWithIdentifier(const QString& identifier) const
{
    if (m_toolbar)
        for (QAction* item : m_toolbar->actions())
            if (item->objectName() == identifier)
                return item;
    return nullptr;
}

// Stores the order under the key that setupCustomToolbar reads.
void Bartender::saveConfiguration() const
{
    UserDefaults::standardUserDefaults().setObjectForKey(itemIdentifiers(),
                                                         configurationDefaultsKey());
}
