// The preferences and the command finder opened from the real program's menus on a private X
// server, with real keys; a screenshot of each stays in the build folder.
#include "tests/app/xvfb/XvfbSession.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

namespace {

// How much of the image differs from its most common colour (the window's background).
double shareOffBackground(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    int most = 0;
    for (int count : std::as_const(counts))
        most = qMax(most, count);
    const int all = image.width() * image.height();
    return all ? double(all - most) / all : 0.0;
}

class ShellWindowsOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isRunning())
            GTEST_SKIP() << "no X server: " << m_x.error().toStdString();
        QDir().mkpath(kShots);
        // An untitled document opens; the log window, which would cover it, does not.
        const QString previous = UserDefaults::privateStorePath();
        UserDefaults::setPrivateStorePath(
            m_home.filePath(QStringLiteral(".config/Quillmere/Quillmere.defaults")));
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setObjectForKey(QStringLiteral("NO"), WKLPrefKeyShowLogWindowAtStartup);
        defaults.setObjectForKey(QStringLiteral("NO"), WKLPrefKeyShowHintsAtStartup);
        defaults.setObjectForKey(QStringLiteral("YES"), WKLPrefKeyNewUntitledAtStartup);
        defaults.synchronize();
        UserDefaults::setPrivateStorePath(previous);
    }
    void TearDown() override { XvfbSession::stopProgram(m_app); }

    QString xdotool(const QStringList& arguments) const
    {
        return m_x.run(QStringLiteral("xdotool"), arguments);
    }
    static void pause(int ms) { QThread::msleep(ms); }

    // The program's document window once the splash has gone; empty when none came.
    QString startProgram()
    {
        return m_x.startProgram(m_app, {}, m_home.path(), QStringLiteral("QUIL DOC"), QPoint(0, 0),
                                QSize(900, 640));
    }

    // Opens the item `fromEnd` places from the end of the menu with that mnemonic in the
    // document window and answers the window titled `title` that it brings up (empty when none
    // came).
    QString openLastItemOf(const QString& documentWindow, const char* mnemonic,
                           const QString& title, int fromEnd = 1)
    {
        // Real input needs the pointer in the window; no window manager gives it focus.
        xdotool({"mousemove", "--window", documentWindow, "450", "400", "click", "1"});
        pause(300);
        xdotool({"key", QStringLiteral("alt+") + QLatin1String(mnemonic)});
        pause(500);
        for (int step = 0; step < fromEnd; ++step) {
            xdotool({"key", "Up"});
            pause(200);
        }
        xdotool({"key", "Return"});
        const QStringList shown = m_x.waitForWindows(title, 20000);
        if (shown.isEmpty())
            return {};
        // Placed beside the document window, so the screenshot shows it whole.
        xdotool({"windowmove", shown.first(), "300", "60"});
        XvfbSession::waitFor(
            [&] { return m_x.geometry(shown.first()).topLeft() == QPoint(300, 60); });
        return shown.first();
    }

    QString defaultsPath() const
    {
        return m_home.filePath(QStringLiteral(".config/Quillmere/Quillmere.defaults"));
    }

    XvfbSession m_x;
    TempDir m_home;
    QProcess m_app;
};

TEST_F(ShellWindowsOnXvfb, PreferencesAndCommandFinderOpenFromTheMenus)
{
    const QString document = startProgram();
    ASSERT_FALSE(document.isEmpty()) << "no document window";

    const QString prefs = openLastItemOf(document, "e", QStringLiteral("^Quillmere Preferences$"));
    ASSERT_FALSE(prefs.isEmpty()) << "Edit > Preferences... opened no window";
    const QImage prefsShot = m_x.screenshot(prefs, kShots + QStringLiteral("/preferences.png"));
    ASSERT_FALSE(prefsShot.isNull());
    EXPECT_GT(prefsShot.width(), 200);
    // Tabs, labels and controls are drawn, not an empty frame.
    EXPECT_GT(shareOffBackground(prefsShot), 0.02);

    // The Window menu ends with the list of document windows (here one).
    const QString finder = openLastItemOf(document, "w", QStringLiteral("^UNIX Commands$"), 2);
    ASSERT_FALSE(finder.isEmpty()) << "Window > Find UNIX Command... opened no window";
    // A search with real keys; the table fills with the manual's commands.
    xdotool({"mousemove", "--window", finder, "60", "25", "click", "1"});
    pause(200);
    xdotool({"type", "printf"});
    xdotool({"key", "Return"});
    const QImage finderShot =
        m_x.screenshotWhen(finder, kShots + QStringLiteral("/command-finder.png"),
                           [](const QImage& shot) { return shareOffBackground(shot) > 0.02; });
    ASSERT_FALSE(finderShot.isNull());
    EXPECT_GT(shareOffBackground(finderShot), 0.02);
}

// The preferences close with Escape and with File > Close (Ctrl+W); the factory reset asks
// first, and Return (its default button, Cancel) keeps every preference.
TEST_F(ShellWindowsOnXvfb, PreferencesCloseFromTheKeyboardAndTheResetAsksFirst)
{
    const QString document = startProgram();
    ASSERT_FALSE(document.isEmpty()) << "no document window";
    const QString title = QStringLiteral("^Quillmere Preferences$");
    auto closed = [this, &title] { return m_x.visibleWindows(title).isEmpty(); };
    for (const char* keys : {"Escape", "ctrl+w"}) {
        SCOPED_TRACE(keys);
        const QString prefs = openLastItemOf(document, "e", title);
        ASSERT_FALSE(prefs.isEmpty()) << "Edit > Preferences... opened no window";
        // On the current tab's title: the click gives the window the keys and changes nothing.
        xdotool({"mousemove", "--window", prefs, "46", "42", "click", "1"});
        pause(300);
        xdotool({"key", keys});
        EXPECT_TRUE(XvfbSession::waitFor(closed)) << "the preferences stayed open";
    }

    const QString prefs = openLastItemOf(document, "e", title);
    ASSERT_FALSE(prefs.isEmpty());
    const QImage before = m_x.screenshot(QStringLiteral("root"), kShots + "/reset-before.png");
    const QStringList shown = m_x.programWindows(m_app);
    // The last row of the General tab.
    xdotool({"mousemove", "--window", prefs, "230", "281", "click", "1"});
    QImage asked;
    EXPECT_TRUE(XvfbSession::waitFor([&] {
        asked = m_x.screenshot(QStringLiteral("root"), kShots + "/reset-question.png");
        return asked != before;
    })) << "the reset showed no question";
    xdotool({"key", "Return"});
    // The answer closes the question before the preferences take keys again.
    ASSERT_TRUE(XvfbSession::waitFor([&] { return m_x.programWindows(m_app) == shown; }))
        << "the question stayed";
    xdotool({"mousemove", "--window", prefs, "46", "42", "click", "1"});
    pause(300);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(XvfbSession::waitFor(closed));
    // Closing wrote the defaults: the preferences of the set-up are still stored.
    UserDefaults stored(defaultsPath());
    EXPECT_EQ(stored.objectForKey(WKLPrefKeyShowHintsAtStartup), QVariant(QStringLiteral("NO")));
    EXPECT_EQ(stored.objectForKey(WKLPrefKeyShowLogWindowAtStartup),
              QVariant(QStringLiteral("NO")));
}

// New documents are numbered and cascade from the last window, all on the screen, and the
// Window menu lists every document window and brings the chosen one to the front.
TEST_F(ShellWindowsOnXvfb, NewDocumentWindowsAreNumberedCascadedAndListed)
{
    const QString first = startProgram();
    ASSERT_FALSE(first.isEmpty()) << "no document window";
    EXPECT_FALSE(m_x.visibleWindows(QStringLiteral("^Untitled QUIL DOC$")).isEmpty());
    QStringList windows{first};
    for (const char* name : {"^Untitled 2 QUIL DOC$", "^Untitled 3 QUIL DOC$"}) {
        xdotool({"mousemove", "--window", windows.last(), "450", "400", "click", "1"});
        pause(300);
        xdotool({"key", "ctrl+n"});
        const QStringList made = m_x.waitForWindows(QString::fromLatin1(name), 20000);
        ASSERT_EQ(made.size(), 1) << name;
        windows << made.first();
    }
    const QImage screen = m_x.screenshot(QStringLiteral("root"), kShots + "/cascade.png");
    for (int i = 1; i < windows.size(); ++i) {
        const QPoint from = m_x.geometry(windows.at(i - 1)).topLeft();
        const QPoint to = m_x.geometry(windows.at(i)).topLeft();
        EXPECT_GT(to.x(), from.x()) << i;
        EXPECT_GT(to.y(), from.y()) << i;
        EXPECT_LT(to.y() + 40, screen.height()) << i;
    }

    // From the last window's Window menu: three entries at its end; the first is the oldest.
    xdotool({"mousemove", "--window", windows.last(), "450", "400", "click", "1"});
    pause(300);
    xdotool({"key", "alt+w"});
    pause(500);
    m_x.screenshot(QStringLiteral("root"), kShots + "/window-menu.png");
    for (int step = 0; step < 3; ++step) {
        xdotool({"key", "Up"});
        pause(200);
    }
    xdotool({"key", "Return"});
    EXPECT_TRUE(XvfbSession::waitFor([&] {
        return xdotool({"getwindowfocus"}).trimmed() == windows.first();
    })) << "the first window did not come to the front";
}

} // namespace
