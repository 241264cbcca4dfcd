/*
 * Checks the scripting commands over a real session bus: toggling the sound, emptying and running
 * a document, and opening one with a search term. Each of these tests makes an AppController,
 * waits until it holds the service name, sends its calls from a second thread and compares the
 * reply with the state of the controller. They are skipped where there is no session bus. The last
 * test covers registration on a connection that is not there.
 */
#include "app/desktop/AppController.h"
#include "app/desktop/DocumentWindows.h"
#include "app/desktop/dbus/ApplicationDBusService.h"
#include "document/MyDocument.h"
#include "document/window/DocumentWindow.h"
#include "engine/BoxTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "toolkit/foundation/PreferenceKeys.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Calls as another program would: from its own thread, through a QDBusInterface on a
// connection of its own, while this thread (where the service lives) turns its event loop.
QDBusMessage callFromAnotherProgram(const QString& method, const QVariantList& arguments = {})
{
    // Written by the caller thread and read here only after wait() has seen that thread end, so it
    // needs no lock.
    QDBusMessage reply;
    std::unique_ptr<QThread> caller(QThread::create([&reply, method, arguments] {
        QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                               QStringLiteral("script-client"));
        {
            // The interface sits in a block of its own so that it is gone before its connection is
            // given up.
            QDBusInterface application(QUILDBusServiceName, QUILDBusObjectPath,
                                       QStringLiteral("org.quillmere.Quillmere"), client);
            // A service that cannot be reached becomes an error message, so tests see that failure
            // in the reply type too.
            reply = application.isValid()
                ? application.callWithArgumentList(QDBus::Block, method, arguments)
                : QDBusMessage::createError(application.lastError());
        }
        // Giving the name up makes the next call connect afresh; connectToBus would otherwise hand
        // back the existing connection of that name.
        QDBusConnection::disconnectFromBus(QStringLiteral("script-client"));
    }));
    caller->start();
    // A plain wait would stall: the caller blocks until the service answers, and the service
    // answers on this thread. Waits of 10 ms therefore alternate with event processing.
    while (!caller->wait(QDeadlineTimer(10)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return reply;
}

// The tests of this file run in parallel processes on the one session bus, and only one
// holder of the service name can exist: a test waits for the name to be free.
bool registerWhenTheNameIsFree(AppController& controller)
{
    QDeadlineTimer deadline(30000);
    for (;;) {
        controller.registerDBusService();
        if (controller.dbusService() && controller.dbusService()->isRegistered())
            return true;
        // Looked at after the attempt, so registration is tried at least once, and given up after
        // 30 seconds.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
}

// Returns when done() holds or after 20 seconds without saying which, so callers check their
// condition again afterwards.
void pumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(ApplicationDBusService, CommandsReachTheRunningApplication)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    RecordingBox::startTest();
    PrivateDefaults store;
    FakeAlerts alerts;
    TempDir dir;
    // A saved document: a source feeding a results box that already holds results.
    const QString path = dir.filePath("scripted.quill");
    {
        MyDocument saved;
        auto source = RecordingBox::make("feed", WCKObjTypeKeySource);
        auto results = std::make_shared<BoxResultObject>();
        results->setType(WCKObjTypeKeyResults);
        results->setTitle(QStringLiteral("kept"));
        // Disabled, so that the emptying further down is tried on a box that is switched off.
        results->setIsEnabled(false);
        saved.setBoxes({source, results});
        ASSERT_TRUE(saved.writeToFile(path));
    }
    AppController controller;
    ASSERT_TRUE(registerWhenTheNameIsFree(controller));
    DocumentWindow* window = controller.documents().openDocumentWithContentsOfFile(path);
    ASSERT_TRUE(window);
    // The results box was saved second, hence index 1; the cast gives null if another type came
    // back at that place.
    auto results =
        std::dynamic_pointer_cast<BoxResultObject>(window->document()->mySetOfBoxObjects().at(1));
    ASSERT_TRUE(results);
    // Puts one result straight into the opened box, so there is something to empty.
    results->setResults(std::make_shared<QList<std::shared_ptr<WickleResultObject>>>(
        QList<std::shared_ptr<WickleResultObject>>{std::make_shared<WickleResultObject>()}));
    // A missing list counts as 0, so the check accepts a cleared list and a dropped one alike.
    auto held = [&results] { return results->results() ? results->results()->size() : 0; };
    ASSERT_GT(held(), 0);

    UserDefaults& defaults = store.defaults();
    // Starting from YES fixes the sequence: the first toggle must store NO and the second YES,
    // which covers both directions.
    defaults.setObjectForKey(QStringLiteral("YES"), QUILPrefKeyShouldUseSound);
    for (const char* expected : {"NO", "YES"}) {
        const QDBusMessage reply = callFromAnotherProgram(QStringLiteral("ToggleSound"));
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(defaults.stringForKey(QUILPrefKeyShouldUseSound), expected);
    }

    // The empty command empties disabled results boxes too.
    const QDBusMessage emptied = callFromAnotherProgram(QStringLiteral("EmptyResults"), {path});
    ASSERT_EQ(emptied.type(), QDBusMessage::ReplyMessage) << emptied.errorMessage().toStdString();
    EXPECT_EQ(emptied.arguments(), QVariantList{true});
    EXPECT_EQ(held(), 0);

    const QDBusMessage ran = callFromAnotherProgram(QStringLiteral("RunDocument"), {path});
    EXPECT_EQ(ran.arguments(), QVariantList{true});
    // The start is waited for, not taken to have happened by the time the reply is in.
    pumpUntil([] { return RecordingBox::journal().contains("feed:start"); });
    EXPECT_TRUE(RecordingBox::journal().contains("feed:start"));

    // A file no open document was read from: nothing to run.
    for (const char* method : {"RunDocument", "EmptyResults"}) {
        const QDBusMessage refused =
            callFromAnotherProgram(QString::fromLatin1(method), {dir.filePath("other.quill")});
        // A refusal is an ordinary reply holding false; an error or an empty reply would not equal
        // this list.
        EXPECT_EQ(refused.arguments(), QVariantList{false}) << method;
    }
}

TEST(ApplicationDBusService, OpenWithSearchShowsTheTermInTheDocument)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    PrivateDefaults store;
    FakeAlerts alerts;
    TempDir dir;
    AppController controller;
    ASSERT_TRUE(registerWhenTheNameIsFree(controller));
    LogCapture log;

    const QString sample = QStringLiteral(QUILL_SOURCE_DIR "/examples/sample.quill");
    // A term without a match leaves a log line, which shows that the term got from the bus to the
    // document.
    const QDBusMessage opened =
        callFromAnotherProgram(QStringLiteral("OpenWithSearch"), {sample, "no such term"});
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_EQ(opened.arguments(), QVariantList{true});
    ASSERT_EQ(controller.documents().documentWindows().size(), 1);
    controller.documents().documentWindows().first()->show();
    pumpUntil(
        [&log] { return log.contains("Search term (no such term) not found in this document."); });
    EXPECT_TRUE(log.contains("Search term (no such term) not found in this document."));

    // An open untitled document is read from no file: an empty path does not name it.
    controller.documents().newDocument();
    // Two windows are open from here on, the sample and the untitled one, and no refusal may
    // change that number.
    const struct
    {
        const char* name;
        QString path;
        QString term;
    } refusals[] = {
        {"missing file", dir.filePath("missing.quill"), "term"},
        {"empty path", "", "x"},
        {"empty term", sample, ""},
        {"both empty", "", ""},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const QDBusMessage refused =
            callFromAnotherProgram(QStringLiteral("OpenWithSearch"), {c.path, c.term});
        ASSERT_EQ(refused.type(), QDBusMessage::ReplyMessage)
            << refused.errorMessage().toStdString();
        EXPECT_EQ(refused.arguments(), QVariantList{false});
        EXPECT_EQ(controller.documents().documentWindows().size(), 2);
    }
}

TEST(ApplicationDBusService, WithoutABusTheApplicationLogsOneLineAndGoesOn)
{
    PrivateDefaults store;
    AppController controller;
    // Built by hand beside the controller, so that registerOn can be given a dead connection in
    // place of the session bus.
    ApplicationDBusService service(&controller.documents());
    LogCapture log;
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    EXPECT_FALSE(service.registerOn(none));
    EXPECT_FALSE(service.isRegistered());
    // Comparing the whole list fails on an extra line as well as on a missing one.
    EXPECT_EQ(log.texts(),
              QStringList{"No D-Bus session bus: the scripting commands are not available."});
    // Qt keeps a named connection until it is dropped by name, even one that never connected.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
