// The application menus, their validation and the scripting service of AppController.
#include "app/desktop/AppController.h"

#include "app/desktop/DocumentWindows.h"
#include "app/desktop/LaunchStages.h"
#include "app/desktop/dbus/ApplicationDBusService.h"
#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/QUILOverviewInspector.h"
#include "app/desktop/windows/ToolPanelController.h"
#include "app/desktop/windows/UnixCmdWindowController.h"
#include "app/desktop/windows/VersionCheck.h"
#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "document/undo/BoxEnableCommand.h"
#include "document/undo/DocumentUndo.h"
#include "document/window/DocumentWindow.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QAction>
#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QUndoStack>

namespace {

// The numbers are stored as the actions' data and compared by range in validateMenuItem, so their
// order carries meaning: the Add tags must stay the lowest, and the object entries must lie
// between AddSource and ConnectionEntry.
enum Tag : int {
    AddSource = 1001,
    AddProcessor = 1002,
    AddReport = 1003,
    AddExport = 1004,
    AddResults = 1005,
    FirstUnhandled = 1006,
    LastUnhandled = 1049,
    EditBox = 1050,
    AddToPresets = 1051,
    Duplicate = 1052,
    DeleteBox = 1053,
    ToggleEnabled = 1054,
    DeleteIncoming = 1055,
    DeleteOutgoing = 1056,
    ConnectionEntry = 1057,
    RunDocument = 1100,
    CleanUp = 1110,
    ShowLog = 1115,
    ShowOverview = 1125,
};

// Gives 0 for a null item and for one without data, which is also the tag of the entries that need
// no validation of their own.
int tagOf(const QAction* item)
{
    return item ? item->data().toInt() : 0;
}

} // namespace

QAction* AppController::addMenuAction(const QString& title, int tag,
                                      const std::function<void(QAction*)>& handler,
                                      const QKeySequence& shortcut)
{
    // The controller is the parent, not a menu, because the same action is put into the menu bar
    // of more than one window.
    auto* action = new QAction(title, this);
    action->setData(tag);
    action->setShortcut(shortcut);
    // The handler is copied into the connection and so outlives this call. It is given the action
    // because the object entries share one handler that tells them apart by tag.
    connect(action, &QAction::triggered, this, [handler, action] { handler(action); });
    m_menuActions.append(action);
    return action;
}

void AppController::buildMenuActions()
{
    // A filled list means the actions exist. Building them again would put two actions behind each
    // shortcut, which Qt treats as ambiguous and triggers neither.
    if (!m_menuActions.isEmpty())
        return;
    // The order of the file actions is fixed: installMenus takes New, Open and Quit by the indexes
    // 0, 1 and 2.
    m_fileActions << addMenuAction(
        tr("&New"), 0, [this](QAction*) { m_documents->newDocument(); }, QKeySequence::New);
    m_fileActions << addMenuAction(
        tr("&Open..."), 0, [this](QAction*) { m_documents->openDocument(); }, QKeySequence::Open);
    m_fileActions << addMenuAction(
        tr("&Quit"), 0, [this](QAction*) { terminate(); }, QKeySequence::Quit);
    auto object = [this](QAction* item) { doHandleObjectMenu(item); };
    addMenuAction(tr("Add Source"), AddSource, object, QKeySequence(Qt::CTRL | Qt::Key_1));
    addMenuAction(tr("Add Processor"), AddProcessor, object, QKeySequence(Qt::CTRL | Qt::Key_2));
    addMenuAction(tr("Add Report"), AddReport, object, QKeySequence(Qt::CTRL | Qt::Key_3));
    addMenuAction(tr("Add Export"), AddExport, object, QKeySequence(Qt::CTRL | Qt::Key_4));
    addMenuAction(tr("Add Results"), AddResults, object, QKeySequence(Qt::CTRL | Qt::Key_5));
    addMenuAction(tr("Edit..."), EditBox, object, QKeySequence(Qt::CTRL | Qt::Key_E));
    addMenuAction(tr("Add to Presets"), AddToPresets, object);
    addMenuAction(tr("Duplicate"), Duplicate, object, QKeySequence(Qt::CTRL | Qt::Key_D));
    addMenuAction(tr("Delete"), DeleteBox, object);
    addMenuAction(tr("Disable"), ToggleEnabled, object);
    // The two submenus start empty; rebuildConnectionMenu fills them whenever their parent entries
    // are validated. They are held by the controller because the actions point to them for as long
    // as they are in use.
    m_deleteInMenu = std::make_unique<QMenu>();
    m_deleteOutMenu = std::make_unique<QMenu>();
    addMenuAction(tr("Delete Incoming Connection"), DeleteIncoming, object)
        ->setMenu(m_deleteInMenu.get());
    addMenuAction(tr("Delete Outgoing Connection"), DeleteOutgoing, object)
        ->setMenu(m_deleteOutMenu.get());
    addMenuAction(
        tr("Run"), RunDocument, [this](QAction*) { handleRunProcessMenu(); },
        QKeySequence(Qt::CTRL | Qt::Key_R));
    addMenuAction(tr("Clean Up"), CleanUp, [this](QAction*) { doHandleCleanupWindow(); });
    // The title is only a starting value: validateMenuItem switches it between show and hide, so
    // this entry has to be found by its tag.
    addMenuAction(
        StringTable::localizedString(QStringLiteral("MENUTITLE-SHOWLOG")), ShowLog,
        [this](QAction*) { showLogWindow(); }, QKeySequence(Qt::CTRL | Qt::Key_L));
    addMenuAction(StringTable::localizedString(QStringLiteral("Show Overview Window")),
                  ShowOverview, [this](QAction*) { showOverviewWindow(); });
    // Entries with tag 0 are found by their title in installMenus, so a title changed here must be
    // changed there as well.
    addMenuAction(tr("Show Tool Palette"), 0, [this](QAction*) { showToolPalette(); });
    addMenuAction(tr("Find UNIX Command..."), 0, [this](QAction*) { showUnixCommandFinder(); });
    addMenuAction(
        tr("Preferences..."), 0, [this](QAction*) { showPreferences(); },
        QKeySequence::Preferences);
    // The version check keeps this item, and installMenus and checkForUpdates ask it for the item
    // again instead of searching by title.
    m_versionCheck->setUpgradeMenuItem(
        addMenuAction(tr("Check for Updates..."), 0, [this](QAction*) { checkForUpdates(); }));
    addMenuAction(tr("Send Feedback..."), 0,
                  [this](QAction*) { m_versionCheck->doHandleFeedbackMenu(); });
    addMenuAction(tr("About Quillmere"), 0, [this](QAction*) { doHandleAboutApp(); });

    // The edit menu's own actions go to the current document and its canvas.
    auto edit = [this](const QString& title, const QKeySequence& key,
                       const std::function<void()>& run) {
        // These actions go into a list of their own, which validateMenus addresses by position:
        // Undo 0, Redo 1, Cut 2, Copy 3, Paste 4. They carry no tag, and validateMenuItem does not
        // see them.
        auto* action = new QAction(title, this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, run);
        m_editActions.append(action);
    };
    edit(tr("Undo"), QKeySequence::Undo, [this] {
        // The document is looked up when the action is triggered, so one Undo serves whichever
        // document is current at that moment.
        if (m_documents->currentDocument())
            documentUndoStack(m_documents->currentDocument())->undo();
    });
    edit(tr("Redo"), QKeySequence::Redo, [this] {
        if (m_documents->currentDocument())
            documentUndoStack(m_documents->currentDocument())->redo();
    });
    edit(tr("Cut"), QKeySequence::Cut, [this] { invokeCanvasSlot("cut"); });
    edit(tr("Copy"), QKeySequence::Copy, [this] { invokeCanvasSlot("copy"); });
    edit(tr("Paste"), QKeySequence::Paste, [this] { invokeCanvasSlot("paste"); });
    // Paste follows what the clipboard offers, also while no menu is open.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &AppController::validateMenus);
}

QAction* AppController::actionWithTag(int tag) const
{
    // The search ends at the first match, so it suits only the tags that belong to one action. Tag
    // 0 is shared and would give whichever such action was made first.
    for (QAction* action : m_menuActions)
        if (tagOf(action) == tag)
            return action;
    return nullptr;
}

void AppController::installMenus(QMenuBar* bar)
{
    buildMenuActions();
    auto byTitle = [this](const QString& title) {
        // Compares with the text the action has now, which works for fixed titles only. The log
        // and overview entries change theirs and are fetched by tag.
        for (QAction* action : std::as_const(m_menuActions))
            if (action->text() == title)
                return action;
        return static_cast<QAction*>(nullptr);
    };
    // The numbers in separatorsBefore are positions in the action list. For the Edit menu, {2, 6}
    // draws a line before Cut and before Preferences; for the Object menu, {5, 10} draws one
    // before Edit and before Delete Incoming Connection.
    auto menu = [this, bar](const QString& title, const QList<QAction*>& actions,
                            const QList<int>& separatorsBefore) {
        QMenu* made = bar->addMenu(title);
        for (int i = 0; i < actions.size(); ++i) {
            if (separatorsBefore.contains(i))
                made->addSeparator();
            if (actions.at(i))
                made->addAction(actions.at(i));
        }
        // Titles and enabled states are brought up to date just before the menu appears.
        connect(made, &QMenu::aboutToShow, this, &AppController::validateMenus);
        return made;
    };
    // New, Open and Quit head and end the window's own File menu, or a File menu of their own.
    QMenu* file = bar->findChild<QMenu*>(QStringLiteral("fileMenu"), Qt::FindDirectChildrenOnly);
    if (!file) {
        file = new QMenu(tr("&File"), bar);
        file->setObjectName(QStringLiteral("fileMenu"));
        // On an empty bar value(0) is null, and insertMenu then appends; otherwise the File menu
        // goes in front of what is there.
        bar->insertMenu(bar->actions().value(0), file);
    }
    // Taken before anything is inserted, so New and Open land ahead of the window's own entries.
    // In an empty menu it is null: the two are appended, and no separator follows because there is
    // nothing to set apart.
    QAction* first = file->actions().value(0);
    file->insertActions(first, {m_fileActions.at(0), m_fileActions.at(1)});
    if (first)
        file->insertSeparator(first);
    file->addSeparator();
    file->addAction(m_fileActions.at(2));
    // A window of the shell carrying these menus is the key window when active: no document
    // is current then, so the palette and the Object menu act on none. Its File menu closes
    // it, as a document window's does.
    if (QWidget* owner = bar->window(); owner && !qobject_cast<DocumentWindow*>(owner)) {
        // The filter is what makes eventFilter see this window being activated.
        owner->installEventFilter(this);
        // Made anew for each bar and owned by it, since it closes one particular window. It goes
        // in before Quit with a separator after it, so the menu ends with Close, a line and Quit.
        QAction* close = new QAction(tr("&Close"), bar);
        close->setShortcut(QKeySequence::Close);
        connect(close, &QAction::triggered, owner, &QWidget::close);
        file->insertAction(m_fileActions.at(2), close);
        file->insertSeparator(m_fileActions.at(2));
    }
    // A copy, so that adding Delete and Preferences leaves m_editActions at the five entries
    // validateMenus counts on.
    QList<QAction*> edit = m_editActions;
    edit << actionWithTag(DeleteBox) << byTitle(tr("Preferences..."));
    menu(tr("&Edit"), edit, {2, 6});
    menu(tr("&Object"),
         {actionWithTag(AddSource), actionWithTag(AddProcessor), actionWithTag(AddReport),
          actionWithTag(AddExport), actionWithTag(AddResults), actionWithTag(EditBox),
          actionWithTag(AddToPresets), actionWithTag(Duplicate), actionWithTag(DeleteBox),
          actionWithTag(ToggleEnabled), actionWithTag(DeleteIncoming),
          actionWithTag(DeleteOutgoing)},
         {5, 10});
    menu(tr("&Document"), {actionWithTag(RunDocument), actionWithTag(CleanUp)}, {});
    QMenu* windows = menu(tr("&Window"),
                          {actionWithTag(ShowLog), actionWithTag(ShowOverview),
                           byTitle(tr("Show Tool Palette")), byTitle(tr("Find UNIX Command..."))},
                          {});
    // The window list is made afresh at each opening, because document windows come, go and change
    // their titles between times.
    connect(windows, &QMenu::aboutToShow, this, [this, windows] { fillWindowList(windows); });
    menu(tr("&Help"),
         {byTitle(tr("About Quillmere")), m_versionCheck->upgradeMenuItem(),
          byTitle(tr("Send Feedback..."))},
         {});
    // Shortcuts work without a menu being opened, so the enabled states have to be right from the
    // start.
    validateMenus();
}

void AppController::fillWindowList(QMenu* menu)
{
    // This property marks what an earlier call added, the separator included, so the fixed entries
    // of the menu survive the clearing.
    const char* entry = "documentWindowEntry";
    // actions() returns a list of its own, so removing entries from the menu does not disturb the
    // loop.
    for (QAction* action : menu->actions()) {
        if (action->property(entry).toBool()) {
            menu->removeAction(action);
            delete action;
        }
    }
    bool first = true;
    for (DocumentWindow* window : m_documents->documentWindows()) {
        MyDocument* document = window->document();
        if (!document || !window->isVisible())
            continue;
        // The separator comes with the first listed window; without such a window the menu does
        // not end in a stray line.
        if (first)
            menu->addSeparator()->setProperty(entry, true);
        first = false;
        QAction* item =
            menu->addAction(MyDocument::windowTitleForDocumentDisplayName(document->displayName()));
        item->setProperty(entry, true);
        item->setCheckable(true);
        item->setChecked(document == m_documents->currentDocument());
        // An entry stays in the menu until the next opening and may outlast its window. The
        // guarded pointer turns null then, and choosing the entry does nothing.
        const QPointer<DocumentWindow> shown(window);
        connect(item, &QAction::triggered, this, [shown] {
            if (!shown)
                return;
            // A minimized window is listed too: choosing it brings it back.
            if (shown->isMinimized())
                shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
            // Raising alone would leave the keyboard focus where it was, so the window is
            // activated too.
            shown->raise();
            shown->activateWindow();
        });
    }
}

// Sets the state of one entry from the current document and its selected box and returns whether
// it is enabled. For some tags it also rewrites the title or refills a submenu, so it is more than
// a query.
bool AppController::validateMenuItem(QAction* item)
{
    const int tag = tagOf(item);
    MyDocument* document = m_documents->currentDocument();
    const BoxPtr box = document ? document->curBoxObj() : nullptr;
    // Entries outside the tag ranges below keep this value: Open or Preferences, for example, can
    // be used without a document.
    bool enabled = true;
    // These entries need a document, and most of them a selected box. With a document but no box,
    // Add Results (1005) passes the test against AddResults, while Edit (1050) fails it and is
    // disabled.
    if (tag >= AddSource && tag <= ConnectionEntry) {
        if (!document)
            enabled = false;
        else if (!box)
            enabled = tag <= AddResults || tag == ConnectionEntry;
        else if (tag == ToggleEnabled)
            item->setText(box->isEnabled() ? tr("Disable") : tr("Enable"));
        else if (tag == DeleteIncoming || tag == DeleteOutgoing) {
            const BoxList connected =
                tag == DeleteIncoming ? box->inConnections() : box->outConnections();
            // The submenu is refilled before it can open, so it lists the connections of the box
            // selected now.
            rebuildConnectionMenu(tag == DeleteIncoming ? m_deleteInMenu.get()
                                                        : m_deleteOutMenu.get(),
                                  connected, tag == DeleteIncoming);
            enabled = !connected.isEmpty();
        }
        // Without a box the submenu is emptied, or it would go on offering the connections of the
        // box selected before.
        if (!box && (tag == DeleteIncoming || tag == DeleteOutgoing))
            rebuildConnectionMenu(tag == DeleteIncoming ? m_deleteInMenu.get()
                                                        : m_deleteOutMenu.get(),
                                  {}, tag == DeleteIncoming);
    } else if (tag == RunDocument || tag == CleanUp) {
        // Both commands work on boxes, so an empty document disables them just as a missing one
        // does.
        enabled = document && document->numberOfBoxObjects() > 0;
    } else if (tag == ShowLog) {
        // The title names what choosing the entry would do next: a visible log offers to be
        // hidden, a hidden or not yet loaded one to be shown.
        const bool visible = m_logWindow->isWindowLoaded() && m_logWindow->window()->isVisible();
        item->setText(StringTable::localizedString(visible ? QStringLiteral("MENUTITLE-HIDELOG")
                                                           : QStringLiteral("MENUTITLE-SHOWLOG")));
    } else if (tag == ShowOverview) {
        // The member is read directly because overviewInspector() would create the window just to
        // find out that it is not visible.
        const bool visible = m_overviewInspector && m_overviewInspector->isVisible();
        item->setText(StringTable::localizedString(visible
                                                       ? QStringLiteral("Hide Overview Window")
                                                       : QStringLiteral("Show Overview Window")));
    }
    item->setEnabled(enabled);
    return enabled;
}

void AppController::rebuildConnectionMenu(QMenu* menu, const BoxList& boxes, bool incoming)
{
    // Clearing the menu also deletes the entries made by the previous call, since the menu owns
    // them, and their connections go with them.
    menu->clear();
    // Weak pointers, so that the menu does not keep a box alive after it has left the document.
    // Incoming and outgoing boxes have separate lists because both submenus are filled at the same
    // time.
    std::vector<std::weak_ptr<BoxBaseObj>>& entries = incoming ? m_deleteInBoxes : m_deleteOutBoxes;
    entries.clear();
    for (const BoxPtr& box : boxes) {
        QAction* entry = menu->addAction(box->title());
        entry->setData(int(ConnectionEntry));
        // The size before the box is appended is the box's own index: the first entry gets 0, the
        // second 1. deleteConnectionOfEntry uses it to find the box, so titles may repeat.
        entry->setProperty("representedIndex", int(entries.size()));
        entries.push_back(box);
        // The direction is fixed when the entry is made, since the entry itself carries only its
        // index and the common tag.
        connect(entry, &QAction::triggered, this, [this, entry, incoming] {
            if (incoming)
                doHandleObjectMenuDeleteInX(entry);
            else
                doHandleObjectMenuDeleteOutX(entry);
        });
    }
}

void AppController::validateMenus()
{
    // A signal or a document change may bring a call before any bar is installed, so the actions
    // are made here if need be.
    buildMenuActions();
    for (QAction* action : std::as_const(m_menuActions))
        validateMenuItem(action);
    MyDocument* document = m_documents->currentDocument();
    // Guards the fixed positions used below.
    if (m_editActions.size() == 5) {
        // Undo and Redo name the step they would take back or make again.
        QUndoStack* steps = document ? documentUndoStack(document) : nullptr;
        // The text is asked for only when there is a step; otherwise it stays null and the plain
        // title is used. A step called "Move" gives "Undo Move". A step without a text keeps the
        // plain title, but the action is still enabled.
        const QString undone = steps && steps->canUndo() ? steps->undoText() : QString();
        const QString redone = steps && steps->canRedo() ? steps->redoText() : QString();
        m_editActions.at(0)->setText(undone.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undone));
        m_editActions.at(1)->setText(redone.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redone));
        m_editActions.at(0)->setEnabled(steps && steps->canUndo());
        m_editActions.at(1)->setEnabled(steps && steps->canRedo());
        // The canvas knows whether it has a box to copy and the clipboard one to paste.
        auto* canvas = document ? dynamic_cast<WickleView*>(document->canvas()) : nullptr;
        // Three things must hold: the current document has a canvas of this type, the canvas has a
        // slot of that name, and it accepts the matching key at the moment. The same goes for Copy
        // and Paste below.
        m_editActions.at(2)->setEnabled(canvas && canvasHasSlot("cut")
                                        && canvas->validateKeyEquivalent("x"));
        m_editActions.at(3)->setEnabled(canvas && canvasHasSlot("copy")
                                        && canvas->validateKeyEquivalent("c"));
        m_editActions.at(4)->setEnabled(canvas && canvasHasSlot("paste")
                                        && canvas->validateKeyEquivalent("v"));
    }
}

void AppController::observeCurrentDocument()
{
    // The former document's signals are cut first. Otherwise it would go on triggering validation,
    // and returning to it would connect everything a second time.
    for (const QMetaObject::Connection& connection : std::as_const(m_documentConnections))
        disconnect(connection);
    m_documentConnections.clear();
    if (MyDocument* document = m_documents->currentDocument()) {
        auto revalidate = [this] { validateMenus(); };
        // Whatever can change an entry's state is covered: boxes coming, going or changing, their
        // connections, and the position in the undo stack, which sets the titles of Undo and Redo.
        m_documentConnections << connect(document, &MyDocument::boxInserted, this, revalidate)
                              << connect(document, &MyDocument::boxRemoved, this, revalidate)
                              << connect(document, &MyDocument::boxChanged, this, revalidate)
                              << connect(document, &MyDocument::boxesReplaced, this, revalidate)
                              << connect(document, &MyDocument::connectionsChanged, this,
                                         revalidate)
                              << connect(documentUndoStack(document), &QUndoStack::indexChanged,
                                         this, revalidate);
    }
    // Also runs when no document is current, which is how the entries that need one get disabled.
    validateMenus();
}

bool AppController::canvasHasSlot(const char* slot) const
{
    // The canvas is reached through a type of its own, so a dynamic_cast finds its QObject side;
    // without a document or such a side the result is null.
    auto* canvas = m_documents->currentDocument()
        ? dynamic_cast<QObject*>(m_documents->currentDocument()->canvas())
        : nullptr;
    // The meta-object lists methods by signature, so the bare name "cut" is looked up as "cut()".
    // A slot that takes arguments does not match.
    return canvas
        && canvas->metaObject()->indexOfMethod(QByteArray(slot).append("()").constData()) >= 0;
}

// Callers pass the bare name: invokeMethod wants it that way, and canvasHasSlot adds the
// parentheses for its own lookup. The check also ensures that document and canvas are there before
// they are used.
void AppController::invokeCanvasSlot(const char* slot)
{
    // The canvas's clipboard slots; the action stays disabled while the canvas has none.
    if (canvasHasSlot(slot))
        QMetaObject::invokeMethod(dynamic_cast<QObject*>(m_documents->currentDocument()->canvas()),
                                  slot);
}

void AppController::doHandleObjectMenu(QAction* sender)
{
    const int tag = tagOf(sender);
    MyDocument* document = m_documents->currentDocument();
    if (!document)
        return;
    // May be null when no box is selected; of the cases below only the toggle uses it.
    const BoxPtr box = document->curBoxObj();
    // The kind numbers of the tool palette's columns.
    static const QHash<int, int> kinds = {
        {AddSource, 0}, {AddProcessor, 1}, {AddReport, 4}, {AddExport, 3}, {AddResults, 2}};
    // The kinds do not follow the order of the tags: Add Report (1003) gives 4 and Add Results
    // (1005) gives 2, so they cannot be worked out by subtraction. The contains test is needed
    // because value() returns 0 for an unknown tag, and 0 is the kind of a source.
    if (kinds.contains(tag)) {
        document->doAddBox(kinds.value(tag));
        return;
    }
    switch (tag) {
    case EditBox: document->doStartEditSheet(); return;
    case AddToPresets: document->doHandleAddToPresetsRequest(); return;
    case Duplicate: document->doHandleDuplicateRequest(); return;
    case DeleteBox:
        // The canvas asks first and refuses while the document runs.
        if (auto* canvas = dynamic_cast<WickleView*>(document->canvas()))
            canvas->doHandleDeleteBoxRequest();
        return;
    case ToggleEnabled:
        // The stack takes ownership of the command and carries it out as part of the push, so
        // nothing else has to switch the box, and Undo can take the change back.
        if (box)
            documentUndoStack(document)->push(new BoxEnableCommand(document, box));
        Console::log("AppController", "doHandleObjectMenu", QStringLiteral("Toggle Enabled Menu"));
        return;
    // These two entries only open their submenus. The deleting is done by the submenu entries,
    // which have handlers of their own, so a direct call is merely logged.
    case DeleteIncoming:
    case DeleteOutgoing:
        Console::log("AppController", "doHandleObjectMenu", Console::Debug,
                     cocoaFormat(QStringLiteral("UNHANDLED CONNECTIONS MENUS:title:%@ tag:%d"),
                                 {sender->text(), tag}));
        return;
    default:
        // A null sender has tag 0 and ends up here, hence the check before its text is read. The
        // cases above can use the sender without one, because a tag other than 0 proves that it
        // exists.
        Console::log("AppController", "doHandleObjectMenu",
                     cocoaFormat(QStringLiteral("sender:%@"),
                                 {sender ? sender->text() : QStringLiteral("(null)")}));
    }
}

void AppController::doHandleObjectMenuDeleteInX(QAction* sender)
{
    deleteConnectionOfEntry(sender, true);
}

void AppController::doHandleObjectMenuDeleteOutX(QAction* sender)
{
    deleteConnectionOfEntry(sender, false);
}

void AppController::deleteConnectionOfEntry(QAction* entry, bool incoming)
{
    MyDocument* document = m_documents->currentDocument();
    auto* canvas = document ? dynamic_cast<WickleView*>(document->canvas()) : nullptr;
    const std::vector<std::weak_ptr<BoxBaseObj>>& entries =
        incoming ? m_deleteInBoxes : m_deleteOutBoxes;
    // A null entry gives -1, which the range check below turns away.
    const int index = entry ? entry->property("representedIndex").toInt() : -1;
    // The list is cleared and refilled at each validation, so an index has to be checked against
    // its present size.
    if (!canvas || index < 0 || index >= int(entries.size()))
        return;
    // The box may be gone since the menu was filled; then there is nothing left to disconnect.
    // Otherwise the locked pointer keeps it alive through the call to the canvas.
    const BoxPtr other = entries.at(index).lock();
    if (!other)
        return;
    // The canvas takes the other box of the connection as its item's data; the entry's own
    // data stays its tag. The canvas refuses while the document runs.
    QAction item(entry->text());
    // The temporary action lives on the stack and only carries the box through the call. Setting
    // the data on the menu entry instead would overwrite its tag.
    item.setData(QVariant::fromValue(other));
    if (incoming)
        canvas->doHandleContextMenuDeleteInAction(&item);
    else
        canvas->doHandleContextMenuDeleteOutAction(&item);
    // The deletion is an undo step, which marks the document.
    document->updateUI();
}

// Works as a switch: a visible log is closed, otherwise it is shown. The validation at the end
// turns the title of the menu entry round to match.
void AppController::showLogWindow()
{
    if (m_logWindow->isWindowLoaded() && m_logWindow->window()->isVisible())
        m_logWindow->window()->close();
    else
        m_logWindow->showWindow();
    validateMenus();
}

QUILOverviewInspector* AppController::overviewInspector()
{
    // Created at the first request and kept afterwards, so closing the window does not discard it.
    if (!m_overviewInspector)
        m_overviewInspector = std::make_unique<QUILOverviewInspector>();
    return m_overviewInspector.get();
}

void AppController::showOverviewWindow()
{
    QUILOverviewInspector* inspector = overviewInspector();
    if (inspector->isVisible()) {
        inspector->close();
    } else {
        inspector->showWindow();
        // An inspector that has just opened has missed earlier updates, so the current document is
        // announced once more. Without a document nothing is posted.
        if (m_documents->currentDocument())
            NotificationCenter::defaultCenter().post(
                QUILDocumentViewDidUpdate,
                QVariant::fromValue<QObject*>(m_documents->currentDocument()));
    }
    validateMenus();
}

void AppController::showOverviewInspector()
{
    Console::log("AppController", "showOverviewInspector");
}

void AppController::showToolPalette()
{
    ToolPanelController::sharedToolPanelController().showWindow();
}

void AppController::doHandleAboutApp()
{
    // The splash made at start-up serves; it waits a second before a click closes it.
    m_launch->splashWindow()->showAboutBox();
}

void AppController::doHandleCleanupWindow()
{
    // With no document, or with a canvas of another type, the command has no effect.
    if (m_documents->currentDocument())
        if (auto* canvas = dynamic_cast<WickleView*>(m_documents->currentDocument()->canvas()))
            canvas->doArrangeInGrid();
}

void AppController::handleRunProcessMenu()
{
    // The run is not started here. The request goes out with the controller as its object, and it
    // is up to the observers to act on it.
    NotificationCenter::defaultCenter().post(WCKDocRunProcessRequest,
                                             QVariant::fromValue<QObject*>(this));
}

void AppController::addMenuBar(QWidget* window)
{
    // The bar is placed by the layout, so a window without a box layout gets none. The second test
    // makes repeated calls harmless: showPreferences and showUnixCommandFinder call this at every
    // opening, and the window keeps its first bar.
    auto* layout = qobject_cast<QBoxLayout*>(window->layout());
    if (!layout || layout->menuBar())
        return;
    auto* bar = new QMenuBar(window);
    installMenus(bar);
    layout->setMenuBar(bar);
}

bool AppController::eventFilter(QObject* watched, QEvent* event)
{
    // This event comes both when a window gains activation and when it loses it. Only gaining it
    // clears the current document, so a document window that is activated next is not affected by
    // this window's loss.
    if (event->type() == QEvent::ActivationChange) {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && window->isActiveWindow())
            m_documents->setCurrentDocument(nullptr);
    }
    // The event is only watched: the base class answers false, and the window still handles it
    // itself.
    return QObject::eventFilter(watched, event);
}

void AppController::showPreferences()
{
    // Centred on the screen it opens on.
    QWidget* window = m_preferenceController->window();
    addMenuBar(window);
    // Subtracting the window's own centre turns the centre of the screen into a top left corner.
    // On a free area of 1920 by 1080 at the origin, a window of 600 by 400 goes from (959, 539)
    // less (299, 199) to (660, 340). This is done at each opening, so a position the user chose is
    // not kept.
    if (QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    m_preferenceController->showWindow();
}

void AppController::showUnixCommandFinder()
{
    // The bar is added before the window is shown, so the shared shortcuts work in it from the
    // first opening.
    addMenuBar(m_unixCmdWindowController->window());
    m_unixCmdWindowController->showWindow();
}

void AppController::checkForUpdates()
{
    // The menu item is passed along as the sender, the same one that buildMenuActions handed to
    // the version check.
    m_versionCheck->doHandleCheckForUpgrade(m_versionCheck->upgradeMenuItem());
}

void AppController::registerDBusService()
{
    if (!m_dbusService)
        m_dbusService = new ApplicationDBusService(m_documents.get(), this);
    // Making the service and registering it are separate steps: if the bus refused the first time,
    // a later call tries again with the same object, and once registered a further call changes
    // nothing.
    if (!m_dbusService->isRegistered())
        m_dbusService->registerOn(QDBusConnection::sessionBus());
}
