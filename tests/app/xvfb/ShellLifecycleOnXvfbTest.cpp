// Starting and quitting the real program on a private X server, with real keys: a quit asks
// each changed window once, the version alert and the splash leave start-up alone, and the
// log window alone still reaches New and Quit.
#include "tests/app/xvfb/XvfbSession.h"

#include "document/DocumentFile.h"
#include "toolkit/foundation/MakerWebServer.h"
#include "toolkit/foundation/PreferenceKeys.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

qsizetype boxCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return DocumentFile::boxesFromData(file.readAll()).value_or(BoxList{}).size();
}

// A start without the log window or hints, with or without an untitled document.
QVariantMap startUpDefaults(bool untitled)
{
    return {
        {WKLPrefKeyShowLogWindowAtStartup, QStringLiteral("NO")},
        {WKLPrefKeyShowHintsAtStartup, QStringLiteral("NO")},
        {WKLPrefKeyNewUntitledAtStartup, untitled ? QStringLiteral("YES") : QStringLiteral("NO")}};
}

class ShellLifecycleOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isRunning())
            GTEST_SKIP() << "no X server: " << m_x.error().toStdString();
        QDir().mkpath(kShots);
        DocumentFile::registerBoxClasses();
    }
    void TearDown() override { XvfbSession::stopProgram(m_app); }

    QString xdotool(const QStringList& arguments) const
    {
        return m_x.run(QStringLiteral("xdotool"), arguments);
    }
    static void pause(int ms) { QThread::msleep(ms); }
    // A window that was not there before, waiting up to the time-out; empty when none came.
    QString waitForNewWindow(const QStringList& before, int timeoutMs) const
    {
        return m_x.waitForNewWindow(m_app, before, timeoutMs);
    }
    // Real input goes to the window under the pointer; no window manager gives focus.
    void clickInto(const QString& window, int x, int y) const
    {
        xdotool({"mousemove", "--window", window, QString::number(x), QString::number(y), "click",
                 "1"});
        pause(300);
    }
    bool programEnds(int timeoutMs) { return m_app.waitForFinished(timeoutMs); }
    // Waits for the question to close (or the program to end); whether it did.
    bool questionHasGone(const QString& question) const
    {
        return XvfbSession::waitFor([&] { return !m_x.programWindows(m_app).contains(question); });
    }
    // Once a start-up alert is answered: the untitled document comes, and the program keeps
    // running: it still answers a key pressed after the alert has gone (Ctrl+N, a second
    // untitled document).
    void expectStartUpGoesOn()
    {
        const QStringList documents = m_x.waitForWindows(QStringLiteral("QUIL DOC"), 60000);
        ASSERT_EQ(documents.size(), 1) << "no untitled document after the alert";
        // The splash stays above the document until start-up ends.
        m_x.waitForSplashToClose();
        clickInto(documents.first(), 300, 300);
        xdotool({"key", "ctrl+n"});
        EXPECT_EQ(m_x.waitForWindows(QStringLiteral("^Untitled 2 QUIL DOC$"), 30000).size(), 1)
            << "closing the alert ended the program";
        EXPECT_EQ(m_app.state(), QProcess::Running) << "closing the alert ended the program";
    }

    XvfbSession m_x;
    TempDir m_home;
    QProcess m_app;
};

TEST_F(ShellLifecycleOnXvfb, QuittingAsksEachChangedWindowOnceAndACancelKeepsEverything)
{
    const QString document = m_home.filePath(QStringLiteral("documents/sample.quill"));
    QDir().mkpath(QFileInfo(document).absolutePath());
    ASSERT_TRUE(QFile::copy(kSample, document));
    const qsizetype boxes = boxCount(document);
    ASSERT_GT(boxes, 0);
    const QString window =
        m_x.startProgram(m_app, {document}, m_home.path(), QStringLiteral("QUIL DOC"), QPoint(0, 0),
                         QSize(900, 640));
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    // A new source box changes the document.
    clickInto(window, 880, 600);
    xdotool({"key", "ctrl+1"});
    ASSERT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true)) << "no box was added";

    // Cancel: the program goes on, and Ctrl+Q asks again.
    const QStringList before = m_x.programWindows(m_app);
    xdotool({"key", "ctrl+q"});
    QString question = waitForNewWindow(before, 15000);
    ASSERT_FALSE(question.isEmpty()) << "no question before quitting";
    m_x.screenshot(question, kShots + QStringLiteral("/quit-question.png"));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(questionHasGone(question)) << "Escape left the question";

    // A key pressed after the cancel is answered: the cancel did not quit.
    clickInto(window, 880, 600);
    xdotool({"key", "ctrl+q"});
    question = waitForNewWindow(before, 15000);
    ASSERT_FALSE(question.isEmpty()) << "Ctrl+Q no longer asks after a cancelled quit";
    EXPECT_EQ(m_app.state(), QProcess::Running);
    EXPECT_TRUE(m_x.programWindows(m_app).contains(window));
    // Save is the default button and Discard the next: one Tab, then Space presses it.
    clickInto(question, 5, 5);
    xdotool({"key", "Tab"});
    pause(200);
    xdotool({"key", "space"});

    // One answer ends it: no second question before the program has gone.
    questionHasGone(question);
    QDeadlineTimer ends(20000);
    bool askedAgain = false;
    while (m_app.state() == QProcess::Running && !ends.hasExpired()) {
        const QStringList shown = m_x.programWindows(m_app);
        for (const QString& id : shown)
            askedAgain = askedAgain || !before.contains(id);
        if (askedAgain) {
            m_x.screenshot(QStringLiteral("root"),
                           kShots + QStringLiteral("/quit-asked-again.png"));
            break;
        }
        pause(100);
    }
    EXPECT_FALSE(askedAgain) << "the quit asked a second time";
    ASSERT_TRUE(programEnds(20000)) << "the program did not end";
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app.exitCode(), 0);
    // Discarded: the file is as it was.
    EXPECT_EQ(boxCount(document), boxes);
}

TEST_F(ShellLifecycleOnXvfb, TheNewVersionAlertLeavesTheStartUpGoingAndEscapeMeansNotNow)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    server.addRoute("/HostAppInfo.xml",
                    HttpResponse::text(200,
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<plist version=\"1.0\"><dict>"
                                       "<key>CurrentAppVersionNumber</key><string>99.0</string>"
                                       "</dict></plist>\n",
                                       "text/xml"));
    QVariantMap defaults = startUpDefaults(true);
    defaults.insert(QUILPrefKeyMakerWebServerURL, server.baseUrl());
    XvfbSession::writeDefaults(m_home.path(), defaults);
    ASSERT_TRUE(m_x.launchProgram(m_app, {}, m_home.path()));
    const QStringList alerts = m_x.waitForWindows(QStringLiteral("^Quillmere$"), 60000);
    ASSERT_EQ(alerts.size(), 1) << "no new-version alert";
    m_x.screenshot(alerts.first(), kShots + QStringLiteral("/version-alert.png"));
    clickInto(alerts.first(), 5, 5);
    xdotool({"key", "Escape"});

    // Nothing but the version file was asked for.
    expectStartUpGoesOn();
    for (const auto& request : server.requests())
        EXPECT_EQ(request.path, QByteArrayLiteral("/HostAppInfo.xml"));
}

// A file given at launch that is no document: an alert says why, and closing it leaves
// start-up going on to its untitled document, as without a file.
TEST_F(ShellLifecycleOnXvfb, ADocumentAtLaunchThatCannotBeReadAlertsAndStartUpGoesOn)
{
    const QString bad = m_home.filePath(QStringLiteral("bad.quill"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x13\x99 no document at all");
    file.close();
    XvfbSession::writeDefaults(m_home.path(), startUpDefaults(true));
    ASSERT_TRUE(m_x.launchProgram(m_app, {bad}, m_home.path()));
    // The alert comes before any other window; it has no title.
    const QString alert = waitForNewWindow({}, 60000);
    ASSERT_FALSE(alert.isEmpty()) << "no alert";
    m_x.screenshotWhen(alert, kShots + QStringLiteral("/launch-open-alert.png"),
                       &XvfbSession::isPainted);
    clickInto(alert, 5, 5);
    xdotool({"key", "Return"});
    expectStartUpGoesOn();
}

TEST_F(ShellLifecycleOnXvfb, TheLogWindowAloneCreatesAndQuits)
{
    XvfbSession::writeDefaults(m_home.path(), startUpDefaults(false));
    ASSERT_TRUE(m_x.launchProgram(m_app, {}, m_home.path()));
    // With no document the log window is what start-up shows.
    const QStringList logs = m_x.waitForWindows(QStringLiteral("^Quillmere Log$"), 60000);
    ASSERT_EQ(logs.size(), 1) << "no log window";
    const QString log = logs.first();
    xdotool({"windowmove", log, "0", "0"});
    XvfbSession::waitFor([&] { return m_x.geometry(log).topLeft() == QPoint(0, 0); });
    // The click below must not land on the splash.
    m_x.waitForSplashToClose();
    m_x.screenshot(log, kShots + QStringLiteral("/log-window-alone.png"));

    clickInto(log, 320, 300);
    xdotool({"key", "ctrl+n"});
    const QStringList documents = m_x.waitForWindows(QStringLiteral("QUIL DOC"), 30000);
    ASSERT_EQ(documents.size(), 1) << "Ctrl+N in the log window made no document";

    // The new document is unchanged: Ctrl+Q in the log window quits without a question.
    xdotool({"windowmove", documents.first(), "700", "0"});
    XvfbSession::waitFor(
        [&] { return m_x.geometry(documents.first()).topLeft() == QPoint(700, 0); });
    clickInto(log, 320, 300);
    xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(programEnds(30000)) << "Ctrl+Q in the log window did not quit";
    EXPECT_EQ(m_app.exitCode(), 0);
}

TEST_F(ShellLifecycleOnXvfb, TheSplashStaysAboveTheUntitledDocumentUntilItCloses)
{
    XvfbSession::writeDefaults(m_home.path(), startUpDefaults(true));
    ASSERT_TRUE(m_x.launchProgram(m_app, {}, m_home.path()));
    ASSERT_EQ(m_x.waitForWindows(QStringLiteral("QUIL DOC"), 60000).size(), 1);
    // While both are up, the middle of the splash shows the splash's dark sky, not the
    // document's canvas.
    int looks = 0;
    int covered = 0;
    while (!m_x.visibleWindows(QStringLiteral("^Welcome!$")).isEmpty()) {
        const QStringList splash = m_x.visibleWindows(QStringLiteral("^Welcome!$"));
        const QString geometry = xdotool({"getwindowgeometry", splash.value(0)});
        const QRegularExpressionMatch at =
            QRegularExpression(QStringLiteral("Position: (\\d+),(\\d+)")).match(geometry);
        const QImage screen =
            m_x.screenshot(QStringLiteral("root"), kShots + QStringLiteral("/splash-at-start.png"));
        if (!at.hasMatch() || screen.isNull()
            || m_x.visibleWindows(QStringLiteral("^Welcome!$")).isEmpty())
            break;
        const QPoint probe(at.captured(1).toInt() + 40, at.captured(2).toInt() + 100);
        const QColor seen = screen.pixelColor(probe);
        ++looks;
        if (seen.lightness() > 128)
            ++covered;
        pause(200);
    }
    EXPECT_GT(looks, 0) << "the splash had gone before the document came";
    EXPECT_EQ(covered, 0) << "the document covered the splash";
}

} // namespace
