/*
 * Builds the table of default settings, registers it with the store, and reads numeric settings
 * back with a guard against unusable values. registerApplicationDefaults passes the table on and
 * then synchronizes the store. objectBoxSize and sizeLimit read a store directly and give a
 * fallback where the value is not positive, so they also work on one where nothing was registered.
 */
#include "toolkit/foundation/PreferenceKeys.h"

#include "toolkit/foundation/MakerWebServer.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QDir>

#include <cmath>

namespace {
// There is no AppKit here; the version stands for a current platform, which gets "Glass".
constexpr double kToolkitVersion = 2487.0;
} // namespace

QString defaultSoundForToolkitVersion(double version)
{
    // The fraction does not count: 662.9 gives "Temple", 663.0 and 663.7 give "Glass".
    return std::floor(version) >= 663.0 ? QStringLiteral("Glass") : QStringLiteral("Temple");
}

QString defaultLogFolderPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is ignored, as the XDG rules ask; it would make the log's place depend on
    // the working directory.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    // cleanPath drops a trailing slash, so the slash is added after it. With XDG_STATE_HOME set to
    // "/var/s/" the result is "/var/s/Quillmere/".
    return QDir::cleanPath(state + QStringLiteral("/Quillmere")) + u'/';
}

QVariantMap applicationDefaults(const QString& supportPath)
{
    // Switches are stored as these texts, not as bool. QVariant::toBool would read "NO" as true,
    // so a reader must interpret the text itself.
    const QString yes = QStringLiteral("YES");
    const QString no = QStringLiteral("NO");
    QVariantMap table;
    table.insert(WKLPrefKeyToolbarPresets, QVariantMap());
    table.insert(WKLPrefKeyShowAllConnections, yes);
    table.insert(WKLPrefKeyObjectBoxSize, WKLDefaultObjectBoxSize);
    table.insert(WKLPrefKeyObjectTitleFontName, QStringLiteral("Helvetica"));
    table.insert(WKLPrefKeyObjectTitleFontSize, 14);
    table.insert(QUILPrefKeyDefaultSound, defaultSoundForToolkitVersion(kToolkitVersion));
    table.insert(QUILPrefKeyShouldUseSound, yes);
    table.insert(WKLPrefKeyObjectBoxIconSet, 2);
    table.insert(WKLPrefKeyGoogleKey, QStringLiteral(""));
    table.insert(WKLPrefKeyGoogleQueriesMax, 25);
    table.insert(WKLPrefKeyGoogleQueries, QVariantList());
    table.insert(WKLPrefKeySourceOverallTimeout, 600);
    table.insert(WKLPrefKeyURLLoadTimeout, 180);
    table.insert(QUILPrefKeyURLLoadSizeLimit, QUILDefaultURLLoadSizeLimit);
    table.insert(QUILPrefKeyDocumentSizeLimit, QUILDefaultDocumentSizeLimit);
    table.insert(QUILPrefKeyDelayBetweenURLLoads, 0.0);
    if (!supportPath.isNull())
        table.insert(WKLPrefKeyPreviewTmpFilePath,
                     supportPath + QStringLiteral("/QuillmereTemp.html"));
    table.insert(WKLPrefKeyPreviewBrowserName, QStringLiteral("Safari"));
    table.insert(WKLPrefKeyGoogleQueriesDailyCount, 0);
    table.insert(WKLPrefKeyNewUntitledAtStartup, yes);
    table.insert(WKLPrefKeyShowHintsAtStartup, yes);
    table.insert(WKLPrefKeyRunTestsAtStartup, no);
    table.insert(WKLPrefKeyShowLogWindowAtStartup, yes);
    table.insert(WKLDefaultStringEncoding, 1);
    table.insert(QUILPrefKeyDefaultDelimiter, QStringLiteral("\n"));
    table.insert(QUILPrefKeyShouldLogToFile, no);
    table.insert(QUILPrefKeyLogFilePath, defaultLogFolderPath());
    table.insert(QUILPrefKeyPostgresPluginAvailable, no);
    table.insert(QUILPrefKeyWebCommandParserURL, QUILDefaultWebCommandParserURL);
    table.insert(QUILPrefKeyWebCommandServiceName, QUILDefaultWebCommandServiceName);
    table.insert(QUILPrefKeyMakerWebServerURL, QStringLiteral(""));
    return table;
}

void registerApplicationDefaults(UserDefaults& defaults, const QString& supportPath)
{
    defaults.registerDefaults(applicationDefaults(supportPath));
    defaults.synchronize();
}

double objectBoxSize(const UserDefaults& defaults)
{
    bool ok = false;
    const double size = defaults.objectForKey(WKLPrefKeyObjectBoxSize).toDouble(&ok);
    // The comparison already refuses NaN, but infinity passes it and needs the separate test. A
    // missing value or a text that is no number leaves ok false.
    return ok && size > 0.0 && std::isfinite(size) ? size : WKLDefaultObjectBoxSize;
}

qint64 sizeLimit(const UserDefaults& defaults, const QString& key, qint64 fallback)
{
    // Zero and negative values give the fallback, so a stored 0 does not mean "no limit".
    const qint64 limit = defaults.integerForKey(key);
    return limit > 0 ? limit : fallback;
}
