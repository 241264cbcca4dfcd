/*
 * Drives a real document window through saving, closing, processing, editing boxes and deleting
 * presets, with fakes answering the alerts and the file chooser. The window owns its document:
 * both go when the window is deleted or its close is accepted. Closing deletes later, not at once,
 * so tests that close a window call settle() before they look at what is left. Requests for sheets
 * start at the document and are answered by its window, which keeps the edit sheet's controller
 * for reuse.
 */
#include "document/MyDocument.h"
#include "document/ToolbarPresets.h"
#include "document/canvas/WickleView.h"
#include "document/editsheet/WKLEditWindowController.h"
#include "document/window/DocumentWindow.h"
#include "document/window/PresetsSheet.h"
#include "engine/BoxTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/EventPump.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class DocumentWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { RecordingBox::startTest(); }
    // Lets deferred deletions happen, as the event loop would.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            // processEvents() called outside a running event loop leaves deleteLater() requests
            // waiting, so they are sent by name. Three rounds let a deletion that posts further
            // events or deletions finish as well.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    PrivateDefaults store;
    FakeAlerts alerts;
    FakeFileChooser chooser;
    TempDir dir;
};

TEST_F(DocumentWindowTest, TitleAndStatusFollowTheDocument)
{
    auto* window = new DocumentWindow(new MyDocument);
    // Qt keeps the [*] mark in windowTitle() and replaces it only on display, so the text is the
    // same for modified and unmodified windows.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled QUIL DOC[*]"));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->myDocInfoField()->text(), "0 objects (unsaved)");
    window->document()->doAddBox(0);
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_EQ(window->myDocInfoField()->text(), "1 object (unsaved)");

    // The chosen name has no suffix: "Fetch" must become Fetch.quill on disk, while the title
    // shows the name alone.
    chooser.savePath = dir.filePath("Fetch");
    ASSERT_TRUE(window->saveAs());
    // The chooser is asked on this window, and the file gets the document suffix.
    EXPECT_EQ(chooser.lastWindow, window);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Fetch.quill")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Fetch QUIL DOC[*]"));
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_NE(window->myDocInfoField()->text(), "1 object (unsaved)");

    MyDocument reopened;
    ASSERT_TRUE(reopened.readFromFile(dir.filePath("Fetch.quill")));
    EXPECT_EQ(reopened.numberOfBoxObjects(), 1);
    delete window;
}

// A document its own reader would refuse is not written: the user is told why, the file
// keeps what it held and the window stays modified.
TEST_F(DocumentWindowTest, ASaveThatWouldNotOpenAgainAlertsWithTheReason)
{
    const QString path = dir.writeFile("kept.quill", QByteArray("as it was"));
    auto* window = new DocumentWindow(new MyDocument);
    auto source = std::make_shared<BoxSourceObject>();
    // The null string is the element the save has to refuse; the alert's explanation names it as a
    // nil element.
    source->setUrlArray({QString()});
    window->document()->setBoxes({source});
    window->document()->setModified(true);
    // The chooser returns a path that already holds a file, so a write that began before the
    // refusal would show as changed contents.
    chooser.savePath = path;
    EXPECT_FALSE(window->saveAs());
    ASSERT_EQ(alerts.asked.size(), 1);
    EXPECT_TRUE(alerts.asked.first().contains("could not be saved"));
    EXPECT_TRUE(alerts.informed.first().contains("nil element"))
        << alerts.informed.first().toStdString();
    EXPECT_TRUE(window->isWindowModified());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("as it was"));
    delete window;
}

TEST_F(DocumentWindowTest, UnsavedChangesAreAskedAboutOnClose)
{
    struct Case
    {
        const char* name;
        bool modified;
        QMessageBox::StandardButton answer;
        const char* savePath; // relative to the folder, nullptr: the chooser cancels
        bool closes;
        bool asked;
    };
    // In the first case the answer would be Cancel, so the window can close only if no question is
    // put. For a save, an empty path stands for a cancelled chooser, and missing/folder does not
    // exist in the temporary folder, so the write fails. Both must keep the window open.
    const Case cases[] = {
        {"unchanged", false, QMessageBox::Cancel, nullptr, true, false},
        {"cancel", true, QMessageBox::Cancel, nullptr, false, true},
        {"discard", true, QMessageBox::Discard, nullptr, true, true},
        {"save", true, QMessageBox::Save, "saved.quill", true, true},
        {"save cancelled", true, QMessageBox::Save, nullptr, false, true},
        {"save fails", true, QMessageBox::Save, "missing/folder/x.quill", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.asked.clear();
        alerts.answer = c.answer;
        chooser.savePath = c.savePath ? dir.filePath(QString::fromLatin1(c.savePath)) : QString();
        // A QPointer turns null when its object is destroyed, so the checks below can tell a
        // deleted window or document from one that is merely hidden.
        QPointer<DocumentWindow> window = new DocumentWindow(new MyDocument);
        window->show();
        if (c.modified)
            window->document()->doAddBox(2);
        QPointer<MyDocument> doc = window->document();
        bool closedHeard = false;
        QObject::connect(window, &DocumentWindow::closed, [&closedHeard] { closedHeard = true; });
        window->close();
        // An accepted close only schedules the deletion; without this step the pointers would
        // still be set.
        settle();
        EXPECT_EQ(window.isNull(), c.closes);
        EXPECT_EQ(doc.isNull(), c.closes);
        EXPECT_EQ(closedHeard, c.closes);
        EXPECT_EQ(!alerts.asked.isEmpty(), c.asked);
        if (c.asked) {
            // The question names the document and is put to its own window.
            EXPECT_TRUE(alerts.asked.first().contains("Untitled"));
            EXPECT_EQ(alerts.lastWindow.data(), window.data());
        }
        if (c.closes && c.savePath) {
            EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.savePath))));
        }
        if (!c.closes) {
            // The abandoned close leaves the document whole for later runs.
            EXPECT_FALSE(doc->isClosing());
            EXPECT_TRUE(doc->isModified());
        }
        delete window.data();
    }
}

TEST_F(DocumentWindowTest, WindowClosedDuringItsRunGoesOnceTheRunHasReturned)
{
    QPointer<DocumentWindow> window = new DocumentWindow(new MyDocument);
    window->show();
    QPointer<MyDocument> doc = window->document();
    auto s = RecordingBox::make("S", "Source");
    auto r = RecordingBox::make("R", "Results");
    doc->setBoxes({s, r});
    doc->connectBoxes(s, r);
    // Without this the added boxes could count as unsaved changes, and the close would depend on
    // the answer to the question.
    doc->setModified(false);
    bool aliveAfterClose = false;
    // The close arrives while S is being processed. It is queued and then pumped by hand, as an
    // event that comes in mid-run would be, and the pending deletions are sent at once. Window and
    // document must survive even that, since doProcess() still has to go on to R.
    s->onProcess = [&] {
        QMetaObject::invokeMethod(
            window, [&] { window->close(); }, Qt::QueuedConnection);
        pumpOnePendingEvent();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveAfterClose = !window.isNull() && !doc.isNull();
    };
    doc->doProcess();
    EXPECT_TRUE(aliveAfterClose);
    EXPECT_TRUE(RecordingBox::journal().contains("R:end"));
    settle();
    EXPECT_TRUE(doc.isNull());
    EXPECT_TRUE(window.isNull());
}

TEST_F(DocumentWindowTest, FrameIsRememberedForTheNextWindow)
{
    auto* first = new DocumentWindow(new MyDocument);
    first->setGeometry(40, 50, 620, 410);
    first->show();
    first->close();
    // The first window is gone before the second is built, so the size can only come from what was
    // remembered.
    settle();
    auto* second = new DocumentWindow(new MyDocument);
    EXPECT_EQ(second->size(), QSize(620, 410));
    delete second;
}

TEST_F(DocumentWindowTest, EditSheetRequestsOpenOneReusedSheetOnTheWindow)
{
    auto* window = new DocumentWindow(new MyDocument);
    MyDocument* doc = window->document();
    doc->doAddBox(1);
    const BoxPtr box = doc->mySetOfBoxObjects().first();
    doc->setBoxSelected(box, true);
    window->show();

    doc->doStartEditSheet();
    WKLEditWindowController* controller = window->editWindowController();
    ASSERT_NE(controller, nullptr);
    QDialog* sheet = controller->window();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(controller->runningAsSheet());
    ASSERT_NE(controller->inObjectToEditPointer(), nullptr);
    EXPECT_EQ(controller->inObjectToEditPointer(), box);
    EXPECT_EQ(sheet->findChild<QLineEdit*>("WKLEditNameField")->text(), "New Processor Object");
    // Cancel hides the sheet but leaves the controller in place, which is why the same pointer is
    // compared after the next opening.
    controller->doHandleCancelButtonClick();
    EXPECT_FALSE(sheet->isVisible());

    // The entry point of the search opens the same controller on the current box.
    doc->raiseEditSheetOnWindow();
    EXPECT_EQ(window->editWindowController(), controller);
    EXPECT_TRUE(sheet->isVisible());
    controller->doHandleCancelButtonClick();
    delete window;
}

// A sheet centred on a window at the top of the screen would reach above it, its title and
// first fields out of reach; every opening keeps it inside the screen's available area.
TEST_F(DocumentWindowTest, TheEditSheetOpensInsideTheScreenEachTime)
{
    auto* window = new DocumentWindow(new MyDocument);
    MyDocument* doc = window->document();
    doc->doAddBox(0);
    doc->setBoxSelected(doc->mySetOfBoxObjects().first(), true);
    // The window stands at the top left corner, where a dialog taller than the window and centred
    // on it would start above the edge. With 600 for the window and 700 for the sheet, the top
    // would be at -50.
    window->move(0, 0);
    window->resize(800, 600);
    window->show();
    const QRect screen = window->screen()->availableGeometry();
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        doc->doStartEditSheet();
        QDialog* sheet = window->editWindowController()->window();
        ASSERT_TRUE(sheet->isVisible());
        const QRect frame = sheet->frameGeometry();
        EXPECT_GE(frame.top(), screen.top()) << frame.top();
        EXPECT_GE(frame.left(), screen.left()) << frame.left();
        // A sheet higher than the screen cannot keep both its top and its bottom inside; then only
        // top and left are checked.
        if (frame.height() <= screen.height()) {
            EXPECT_LE(frame.bottom(), screen.bottom());
        }
        window->editWindowController()->doHandleCancelButtonClick();
    }
    delete window;
}

// The sheet a double-click opens blocks the window, so the canvas never hears that press's
// release: the press ends with the click. The window moved so that the mouse's last place
// lies above the canvas then keeps its view, rather than autoscrolling to the canvas's top.
TEST_F(DocumentWindowTest, TheViewStaysPutAfterADoubleClickOpenedTheSheet)
{
    auto* window = new DocumentWindow(new MyDocument);
    auto source = std::make_shared<BoxSourceObject>();
    source->setType(WCKObjTypeKeySource);
    source->setSubtype(WCKSourceObjTypeKeyURLList);
    source->setRect(QRectF(160, 160, 64, 64));
    window->document()->setBoxes({source});
    window->move(0, 0);
    window->resize(800, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    WickleView* canvas = window->myWickleView();
    QScrollBar* vertical = window->myScrollView()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->visibleRect().contains(source->rect()); }))
        << "the box never came into view";
    const int scrolled = vertical->value();
    // Autoscrolling to the top would bring the value to 0, so the check at the end means something
    // only from a higher start.
    ASSERT_GT(scrolled, 0) << "the box lies at the canvas's top: no scroll to lose";

    const QPointF middle = source->rect().center();
    // Box coordinates count upwards from the canvas's bottom, widget coordinates downwards from
    // its top. The middle of this box is (192, 192); in a canvas 1000 high it would lie at widget
    // y 808, before mapTo() turns it into the window's coordinates.
    const QPoint onTheBox =
        canvas->mapTo(window, QPoint(qRound(middle.x()), qRound(canvas->height() - middle.y())));
    // The click goes to the QWindow and not to the canvas widget, so Qt routes it itself and the
    // modal sheet can block the release as it does for a real mouse.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, onTheBox);
    ASSERT_NE(window->editWindowController(), nullptr) << "the double-click opened no sheet";
    QDialog* sheet = window->editWindowController()->window();
    ASSERT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); })) << "Escape kept the sheet";

    window->move(0, onTheBox.y() + 200);
    // Many turns of the autoscroll timer: a press still held would have scrolled by now.
    QDeadlineTimer watched(1500);
    while (vertical->value() == scrolled && !watched.hasExpired())
        QTest::qWait(20);
    EXPECT_EQ(vertical->value(), scrolled);
    EXPECT_EQ(source->rect(), QRectF(160, 160, 64, 64));
    delete window;
}

TEST_F(DocumentWindowTest, PresetsSheetDeletesTheSelectedRow)
{
    ToolbarPresets::store({{"PRESET_SOURCE:0", QVariantMap{{"title", "first"}}},
                           {"PRESET_SOURCE:1", QVariantMap{{"title", "second"}}}});
    auto* window = new DocumentWindow(new MyDocument);
    window->show();
    int refreshed = 0;
    // The lambda writes to a local of this test. That works because the document, and the
    // connection with it, goes before the variable does.
    QObject::connect(window->document(), &MyDocument::statusTextChanged,
                     [&refreshed] { ++refreshed; });
    window->document()->doHandleEditPresetsRequest();
    PresetsSheet* sheet = window->presetsSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), window);
    EXPECT_EQ(sheet->presetsTableView()->model()->rowCount(), 2);
    EXPECT_EQ(sheet->presetsTableView()->model()->index(1, 0).data().toString(), "second");
    EXPECT_FALSE(
        sheet->presetsTableView()->model()->flags(sheet->presetsTableView()->model()->index(0, 0))
        & Qt::ItemIsEditable);
    // Deleting row 1 must take its own key out of the stored presets and leave PRESET_SOURCE:0.
    // The button stays enabled as long as a row is left and is disabled once the table is empty.
    sheet->presetsTableView()->selectRow(1);
    QTest::mouseClick(sheet->presetsDeleteButton(), Qt::LeftButton);
    EXPECT_EQ(ToolbarPresets::presets().keys(), QStringList{"PRESET_SOURCE:0"});
    EXPECT_TRUE(sheet->presetsDeleteButton()->isEnabled());
    sheet->presetsTableView()->selectRow(0);
    QTest::mouseClick(sheet->presetsDeleteButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->presetsDeleteButton()->isEnabled());
    QTest::mouseClick(sheet->presetsDoneButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_GT(refreshed, 0);
    delete window;
}

} // namespace
