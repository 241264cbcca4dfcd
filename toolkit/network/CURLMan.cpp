#include "toolkit/network/CURLMan.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/HeaderText.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/network/HttpTransfer.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/tasks/SecretPipe.h"
#include "toolkit/tasks/TaskMan.h"
#include "toolkit/text/TextProcessor.h"

namespace {

QString nonEmptyString(const QVariantMap& settings, const QString& key)
{
    return settings.value(key).toString();
}

// Written by curl after its output, with its exit code: the one sign of a transfer that
// broke off (a short or cut body), whose front part curl has printed already.
constexpr QByteArrayView ExitCodeMarker = "\x1fQUIL curl exit code:";
constexpr int FileTooLargeExitCode = 63; // --max-filesize
constexpr qint64 HeaderRoom = 64 * 1024;

// The header blocks curl printed ahead of the body (one per response, redirects included),
// read as the ASCII they are, and the body read as any page is: the charset it declares,
// else the one its last response named, else UTF-8 when it is valid UTF-8.
QString textOfOutput(const QByteArray& output, int dataReturned)
{
    if (dataReturned == 1)
        return QString::fromLatin1(output);
    qsizetype bodyStart = 0;
    QByteArray contentType;
    while (dataReturned == 2 && output.mid(bodyStart, 5) == "HTTP/") {
        const qsizetype end = output.indexOf("\r\n\r\n", bodyStart);
        if (end < 0)
            break;
        contentType.clear();
        for (const QByteArray& line : output.mid(bodyStart, end - bodyStart).split('\n')) {
            if (line.toLower().startsWith("content-type:"))
                contentType = line.mid(13).trimmed();
        }
        bodyStart = end + 4;
    }
    return QString::fromLatin1(output.left(bodyStart))
        + TextProcessor::unicodeFromDataWithEncodingHint(output.mid(bodyStart),
                                                         HttpTransfer::charsetOf(contentType));
}

QString quotedConfigValue(const QString& value)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

} // namespace

QString CURLMan::curlPath()
{
    return QStringLiteral("/usr/bin/curl");
}

QString CURLMan::credentialsConfigText(const QString& user, const QString& password)
{
    const auto hasLineBreak = [](const QString& s) {
        return s.contains(u'\r') || s.contains(u'\n');
    };
    if (hasLineBreak(user) || hasLineBreak(password))
        return {};
    return QStringLiteral("user = ") + quotedConfigValue(user + u':' + password) + u'\n';
}

QStringList CURLMan::argumentsForSettings(const QVariantMap& settings, const QString& configPath)
{
    QStringList arguments{QStringLiteral("-s")};
    if (!configPath.isEmpty())
        arguments << QStringLiteral("-K") << configPath;

    const int dataReturned = settings.value(QStringLiteral("DataReturned")).toInt();
    if (dataReturned == 1)
        arguments << QStringLiteral("-I");
    else if (dataReturned == 2)
        arguments << QStringLiteral("-i");
    // A line break in a header value would add header lines of its own: such a value is not
    // sent.
    const auto headerValue = [&settings](const QString& key, const QString& shown) {
        const QString value = nonEmptyString(settings, key);
        if (!HeaderText::hasControlCharacters(value))
            return value;
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("The CURL %@ holds control characters and was not sent."),
                        {shown}),
            LogPriority::Quiet);
        return QString();
    };
    const QString agent = headerValue(QStringLiteral("User-Agent"), QStringLiteral("user agent"));
    if (!agent.isEmpty())
        arguments << QStringLiteral("--user-agent") << agent;
    const QString cookie = headerValue(QStringLiteral("Cookie"), QStringLiteral("cookie"));
    if (!cookie.isEmpty()) {
        // curl reads a cookie text without "=" as the name of a cookie file.
        if (cookie.contains(u'='))
            arguments << QStringLiteral("--cookie") << cookie;
        else
            arguments << QStringLiteral("--header") << QStringLiteral("Cookie: ") + cookie;
    }
    const QString referer = headerValue(QStringLiteral("Referer"), QStringLiteral("referer"));
    if (!referer.isEmpty())
        arguments << QStringLiteral("--referer") << referer;
    if (settings.value(QStringLiteral("ShouldFollow")).toString() == QLatin1String("YES"))
        arguments << QStringLiteral("-L");

    QString url = settings.value(QStringLiteral("URL")).toString();
    const QVariantList formData = settings.value(QStringLiteral("FormData")).toList();
    if (!formData.isEmpty()) {
        if (settings.value(QStringLiteral("POST")).toString() == QLatin1String("YES")) {
            // --form-string: a value beginning with "@" or "<" never names a local file.
            // An entry that is not a pair gives an empty text, which curl refuses as a
            // field and would fail the whole fetch with: it is left out.
            for (const QVariant& pair : formData) {
                const QString field = URLMan::argValPairFromArray(pair.toList());
                if (!field.isEmpty())
                    arguments << QStringLiteral("--form-string") << field;
            }
        } else {
            QStringList query;
            for (const QVariant& pair : formData) {
                const QString field = URLMan::argValPairFromArray(pair.toList());
                if (!field.isEmpty())
                    query << field;
            }
            url = cocoaFormat(QStringLiteral("%@?%@"), {url, query.join(u'&')});
        }
    }
    arguments << QStringLiteral("--url") << url;
    arguments << QStringLiteral("--max-time")
              << QString::number(BlockingHttpRequest::timeoutMs() / 1000);
    return arguments;
}

QString CURLMan::doCURL(const QVariantMap& settings, int* httpStatus)
{
    const QString version = getCurlVersion();
    static const QStringList known = {QStringLiteral("7.7.2"), QStringLiteral("7.10.2"),
                                      QStringLiteral("7.13.1"), QStringLiteral("7.16.3")};
    if (!known.contains(version))
        Console::logRaw(cocoaFormat(QStringLiteral("doCURL:DEBUG:version unknown:%@"), {version}));
    if (!settings.contains(QStringLiteral("URL")))
        return {};
    if (!settings.value(QStringLiteral("HeaderLines")).toList().isEmpty())
        Console::log("CURLMan", "doCURL", Console::Debug,
                     QStringLiteral("WARNING:HEADER LINES UNHANDLED"));

    // A command line is readable by every local user: the URL's own user part goes to curl
    // through the option file too (the User setting, when there is one, wins as it does in
    // curl).
    QVariantMap request = settings;
    const URLText::UserInformation inURL =
        URLText::takeUserInformation(settings.value(QStringLiteral("URL")).toString());
    if (inURL.present)
        request.insert(QStringLiteral("URL"), inURL.url);
    QString user = nonEmptyString(settings, QStringLiteral("User"));
    QString password = settings.value(QStringLiteral("Password")).toString();
    const bool fromURL = user.isEmpty() && !(inURL.user + inURL.password).isEmpty();
    if (fromURL) {
        user = inURL.user;
        password = inURL.password;
    }

    SecretPipe credentials; // read by the next child started, curl; never on disk
    QString configPath;
    if (!user.isEmpty() || fromURL) {
        const QString config = credentialsConfigText(user, password);
        if (config.isNull()) {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("curl: a user name or password holding a line break cannot be "
                               "passed to curl; the request was not sent."),
                LogPriority::Error);
            return {};
        }
        if (!credentials.open(config.toUtf8())) {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("curl: the credentials cannot be handed to curl; the request "
                               "was not sent."),
                LogPriority::Error);
            return {};
        }
        configPath = credentials.path();
    }
    const QString url =
        BlockingHttpRequest::displayString(QUrl(settings.value(QStringLiteral("URL")).toString()));
    // curl refuses a declared length past the limit itself; a body of unknown length is
    // stopped here, with room for the header blocks curl may print before it.
    const qint64 limit = BlockingHttpRequest::bodySizeLimit();
    TaskMan::OneWayReport report;
    QByteArray output = TaskMan().runCommandWithArgumentsForBytes(
        curlPath(),
        argumentsForSettings(request, configPath)
            << QStringLiteral("--max-filesize") << QString::number(limit)
            << QStringLiteral("--write-out")
            << QString::fromLatin1(ExitCodeMarker) + QStringLiteral("%{exitcode} %{http_code}"),
        &report, limit + HeaderRoom);
    const qsizetype marker = output.lastIndexOf(ExitCodeMarker);
    const QList<QByteArray> codes =
        marker < 0 ? QList<QByteArray>() : output.mid(marker + ExitCodeMarker.size()).split(' ');
    bool exitCodeRead = false;
    const int exitCode = codes.isEmpty() ? -1 : codes.first().toInt(&exitCodeRead);
    if (httpStatus)
        *httpStatus = codes.size() > 1 ? codes.at(1).trimmed().toInt() : 0;
    // Without header blocks the output is the body: it is held to the limit exactly.
    const int dataReturned = settings.value(QStringLiteral("DataReturned")).toInt();
    const bool bodyOnly = dataReturned == 0;
    if (report.tooLarge || exitCode == FileTooLargeExitCode || (bodyOnly && marker > limit)) {
        LogMessageSender::sendLogMessageWithPriority(
            BlockingHttpRequest::bodyTooLargeText(url, limit), LogPriority::Error);
        return {};
    }
    if (!exitCodeRead || exitCode != 0) {
        if (!report.failed)
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("curl: the transfer of %@ failed (curl exit code "
                                           "%d); what arrived was not kept."),
                            {url, exitCode}),
                LogPriority::Error);
        return {};
    }
    output.truncate(marker);
    return output.isEmpty() ? QString() : textOfOutput(output, dataReturned);
}

QString CURLMan::getCurlVersion()
{
    TaskMan task;
    const QString output = task.runCommandWithArguments(curlPath(), {QStringLiteral("-V")});
    const QStringList parts = output.split(u' ');
    if (parts.size() < 2) {
        Console::log("CURLMan", "+getCurlVersion", Console::Error,
                     cocoaFormat(QStringLiteral("not enough version parts (%d) in result:%@"),
                                 {static_cast<int>(parts.size()), output}));
        return {};
    }
    return parts.at(1);
}
