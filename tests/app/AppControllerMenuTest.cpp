/*
 * Drives the application's menu items through an AppController and checks what they enable,
 * relabel and change. The fixture builds a controller and small documents of recording boxes;
 * tests fetch items by tag or by title, set the current document and its selected box, then
 * trigger the items. The effects are read back from the document, its undo stack, the box journal,
 * the captured logs and the windows. Order matters throughout: first the current document, then
 * the selection, then validation, because an item's state and text are answers about the document
 * and box current at that moment.
 */
#include "app/desktop/AppController.h"
#include "app/desktop/windows/PreferenceController.h"
#include "app/desktop/ShellWindows.h"
#include "app/desktop/ApplicationMenus.h"
#include "app/desktop/ObjectMenu.h"
#include "app/desktop/LaunchStages.h"
#include "app/desktop/DocumentWindows.h"
#include "app/desktop/dbus/ApplicationDBusService.h"
#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/QUILOverviewInspector.h"
#include "app/desktop/windows/UnixCmdWindowController.h"
#include "app/desktop/windows/VersionCheck.h"
#include "document/MyDocument.h"
#include "document/ToolbarPresets.h"
#include "document/canvas/WickleView.h"
#include "document/undo/DocumentUndo.h"
#include "document/window/DocumentWindow.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace {

// gtest builds a new fixture for each test, so controller, documents and boxes are not carried
// from one test to the next. Only static state, such as the RecordingBox journal and hook and the
// StringTable directory, outlives a test.
class AppMenus : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so the controller already exists when the string
    // directory is set. Tests that compare localized text must look it up from here on.
    void SetUp() override
    {
        RecordingBox::startTest();
        StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));
        // The canvas asks before it deletes a box.
        alerts.answer = QMessageBox::Ok;
    }
    // Runs before the members are destroyed, so the controller is torn down with the directory
    // already reset.
    void TearDown() override { StringTable::setResourceDirectory(QString()); }

    // The check is not fatal: an unknown tag is reported with its number and null is still
    // returned. Use it only for tags that have an item of their own; enabled() copes with the
    // others.
    QAction* action(int tag) const
    {
        QAction* found = controller->menus().actionWithTag(tag);
        EXPECT_TRUE(found) << tag;
        return found;
    }
    // Returns the validator's direct answer for one tag instead of reading isEnabled(), so the
    // result does not depend on when the menus were last validated.
    bool enabled(int tag)
    {
        // Tags without an item of their own are validated on a stand-in.
        QAction standIn;
        standIn.setData(tag);
        QAction* item = controller->menus().actionWithTag(tag);
        return controller->menus().validateMenuItem(item ? item : &standIn);
    }
    // A current document holding three sources connected to one processor, which in turn
    // feeds a results box.
    DocumentWindow* documentWithConnections()
    {
        // Call this at most once in a test: it appends to the fixture's sources, so a second call
        // would put the first document's sources into the new one as well.
        DocumentWindow* window = controller->documents().newDocument();
        MyDocument* doc = window->document();
        for (const char* title : {"alpha", "beta", "gamma"})
            sources.append(RecordingBox::make(title, WCKObjTypeKeySource));
        hub = RecordingBox::make("hub", WCKObjTypeKeyProcessor);
        sink = RecordingBox::make("sink", WCKObjTypeKeyResults);
        // Hub and sink are added to a copy, so sources keeps just the three source boxes and can
        // later be compared directly with hub's incoming connections.
        doc->setBoxes(BoxList(sources) << hub << sink);
        // Connecting in list order fixes the order of hub's incoming connections as alpha, beta,
        // gamma. Tests that pick a submenu entry by index depend on it.
        for (const BoxPtr& source : std::as_const(sources))
            doc->connectBoxes(source, hub);
        doc->connectBoxes(hub, sink);
        controller->documents().setCurrentDocument(doc);
        return window;
    }
    // The document entries of the window's Window menu, as it fills them when it opens.
    static QList<QAction*> windowMenuEntries(DocumentWindow* window)
    {
        // The title is matched with its mnemonic ampersand; without it no menu would be found.
        QMenu* menu = nullptr;
        for (QMenu* found : window->menuBar()->findChildren<QMenu*>())
            if (found->title() == QStringLiteral("&Window"))
                menu = found;
        EXPECT_TRUE(menu);
        if (!menu)
            return {};
        // Emitting the signal by hand makes the menu fill itself without being put on the screen.
        Q_EMIT menu->aboutToShow();
        QList<QAction*> entries;
        // Only items marked with the property count, which leaves out the menu's fixed items; a
        // separator is dropped even when it carries the mark.
        for (QAction* item : menu->actions())
            if (item->property("documentWindowEntry").toBool() && !item->isSeparator())
                entries << item;
        return entries;
    }
    // Sets the selection in the window's canvas and then validates explicitly, so the tests using
    // it do not rely on items following the selection by themselves. A null box clears the
    // selection.
    void select(DocumentWindow* window, const BoxPtr& box)
    {
        window->myWickleView()->setCurrentlySelectedBoxObject(box);
        controller->menus().validateMenus();
    }

    // Members are constructed in this order and destroyed in reverse, so the defaults store and
    // the fake alerts are in place before the controller starts and until after it is gone.
    PrivateDefaults store;
    FakeAlerts alerts;
    std::unique_ptr<AppController> controller = std::make_unique<AppController>();
    BoxList sources;
    BoxPtr hub;
    BoxPtr sink;
};

TEST_F(AppMenus, ValidationFollowsTheDocumentAndItsSelectedBox)
{
    // The values index Case::enabled, so their order must match the columns of the table, and they
    // must stay consecutive for the loop to step through them.
    enum State { NoDocument, EmptyDocument, NoSelection, Unconnected, Connected };
    struct Case
    {
        int tag;
        bool enabled[5];
    };
    // One row per tag, one column per state. Tag 1055, for example, is true in the last column
    // only: it needs a selected box that has connections, while 1053 is already true for the
    // unconnected box.
    const Case cases[] = {
        {1001, {false, true, true, true, true}},    {1003, {false, true, true, true, true}},
        {1005, {false, true, true, true, true}},    {1006, {false, false, false, true, true}},
        {1049, {false, false, false, true, true}},  {1050, {false, false, false, true, true}},
        {1051, {false, false, false, true, true}},  {1052, {false, false, false, true, true}},
        {1053, {false, false, false, true, true}},  {1054, {false, false, false, true, true}},
        {1055, {false, false, false, false, true}}, {1056, {false, false, false, false, true}},
        {1057, {false, true, true, true, true}},    {1100, {false, false, true, true, true}},
        {1110, {false, false, true, true, true}},   {1115, {true, true, true, true, true}},
        {1125, {true, true, true, true, true}},     {1200, {true, true, true, true, true}},
    };
    DocumentWindow* empty = controller->documents().newDocument();
    DocumentWindow* full = documentWithConnections();
    // Inserted after the connections were made and never connected itself, so selecting it
    // separates "a box is selected" from "the selected box has connections".
    auto lonely = RecordingBox::make("lonely", WCKObjTypeKeySource);
    full->document()->insertBox(lonely);
    for (int state = NoDocument; state <= Connected; ++state) {
        SCOPED_TRACE(state);
        switch (state) {
        case NoDocument: controller->documents().setCurrentDocument(nullptr); break;
        case EmptyDocument: controller->documents().setCurrentDocument(empty->document()); break;
        // The state before made the empty document current, so the full one must be made current
        // again before its selection means anything. The two states after this one keep it and
        // change only the box.
        case NoSelection:
            controller->documents().setCurrentDocument(full->document());
            select(full, nullptr);
            break;
        case Unconnected: select(full, lonely); break;
        case Connected: select(full, hub); break;
        }
        for (const Case& c : cases)
            EXPECT_EQ(enabled(c.tag), c.enabled[state]) << c.tag;
    }
}

// The submenus are built from the selected box: hub has three incoming connections and one
// outgoing, so three entries and one entry are expected.
TEST_F(AppMenus, TheConnectionSubmenusListTheCurrentConnections)
{
    DocumentWindow* window = documentWithConnections();
    select(window, hub);
    QMenu* incoming = action(1055)->menu();
    ASSERT_TRUE(incoming);
    ASSERT_EQ(incoming->actions().size(), 3);
    QStringList titles;
    for (QAction* entry : incoming->actions()) {
        titles << entry->text();
        // The entries share one tag, so the tag alone cannot tell which connection an entry stands
        // for.
        EXPECT_EQ(entry->data().toInt(), 1057);
    }
    EXPECT_EQ(titles, (QStringList{"alpha", "beta", "gamma"}));
    ASSERT_EQ(action(1056)->menu()->actions().size(), 1);
    EXPECT_EQ(action(1056)->menu()->actions().first()->text(), "sink");

    // Choosing "beta" removes that connection alone; the submenu follows.
    incoming->actions().at(1)->trigger();
    // Index 1 is beta, so alpha and gamma remain, in their old order.
    EXPECT_EQ(hub->inConnections(), (BoxList{sources.at(0), sources.at(2)}));
    // The connection has to disappear from both ends, not only from hub's list.
    EXPECT_TRUE(sources.at(1)->outConnections().isEmpty());
    // No validateMenus() call comes between the trigger and this check: deleting a connection must
    // itself refresh the submenu, here from three entries to two.
    EXPECT_EQ(action(1055)->menu()->actions().size(), 2);
    EXPECT_TRUE(window->document()->isModified());

    action(1056)->menu()->actions().first()->trigger();
    EXPECT_TRUE(hub->outConnections().isEmpty());
    EXPECT_TRUE(sink->inConnections().isEmpty());
    // Sink was the only outgoing connection, so the item must now be disabled and its submenu
    // empty, again without an explicit validation.
    EXPECT_FALSE(action(1056)->isEnabled());
    EXPECT_TRUE(action(1056)->menu()->actions().isEmpty());
}

TEST_F(AppMenus, ObjectItemsActOnTheCurrentDocument)
{
    DocumentWindow* window = controller->documents().newDocument();
    MyDocument* doc = window->document();
    controller->documents().setCurrentDocument(doc);
    const std::pair<int, const QString&> adds[] = {{1001, WCKObjTypeKeySource},
                                                   {1002, WCKObjTypeKeyProcessor},
                                                   {1003, WCKObjTypeKeyReport},
                                                   {1004, WCKObjTypeKeyExport},
                                                   {1005, WCKObjTypeKeyResults}};
    // Each trigger must append its box at the end of the document's list, because last() is taken
    // to be the new one.
    for (const auto& [tag, type] : adds) {
        action(tag)->trigger();
        EXPECT_EQ(doc->mySetOfBoxObjects().last()->type(), type) << tag;
    }
    ASSERT_EQ(doc->numberOfBoxObjects(), 5);

    // Index 3 is the fourth box added, the one from tag 1004.
    const BoxPtr exportBox = doc->mySetOfBoxObjects().at(3);
    select(window, exportBox);
    // Tag 1052 adds a sixth box, yet the export box stays the one the following items act on, as
    // the enable and delete checks below show.
    action(1052)->trigger();
    EXPECT_EQ(doc->numberOfBoxObjects(), 6);
    action(1051)->trigger();
    EXPECT_EQ(ToolbarPresets::count(), 1);
    // The spy must exist before the trigger, since it records only signals emitted after its
    // construction.
    QSignalSpy edit(doc, &MyDocument::editSheetRequested);
    exportBox->setSelected(true);
    action(1050)->trigger();
    EXPECT_EQ(edit.size(), 1);

    // Captures from here on, so both enable toggles below fall inside it and their log line is
    // counted twice.
    ConsoleCapture console;
    EXPECT_EQ(action(1054)->text(), "Disable");
    action(1054)->trigger();
    EXPECT_FALSE(exportBox->isEnabled());
    // The item's text is checked after a validation, which gives it the action that would come
    // next: a disabled box offers "Enable".
    controller->menus().validateMenus();
    EXPECT_EQ(action(1054)->text(), "Enable");
    action(1054)->trigger();
    controller->menus().validateMenus();
    EXPECT_TRUE(exportBox->isEnabled());
    EXPECT_EQ(action(1054)->text(), "Disable");
    EXPECT_EQ(console.lines().count("AppController:doHandleObjectMenu:Toggle Enabled Menu"), 2);

    // The handler is called directly with an action that belongs to no menu. Each of the three
    // tags must end in the fallback that logs the sender's title, hence three lines.
    QAction unhandled(QStringLiteral("Stray"));
    for (int tag : {1006, 1049, 1060}) {
        unhandled.setData(tag);
        controller->menus().objectMenu().doHandleObjectMenu(&unhandled);
    }
    EXPECT_EQ(console.lines().count("AppController:doHandleObjectMenu:sender:Stray"), 3);
    // The submenu's parent item is not a command itself; passing it to the handler gives a log
    // line of its own, with title and tag.
    controller->menus().objectMenu().doHandleObjectMenu(action(1055));
    EXPECT_TRUE(
        console.contains("AppController:doHandleObjectMenu:DEBUG:UNHANDLED CONNECTIONS MENUS:title:"
                         "Delete Incoming Connection tag:1055"));

    // Six boxes less the export box leave five; the box that tag 1052 added stays.
    action(1053)->trigger();
    EXPECT_EQ(doc->numberOfBoxObjects(), 5);
    EXPECT_FALSE(doc->mySetOfBoxObjects().contains(exportBox));
}

// Every edit of the Object menu marks the document edited and can be undone, and Edit's Undo
// and Redo name the step they take back or make again.
TEST_F(AppMenus, ObjectMenuEditsMarkTheDocumentAndUndoAndRedoNameThem)
{
    DocumentWindow* window = documentWithConnections();
    MyDocument* doc = window->document();
    QMenu* editMenu = nullptr;
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
        if (menu->title() == "&Edit")
            editMenu = menu;
    ASSERT_TRUE(editMenu);
    // Undo and Redo are taken by position, so they must remain the first two items of the Edit
    // menu.
    QAction* undo = editMenu->actions().at(0);
    QAction* redo = editMenu->actions().at(1);
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_FALSE(undo->isEnabled());

    // The name doubles as the expected text after "Undo " and "Redo ". The done test must be false
    // before the edit and after an undo, and true after the edit and after a redo.
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"Disable", [&] { action(1054)->trigger(); }, [&] { return !hub->isEnabled(); }},
        {"Delete Connection", [&] { action(1055)->menu()->actions().at(1)->trigger(); },
         [&] { return hub->inConnections().size() == 2; }},
        {"Delete", [&] { action(1053)->trigger(); },
         [&] { return !doc->mySetOfBoxObjects().contains(hub); }},
    };
    // Each round runs edit, undo, redo, undo and so leaves the document as it found it for the
    // next. For the connection case, hub's incoming count goes 3, 2, 3, 2, 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The items act on the selected box, so hub is selected anew for each case.
        select(window, hub);
        // Cleared so that the check after the edit sees this edit's mark and not one left by an
        // earlier step.
        doc->setModified(false);
        c.edit();
        EXPECT_TRUE(c.done());
        EXPECT_TRUE(doc->isModified());
        EXPECT_EQ(undo->text(), QStringLiteral("Undo ") + c.name);
        undo->trigger();
        EXPECT_FALSE(c.done());
        EXPECT_EQ(redo->text(), QStringLiteral("Redo ") + c.name);
        redo->trigger();
        EXPECT_TRUE(c.done());
        undo->trigger();
    }
    // Compares order as well as content: undoing the deletion must put beta back between alpha and
    // gamma.
    EXPECT_EQ(hub->inConnections(), BoxList(sources));
    EXPECT_EQ(hub->outConnections(), BoxList{sink});

    // The edit sheet's steps carry their names from the string table.
    documentUndoStack(doc)->push(new QUndoCommand(
        StringTable::localizedString(QStringLiteral("UndoSourceObjEditsActionName"))));
    // A plain QUndoCommand changes nothing when pushed, so only its text matters here; the stack
    // takes ownership of it.
    EXPECT_EQ(undo->text(), "Undo Source Edits");
}

TEST_F(AppMenus, DeletingDuringARunIsRefused)
{
    DocumentWindow* window = documentWithConnections();
    MyDocument* doc = window->document();
    select(window, hub);
    LogCapture log;
    bool triedOnce = false;
    // The hook is called from inside the run, so both deletions are attempted while the document
    // is processing. It acts on alpha only, and triedOnce keeps it to a single attempt.
    RecordingBox::onAnyProcess() = [&](RecordingBox& box) {
        if (box.title() != "alpha" || triedOnce)
            return;
        triedOnce = true;
        action(1053)->trigger();
        action(1055)->menu()->actions().first()->trigger();
    };
    doc->doProcess();
    // Without this check the ones below could pass merely because the hook never fired.
    EXPECT_TRUE(triedOnce);
    EXPECT_TRUE(doc->mySetOfBoxObjects().contains(hub));
    EXPECT_EQ(hub->inConnections().size(), 3);
    EXPECT_TRUE(log.texts().contains("The document is running: the box was not deleted."));
    EXPECT_TRUE(log.texts().contains("The document is running: the connection was not deleted."));
    // The refused deletions must not stop the run: it still reaches the last box in the chain.
    EXPECT_TRUE(RecordingBox::journal().contains("sink:end"));
    RecordingBox::onAnyProcess() = nullptr;

    // The hook has just been cleared, since it is static and captures this test's locals by
    // reference. With the run over, the same item deletes the same box.
    action(1053)->trigger();
    EXPECT_FALSE(doc->mySetOfBoxObjects().contains(hub));
}

TEST_F(AppMenus, RunAndCleanUpGoToTheCurrentDocument)
{
    DocumentWindow* window = documentWithConnections();
    // Created after the first document was made current and never made current itself, so its box
    // must not appear in the journal.
    DocumentWindow* other = controller->documents().newDocument();
    auto elsewhere = RecordingBox::make("elsewhere", WCKObjTypeKeySource);
    other->document()->setBoxes({elsewhere});
    action(1100)->trigger();
    EXPECT_TRUE(RecordingBox::journal().contains("sink:end"));
    EXPECT_FALSE(RecordingBox::journal().contains("elsewhere:start"));

    window->document()->setBoxRect(hub, QRectF(203, 301, 64, 64));
    action(1110)->trigger();
    const double size = MyDocument::boxSize();
    // The remainder is zero only if the coordinate is a whole multiple of the box size, which
    // means cleaning up has moved the box onto the grid.
    EXPECT_DOUBLE_EQ(std::fmod(hub->rect().x(), size), 0.0);
    EXPECT_DOUBLE_EQ(std::fmod(hub->rect().y(), size), 0.0);
}

TEST_F(AppMenus, WindowItemsShowHideAndRetitle)
{
    const QString showLog = StringTable::localizedString("MENUTITLE-SHOWLOG");
    const QString hideLog = StringTable::localizedString("MENUTITLE-HIDELOG");
    // If both lookups gave the same text, the comparisons below could not tell showing from
    // hiding.
    ASSERT_NE(showLog, hideLog);
    controller->menus().validateMenus();
    EXPECT_EQ(action(1115)->text(), showLog);
    action(1115)->trigger();
    EXPECT_TRUE(controller->shellWindows().logWindow()->window()->isVisible());
    // Triggering the item changes its text at once, with no validation in between.
    EXPECT_EQ(action(1115)->text(), hideLog);
    // Closed by other means, the item says show again at the next validation.
    controller->shellWindows().logWindow()->window()->close();
    controller->menus().validateMenus();
    EXPECT_EQ(action(1115)->text(), showLog);

    DocumentWindow* window = controller->documents().newDocument();
    controller->documents().setCurrentDocument(window->document());
    action(1125)->trigger();
    ASSERT_TRUE(controller->shellWindows().overviewInspector()->isVisible());
    EXPECT_EQ(controller->shellWindows().overviewInspector()->customView()->document(),
              window->document());
    EXPECT_EQ(action(1125)->text(), "Hide Overview Window");
    action(1125)->trigger();
    EXPECT_FALSE(controller->shellWindows().overviewInspector()->isVisible());
    EXPECT_EQ(action(1125)->text(), "Show Overview Window");
}

// Compares the whole text, including ampersands and dots, and returns the first match or null. Use
// it for items that have no tag.
QAction* actionTitled(const AppController& controller, const QString& title)
{
    for (QAction* item : controller.menus().menuActions())
        if (item->text() == title)
            return item;
    return nullptr;
}

TEST_F(AppMenus, EveryDocumentWindowAndTheLogWindowCarryTheSameActions)
{
    // Gathers the tagged items of a menu bar. An action without data reads as 0, so separators and
    // untagged items drop out.
    auto tagsOf = [](const QMenuBar* bar) {
        QList<QAction*> found;
        for (QMenu* menu : bar->findChildren<QMenu*>())
            for (QAction* item : menu->actions())
                if (item->data().toInt() > 0)
                    found << item;
        return found;
    };
    DocumentWindow* first = controller->documents().newDocument();
    DocumentWindow* second = controller->documents().newDocument();
    const QMenuBar* logBar =
        controller->shellWindows().logWindow()->window()->findChild<QMenuBar*>();
    ASSERT_TRUE(logBar);
    controller->shellWindows().showPreferences();
    controller->shellWindows().showUnixCommandFinder();
    const QMenuBar* preferencesBar =
        controller->shellWindows().preferenceController()->window()->findChild<QMenuBar*>();
    const QMenuBar* finderBar =
        controller->shellWindows().unixCmdWindowController()->window()->findChild<QMenuBar*>();
    ASSERT_TRUE(preferencesBar && finderBar);
    // New, Open and Quit are in every window's File menu, also where no document is.
    const struct
    {
        const char* title;
        QKeySequence key;
    } fileItems[] = {{"&New", QKeySequence::New},
                     {"&Open...", QKeySequence::Open},
                     {"&Quit", QKeySequence::Quit}};
    for (const QMenuBar* bar : QList<const QMenuBar*>{first->menuBar(), second->menuBar(), logBar,
                                                      preferencesBar, finderBar}) {
        const QList<QAction*> items = tagsOf(bar);
        // contains() compares pointers, so each bar must hold the controller's own action objects;
        // a copy with the same tag and text would fail.
        for (int tag : {1001, 1002, 1003, 1004, 1005, 1050, 1051, 1052, 1053, 1054, 1055, 1056,
                        1100, 1110, 1115, 1125})
            EXPECT_TRUE(items.contains(controller->menus().actionWithTag(tag))) << tag;
        const QMenu* file = bar->findChild<QMenu*>(QStringLiteral("fileMenu"));
        ASSERT_TRUE(file);
        // value(0) gives null for an empty bar, so a missing File menu fails the comparison
        // instead of reading out of range.
        EXPECT_EQ(bar->actions().value(0), file->menuAction());
        for (const auto& item : fileItems) {
            QAction* shared = actionTitled(*controller, item.title);
            ASSERT_TRUE(shared) << item.title;
            EXPECT_TRUE(file->actions().contains(shared)) << item.title;
            EXPECT_EQ(shared->shortcut(), item.key) << item.title;
        }
    }
    // The document window's own items stay beside them.
    const QMenu* documentFile = first->menuBar()->findChild<QMenu*>(QStringLiteral("fileMenu"));
    QStringList titles;
    for (const QAction* item : documentFile->actions())
        titles << item->text();
    // The empty strings are the separators, so this fixes the grouping as well as the order.
    EXPECT_EQ(titles,
              QStringList({"&New", "&Open...", "", "&Close", "&Save", "Save &As...", "", "&Quit"}));
    // A shell window's File menu closes that window, from the keyboard too.
    for (const QMenuBar* bar : {logBar, preferencesBar, finderBar}) {
        QWidget* window = bar->window();
        // Shown first, so that being invisible after the trigger proves the item closed the
        // window.
        window->show();
        QAction* close = nullptr;
        for (QAction* item : bar->findChild<QMenu*>(QStringLiteral("fileMenu"))->actions())
            if (item->text() == QStringLiteral("&Close"))
                close = item;
        ASSERT_TRUE(close) << window->windowTitle().toStdString();
        EXPECT_EQ(close->shortcut(), QKeySequence(QKeySequence::Close));
        close->trigger();
        EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
    }
    actionTitled(*controller, "&New")->trigger();
    // Two windows were opened above and New adds the third; the shell windows do not count as
    // documents.
    EXPECT_EQ(controller->documents().documentWindows().size(), 3);
    EXPECT_EQ(action(1100)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(action(1115)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
}

// Untitled documents are numbered by the lowest number no open one has; the Window menu of
// every window lists the open document windows, checks the current one and brings the chosen
// one up.
TEST_F(AppMenus, TheWindowMenuListsTheNumberedDocumentWindows)
{
    QList<DocumentWindow*> windows;
    for (int i = 0; i < 3; ++i)
        windows << controller->documents().newDocument();
    QStringList titles;
    // The title contains Qt's "[*]" placeholder for the modified mark, which is removed from a
    // copy before comparing.
    for (DocumentWindow* window : windows)
        titles << window->windowTitle().remove(QStringLiteral("[*]"));
    EXPECT_EQ(titles,
              QStringList({"Untitled QUIL DOC", "Untitled 2 QUIL DOC", "Untitled 3 QUIL DOC"}));
    windows.at(1)->close();
    // Runs any deletion that closing has postponed, so the number is free before the next document
    // asks for one. Do not use windows.at(1) after this point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DocumentWindow* again = controller->documents().newDocument();
    // Numbers 1 and 3 are still taken, so the new document gets 2 and not 4.
    EXPECT_EQ(again->windowTitle().remove(QStringLiteral("[*]")), "Untitled 2 QUIL DOC");

    controller->documents().setCurrentDocument(windows.at(2)->document());
    // Opens the menu once before the list is read: the second opening below must replace the
    // entries, not add to them.
    windowMenuEntries(windows.at(0));
    QStringList listed;
    QAction* current = nullptr;
    QAction* first = nullptr;
    for (QAction* item : windowMenuEntries(windows.at(0))) {
        listed << item->text();
        if (item->isChecked())
            current = item;
        if (item->text() == QStringLiteral("Untitled QUIL DOC"))
            first = item;
    }
    // The order is that of opening, not of number: the new "Untitled 2" comes last.
    EXPECT_EQ(listed,
              QStringList({"Untitled QUIL DOC", "Untitled 3 QUIL DOC", "Untitled 2 QUIL DOC"}));
    ASSERT_TRUE(current && first);
    EXPECT_EQ(current->text(), "Untitled 3 QUIL DOC");
    first->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(windows.at(0)));
}

// A window the user minimized is still listed, and choosing it brings it back; a file name's
// direction controls show as escapes there and in the title, so neither reads reversed.
TEST_F(AppMenus, TheWindowMenuRestoresMinimizedWindowsAndShowsNamesInOrder)
{
    DocumentWindow* hidden = controller->documents().newDocument();
    hidden->document()->setFilePath(QStringLiteral("/tmp/report\u202Efdp.quill"));
    DocumentWindow* other = controller->documents().newDocument();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(hidden));
    // The doubled backslash stands for a literal one: the title shows the control character as six
    // visible characters and leaves out the file extension.
    const QString shown = QStringLiteral("report\\u202Efdp QUIL DOC");
    EXPECT_EQ(hidden->windowTitle().remove(QStringLiteral("[*]")), shown);

    // Adds the minimized flag and keeps the window's other state flags.
    hidden->setWindowState(hidden->windowState() | Qt::WindowMinimized);
    ASSERT_TRUE(hidden->isMinimized());
    // With the other window activated, the final check depends on the menu entry bringing the
    // first one up.
    other->activateWindow();
    QAction* entry = nullptr;
    for (QAction* item : windowMenuEntries(other))
        if (item->text() == shown)
            entry = item;
    ASSERT_TRUE(entry) << "the minimized window is not listed with its name escaped";
    entry->trigger();
    EXPECT_FALSE(hidden->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(hidden));
}

TEST_F(AppMenus, TheSoundTogglesBetweenYesAndNo)
{
    // No registered value either: a missing value.
    PrivateDefaults bare(false);
    UserDefaults& defaults = bare.defaults();
    ASSERT_FALSE(defaults.objectForKey(QUILPrefKeyShouldUseSound).isValid());
    // A missing value counts as off, so the first toggle writes YES; after that the values
    // alternate.
    const char* expected[] = {"YES", "NO", "YES"};
    for (const char* value : expected) {
        ApplicationDBusAdaptor::toggleSound();
        EXPECT_EQ(defaults.stringForKey(QUILPrefKeyShouldUseSound), value);
    }
}

} // namespace

namespace {

TEST_F(AppMenus, AboutShowsTheSplashThatAClickClosesAfterASecond)
{
    QAction* about = actionTitled(*controller, "About Quillmere");
    ASSERT_TRUE(about);
    about->trigger();
    QUILSplashController* splash = controller->launchStages().splashWindow();
    EXPECT_TRUE(splash->splashVisible());
    // A click at once belongs to the menu that opened the box.
    splash->mouseUp();
    EXPECT_TRUE(splash->splashVisible());
    // Waits up to five seconds with events running until the splash accepts clicks; only then may
    // the next click close it.
    ASSERT_TRUE(QTest::qWaitFor([splash] { return splash->aboutMenuMode(); }, 5000));
    splash->mouseUp();
    EXPECT_FALSE(splash->splashVisible());
}

TEST_F(AppMenus, PreferencesFinderAndVersionItemsReachTheirWindows)
{
    QAction* preferences = actionTitled(*controller, "Preferences...");
    QAction* finder = actionTitled(*controller, "Find UNIX Command...");
    QAction* upgrade = actionTitled(*controller, "Check for Updates...");
    QAction* feedback = actionTitled(*controller, "Send Feedback...");
    ASSERT_TRUE(preferences && finder && upgrade && feedback);

    preferences->trigger();
    EXPECT_TRUE(controller->shellWindows().preferenceController()->window()->isVisible());
    finder->trigger();
    EXPECT_TRUE(controller->shellWindows().unixCmdWindowController()->window()->isVisible());

    // The check re-labels this very item; with no version server set it says no check can be
    // made.
    EXPECT_EQ(controller->shellWindows().versionCheck()->upgradeMenuItem(), upgrade);
    // Set to YES beforehand, so that reading NO afterwards proves the item's check wrote it.
    UserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("YES"),
                                                         QUILPrefKeyDefaultShouldSkipVersion);
    LogCapture log;
    upgrade->trigger();
    ASSERT_EQ(log.prioritisedLines().size(), 1);
    EXPECT_EQ(log.prioritisedLines().at(0).priority, 4);
    EXPECT_TRUE(log.prioritisedLines().at(0).text.contains(
        QStringLiteral("No version check is possible until a version server is set")));
    EXPECT_EQ(
        UserDefaults::standardUserDefaults().objectForKey(QUILPrefKeyDefaultShouldSkipVersion),
        QVariant(QStringLiteral("NO")));

    // No maker's server is set: the feedback page cannot open.
    log.clear();
    feedback->trigger();
    const QList<LogCapture::Line> failed = {
        {5, QStringLiteral("Application failed to open Feedback URL.")}};
    // Compares the full list, so the failure must log exactly this one line, at priority 5.
    EXPECT_EQ(log.prioritisedLines(), failed);
}

} // namespace

namespace {

// Never calls validateMenus(): the enabled states must change through the document and the canvas
// alone.
TEST_F(AppMenus, ItemsFollowTheSelectionWithoutAMenuOpening)
{
    DocumentWindow* window = controller->documents().newDocument();
    MyDocument* doc = window->document();
    controller->documents().setCurrentDocument(doc);
    EXPECT_FALSE(controller->menus().actionWithTag(1050)->isEnabled());
    EXPECT_FALSE(controller->menus().actionWithTag(1100)->isEnabled());
    auto box = RecordingBox::make("clicked", WCKObjTypeKeySource);
    doc->insertBox(box);
    doc->setBoxRect(box, QRectF(128, 128, 64, 64));
    // Adding a box enables what needs boxes; clicking it what needs a selection.
    EXPECT_TRUE(controller->menus().actionWithTag(1100)->isEnabled());
    WickleView* canvas = window->myWickleView();
    const QPointF centre = box->rect().center();
    // Box rectangles count y from the bottom of the canvas, widget points from the top. The centre
    // (160, 160) is therefore clicked at (160, height - 160).
    QTest::mouseClick(canvas, Qt::LeftButton, {},
                      QPoint(int(centre.x()), int(canvas->height() - centre.y())));
    // Fatal, because the checks below mean nothing if the click missed the box.
    ASSERT_EQ(doc->curBoxObj(), box);
    EXPECT_TRUE(controller->menus().actionWithTag(1050)->isEnabled());
    EXPECT_TRUE(controller->menus().actionWithTag(1053)->isEnabled());
    // The box has no connections, so a selection alone must not enable the incoming connections
    // item.
    EXPECT_FALSE(controller->menus().actionWithTag(1055)->isEnabled());
}

} // namespace
