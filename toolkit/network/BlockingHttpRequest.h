#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// One blocking HTTP/1.1 exchange on the calling (main) thread: the request runs in a local
// event loop that leaves user input queued, and ends at the latest after the time-out
// ("Pref Key URL Load Timeout"). Redirects are followed here rather than by Qt so that the
// URL's credentials go only to the host they were written for. Certificates are verified.
//
// Failures carry a domain and a code in the numbering the system's texts report:
// domain 3 is the secure transport (code -9813: no trusted root vouches for the chain),
// domain 1 is POSIX (an errno value), domain 12 is name resolution, domain 4 is HTTP.
class QUILL_CORE_EXPORT BlockingHttpRequest
{
public:
    using Fields = QList<QPair<QByteArray, QByteArray>>;

    struct Result
    {
        bool headerReceived = false; // false: the exchange failed before any response
        bool failed = false; // an open or read failure (time-out and a short body included)
        // The failure came before a connection stood: refused, unknown host, TLS handshake.
        // Any other failure (a silent or closing server, a time-out) is one of reading.
        bool openFailed = false;
        int errorCode = 0;
        int errorDomain = 0;
        int statusCode = 0;
        Fields responseHeader; // fields of the last response, in received order
        QByteArray body; // what was read, also when the read failed
        bool bodyTooLarge = false; // the body passed Limits::maximumBodyBytes (failed)
        // Why the exchange failed, for a log line; empty when it did not.
        QString errorString;
    };

    // Bounds a caller may set for one exchange; the defaults are the user defaults' time-out
    // and body size limit. The body is counted as decoded, so a small compressed answer
    // cannot unpack past the limit.
    struct Limits
    {
        int timeoutMs = 0; // 0: timeoutMs()
        qint64 maximumBodyBytes = -1; // < 0: bodySizeLimit()
    };

    static constexpr int DomainPOSIX = 1;
    static constexpr int DomainSecureTransport = 3;
    static constexpr int DomainHTTP = 4;
    static constexpr int DomainNetDB = 12;
    static constexpr int BadCertificateCode = -9813;
    // The stream status the texts report for a stream that ended in an error.
    static constexpr int StreamStatusError = 7;

    // Sends method to url with the header fields in their order and the body. Basic
    // credentials are sent when the URL holds a user name and a password, and only to the
    // URL's own scheme, host and port, also along redirects.
    static Result perform(const QByteArray& method, const QUrl& url, const Fields& fields,
                          const QByteArray& body = {});
    static Result perform(const QByteArray& method, const QUrl& url, const Fields& fields,
                          const QByteArray& body, const Limits& limits);

    // The time-out in milliseconds: the user default in whole seconds; a value below one
    // second falls back to the registered 180.
    static int timeoutMs();

    // The most bytes of a decoded body one load may receive: the user default
    // "QUIL Pref Key URL Load Size Limit".
    static qint64 bodySizeLimit();
    // Why a load whose body passed the limit was stopped.
    static QString bodyTooLargeText(const QString& shownURL, qint64 limit);

    // The URL as it may be shown: without user name and password.
    static QString displayString(const QUrl& url);

    // The 8192-byte buffer every exchange reads its chunks through.
    static QByteArray sharedReadBuffer();
};
