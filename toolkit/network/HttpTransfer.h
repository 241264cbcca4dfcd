#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class HttpSession;
struct HttpExchange;

// One HTTP/1.1 exchange run by libcurl on the calling thread's Qt event loop. libcurl, not
// Qt's reader, decides when a body is whole: a body cut before its declared length or before
// the last chunk of a chunked answer always ends as a failure.
//
// Handlers run on the calling thread. `data` may stop the exchange by returning false;
// destroying or aborting the transfer (also from inside a handler) calls no handler again.
class QUILL_CORE_EXPORT HttpTransfer
{
public:
    using Fields = QList<QPair<QByteArray, QByteArray>>;

    // The longest chain of redirects a load follows, here and in BlockingHttpRequest's own
    // following; one more fails the load.
    static constexpr int MaxRedirects = 50;

    struct Request
    {
        QByteArray method = "GET";
        // User name and password in the URL are sent as Basic credentials to its host only.
        QUrl url;
        Fields fields; // sent in this order; an empty value is sent empty
        QByteArray body;
        bool followRedirects = false; // up to MaxRedirects hops, never from https to http
        int timeoutMs = 0; // the whole exchange; 0: no bound
        int stallTimeoutMs = 0; // connecting, or no byte arriving, for this long; 0: no bound
    };

    struct Response
    {
        int status = 0;
        Fields fields; // of the final response, in received order
    };

    enum class Failure {
        None,
        ConnectFailed, // refused or unreachable: nothing was opened
        HostNotFound,
        TimedOut,
        Certificate, // the peer's certificate was not accepted
        Tls, // the secure handshake failed otherwise
        Cut, // the connection broke or closed before the answer was whole
        Unsupported, // a scheme or URL this client does not load
        Protocol, // a malformed answer, too many redirects
        Other,
    };

    struct Outcome
    {
        Failure failure = Failure::None;
        bool headerReceived = false;
        int osErrno = 0; // behind a connect or read failure, when known
        long certificateResult = 0; // the verification's result code for Certificate
        QString errorString; // empty when the exchange succeeded
    };

    struct Handlers
    {
        std::function<void(const Response&)> response; // once, before the body's first byte
        std::function<bool(QByteArrayView)> data;
        std::function<void(const Outcome&)> finished; // last; the transfer may be destroyed in it
    };

    // Replaces the network for tests: while set, every exchange is answered by the script,
    // its whole body at once and without a failure.
    struct StandInReply
    {
        int status = 200;
        Fields fields;
        QByteArray body;
    };
    using StandIn = std::function<StandInReply(const Request&)>;
    static void setStandIn(StandIn standIn);

    // The value of the first field of that name (any case); null when there is none.
    static QByteArray field(const Fields& fields, QByteArrayView name);
    // The charset a Content-Type value names ("text/html; charset=utf-8"); empty for none.
    static QString charsetOf(const QByteArray& contentType);

    HttpTransfer(HttpSession& session, Request request, Handlers handlers);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Ends the exchange; no handler is called after.
    void abort();

private:
    HttpSession& m_session;
    HttpExchange* m_exchange = nullptr; // owned by the session until libcurl lets it go
};

// Exchanges that share connections (and, for the shared session, cookies), driven by the
// event loop of the thread that made the session.
class HttpSession
{
public:
    explicit HttpSession(bool keepCookies = false);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // The thread's session for URL-loading data objects, keeping cookies between loads.
    static HttpSession& shared();

    // Certificates (PEM) trusted beside the system's, for every session from here on; for
    // servers with a certificate of their own, such as a test's.
    static void setExtraTrustedCertificates(const QByteArray& pem);

    struct Private;

private:
    friend class HttpTransfer;
    std::unique_ptr<Private> d;
};
