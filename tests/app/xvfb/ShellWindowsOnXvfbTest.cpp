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

#include <gtest/gtest.h>

namespace {

const QString kShots = QStringLiteral(QUILL_BINARY_DIR "/screenshots");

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

    // Opens the last item of the menu with that mnemonic in the document window and answers
    // the window titled `title` that it brings up (empty when none came).
    QString openLastItemOf(const QString& documentWindow, const char* mnemonic,
                           const QString& title)
    {
        // Real input needs the pointer in the window; no window manager gives it focus.
        xdotool({"mousemove", "--window", documentWindow, "450", "400", "click", "1"});
        pause(300);
        xdotool({"key", QStringLiteral("alt+") + QLatin1String(mnemonic)});
        pause(500);
        xdotool({"key", "Up"});
        pause(200);
        xdotool({"key", "Return"});
        const QStringList shown = m_x.waitForWindows(title, 20000);
        if (shown.isEmpty())
            return {};
        // Placed beside the document window, so the screenshot shows it whole.
        xdotool({"windowmove", shown.first(), "300", "60"});
        pause(700);
        return shown.first();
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

    const QString finder = openLastItemOf(document, "w", QStringLiteral("^UNIX Commands$"));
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

} // namespace
