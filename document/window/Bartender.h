#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QVariantMap>

#include "document/MyDocument.h"

class QAction;
class QMainWindow;

inline const QString MyDocCustomToolbarIdentifier = QStringLiteral("MyDocCustomTBIdent");
inline const QString docToolbarItemRun = QStringLiteral("TOOLBAR_RUN");
inline const QString docToolbarItemSave = QStringLiteral("TOOLBAR_SAVE");
inline const QString docToolbarItemSource = QStringLiteral("PRESET_SOURCE");
inline const QString docToolbarItemProcessor = QStringLiteral("PRESET_PROCESSOR");
inline const QString docToolbarItemReport = QStringLiteral("PRESET_REPORT");
inline const QString docToolbarItemExport = QStringLiteral("PRESET_EXPORT");
inline const QString docToolbarItemResult = QStringLiteral("PRESET_RESULT");
inline const QString docToolbarItemEditPresets = QStringLiteral("TOOLBAR_EDITPRESETS");
inline const QString docToolbarItemProcessorDefaultExtractLinks =
    QStringLiteral("PRESET_PROCESSOR_DEFAULT_EXTRACTLINKS");
inline const QString ToolbarSeparatorItemIdentifier = QStringLiteral("NSToolbarSeparatorItem");
inline const QString ToolbarFlexibleSpaceItemIdentifier =
    QStringLiteral("NSToolbarFlexibleSpaceItem");

// The document window's toolbar: run, one new-box item per kind, the link extractor, the
// user's presets and the preset editor. Each item is a QAction whose object name is its
// identifier and whose data is its tag. The order of the items is kept in the user defaults
// under the toolbar's identifier, so a preset added in one window shows in every window
// opened later. Boxes are made by the document; the toolbar keeps no state of its own.
class Bartender : public QObject
{
    Q_OBJECT
public:
    // Position of the first preset item: the run, two separators, six fixed items.
    static constexpr int FixedHeadCount = 9;

    explicit Bartender(MyDocument* document = nullptr, QObject* parent = nullptr);

    MyDocument* document() const { return m_myDoc; }
    // Makes the toolbar on the window, from the saved configuration or the defaults, and
    // follows the document's presets from then on.
    void setupCustomToolbar(QMainWindow* window);
    QToolBar* toolbar() const { return m_toolbar; }

    static QStringList toolbarDefaultItemIdentifiers();
    static QStringList toolbarAllowedItemIdentifiers();
    // A new item for the identifier, or nullptr when a preset has no title (or no entry).
    QAction* itemForItemIdentifier(const QString& identifier, QObject* parent);
    static bool validateToolbarItem(const QString& identifier);
    // The action of every item; a sender that is not an item of a toolbar is reported.
    void handleMyTBarItemClick(QObject* sender);
    // Removes the item of a preset; the identifier, not a position, names it, so removing
    // several presets one after the other never takes the wrong item.
    void handleRemoveItem(const QString& presetIdentifier);

    // The identifiers of the shown items, in order.
    QStringList itemIdentifiers() const;
    QAction* itemWithIdentifier(const QString& identifier) const;
    static QString configurationDefaultsKey();

private:
    void insertItem(const QString& identifier, int position);
    // Adds the items of new presets before the last two items and drops those of presets
    // that are gone.
    void syncPresetItems();
    void saveConfiguration() const;
    static QVariantMap newBoxSettings(int tag);

    QPointer<MyDocument> m_myDoc;
    QPointer<QToolBar> m_toolbar;
};
