#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariantMap>

class UserDefaults;

// The user-defaults keys. Some constants are named differently from the key they stand for
// (the stored key is what counts: older stores hold these strings).

// Registered at every launch.
inline const QString WKLPrefKeyToolbarPresets = QStringLiteral("Toolbar Presets");
inline const QString WKLPrefKeyShowAllConnections = QStringLiteral("Show All Connections");
inline const QString WKLPrefKeyObjectBoxSize = QStringLiteral("Pref Key Box Size");
inline const QString WKLPrefKeyObjectTitleFontName = QStringLiteral("Font Name");
inline const QString WKLPrefKeyObjectTitleFontSize = QStringLiteral("Font Size");
inline const QString QUILPrefKeyDefaultSound = QStringLiteral("Pref Key Default Sound");
inline const QString QUILPrefKeyShouldUseSound = QStringLiteral("Pref Key Use Sound");
inline const QString WKLPrefKeyObjectBoxIconSet = QStringLiteral("Pref Key Box Icon Set");
inline const QString WKLPrefKeyGoogleKey = QStringLiteral("Pref Key Google Key");
inline const QString WKLPrefKeyGoogleQueriesMax = QStringLiteral("Pref Key Google Queries Max");
inline const QString WKLPrefKeyGoogleQueries = QStringLiteral("Pref Key Google Queries");
inline const QString WKLPrefKeySourceOverallTimeout =
    QStringLiteral("Pref Key Source Overall Timeout");
inline const QString WKLPrefKeyURLLoadTimeout = QStringLiteral("Pref Key URL Load Timeout");
// The most bytes one URL load may receive; a longer body fails the load.
inline const QString QUILPrefKeyURLLoadSizeLimit =
    QStringLiteral("QUIL Pref Key URL Load Size Limit");
constexpr qint64 QUILDefaultURLLoadSizeLimit = 512LL * 1024 * 1024;
inline const QString QUILPrefKeyDelayBetweenURLLoads =
    QStringLiteral("Pref Key Delay Between URL Loads");
inline const QString WKLPrefKeyPreviewTmpFilePath =
    QStringLiteral("Pref Key Preview Temp File Path");
inline const QString WKLPrefKeyPreviewBrowserName = QStringLiteral("Pref Key Preview Browser Name");
inline const QString WKLPrefKeyGoogleQueriesDailyCount =
    QStringLiteral("Pref Key Google Queries Daily Count");
inline const QString WKLPrefKeyNewUntitledAtStartup =
    QStringLiteral("WKL Pref Key New Untitled At Startup");
inline const QString WKLPrefKeyShowHintsAtStartup =
    QStringLiteral("WKL Pref Key Show Hints At Startup");
inline const QString WKLPrefKeyRunTestsAtStartup =
    QStringLiteral("WKL Pref Key Run Tests At Startup");
inline const QString WKLPrefKeyShowLogWindowAtStartup =
    QStringLiteral("WKL Pref Key Show Log Window At Startup");
inline const QString WKLDefaultStringEncoding =
    QStringLiteral("WKL Pref Key Default String Encoding");
inline const QString QUILPrefKeyDefaultDelimiter =
    QStringLiteral("QUIL Pref Key Default Delimiter");
inline const QString QUILPrefKeyShouldLogToFile =
    QStringLiteral("QUIL Pref Key Should Log To File");
inline const QString QUILPrefKeyLogFilePath = QStringLiteral("QUIL Pref Key Log File Path");
inline const QString QUILPrefKeyPostgresPluginAvailable =
    QStringLiteral("QUIL Pref Key Postgres Client Available");
// The web-command service: the URL of its parser and its name in the results' labels.
inline const QString QUILPrefKeyWebCommandParserURL =
    QStringLiteral("QUIL Pref Key Web Command Parser URL");
inline const QString QUILPrefKeyWebCommandServiceName =
    QStringLiteral("QUIL Pref Key Web Command Service Name");

// Written at run time, never registered: a key never written reads as nothing.
inline const QString WKLNumberOfLaunches = QStringLiteral("WKLNumberOfLaunches");
inline const QString WKLLastLaunchDate = QStringLiteral("WKLLastLaunchDate");
inline const QString WKLNumberOfTerminates = QStringLiteral("WKLNumberOfTerminates");
inline const QString QUILPrefKeyDefaultShouldSkipVersion =
    QStringLiteral("QUIL Pref Key Should Skip Version");
inline const QString QUILPrefKeyDefaultVersionToSkip =
    QStringLiteral("QUIL Pref Key Version To Skip");
inline const QString QUILPrefKeyMySQLClientLocation =
    QStringLiteral("QUIL Pref Key MySQL Client Location");
inline const QString WKLPrefKeyMySQLClientAvailable =
    QStringLiteral("WKL Pref Key MySQL Client Available");
inline const QString WKLPrefKeyMySQLServerAvailable =
    QStringLiteral("WKL Pref Key MySQL Server Available");
inline const QString WKLPrefKeyExportFileLifetimeCount =
    QStringLiteral("Pref Key Export File Lifetime Count");
inline const QString WKLPrefKeyGoogleQueriesLifetimeCount =
    QStringLiteral("Pref Key Google Queries Lifetime Count");
inline const QString WKLPrefKeyGoogleQueryLastDate =
    QStringLiteral("Pref Key Google Query Last Date");
inline const QString QUILPrefKeyMySQLQueryLifetimeCount =
    QStringLiteral("QUIL Pref Key MySQL Query Lifetime Count");
inline const QString QUILPrefKeyBytesLoadedLifetimeCount =
    QStringLiteral("QUIL Pref Key Bytes Loaded Lifetime Count");
inline const QString QUILPrefKeyDefaultLogLevel = QStringLiteral("QUIL Pref Key Default Log level");
inline const QString WKLPrefKeyInlineErrorMessages =
    QStringLiteral("WKL Pref Key Inline Error Messages");

// Read by the canvas only; neither registered nor written.
inline const QString WKLPrefKeyObjectTitleFontColor = QStringLiteral("Font Color");

// The registered value of the box size, also the fallback when the key reads as nothing.
inline constexpr double WKLDefaultObjectBoxSize = 64.0;

// The registered values of the web-command settings, also their fallbacks when the key reads
// as nothing.
inline const QString QUILDefaultWebCommandParserURL =
    QStringLiteral("http://yubnub.org/parser/parse");
inline const QString QUILDefaultWebCommandServiceName = QStringLiteral("YubNub");

// The sound a run ends with by default: "Glass" from toolkit version 663 on, else "Temple".
QString defaultSoundForToolkitVersion(double version);

// The table of registered defaults. The preview file lies in the support folder; without one
// (a null path) its default cannot be formed and is left out.
QVariantMap applicationDefaults(const QString& supportPath);
// Registers the table with the store and writes the store's state.
QUILL_CORE_EXPORT void registerApplicationDefaults(UserDefaults& defaults,
                                                   const QString& supportPath);

// The side of a box on the canvas. A store without a usable value (after a factory reset the
// registration is gone until the next launch) gives the registered 64.0: the canvas divides
// by it.
double objectBoxSize(const UserDefaults& defaults);

// The default folder of the log file: the per-user XDG state folder "Quillmere/", with a
// trailing slash. Not created here; the log makes it when it first writes.
QString defaultLogFolderPath();
