/*
 * Runs the version check against a local test server and watches all it touches: the splash line,
 * the menu item, the log window, the stored defaults, the opened URLs and the timed alert. Fixture
 * wires one check to these observers and keeps its waits short. phoneHome() returns only after the
 * fetch and the alert are over, so an AlertAnswerer has to exist before the call and answers from
 * a timer while the alert is up. Each test stores its defaults and routes first, then triggers the
 * check, then reads the observers.
 */
#include "app/desktop/windows/VersionCheck.h"

#include "app/desktop/windows/LogWindowController.h"
#include "toolkit/foundation/MakerWebServer.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The splash lines and the "up to date" text expected below spell this version out as 1.4, so a
// change here has to be made there too.
const char* const OwnVersion = "1.4";

// Puts an unrelated key before the one the check needs, so a reader that took the first string
// would report "ignored". The version goes in unescaped: a caller that wants markup characters in
// it has to pass them as XML entities.
QByteArray versionFile(const QByteArray& version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Other</key>\n\t<string>ignored</string>\n"
           "\t<key>CurrentAppVersionNumber</key>\n\t<string>"
        + version + "</string>\n</dict>\n</plist>\n";
}

// Watches for the timed alert while alive: remembers its texts and presses the button with
// the given title, or Escape ("<Escape>"), or closes it ("<close>"); none lets it time out.
class AlertAnswerer
{
public:
    // Polling starts here, but look() runs only while an event loop turns, as it does while the
    // alert waits. An empty title presses nothing and leaves the alert to its time-out.
    AlertAnswerer(VersionCheck& check, const QString& button) : m_check(check), m_button(button)
    {
        // Far shorter than the 0.2 seconds the alerts here last, so an alert is seen well before
        // it times out.
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }
    // Counts alerts, not polls. The fields below are copies of the last alert's contents, since
    // the box itself may be gone when the test reads them.
    int shown = 0;
    QString text;
    QString informativeText;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;

private:
    // Takes each alert once: a box that is not visible yet is left for a later tick, and one
    // already handled is passed over.
    void look()
    {
        QMessageBox* panel = m_check.modalPanel();
        if (!panel || !panel->isVisible() || panel == m_seen)
            return;
        // Remembered before anything is pressed, so that later ticks do not count or answer the
        // same box again.
        m_seen = panel;
        ++shown;
        text = panel->text();
        informativeText = panel->informativeText();
        format = panel->textFormat();
        buttons.clear();
        // The titles are collected before the answer is given, while the alert is still open.
        for (QAbstractButton* b : panel->buttons())
            buttons << b->text();
        // The two bracketed names stand for ways of dismissing the alert and match no button
        // title, so the loop below presses nothing for them.
        if (m_button == QLatin1String("<Escape>"))
            QTest::keyClick(panel, Qt::Key_Escape);
        else if (m_button == QLatin1String("<close>"))
            panel->close();
        for (QAbstractButton* b : panel->buttons()) {
            if (!m_button.isEmpty() && b->text() == m_button)
                QTest::mouseClick(b, Qt::LeftButton);
        }
    }

    VersionCheck& m_check;
    QString m_button;
    QTimer m_timer;
    // A QPointer turns null when its box is destroyed, so a later alert that happens to get the
    // same address is still taken as a new one.
    QPointer<QMessageBox> m_seen;
};

// The private defaults are declared first, so they are in place before the check is constructed
// and are destroyed after it.
struct Fixture
{
    Fixture()
    {
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a failed start is
        // recorded and the set-up goes on.
        EXPECT_TRUE(server.start());
        // Stored after the start, so that the check is pointed at the running server.
        defaults.defaults().setObjectForKey(server.baseUrl() + QStringLiteral("/"),
                                            QUILPrefKeyMakerWebServerURL);
        menuItem.setText(QStringLiteral("Check for Upgrade..."));
        check.setUpgradeMenuItem(&menuItem);
        check.setLogWindow(&log);
        check.setOwnVersion(QString::fromLatin1(OwnVersion));
        // Lines are collected in a list, so a test also notices a line too many or one that should
        // not have come.
        check.setSplashStatus([this](const QString& line) { splash << line; });
        check.setAlertSeconds(0.2);
        // Bounds the case in which the server never answers; without a short limit that row would
        // hold up the whole test.
        check.setFetchTimeoutMs(300);
    }
    PrivateDefaults defaults;
    HttpTestServer server;
    LogWindowController log;
    QAction menuItem;
    VersionCheck check;
    QStringList splash;
    FakeUrlOpener opener;
};

// Every row gets a Fixture of its own, so a label, a stored skip or a log line from one row cannot
// reach the next.
TEST(VersionCheck, ServerAnswersDecideSplashMenuAndAlert)
{
    const QString relabelled =
        StringTable::localizedString(QStringLiteral("Download Latest Version..."));
    const QString noNet = StringTable::localizedString(QStringLiteral("Setup-NetUnavail"));
    struct Case
    {
        const char* name;
        HttpResponse response;
        const char* skipped; // nullptr: no skip stored
        QString splash; // empty: none
        // Kept apart from the alert because a skipped version still re-labels the menu item while
        // no alert is shown.
        bool relabels;
        bool alerts;
        bool noNetLine;
        // Set only for a body that has text but is no property list; an empty body prints no such
        // error.
        bool plistError;
    };
    HttpResponse silent;
    silent.neverAnswer = true;
    HttpResponse closing;
    closing.closeWithoutAnswer = true;
    const auto file = [](const QByteArray& version) {
        return HttpResponse::text(200, versionFile(version), "text/xml");
    };
    // With "2.0" stored as skipped, an answer of 2.0 gives the "skipping" line, while 2.1 is
    // announced as usual. A missing key reads as an empty version, which differs from 1.4 and so
    // is announced too, with nothing after the colon. The last row is one byte over the limit and
    // ends like a failed connection.
    const Case cases[] = {
        {"equal", file("1.4"), nullptr, "This version:1.4 (current)", false, false, false, false},
        {"newer", file("2.0"), nullptr, "New version available:2.0 (This version: 1.4)", true, true,
         false, false},
        // Versions are compared as text: an older one is also "new".
        {"older", file("1.3.9"), nullptr, "New version available:1.3.9 (This version: 1.4)", true,
         true, false, false},
        {"skipped", file("2.0"), "2.0", "This version:1.4 (skipping v2.0)", true, false, false,
         false},
        {"another after a skip", file("2.1"), "2.0",
         "New version available:2.1 (This version: 1.4)", true, true, false, false},
        {"without the key",
         HttpResponse::text(200, "<plist version=\"1.0\"><dict/></plist>", "text/xml"), nullptr,
         "New version available: (This version: 1.4)", true, true, false, false},
        {"not a property list", HttpResponse::text(200, "hello, this is a page"), nullptr, "",
         false, false, false, true},
        {"empty body", HttpResponse::text(200, ""), nullptr, "", false, false, false, false},
        // Only a 2xx answer carries the version file.
        {"not found", HttpResponse::text(404, versionFile("2.0"), "text/xml"), nullptr, "", false,
         false, false, false},
        {"server error", HttpResponse::text(500, versionFile("2.0"), "text/xml"), nullptr, "",
         false, false, false, false},
        {"no answer", silent, nullptr, "", false, false, true, false},
        {"connection closed", closing, nullptr, "", false, false, true, false},
        {"too large",
         HttpResponse::text(200, QByteArray(VersionCheck::MaximumVersionFileBytes + 1, 'x')),
         nullptr, "", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.server.addRoute("/HostAppInfo.xml", c.response);
        // A skip takes two entries, the flag and the version it applies to.
        if (c.skipped) {
            f.defaults.defaults().setObjectForKey(QStringLiteral("YES"),
                                                  QUILPrefKeyDefaultShouldSkipVersion);
            f.defaults.defaults().setObjectForKey(QString::fromLatin1(c.skipped),
                                                  QUILPrefKeyDefaultVersionToSkip);
        }
        ConsoleCapture console;
        // Pressing "Not Now" ends the alert without waiting for its time-out and without changing
        // the stored skip checked below.
        AlertAnswerer answerer(f.check, QStringLiteral("Not Now"));
        f.check.phoneHome();

        // Qt tries once more when a connection closes without an answer.
        ASSERT_GE(f.server.requests().size(), 1);
        EXPECT_EQ(f.server.requests().at(0).method, "GET");
        EXPECT_EQ(f.server.requests().at(0).path, "/HostAppInfo.xml");
        // An empty expectation means that no line was sent at all, not that an empty one was.
        EXPECT_EQ(f.splash, c.splash.isEmpty() ? QStringList() : QStringList{c.splash});
        EXPECT_EQ(f.menuItem.text(),
                  c.relabels ? relabelled : QStringLiteral("Check for Upgrade..."));
        EXPECT_EQ(answerer.shown, c.alerts ? 1 : 0);
        EXPECT_EQ(f.log.theLog().contains(noNet), c.noNetLine) << f.log.theLog().toStdString();
        // A 404, a 500 or an unreadable body still counts as having heard from the server. Only
        // the rows with the no-network line do not: no answer, a closed connection and an
        // oversized body.
        EXPECT_EQ(f.check.gotServerUpdate(), !c.noNetLine);
        EXPECT_EQ(console.contains(QStringLiteral("Error loading from Property List:")),
                  c.plistError);
        EXPECT_FALSE(f.check.isModalPanelActive());
        // "Not Now" stores nothing.
        EXPECT_EQ(f.defaults.defaults().stringForKey(QUILPrefKeyDefaultVersionToSkip),
                  c.skipped ? QString::fromLatin1(c.skipped) : QString());
    }
}

// All rows are offered the same new version and differ only in how the alert ends, so any
// difference in defaults or opened URLs comes from the answer.
TEST(VersionCheck, AlertButtonsAndItsTimeOut)
{
    struct Case
    {
        const char* button; // empty: nobody answers
        bool storesSkip;
        bool opensDownload;
    };
    const Case cases[] = {
        {"Not Now", false, false},
        {"Download", false, true},
        {"Ignore", true, false},
        {"", false, false},
        // Escape and the window's close button mean "Not Now".
        {"<Escape>", false, false},
        {"<close>", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Fixture f;
        // Once the XML is read, the version is 3.0 inside bold tags, followed by U+202E, the
        // character that reverses the direction of the text after it.
        f.server.addRoute(
            "/HostAppInfo.xml",
            HttpResponse::text(200, versionFile("&lt;b&gt;3.0&lt;/b&gt;&#x202E;"), "text/xml"));
        AlertAnswerer answerer(f.check, QString::fromLatin1(c.button));
        f.check.phoneHome();
        // Stops here if no alert came, since the texts compared below would then be empty.
        ASSERT_EQ(answerer.shown, 1);
        // The announced version is shown as plain text, never as markup, and cannot turn
        // the line around; what is stored is what the server said.
        EXPECT_EQ(answerer.text, QStringLiteral("A new version (<b>3.0</b>) is available!"));
        EXPECT_EQ(answerer.format, Qt::PlainText);
        EXPECT_EQ(answerer.informativeText,
                  QStringLiteral("Clicking Download will take you to the Dravosk website."));
        EXPECT_EQ(answerer.buttons.size(), 3);
        // Read as an object, so that "nothing stored" (an invalid QVariant) can be told from a
        // stored "NO".
        EXPECT_EQ(f.defaults.defaults().objectForKey(QUILPrefKeyDefaultShouldSkipVersion),
                  c.storesSkip ? QVariant(QStringLiteral("YES")) : QVariant());
        EXPECT_EQ(f.defaults.defaults().stringForKey(QUILPrefKeyDefaultVersionToSkip),
                  c.storesSkip ? QStringLiteral("<b>3.0</b>\u202E") : QString());
        const QList<QUrl> download = {QUrl(f.server.url(QStringLiteral("/downloads/quillmere/")))};
        EXPECT_EQ(f.opener.opened, c.opensDownload ? download : QList<QUrl>());
        EXPECT_FALSE(f.check.isModalPanelActive());
        // look() uses any panel that is not null, so the check has to give the pointer up when the
        // alert ends.
        EXPECT_EQ(f.check.modalPanel(), nullptr);
    }
}

// Drives the alert alone, without a fetch. The first button answers 1, the second 0 and the third
// -1; a time-out gives ModalResponseAbort.
TEST(VersionCheck, TimedAlertAnswersItsButtonsHidesNilOnesAndMayTerminate)
{
    struct Case
    {
        QString ok, cancel, alt;
        const char* press;
        bool terminate;
        int answer;
        int buttons;
    };
    const QString a = QStringLiteral("One"), b = QStringLiteral("Two"),
                  c3 = QStringLiteral("Three");
    // A null title leaves its button out, so the fourth row shows one button and the fifth two.
    // Both go unanswered and time out, but only the fifth asks for termination.
    const Case cases[] = {
        {a, b, c3, "One", false, 1, 3},
        {a, b, c3, "Two", false, 0, 3},
        {a, b, c3, "Three", false, -1, 3},
        {a, QString(), QString(), "", false, VersionCheck::ModalResponseAbort, 1},
        {a, b, QString(), "", true, VersionCheck::ModalResponseAbort, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.press << " terminate " << c.terminate);
        PrivateDefaults defaults;
        VersionCheck check;
        int terminations = 0;
        // Counts the request instead of carrying it out, so the test process lives on to check it.
        check.setTerminate([&terminations] { ++terminations; });
        AlertAnswerer answerer(check, QString::fromLatin1(c.press));
        // Blocks until a button is pressed or 0.2 seconds have passed, which is why the answerer
        // is created first.
        const int answer =
            check.openModalPanelWithInfoOkButtonCancelButtonAltButtonUntilShouldTerminate(
                QStringLiteral("Title"), QStringLiteral("Message"), c.ok, c.cancel, c.alt, 0.2,
                c.terminate);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(answerer.buttons.size(), c.buttons);
        EXPECT_EQ(terminations, c.terminate ? 1 : 0);
        EXPECT_FALSE(check.isModalPanelActive());
    }
}

// Uses no Fixture, because that would store a server address.
TEST(VersionCheck, WithoutAServerNothingIsFetchedAndThePagesCannotOpen)
{
    PrivateDefaults defaults;
    LogWindowController logWindow;
    VersionCheck check;
    check.setLogWindow(&logWindow);
    QStringList splash;
    check.setSplashStatus([&splash](const QString& line) { splash << line; });
    LogCapture log;
    check.phoneHome();
    // Guards the access to the first line; it also shows that the missing address is reported
    // once, by the name of its key.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().at(0).text.contains(QUILPrefKeyMakerWebServerURL));
    EXPECT_TRUE(splash.isEmpty());

    FakeUrlOpener opener;
    ConsoleCapture console;
    // Drops the line from phoneHome(), so that only what the two page calls log is compared.
    log.clear();
    check.openDownloadPage();
    check.doHandleFeedbackMenu();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(console.contains(QStringLiteral("Error opening URL: ")));
    // Two pages were tried but one line is expected: the feedback page logs its failure at
    // priority 5, and the download page adds no prioritised line.
    const QList<LogCapture::Line> failed = {
        {5, QStringLiteral("Application failed to open Feedback URL.")}};
    EXPECT_EQ(log.prioritisedLines(), failed);
}

// The stages share one Fixture and build on each other: the label and the skip left by one decide
// what the next one does, so their order matters.
TEST(VersionCheck, UpgradeMenuItemReportsOrDownloadsAndClearsTheSkip)
{
    Fixture f;
    f.defaults.defaults().setObjectForKey(QStringLiteral("YES"),
                                          QUILPrefKeyDefaultShouldSkipVersion);
    LogCapture log;
    f.check.doHandleCheckForUpgrade(&f.menuItem);
    const QList<LogCapture::Line> upToDate = {
        {4, QStringLiteral("As of the last launch, your current version (1.4) is up to date.")}};
    EXPECT_EQ(log.prioritisedLines(), upToDate);
    EXPECT_TRUE(f.opener.opened.isEmpty());
    EXPECT_EQ(f.defaults.defaults().objectForKey(QUILPrefKeyDefaultShouldSkipVersion),
              QVariant(QStringLiteral("NO")));
    // The menu item reports what the last launch found and does not ask the server itself.
    EXPECT_TRUE(f.server.requests().isEmpty());

    // With no version server set no check was ever made: the item says so.
    const QVariant server = f.defaults.defaults().objectForKey(QUILPrefKeyMakerWebServerURL);
    f.defaults.defaults().setObjectForKey(QString(), QUILPrefKeyMakerWebServerURL);
    LogCapture unset;
    f.check.doHandleCheckForUpgrade(&f.menuItem);
    const QList<LogCapture::Line> noCheck = {
        {4,
         QStringLiteral("No version check is possible until a version server is set (the "
                        "user default \"QUIL Pref Key Maker Web Server URL\").")}};
    EXPECT_EQ(unset.prioritisedLines(), noCheck);
    f.defaults.defaults().setObjectForKey(server, QUILPrefKeyMakerWebServerURL);

    // Once the check re-labelled it, the item leads to the download page.
    f.defaults.defaults().setObjectForKey(QStringLiteral("YES"),
                                          QUILPrefKeyDefaultShouldSkipVersion);
    // Skipping the very version the server offers makes phoneHome() re-label the item without an
    // alert, so no answerer is needed yet.
    f.defaults.defaults().setObjectForKey(QStringLiteral("2.0"), QUILPrefKeyDefaultVersionToSkip);
    f.server.addRoute("/HostAppInfo.xml", HttpResponse::text(200, versionFile("2.0"), "text/xml"));
    f.check.phoneHome();
    f.check.doHandleCheckForUpgrade(&f.menuItem);
    EXPECT_EQ(f.opener.opened,
              QList<QUrl>{QUrl(f.server.url(QStringLiteral("/downloads/quillmere/")))});
    // With the flag back at NO, version 2.0 is no longer skipped, which the last phoneHome() below
    // relies on.
    EXPECT_EQ(f.defaults.defaults().objectForKey(QUILPrefKeyDefaultShouldSkipVersion),
              QVariant(QStringLiteral("NO")));

    // The next launch shows the alert again for the version that had been ignored.
    QAction nextLaunchItem(QStringLiteral("Check for Upgrade..."));
    // A new item with the original label stands in for a fresh start, as the old one has been
    // re-labelled.
    f.check.setUpgradeMenuItem(&nextLaunchItem);
    AlertAnswerer answerer(f.check, QStringLiteral("Not Now"));
    f.check.phoneHome();
    EXPECT_EQ(answerer.shown, 1);

    f.check.doHandleFeedbackMenu();
    // The download page opened earlier is still in the list, so only the last entry is compared.
    EXPECT_EQ(f.opener.opened.last(), QUrl(f.server.url(QStringLiteral("/support/feedback/"))));
}

} // namespace
