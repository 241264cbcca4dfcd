/*
 * Fetches pages and posts forms through BlockingHttpRequest, and checks, splits and escapes URL
 * strings. A load tests that the URL can carry a request, performs it, then sorts the Result: a
 * failed transfer gives a reason in `failure` and, for a GET with inline errors, a text in the
 * returned data. An answer outside 2xx sets `failure` too but still hands on its body. The header
 * block goes in front only when the transfer itself did not fail. The URL checks build on the two
 * percent-escape functions, which keep no state between calls.
 */
#include "toolkit/network/URLMan.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVariantMap>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/network/HttpTransfer.h"
#include "toolkit/network/NetworkErrors.h"
#include "toolkit/network/PropertyListDescription.h"
#include "toolkit/foundation/StringEncodings.h"

namespace {

const QString ClassName = QStringLiteral("URLMan");

// One line per field in list order, then an empty line that parts the block from the body: fields
// A with 1 and B with 2 give "A: 1\nB: 2\n\n". Line ends are bare line feeds.
QByteArray headerBlock(const BlockingHttpRequest::Fields& fields)
{
    QByteArray block;
    for (const auto& field : fields)
        block += field.first + ": " + field.second + '\n';
    return block + '\n';
}

// The fields in the form the error text describes. insert replaces, so a repeated field name keeps
// its last value here, while headerBlock writes every occurrence.
QVariantMap headerDictionary(const BlockingHttpRequest::Fields& fields)
{
    QVariantMap map;
    for (const auto& field : fields)
        map.insert(QString::fromUtf8(field.first), QString::fromUtf8(field.second));
    return map;
}

QByteArray inlineText(const QString& text)
{
    bool ok = false;
    return StringEncodings::encode(text, StringEncodings::ASCII, true, &ok);
}

// The byte of the escape "%XX" at `at` (two hex digits after the sign), or -1 when no escape
// stands there.
int percentEscapeAt(const QString& string, qsizetype at)
{
    // Both digits must lie inside the string: for "%4" the index 2 equals the size, so there is no
    // escape. For "%41" the digits 4 and 1 give 4 * 16 + 1 = 65.
    if (at + 2 >= string.size() || string.at(at) != u'%')
        return -1;
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= '0' && u <= '9' ? int(u - '0')
            : u >= 'a' && u <= 'f'  ? int(u - 'a' + 10)
            : u >= 'A' && u <= 'F'  ? int(u - 'A' + 10)
                                    : -1;
    };
    const int high = digit(string.at(at + 1));
    const int low = digit(string.at(at + 2));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// QUrl accepts a relative reference such as "docs/page.html" as valid, so the scheme has to be
// tested separately.
bool canMakeRequest(const QUrl& url)
{
    return url.isValid() && !url.isEmpty() && !url.scheme().isEmpty();
}

// Error codes are numbered per domain, so the code counts as a time-out only together with the
// POSIX domain. Other failures leave no line here.
void logTimeout(const QString& method, const BlockingHttpRequest::Result& result,
                const QString& shownURL)
{
    if (result.errorDomain == BlockingHttpRequest::DomainPOSIX && result.errorCode == ETIMEDOUT)
        Console::log(ClassName, method, Console::Error,
                     cocoaFormat(QStringLiteral("time-out after %d seconds loading %@"),
                                 {BlockingHttpRequest::timeoutMs() / 1000, shownURL}));
}

QString openFailureText(const BlockingHttpRequest::Result& result, const QString& shownURL)
{
    if (result.errorDomain == BlockingHttpRequest::DomainSecureTransport
        && result.errorCode == BlockingHttpRequest::BadCertificateCode)
        return cocoaFormat(QStringLiteral("Error while opening %@ : (Bad Certificate)\n"),
                           {shownURL});
    return cocoaFormat(QStringLiteral("Error while opening %@ : (Error:%d Domain:%d)\n"
                                      "CFReadStreamOpen"),
                       {shownURL, result.errorCode, result.errorDomain});
}

// With header fields the text carries them and nothing is logged. Without them a console line is
// written as well, so calling this has a side effect beyond the returned text.
QString readFailureText(const BlockingHttpRequest::Result& result, const QString& shownURL)
{
    // The order must match the three %d places in each format below; the URL is put in front where
    // a format starts with it.
    const QVariantList numbers = {result.errorCode, result.errorDomain,
                                  BlockingHttpRequest::StreamStatusError};
    if (!result.responseHeader.isEmpty())
        return cocoaFormat(QStringLiteral("HTTP Error loading while loading %@ : (Error:%d "
                                          "Domain:%d StreamStatus:%d)\nHeader:%@"),
                           QVariantList{shownURL} + numbers
                               + QVariantList{PropertyListDescription::describe(
                                   headerDictionary(result.responseHeader))});
    // No response header at all, or one without fields: the texts and console lines differ.
    const bool noHeader = !result.headerReceived;
    Console::log(ClassName, QStringLiteral("getURL"),
                 QStringLiteral("CFReadStream:HTTP ERROR:")
                     + cocoaFormat(noHeader
                                       ? QStringLiteral("error:%d domain:%d streamStatus:%d "
                                                        "(TYPEREF FOR HEADER DICT WAS NIL/NULL)")
                                       : QStringLiteral("error:%d domain:%d streamStatus:%d "
                                                        "(HEADER DICT WAS NIL/NULL)"),
                                   numbers));
    return cocoaFormat(noHeader ? QStringLiteral("HTTP Error while loading %@ : (Error:%d "
                                                 "Domain:%d StreamStatus:%d)\nTypeRef for "
                                                 "Header was NULL")
                                : QStringLiteral("HTTP Error loading while loading %@ : (Error:%d "
                                                 "Domain:%d StreamStatus:%d)\n"
                                                 "No header information available."),
                       QVariantList{shownURL} + numbers);
}

const QString NoRequestText = QStringLiteral("No request can be made for this URL.");

// `failure` is optional throughout, so writes go through here instead of testing the pointer at
// each place.
void setFailure(QString* failure, const QString& text)
{
    if (failure)
        *failure = text;
}

// An answer outside 2xx is a failed load too: its body is the server's complaint.
void setFailureForStatus(QString* failure, const BlockingHttpRequest::Result& result)
{
    if (isErrorStatus(result.statusCode))
        setFailure(failure, httpStatusText(result.statusCode));
}

// The request's own wording comes first; the bare numbers stand in when it gave none, so the
// reason is not empty for a failed load.
QString failureText(const BlockingHttpRequest::Result& result)
{
    if (!result.errorString.isEmpty())
        return result.errorString;
    return cocoaFormat(QStringLiteral("Error:%d Domain:%d"),
                       {result.errorCode, result.errorDomain});
}

// The scheme exactly as written (QUrl lower-cases it).
QString writtenScheme(const QString& string)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(string);
    return match.hasMatch() ? match.captured(1) : QString();
}

// QFileInfo follows symbolic links: a link to a folder counts as a folder, and a link whose target
// is gone does not exist.
bool isFileNotFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

// The callback captures this, so the registration kept in m_observer must not outlast the object.
URLMan::URLMan()
    : m_observer(NotificationCenter::defaultCenter(),
                 NotificationCenter::defaultCenter().addObserver(
                     QStringLiteral("URLManHandleReadStreamCallBackData"),
                     [this](const Notification& note) { handleReadStreamCallBackData(note); }))
{
}

void URLMan::handleReadStreamCallBackData(const Notification&)
{
    Console::log("URLMan", "handleReadStreamCallBackData");
}

QByteArray URLMan::URLManData() const
{
    return BlockingHttpRequest::sharedReadBuffer();
}

QByteArray URLMan::getURLWithHeaderShouldInlineErrors(const QUrl& url, bool withHeader,
                                                      bool shouldInlineErrors, QString* failure,
                                                      QString* charset)
{
    // The form used in the console lines and error texts below, without user name and password.
    const QString shownURL = BlockingHttpRequest::displayString(url);
    // Both outputs are reset before the first return, so a variable used for an earlier load
    // cannot keep its old reason or charset.
    setFailure(failure, QString());
    if (charset)
        charset->clear();
    if (!canMakeRequest(url)) {
        setFailure(failure, NoRequestText);
        // This is the null array; the other failures without inline errors give the data read or
        // an empty array that is not null.
        if (!shouldInlineErrors)
            return {};
        return inlineText(cocoaFormat(
            QStringLiteral("ERROR:loading URL:%@\n(DEBUG myRequest == NULL)"), {shownURL}));
    }
    const BlockingHttpRequest::Result result =
        BlockingHttpRequest::perform("GET", url, {{"User-Agent", "Quillmere"}});
    logTimeout(QStringLiteral("getURL"), result, shownURL);
    // Taken before the failure branches, so the charset is also reported for a failed load whose
    // header arrived.
    if (charset)
        *charset =
            HttpTransfer::charsetOf(HttpTransfer::field(result.responseHeader, "Content-Type"));
    // A failed transfer takes precedence over the status, since its reason explains why the data
    // is incomplete. The status is looked at only when the transfer went through.
    if (result.failed)
        setFailure(failure, failureText(result));
    else
        setFailureForStatus(failure, result);

    QByteArray data = result.body;
    // The front of a body too large to keep is never handed on as if it were the page.
    if (result.bodyTooLarge)
        return shouldInlineErrors ? inlineText(result.errorString) : QByteArray("");
    // Failing to open and failing while reading have different texts; the open case must be tested
    // first because `failed` holds for both.
    if (result.failed && result.openFailed) {
        return shouldInlineErrors ? data + inlineText(openFailureText(result, shownURL)) : data;
    }
    if (result.failed) {
        // Built even when inline errors are off, because readFailureText also writes the console
        // line for a reply without header fields.
        const QString text = readFailureText(result, shownURL);
        return shouldInlineErrors ? data + inlineText(text) : data;
    }
    // The transfer succeeded from here on, whatever the status: a 404 page is returned like any
    // other, with `failure` holding the status text.
    if (!withHeader)
        return data;
    if (result.responseHeader.isEmpty()) {
        Console::log(ClassName, QStringLiteral("getURL"), Console::Error,
                     QStringLiteral("getting all header fields into headerDict"));
        return data;
    }
    return headerBlock(result.responseHeader) + data;
}

QByteArray URLMan::getURLWithHeader(const QUrl& url, bool withHeader)
{
    return getURLWithHeaderShouldInlineErrors(url, withHeader, false);
}

// Errors stay out of the data here, so a caller has to look at `failure` to tell a whole page from
// a partial one.
QByteArray URLMan::loadURL(const QUrl& url, QString* failure, QString* charset)
{
    return getURLWithHeaderShouldInlineErrors(url, false, false, failure, charset);
}

// Works like the GET path but has no inline errors: what went wrong is told through `failure`
// alone. The body is sent as given, so the caller must already have form-encoded it.
QByteArray URLMan::postDataToURLWithHeader(const QByteArray& body, const QUrl& url, bool withHeader,
                                           QString* failure)
{
    setFailure(failure, QString());
    if (!canMakeRequest(url)) {
        setFailure(failure, NoRequestText);
        return QByteArray("");
    }
    const BlockingHttpRequest::Fields fields = {
        {"User-Agent", StringTable::localizedString(QStringLiteral("QUILUserAgent")).toUtf8()},
        {"Connection", "Keep-Alive"},
        {"Content-type", "application/x-www-form-urlencoded"},
        {"Content-Length", QByteArray::number(body.size())}};
    const BlockingHttpRequest::Result result =
        BlockingHttpRequest::perform("POST", url, fields, body);
    logTimeout(QStringLiteral("postData"), result, BlockingHttpRequest::displayString(url));
    if (result.failed) {
        setFailure(failure, failureText(result));
        // What was read counts as reply data only once a header arrived; otherwise the result is
        // empty but not null.
        return result.headerReceived ? result.body : QByteArray("");
    }
    setFailureForStatus(failure, result);
    if (!withHeader)
        return result.body;
    if (result.responseHeader.isEmpty()) {
        Console::log(ClassName, QStringLiteral("postDataToURL"), Console::Error,
                     QStringLiteral("getting all header fields into headerDict..."));
        return result.body;
    }
    return headerBlock(result.responseHeader) + result.body;
}

// Accepts a file URL only when it leads to an existing file that is no folder, and http, https or
// ftp by their scheme alone, without contacting the server. Other schemes are refused.
bool URLMan::validateURL(const QString& string)
{
    if (!validURL(string))
        return false;
    const QUrl url(stringByAddingPercentEscapes(string));
    if (url.scheme() == QLatin1String("file")) {
        const QString shortPath = stringByReplacingPercentEscapes(string.mid(7));
        if (QFileInfo::exists(shortPath))
            return isFileNotFolder(shortPath);
        return isFileNotFolder(stringByReplacingPercentEscapes(string));
    }
    const QString scheme = writtenScheme(string);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ftp"))
        return true;
    testURL(url);
    return false;
}

// Checks syntax only. Escaping first lets a URL with spaces pass the strict parser; a character
// outside ASCII makes the escaped form null, which the empty test turns into false.
bool URLMan::validURL(const QString& string)
{
    if (string.isNull())
        return false;
    const QString escaped = stringByAddingPercentEscapes(string);
    if (escaped.isEmpty())
        return false;
    return QUrl(escaped, QUrl::StrictMode).isValid();
}

void URLMan::testURL(const QUrl&) { }

// Exactly one "=" is required: "a=b" gives "a", while "a" and "a=b=c" split into one and three
// parts and give null. valFromArgValPair follows the same rule, and "a=" has an empty value there.
QString URLMan::argFromArgValPair(const QString& pair)
{
    const QStringList parts = pair.split(u'=');
    return parts.size() == 2 ? parts.at(0) : QString();
}

QString URLMan::valFromArgValPair(const QString& pair)
{
    const QStringList parts = pair.split(u'=');
    return parts.size() == 2 ? parts.at(1) : QString();
}

// A list of any other length is logged and gives an empty string that is not null.
QString URLMan::argValPairFromArray(const QVariantList& pair)
{
    if (pair.size() != 2) {
        Console::log("URLMan", "argValPairFromArray", Console::Debug,
                     QStringLiteral("ERROR:inArrayPair NOT AN ARRAY PAIR"));
        return QStringLiteral("");
    }
    return argValPairFromArgAndVal(pair.at(0).toString(), pair.at(1).toString());
}

// Joins without escaping: an "=" inside either part makes a pair that the two split functions
// answer with null.
QString URLMan::argValPairFromArgAndVal(const QString& arg, const QString& val)
{
    return arg + u'=' + val;
}

QString URLMan::stringByAddingPercentEscapes(const QString& string)
{
    if (string.isNull())
        return {};
    // Characters that may stand in a URL as they are; everything else is escaped.
    static const QByteArray legal = "-_.!~*'();/?:@&=+$,#";
    QString out;
    out.reserve(string.size());
    for (qsizetype i = 0; i < string.size(); ++i) {
        const char16_t u = string.at(i).unicode();
        // One character outside ASCII voids the whole result, so no half-escaped URL is returned.
        if (u > 0x7f)
            return {};
        const char byte = static_cast<char>(u);
        // An escape already written (a URL pasted from a browser) stands for its byte.
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
            || (byte >= '0' && byte <= '9') || legal.contains(byte)
            || (byte == '%' && percentEscapeAt(string, i) >= 0);
        // A space becomes "%20" and a line feed "%0A", padded to two digits. In "100%" the sign
        // starts no escape and becomes "%25", but "%20" passes through unchanged.
        if (plain)
            out += QChar(u);
        else
            out +=
                QStringLiteral("%%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Collects bytes first and decodes them once at the end, because one character may be spread over
// several escapes: "%C3%A9" is two bytes but a single letter.
QString URLMan::stringByReplacingPercentEscapes(const QString& string)
{
    if (string.isNull())
        return {};
    // A "%" that no two hex digits follow is no escape and stays as it is.
    const QStringView text(string);
    QByteArray bytes;
    bytes.reserve(string.size());
    qsizetype literal = 0; // where the text not yet written begins
    for (qsizetype i = string.indexOf(u'%'); i >= 0; i = string.indexOf(u'%', i + 1)) {
        const int escaped = percentEscapeAt(string, i);
        if (escaped < 0)
            continue;
        // Writes the plain text since the last escape, which also carries along any "%" that was
        // skipped.
        bytes += text.mid(literal, i - literal).toUtf8();
        bytes += char(escaped);
        // Moves past both digits so that a decoded "%" is not read again: "%2541" gives "%41", not
        // "A".
        i += 2;
        literal = i + 1;
    }
    bytes += text.mid(literal).toUtf8();
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return decoded;
}

// Any index other than 0 and 1, negative ones included, gives the last address.
QString URLMan::getBackupServer(int index)
{
    switch (index) {
    case 0: return QStringLiteral("192.0.2.10");
    case 1: return QStringLiteral("192.0.2.11");
    default: return QStringLiteral("192.0.2.12");
    }
}

// Unlike getBackupServer there is no fallback: an index other than 0 or 1 is logged and gives
// null.
QString URLMan::getTestProxyGatewayAddress(int index)
{
    switch (index) {
    case 0: return QStringLiteral("198.51.100.1");
    case 1: return QStringLiteral("198.51.100.2");
    default:
        Console::log("URLMan", "getTestProxyGatewayAddress", QStringLiteral("IP Address NOT Set"));
        return {};
    }
}
