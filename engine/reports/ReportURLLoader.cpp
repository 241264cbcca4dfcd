/*
 * Turns a text that names a web page or a file into its bytes or decoded text. namesURL is the
 * gate: load asks it first, then picks a route, a direct read for a plain path or file URL and a
 * web load for http and https. Failure on either route comes back as empty bytes, which loadText
 * turns into a null string.
 */
#include "engine/reports/ReportURLLoader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/text/TextProcessor.h"

namespace {

// "Total: 5" matches the pattern at "Total:", but the rest, " 5", does not begin with "//", so it
// counts as plain text. "FILE:x" passes on its scheme alone.
bool carriesScheme(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QRegularExpressionMatch match = scheme.match(text);
    if (!match.hasMatch())
        return false;
    // "file:" alone is enough; other schemes need their authority ("http://host").
    const QString rest = text.mid(match.capturedLength());
    return match.captured().compare(QLatin1String("file:"), Qt::CaseInsensitive) == 0
        || rest.startsWith(QLatin1String("//"));
}

bool isExistingFile(const QString& text)
{
    const QFileInfo info(text);
    return !text.isEmpty() && info.exists() && info.isFile();
}

QByteArray readFile(const QString& path)
{
    // A failed read and an empty file look alike to callers: both give empty bytes.
    return RegularFile::read(path,
                             sizeLimit(UserDefaults::standardUserDefaults(),
                                       QUILPrefKeyURLLoadSizeLimit, QUILDefaultURLLoadSizeLimit))
        .value_or(QByteArray());
}

} // namespace

bool ReportURLLoader::namesURL(const QString& text)
{
    if (!URLMan::validURL(text))
        return false;
    return carriesScheme(text) || isExistingFile(text);
}

QByteArray ReportURLLoader::load(const QString& text, QString* charset)
{
    // Cleared before the first return, so a reused string cannot keep the charset of an earlier
    // answer.
    if (charset)
        charset->clear();
    if (!namesURL(text))
        return {};
    // A path without a scheme is read exactly as written; only texts with a scheme are
    // percent-escaped.
    if (!carriesScheme(text))
        return readFile(text);
    const QUrl url(URLMan::stringByAddingPercentEscapes(text));
    if (url.isLocalFile())
        return readFile(url.toLocalFile());
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    // A load that failed, a body cut short included, gives no data: its front is not the page.
    QString failure;
    QByteArray bytes = URLMan::loadURL(url, &failure, charset);
    return failure.isEmpty() ? bytes : QByteArray();
}

QString ReportURLLoader::loadText(const QString& text)
{
    QString charset;
    const QByteArray bytes = load(text, &charset);
    if (bytes.isEmpty())
        return {};
    return TextProcessor::unicodeFromDataWithEncodingHint(bytes, charset);
}

QString ReportURLLoader::encodingsText(const QByteArray& bytes)
{
    QStringList numbers;
    for (int encoding : TextProcessor::availableStringEncodingsFromData(bytes))
        numbers << QString::number(encoding);
    return QLatin1Char('(') + numbers.join(QLatin1String(", ")) + QLatin1Char(')');
}
