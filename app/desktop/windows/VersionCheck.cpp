/*
 * Compares the version announced by a property list on the configured web server with the running
 * one and, when they differ, offers the download page in a timed alert. phoneHome drives this:
 * fetch, compare, retitle the menu item, test for a skipped version, ask, then store or act on the
 * answer. The menu action later reads that item's title to learn what the check found, so the
 * title carries state between the two. While an alert is open, m_panel, m_timer and
 * m_isModalPanelActive let the time-out end it from outside the waiting method.
 */
#include "app/desktop/windows/VersionCheck.h"

#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/OutsideText.h"
#include "document/dialogs/UrlOpener.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/MakerWebServer.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/scripting/NSDataPList.h"

#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

// Used both to set the menu item's title and to recognise it later; both uses must go through the
// same lookup, or the item would stop leading to the download page.
const QString DownloadLatestVersionKey = QStringLiteral("Download Latest Version...");
const QString VersionFilePath = QStringLiteral("/HostAppInfo.xml");
const QString DownloadPagePath = QStringLiteral("/downloads/quillmere/");
const QString FeedbackPagePath = QStringLiteral("/support/feedback/");

QString localized(const QString& key)
{
    return StringTable::localizedString(key);
}

UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

} // namespace

VersionCheck::VersionCheck(QObject* parent) : QObject(parent) { }

VersionCheck::~VersionCheck()
{
    delete m_panel;
}

QString VersionCheck::ownVersion() const
{
    // The test is for null, not for empty: an empty version that was set stays in force, and
    // setting a null string brings back the application object's version.
    return m_ownVersion.isNull() ? QCoreApplication::applicationVersion() : m_ownVersion;
}

// Joins the server's base address and a path that begins with a slash. Every refusal, from a
// missing default to a wrong scheme, comes back as an empty QUrl, so callers need just isValid.
QUrl VersionCheck::makerURL(const QString& path)
{
    QString base = defaults().stringForKey(QUILPrefKeyMakerWebServerURL).trimmed();
    if (base.isEmpty())
        return {};
    // The path brings its own slash, so a base ending in two slashes loses both and a single one
    // is left at the joint.
    while (base.endsWith(u'/'))
        base.chop(1);
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it into
    // something that was not typed.
    const QUrl url(base + path, QUrl::StrictMode);
    // QUrl gives the scheme in lower case, so "HTTP" in the default passes the comparison too.
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

// Gives null when there is nothing to compare, and a non-null string, perhaps empty, when a
// property list was read. Callers must test isNull, since isEmpty would mix the two cases up.
QString VersionCheck::fetchAnnouncedVersion()
{
    // Cleared first, so that the early return for a missing server does not leave the previous
    // check's result standing.
    m_gotServerUpdate = false;
    const QUrl url = makerURL(VersionFilePath);
    if (!url.isValid()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("No version check: the user default \"%@\" names no web server."),
                {QUILPrefKeyMakerWebServerURL}),
            LogPriority::Info);
        return {};
    }
    BlockingHttpRequest::Limits limits;
    limits.timeoutMs = m_fetchTimeoutMs;
    limits.maximumBodyBytes = MaximumVersionFileBytes;
    const BlockingHttpRequest::Result result =
        BlockingHttpRequest::perform("GET", url, {{"User-Agent", "Quillmere"}}, {}, limits);
    // The status code plays no part here: an error page that arrives whole still counts as an
    // answer, though it is turned away below.
    m_gotServerUpdate = result.headerReceived && !result.failed;
    if (!m_gotServerUpdate) {
        // Nothing at all came back.
        if (m_logWindow)
            m_logWindow->logMessage(localized(QStringLiteral("Setup-NetUnavail")));
        return {};
    }
    // An error page is no version file, whatever it holds.
    if (result.statusCode < 200 || result.statusCode > 299 || result.body.isEmpty())
        return {};
    const QVariant list = NSDataPList::propertyListFromXML(result.body);
    if (!list.isValid())
        return {};
    // A file without the key announces the empty version, which is no version of ours.
    const QString announced =
        list.toMap().value(QStringLiteral("CurrentAppVersionNumber")).toString();
    // A missing key converts to a null string, which would read as a failed check. A list whose
    // root is no dictionary ends here as well, because toMap then gives an empty map.
    return announced.isNull() ? QStringLiteral("") : announced;
}

void VersionCheck::phoneHome()
{
    const QString own = ownVersion();
    const QString announced = fetchAnnouncedVersion();
    // Without a usable answer the splash line, the menu item and the stored choice all stay as
    // they were.
    if (announced.isNull())
        return;
    const auto splash = [this](const QString& line) {
        if (m_splashStatus)
            m_splashStatus(line);
    };
    // Plain string equality decides and no order is worked out: with "2.1" running, an announced
    // "2.1.0" goes on as a different version.
    if (own == announced) {
        splash(cocoaFormat(QStringLiteral("This version:%@ (current)"), {announced}));
        return;
    }
    // Done before the skip test, so a version the user chose to ignore can still be downloaded
    // from the menu.
    if (m_upgradeMenuItem)
        m_upgradeMenuItem->setText(localized(DownloadLatestVersionKey));
    // Both the flag and the version must match: after ignoring 3.0, an announced 3.1 brings the
    // alert up again.
    if (defaults().objectForKey(QUILPrefKeyDefaultShouldSkipVersion)
            == QVariant(QStringLiteral("YES"))
        && defaults().stringForKey(QUILPrefKeyDefaultVersionToSkip) == announced) {
        splash(cocoaFormat(QStringLiteral("This version:%@ (skipping v%@)"), {own, announced}));
        return;
    }
    splash(cocoaFormat(QStringLiteral("New version available:%@ (This version: %@)"),
                       {announced, own}));
    const int answer = openModalPanelWithInfoOkButtonCancelButtonAltButtonUntilShouldTerminate(
        cocoaFormat(localized(QStringLiteral("A new version (%@) is available!")), {announced}),
        QStringLiteral("Clicking Download will take you to the Dravosk website."),
        QStringLiteral("Not Now"), QStringLiteral("Download"), QStringLiteral("Ignore"),
        m_alertSeconds, false);
    // "Ignore" stores the version along with the flag, as the skip test needs both. "Not Now" (1)
    // and the time-out store nothing, so the next check asks again.
    if (answer == -1) {
        defaults().setObjectForKey(QStringLiteral("YES"), QUILPrefKeyDefaultShouldSkipVersion);
        defaults().setObjectForKey(announced, QUILPrefKeyDefaultVersionToSkip);
    } else if (answer == 0) {
        openDownloadPage();
    }
}

// Blocks in a nested event loop until a button or the timer ends the alert. Returns 1 for the ok
// button, 0 for the cancel button, -1 for the alternative one and ModalResponseAbort after a
// time-out; shouldTerminate picks which slot the time-out calls.
int VersionCheck::openModalPanelWithInfoOkButtonCancelButtonAltButtonUntilShouldTerminate(
    const QString& titleKey, const QString& messageKey, const QString& okButtonKey,
    const QString& cancelButtonKey, const QString& altButtonKey, double seconds,
    bool shouldTerminate)
{
    auto* panel = new QMessageBox;
    panel->setObjectName(QStringLiteral("QUILTimedAlertPanel"));
    panel->setWindowTitle(QStringLiteral("Quillmere"));
    // Texts from the web server are never read as markup.
    panel->setTextFormat(Qt::PlainText);
    panel->setIcon(QMessageBox::Information);
    panel->setText(OutsideText::forDisplay(localized(titleKey)));
    panel->setInformativeText(OutsideText::forDisplay(localized(messageKey)));
    panel->setWindowModality(Qt::ApplicationModal);
    // A null key leaves its button out, and the null pointer returned matches no click below.
    const auto button = [panel](const QString& key, QMessageBox::ButtonRole role) -> QPushButton* {
        return key.isNull() ? nullptr : panel->addButton(localized(key), role);
    };
    QPushButton* defaultButton = button(okButtonKey, QMessageBox::AcceptRole);
    QPushButton* alternateButton = button(cancelButtonKey, QMessageBox::ActionRole);
    QPushButton* otherButton = button(altButtonKey, QMessageBox::DestructiveRole);
    if (defaultButton) {
        panel->setDefaultButton(defaultButton);
        // Escape and the close button mean "not now", never an action such as a download.
        panel->setEscapeButton(defaultButton);
    }
    // An alert closing is no reason to quit, even when no other window is up yet.
    panel->setAttribute(Qt::WA_QuitOnClose, false);
    m_panel = panel;

    QTimer timer;
    timer.setSingleShot(true);
    // Rounded to whole milliseconds: 0.0204 seconds gives 20. A negative time becomes 0, which
    // fires as soon as the alert's event loop runs.
    timer.setInterval(qMax(0, qRound(seconds * 1000.0)));
    connect(&timer, &QTimer::timeout, this,
            shouldTerminate ? &VersionCheck::closeModalAlertPanelAndTerminate
                            : &VersionCheck::closeModalAlertPanel);
    m_timer = &timer;
    // Must be set before exec: endModalPanel clears it on a time-out, so finding it still set
    // afterwards means that a button ended the alert.
    m_isModalPanelActive = true;
    timer.start();
    panel->exec();

    int answer = ModalResponseAbort;
    if (m_isModalPanelActive) {
        // A button ended it.
        QAbstractButton* clicked = panel->clickedButton();
        if (clicked && clicked == defaultButton)
            answer = 1;
        else if (clicked && clicked == alternateButton)
            answer = 0;
        else if (clicked && clicked == otherButton)
            answer = -1;
        timer.stop();
        m_isModalPanelActive = false;
    }
    // The timer lives in this stack frame, so endModalPanel must not find its address once the
    // method has returned.
    m_timer = nullptr;
    delete panel;
    return answer;
}

// Makes the waiting exec return and clears the flag, so that the method behind it answers
// ModalResponseAbort. With no alert open both pointers are null and just the flag is written.
void VersionCheck::endModalPanel()
{
    if (m_panel)
        m_panel->done(0);
    if (m_timer)
        m_timer->stop();
    m_isModalPanelActive = false;
}

void VersionCheck::closeModalAlertPanel()
{
    endModalPanel();
}

void VersionCheck::closeModalAlertPanelAndTerminate()
{
    // The alert is ended first; on a time-out the terminate hook then runs inside the timer's
    // slot, before exec has returned to its caller.
    endModalPanel();
    if (m_terminate)
        m_terminate();
    else
        QCoreApplication::quit();
}

// Sends no request itself: it goes by the menu item's title and by whether a server is set.
void VersionCheck::doHandleCheckForUpgrade(QAction* sender)
{
    if (sender && sender->text() == localized(DownloadLatestVersionKey)) {
        openDownloadPage();
    } else if (!makerURL(VersionFilePath).isValid()) {
        // No check was made: saying the version is up to date would be a guess.
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("No version check is possible until a version server is "
                                       "set (the user default \"%@\")."),
                        {QUILPrefKeyMakerWebServerURL}),
            LogPriority::Quiet);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("As of the last launch, your current version (%@) is up to date."),
                {ownVersion()}),
            LogPriority::Quiet);
    }
    // Reached on all three paths: using the menu action lifts an earlier "Ignore", so the next
    // check may show the alert for that same version.
    defaults().setObjectForKey(QStringLiteral("NO"), QUILPrefKeyDefaultShouldSkipVersion);
}

void VersionCheck::openDownloadPage()
{
    const QUrl url = makerURL(DownloadPagePath);
    // An invalid address is not handed to the opener; the logged address is then empty.
    if (!url.isValid() || !UrlOpener::shared().open(url))
        Console::logRaw(cocoaFormat(QStringLiteral("Error opening URL: %@"), {url.toString()}));
}

void VersionCheck::doHandleFeedbackMenu()
{
    const QUrl url = makerURL(FeedbackPagePath);
    if (!url.isValid() || !UrlOpener::shared().open(url))
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Application failed to open Feedback URL."), LogPriority::Error);
}
