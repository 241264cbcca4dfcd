/*
 * Builds one set of QAction objects and puts those same objects into whichever menu bar is handed
 * in, so text, enabled state and shortcuts are shared between bars. The constructor creates the
 * actions, and installMenus later arranges them for a bar. Triggered actions go to the current
 * document, its canvas, the object menu, the shell windows or a notification. validateMenus is the
 * common refresh: it runs as the Edit, Object, Document, Window or Help menu opens, and when the
 * clipboard, the current document or that document's content changes. A disabled action ignores
 * its shortcut, so this state has to stay right even while no menu is open.
 */
#include "app/desktop/ApplicationMenus.h"

#include "app/desktop/DocumentWindows.h"
#include "app/desktop/MenuTags.h"
#include "app/desktop/ObjectMenu.h"
#include "app/desktop/ShellWindows.h"
#include "app/desktop/windows/QUILSplashController.h"
#include "app/desktop/windows/VersionCheck.h"
#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "document/undo/DocumentUndo.h"
#include "document/window/DocumentWindow.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/StringTable.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

// The object menu has to exist before buildMenuActions runs, since two of the actions take their
// submenus from it. The quit function must hold a callable: calling an empty std::function throws.
ApplicationMenus::ApplicationMenus(DocumentWindows& documents, ShellWindows& shell,
                                   QUILSplashController& splash, QObject& application,
                                   std::function<void()> quit, QObject* parent)
    : QObject(parent), m_documents(documents), m_shell(shell), m_splash(splash),
      m_application(application), m_quit(std::move(quit)),
      m_objectMenu(new ObjectMenu(documents, this))
{
    buildMenuActions();
    connect(&documents, &DocumentWindows::currentDocumentChanged, this,
            &ApplicationMenus::observeCurrentDocument);
}

ApplicationMenus::~ApplicationMenus()
{
    // The actions go before the submenus they show.
    qDeleteAll(m_menuActions);
    // The file actions need no pass of their own, because addMenuAction has put them in
    // m_menuActions as well; deleting m_fileActions too would free them twice.
    qDeleteAll(m_editActions);
}

// Creates an action, stores the tag as its data and files it in m_menuActions, which makes it
// visible to actionWithTag and validateMenus. Tag 0 is shared by several actions, so it can't
// identify one; installMenus finds those by title or by list position.
QAction* ApplicationMenus::addMenuAction(const QString& title, int tag,
                                         const std::function<void(QAction*)>& handler,
                                         const QKeySequence& shortcut)
{
    auto* action = new QAction(title, this);
    action->setData(tag);
    action->setShortcut(shortcut);
    // The action is handed to its own handler so that one handler can serve several commands and
    // tell them apart.
    connect(action, &QAction::triggered, this, [handler, action] { handler(action); });
    m_menuActions.append(action);
    return action;
}

// Creates the actions without placing them in any menu. The order of the m_fileActions and
// m_editActions entries is relied on elsewhere: installMenus takes New, Open and Quit as 0, 1 and
// 2, and validateMenus takes Undo to Paste as 0 to 4.
void ApplicationMenus::buildMenuActions()
{
    using namespace MenuTag;
    m_fileActions << addMenuAction(
        tr("&New"), 0, [this](QAction*) { m_documents.newDocument(); }, QKeySequence::New);
    m_fileActions << addMenuAction(
        tr("&Open..."), 0, [this](QAction*) { m_documents.openDocument(); }, QKeySequence::Open);
    m_fileActions << addMenuAction(
        tr("&Quit"), 0, [this](QAction*) { m_quit(); }, QKeySequence::Quit);
    // Shared by the commands from Add Source to Delete Outgoing Connection; the item passed along
    // is all that distinguishes them.
    auto object = [this](QAction* item) { m_objectMenu->doHandleObjectMenu(item); };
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
    // setMenu makes the action open a submenu but does not take ownership of that menu.
    addMenuAction(tr("Delete Incoming Connection"), DeleteIncoming, object)
        ->setMenu(m_objectMenu->deleteInMenu());
    addMenuAction(tr("Delete Outgoing Connection"), DeleteOutgoing, object)
        ->setMenu(m_objectMenu->deleteOutMenu());
    addMenuAction(
        tr("Run"), RunDocument,
        [this](QAction*) {
            // Running is only requested here: the notification carries the application object and
            // does not name a document.
            NotificationCenter::defaultCenter().post(WCKDocRunProcessRequest,
                                                     QVariant::fromValue<QObject*>(&m_application));
        },
        QKeySequence(Qt::CTRL | Qt::Key_R));
    addMenuAction(tr("Clean Up"), CleanUp, [this](QAction*) { cleanUpWindow(); });
    addMenuAction(
        StringTable::localizedString(QStringLiteral("MENUTITLE-SHOWLOG")), ShowLog,
        [this](QAction*) {
            // Showing the window changes which title the item should carry, so the menus are
            // refreshed at once rather than at the next opening.
            m_shell.showLogWindow();
            validateMenus();
        },
        QKeySequence(Qt::CTRL | Qt::Key_L));
    addMenuAction(StringTable::localizedString(QStringLiteral("Show Overview Window")),
                  ShowOverview, [this](QAction*) {
                      // The current document is passed on unchecked and is null when none is
                      // current.
                      m_shell.showOverviewWindow(m_documents.currentDocument());
                      validateMenus();
                  });
    addMenuAction(tr("Show Tool Palette"), 0, [this](QAction*) { m_shell.showToolPalette(); });
    addMenuAction(tr("Find UNIX Command..."), 0,
                  [this](QAction*) { m_shell.showUnixCommandFinder(); });
    addMenuAction(
        tr("Preferences..."), 0, [this](QAction*) { m_shell.showPreferences(); },
        QKeySequence::Preferences);
    // The pointer is used straight away and kept by the feedback handler, so the shell must
    // already have its version check when this object is constructed.
    VersionCheck* versionCheck = m_shell.versionCheck();
    versionCheck->setUpgradeMenuItem(addMenuAction(
        tr("Check for Updates..."), 0, [this](QAction*) { m_shell.checkForUpdates(); }));
    addMenuAction(tr("Send Feedback..."), 0,
                  [versionCheck](QAction*) { versionCheck->doHandleFeedbackMenu(); });
    // The splash made at start-up serves; it waits a second before a click closes it.
    addMenuAction(tr("About Quillmere"), 0, [this](QAction*) { m_splash.showAboutBox(); });

    // The edit menu's own actions go to the current document and its canvas.
    auto edit = [this](const QString& title, const QKeySequence& key,
                       const std::function<void()>& run) {
        auto* action = new QAction(title, this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, run);
        // Edit actions carry no tag and stay out of m_menuActions, so validateMenuItem never sees
        // them; validateMenus sets their state by index.
        m_editActions.append(action);
    };
    edit(tr("Undo"), QKeySequence::Undo, [this] {
        if (MyDocument* document = m_documents.currentDocument())
            documentUndoStack(document)->undo();
    });
    edit(tr("Redo"), QKeySequence::Redo, [this] {
        if (MyDocument* document = m_documents.currentDocument())
            documentUndoStack(document)->redo();
    });
    edit(tr("Cut"), QKeySequence::Cut, [this] { invokeCanvasSlot("cut"); });
    edit(tr("Copy"), QKeySequence::Copy, [this] { invokeCanvasSlot("copy"); });
    edit(tr("Paste"), QKeySequence::Paste, [this] { invokeCanvasSlot("paste"); });
    // Paste follows what the clipboard offers, also while no menu is open.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &ApplicationMenus::validateMenus);
}

// Returns the first action with the tag, or null when there is none. Of use only for tags that
// belong to a single action.
QAction* ApplicationMenus::actionWithTag(int tag) const
{
    for (QAction* action : m_menuActions)
        if (MenuTag::of(action) == tag)
            return action;
    return nullptr;
}

// Fills one menu bar from the shared actions. An existing File menu is extended, while the Edit,
// Object, Document, Window and Help menus are added new on each call.
void ApplicationMenus::installMenus(QMenuBar* bar)
{
    // Matches the exact current text, so it suits only items whose title stays fixed. Show Log and
    // Show Overview change theirs during validation and are looked up by tag instead.
    auto byTitle = [this](const QString& title) {
        for (QAction* action : std::as_const(m_menuActions))
            if (action->text() == title)
                return action;
        return static_cast<QAction*>(nullptr);
    };
    auto menu = [this, bar](const QString& title, const QList<QAction*>& actions,
                            const QList<int>& separatorsBefore) {
        QMenu* made = bar->addMenu(title);
        for (int i = 0; i < actions.size(); ++i) {
            // Separator positions count entries of the list, including null ones that are then
            // skipped. For Edit, {2, 6} puts separators before Cut and before Preferences.
            if (separatorsBefore.contains(i))
                made->addSeparator();
            if (actions.at(i))
                made->addAction(actions.at(i));
        }
        connect(made, &QMenu::aboutToShow, this, &ApplicationMenus::validateMenus);
        return made;
    };
    // New, Open and Quit head and end the window's own File menu, or a File menu of their own.
    QMenu* file = bar->findChild<QMenu*>(QStringLiteral("fileMenu"), Qt::FindDirectChildrenOnly);
    if (!file) {
        file = new QMenu(tr("&File"), bar);
        file->setObjectName(QStringLiteral("fileMenu"));
        // value(0) is null on an empty bar, and inserting before null appends, so File comes first
        // in either case.
        bar->insertMenu(bar->actions().value(0), file);
    }
    // Remembers the first existing entry so that New, Open and a separator land above it. In an
    // empty menu it is null: the two actions are appended and only the separator before Quit
    // follows.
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
        // Lets eventFilter notice when this window becomes active.
        owner->installEventFilter(this);
        QAction* close = new QAction(tr("&Close"), bar);
        close->setShortcut(QKeySequence::Close);
        connect(close, &QAction::triggered, owner, &QWidget::close);
        // Both insertions go in front of Quit, so a File menu that was empty ends up as New, Open,
        // separator, Close, separator, Quit.
        file->insertAction(m_fileActions.at(2), close);
        file->insertSeparator(m_fileActions.at(2));
    }
    QList<QAction*> edit = m_editActions;
    // Delete is the same action that the Object menu shows. It becomes entry 5 here and
    // Preferences entry 6.
    edit << actionWithTag(MenuTag::DeleteBox) << byTitle(tr("Preferences..."));
    menu(tr("&Edit"), edit, {2, 6});
    menu(tr("&Object"),
         {actionWithTag(MenuTag::AddSource), actionWithTag(MenuTag::AddProcessor),
          actionWithTag(MenuTag::AddReport), actionWithTag(MenuTag::AddExport),
          actionWithTag(MenuTag::AddResults), actionWithTag(MenuTag::EditBox),
          actionWithTag(MenuTag::AddToPresets), actionWithTag(MenuTag::Duplicate),
          actionWithTag(MenuTag::DeleteBox), actionWithTag(MenuTag::ToggleEnabled),
          actionWithTag(MenuTag::DeleteIncoming), actionWithTag(MenuTag::DeleteOutgoing)},
         {5, 10});
    menu(tr("&Document"), {actionWithTag(MenuTag::RunDocument), actionWithTag(MenuTag::CleanUp)},
         {});
    QMenu* windows = menu(tr("&Window"),
                          {actionWithTag(MenuTag::ShowLog), actionWithTag(MenuTag::ShowOverview),
                           byTitle(tr("Show Tool Palette")), byTitle(tr("Find UNIX Command..."))},
                          {});
    // Connected in addition to the validateMenus call that the helper attached, so opening this
    // menu does both.
    connect(windows, &QMenu::aboutToShow, this, [this, windows] { fillWindowList(windows); });
    menu(tr("&Help"),
         {byTitle(tr("About Quillmere")), m_shell.versionCheck()->upgradeMenuItem(),
          byTitle(tr("Send Feedback..."))},
         {});
    // Gives the actions their proper titles and enabled state before any menu has been opened.
    validateMenus();
}

// Rebuilds the list of document windows at the end of the menu. Entries made here, the separator
// included, carry a dynamic property, which is how the next call finds them and leaves the fixed
// items alone.
void ApplicationMenus::fillWindowList(QMenu* menu)
{
    const char* entry = "documentWindowEntry";
    // actions() returns a list of its own, so removing from the menu inside the loop does not
    // disturb the iteration. removeAction only detaches an entry, hence the separate delete.
    for (QAction* action : menu->actions()) {
        if (action->property(entry).toBool()) {
            menu->removeAction(action);
            delete action;
        }
    }
    bool first = true;
    for (DocumentWindow* window : m_documents.documentWindows()) {
        MyDocument* document = window->document();
        if (!document || !window->isVisible())
            continue;
        // The separator waits for the first window that is really listed, so with none to show the
        // menu doesn't end in a stray line.
        if (first)
            menu->addSeparator()->setProperty(entry, true);
        first = false;
        QAction* item =
            menu->addAction(MyDocument::windowTitleForDocumentDisplayName(document->displayName()));
        item->setProperty(entry, true);
        item->setCheckable(true);
        item->setChecked(document == m_documents.currentDocument());
        // An entry lives until the menu is next opened, and its window may be destroyed before
        // then. The QPointer turns null in that case and the handler does nothing.
        const QPointer<DocumentWindow> shown(window);
        connect(item, &QAction::triggered, this, [shown] {
            if (!shown)
                return;
            // A minimized window is listed too: choosing it brings it back.
            if (shown->isMinimized())
                shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
            shown->raise();
            shown->activateWindow();
        });
    }
}

// Sets the item's enabled state, and for the log and overview items also the title, then returns
// that state. Items that match no branch are enabled.
bool ApplicationMenus::validateMenuItem(QAction* item)
{
    using namespace MenuTag;
    const int tag = MenuTag::of(item);
    MyDocument* document = m_documents.currentDocument();
    bool enabled = true;
    // Relies on the object menu's tags forming one unbroken range from AddSource to
    // ConnectionEntry; a tag added inside that range is passed to ObjectMenu::validate.
    if (tag >= AddSource && tag <= ConnectionEntry) {
        enabled = m_objectMenu->validate(item);
    } else if (tag == RunDocument || tag == CleanUp) {
        // Both commands need at least one box, so an empty document disables them just as having
        // no document does.
        enabled = document && document->numberOfBoxObjects() > 0;
    } else if (tag == ShowLog) {
        item->setText(StringTable::localizedString(m_shell.logWindowVisible()
                                                       ? QStringLiteral("MENUTITLE-HIDELOG")
                                                       : QStringLiteral("MENUTITLE-SHOWLOG")));
    } else if (tag == ShowOverview) {
        item->setText(StringTable::localizedString(m_shell.overviewWindowVisible()
                                                       ? QStringLiteral("Hide Overview Window")
                                                       : QStringLiteral("Show Overview Window")));
    }
    item->setEnabled(enabled);
    return enabled;
}

void ApplicationMenus::validateMenus()
{
    for (QAction* action : std::as_const(m_menuActions))
        validateMenuItem(action);
    MyDocument* document = m_documents.currentDocument();
    if (m_editActions.size() == 5) {
        // Undo and Redo name the step they would take back or make again.
        QUndoStack* steps = document ? documentUndoStack(document) : nullptr;
        // Undo text of "Move" gives the title "Undo Move"; with nothing to undo, or a step without
        // text, the title falls back to plain "Undo".
        const QString undone = steps && steps->canUndo() ? steps->undoText() : QString();
        const QString redone = steps && steps->canRedo() ? steps->redoText() : QString();
        m_editActions.at(0)->setText(undone.isEmpty() ? tr("Undo") : tr("Undo %1").arg(undone));
        m_editActions.at(1)->setText(redone.isEmpty() ? tr("Redo") : tr("Redo %1").arg(redone));
        m_editActions.at(0)->setEnabled(steps && steps->canUndo());
        m_editActions.at(1)->setEnabled(steps && steps->canRedo());
        // The canvas knows whether it has a box to copy and the clipboard one to paste.
        auto* canvas = document ? dynamic_cast<WickleView*>(document->canvas()) : nullptr;
        // Two conditions must hold: the canvas has a slot that invokeCanvasSlot can call, and it
        // accepts the key at this moment. With no document or another kind of canvas, Cut, Copy
        // and Paste are all disabled.
        m_editActions.at(2)->setEnabled(canvas && canvasHasSlot("cut")
                                        && canvas->validateKeyEquivalent("x"));
        m_editActions.at(3)->setEnabled(canvas && canvasHasSlot("copy")
                                        && canvas->validateKeyEquivalent("c"));
        m_editActions.at(4)->setEnabled(canvas && canvasHasSlot("paste")
                                        && canvas->validateKeyEquivalent("v"));
    }
}

// Moves the change signals over to the new current document. Without dropping the old connections,
// earlier documents would go on triggering refreshes, and returning to one would connect it twice.
void ApplicationMenus::observeCurrentDocument()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_documentConnections))
        disconnect(connection);
    m_documentConnections.clear();
    if (MyDocument* document = m_documents.currentDocument()) {
        auto revalidate = [this] { validateMenus(); };
        m_documentConnections << connect(document, &MyDocument::boxInserted, this, revalidate)
                              << connect(document, &MyDocument::boxRemoved, this, revalidate)
                              << connect(document, &MyDocument::boxChanged, this, revalidate)
                              << connect(document, &MyDocument::boxesReplaced, this, revalidate)
                              << connect(document, &MyDocument::connectionsChanged, this,
                                         revalidate)
                              << connect(documentUndoStack(document), &QUndoStack::indexChanged,
                                         this, revalidate);
    }
    // Also runs when no document is current, which is what disables the commands that depend on
    // one.
    validateMenus();
}

// Looks the slot up by its signature without arguments, so "cut" is searched for as "cut()";
// indexOfMethod gives -1 when nothing matches. A missing document or a canvas that is not a
// QObject counts as having no slot.
bool ApplicationMenus::canvasHasSlot(const char* slot) const
{
    MyDocument* document = m_documents.currentDocument();
    auto* canvas = document ? dynamic_cast<QObject*>(document->canvas()) : nullptr;
    return canvas
        && canvas->metaObject()->indexOfMethod(QByteArray(slot).append("()").constData()) >= 0;
}

// The check also proves that the document and its canvas exist, which is why the call below uses
// both without testing them again.
void ApplicationMenus::invokeCanvasSlot(const char* slot)
{
    // The canvas's clipboard slots; the action stays disabled while the canvas has none.
    if (canvasHasSlot(slot))
        QMetaObject::invokeMethod(dynamic_cast<QObject*>(m_documents.currentDocument()->canvas()),
                                  slot);
}

// Does nothing when there is no current document or its canvas is not a WickleView.
void ApplicationMenus::cleanUpWindow()
{
    if (MyDocument* document = m_documents.currentDocument())
        if (auto* canvas = dynamic_cast<WickleView*>(document->canvas()))
            canvas->doArrangeInGrid();
}

bool ApplicationMenus::eventFilter(QObject* watched, QEvent* event)
{
    // This event arrives both on gaining and on losing activation, so isActiveWindow picks out the
    // gain. Losing it leaves the current document as it is.
    if (event->type() == QEvent::ActivationChange) {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && window->isActiveWindow())
            m_documents.setCurrentDocument(nullptr);
    }
    // The base implementation returns false, so the event still reaches the window.
    return QObject::eventFilter(watched, event);
}
