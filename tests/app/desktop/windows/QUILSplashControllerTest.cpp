#include "app/desktop/windows/HintMan.h"
#include "app/desktop/windows/QUILSplashController.h"
#include "app/desktop/windows/VersionCheck.h"

#include "toolkit/foundation/StringTable.h"

#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QThread>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct StageTwo : SplashAppController
{
    void finishAwakeFromNibStageTwo() override { ++calls; }
    int calls = 0;
};

// One pass of the event loop at a time, so that a timer fires at most once between two looks
// at the window, however slow the machine.
void spinUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

TEST(QUILSplashController, ShowsQueuedLinesOldestFirstOnePerTick)
{
    StageTwo app;
    QUILSplashController splash(&app);
    splash.showWindow();
    for (const char* line : {"one", "two", "three"})
        splash.doSetSplashStatusField(QString::fromLatin1(line));
    EXPECT_TRUE(splash.timerRunning());
    // A queued line waits for the next tick.
    EXPECT_TRUE(splash.statusText().isEmpty());
    for (const char* line : {"one", "two", "three"}) {
        splash.handleSplashTimer();
        EXPECT_EQ(splash.statusText(), QString::fromLatin1(line));
    }
    // Drained before closing was asked for: the timer stops and the window stays.
    splash.handleSplashTimer();
    EXPECT_FALSE(splash.timerRunning());
    EXPECT_TRUE(splash.splashVisible());
    EXPECT_EQ(app.calls, 0);

    // The next line starts the timer again; the first empty tick after closing was asked
    // for closes the window and starts stage two.
    splash.doSetSplashStatusField(QStringLiteral("Ready!"));
    EXPECT_TRUE(splash.timerRunning());
    splash.setClosePending(true);
    splash.handleSplashTimer();
    EXPECT_TRUE(splash.splashVisible());
    EXPECT_EQ(app.calls, 0);
    splash.handleSplashTimer();
    EXPECT_FALSE(splash.splashVisible());
    EXPECT_EQ(app.calls, 1);
}

// The splash stays above every window, so the new-version alert would open beneath it: while
// the alert is up the splash is out of the way, and it comes back unless start-up closed it
// meanwhile.
TEST(QUILSplashController, StepsAsideWhileAnAlertWaitsForAnAnswer)
{
    for (const bool closedMeanwhile : {false, true}) {
        SCOPED_TRACE(closedMeanwhile ? "closed during the alert" : "still starting up");
        PrivateDefaults defaults;
        StageTwo app;
        QUILSplashController splash(&app);
        splash.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash.window()));
        VersionCheck check;
        bool alertShown = false;
        bool splashShownWithIt = true;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            QMessageBox* alert = check.modalPanel();
            if (!alert || !alert->isVisible() || alertShown)
                return;
            alertShown = true;
            splashShownWithIt = splash.splashVisible();
            if (closedMeanwhile) {
                splash.setClosePending(true);
                splash.handleSplashTimer();
            }
        });
        look.start();
        check.openModalPanelWithInfoOkButtonCancelButtonAltButtonUntilShouldTerminate(
            QStringLiteral("A new version (%@) is available!"), QStringLiteral("Message"),
            QStringLiteral("Not Now"), QStringLiteral("Download"), QStringLiteral("Ignore"), 0.5,
            false);
        look.stop();
        ASSERT_TRUE(alertShown);
        EXPECT_FALSE(splashShownWithIt) << "the alert opened beneath the splash";
        EXPECT_EQ(splash.splashVisible(), !closedMeanwhile);
        EXPECT_EQ(app.calls, closedMeanwhile ? 1 : 0);
    }
}

TEST(QUILSplashController, ItsOwnTimerDrainsTheQueueAndHandsOver)
{
    StageTwo app;
    QUILSplashController splash(&app);
    splash.setSplashSpeed(0.01);
    splash.showWindow();
    QStringList seen;
    splash.doSetSplashStatusField(QStringLiteral("Starting Up..."));
    splash.doSetSplashStatusField(QStringLiteral("Ready!"));
    splash.setClosePending(true);
    spinUntil([&] {
        if (seen.value(seen.size() - 1) != splash.statusText() && !splash.statusText().isEmpty())
            seen << splash.statusText();
        return app.calls > 0;
    });
    EXPECT_EQ(seen, (QStringList{"Starting Up...", "Ready!"}));
    EXPECT_EQ(app.calls, 1);
    EXPECT_FALSE(splash.splashVisible());
}

TEST(QUILSplashController, ClosesOnlyWithAnEmptyQueueAndOnAClickOnlyAsTheAboutBox)
{
    QUILSplashController splash;
    splash.showWindow();
    QWidget* window = splash.window();
    splash.doSetSplashStatusField(QStringLiteral("a"));
    splash.doSetSplashStatusField(QStringLiteral("b"));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(splash.splashVisible());

    QTest::mouseClick(window, Qt::LeftButton);
    EXPECT_TRUE(splash.splashVisible());

    splash.handleSplashTimer();
    splash.handleSplashTimer();
    splash.setAboutMenuMode(true);
    QTest::mouseClick(window, Qt::LeftButton);
    EXPECT_FALSE(splash.splashVisible());
    // Without an application controller the drained queue closes nothing more.
    splash.handleSplashTimer();
}

TEST(QUILSplashController, FieldsShowAtOnce)
{
    QUILSplashController splash;
    splash.doSetSplashVersionField(QStringLiteral("v0.1.0"));
    splash.doSetSplashBuildIDField(QStringLiteral("Build ID:M147"));
    EXPECT_EQ(splash.versionText(), QStringLiteral("v0.1.0"));
    EXPECT_EQ(splash.buildIDText(), QStringLiteral("Build ID:M147"));
    EXPECT_DOUBLE_EQ(splash.splashSpeed(), 1.5);
    EXPECT_FALSE(splash.closePending());
    EXPECT_FALSE(splash.aboutMenuMode());
}

TEST(QUILSplashController, LinesFromAServerShowAsPlainTextThatKeepsItsDirection)
{
    QUILSplashController splash;
    splash.showWindow();
    // A version announced by a web server reaches the status line and the version field.
    const QString announced = QStringLiteral("<b>9.9</b><img src=\"x.png\">\u202Eabc\u2066d\u2069");
    const QString shown = QStringLiteral("<b>9.9</b><img src=\"x.png\">abcd");
    splash.doSetSplashStatusField(QStringLiteral("New version available:") + announced);
    splash.handleSplashTimer();
    EXPECT_EQ(splash.statusText(), QStringLiteral("New version available:") + shown);
    splash.doSetSplashVersionField(announced);
    EXPECT_EQ(splash.versionText(), shown);
    for (const char* name : {"splashStatus", "splashVersionField", "splashBuildID"}) {
        const auto* label = splash.window()->findChild<QLabel*>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
    }
}

TEST(HintMan, AnswersTheTextOfOneOfItsKeys)
{
    ASSERT_EQ(HintMan::hintKeys().size(), 32);
    QSet<QString> texts;
    for (const QString& key : HintMan::hintKeys()) {
        const QString text = StringTable::localizedString(key);
        EXPECT_NE(text, key) << "no text for " << key.toStdString();
        texts.insert(text);
    }
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(texts.contains(HintMan::hint()));
    // Hints once promised what the canvas does not do: several selected boxes, connecting from
    // an edge (connecting is a Ctrl-drag), any box dropped onto an arrow.
    for (const QString& text : std::as_const(texts))
        for (const char* promise : {"several boxes", "right edge", "Drop a box onto"})
            EXPECT_FALSE(text.contains(QLatin1String(promise))) << text.toStdString();

    // Without the string table a hint is its key.
    TempDir empty;
    StringTable::setResourceDirectory(empty.path());
    const QSet<QString> keys(HintMan::hintKeys().begin(), HintMan::hintKeys().end());
    EXPECT_TRUE(keys.contains(HintMan::hint()));
    StringTable::setResourceDirectory(QString());
}

} // namespace
