#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// A small HTTP/1.1 server on 127.0.0.1 for tests, plain or TLS with a self-signed
// certificate. Qt HTTP Server takes the connections and parses the requests; the answers are
// written on the socket byte for byte, so that they may be slow, cut, reset or malformed. It
// runs in a thread of its own, so it keeps answering while the test's thread is blocked (a
// child process such as curl, a blocking read loop) as well as while the test's thread runs
// a local event loop.
//
//     HttpTestServer server;                       // or HttpTestServer(HttpTestServer::Tls)
//     ASSERT_TRUE(server.start());
//     HttpResponse page = HttpResponse::text(200, "hello");
//     page.addHeader("ETag", "\"v1\"").addHeader("Last-Modified", "Mon, 01 Jan 2024 ...");
//     server.addRoute("/page", page);
//     server.addHandler("/echo", [](const HttpRequestRecord& r) {
//         return HttpResponse::text(200, r.body);
//     });
//     ... load server.url("/page") ...
//     EXPECT_EQ(server.requests().at(0).header("User-Agent"), "Quillmere");
//
// Routes match the request path without its query; a route whose path holds a "?" matches
// the whole request target instead (it is tried first). Anything else answers 404.
// Handlers run on the server's thread: they must not touch the test's Qt objects.
//
// What a response may do (see HttpResponse): any status and reason; header fields sent
// exactly in the given order and spelling; a body; a Content-Length of its own (even a false
// one); a body cut after a number of bytes followed by a hard close (the declared length
// stays the full one), or by a reset; a delay before anything is sent; a slow body sent in
// chunks with a pause between them; a body repeated without end; no answer at all (the
// connection stays open and silent until the server stops, or it closes at once). HEAD
// requests get the header only. "Expect: 100-continue" is answered. Connections are kept
// alive unless the response closes them.

// One received request, as the server saw it.
struct HttpRequestRecord
{
    QByteArray method; // "UNKNOWN" for a method outside the library's list
    // Path and query, such as "/search?q=1", as the parser gives them back: escapes of
    // unreserved characters ("%7E") read decoded.
    QByteArray target;
    QByteArray path; // target without the query
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received
    QByteArray body;
    quint16 localPort = 0; // the port of the server that took the request

    // The first field of that name (compared without regard to case); null when absent.
    QByteArray header(const QByteArray& name) const;
    // "user:password" decoded from a Basic "Authorization" field; null when there is none.
    QByteArray basicCredentials() const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray reason; // empty: the usual phrase for the status
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // A "Content-Length" field is appended after the given fields unless they hold one or
    // this is false; without any length the body ends when the server closes.
    bool addContentLength = true;
    // Close the connection once the response is sent.
    bool closeAfter = false;
    // >= 0: send only this many body bytes, then drop the connection.
    qsizetype cutBodyAfter = -1;
    // With cutBodyAfter: drop it with a reset (RST) a moment after those bytes, not a close.
    bool resetAtCut = false;
    // Wait this long after the request before sending anything.
    int delayBeforeMs = 0;
    // > 0: send the body in pieces of chunkBytes with this pause before each.
    int chunkDelayMs = 0;
    qsizetype chunkBytes = 256;
    // Read the request, record it, never answer.
    bool neverAnswer = false;
    // Read the request, record it, close the connection without sending a byte.
    bool closeWithoutAnswer = false;
    // Send the body again and again, without a length, until the client goes away (once per
    // chunkDelayMs when that is set).
    bool endlessBody = false;
    // When not empty: sent exactly as it stands in place of the status line, the fields and
    // the body (for malformed answers), then the connection closes.
    QByteArray rawBytes;

    // Appends one header field after those already there.
    HttpResponse& addHeader(const QByteArray& name, const QByteArray& value);

    static HttpResponse text(int status, const QByteArray& body,
                             const QByteArray& contentType = "text/html");
    // A redirect (301, 302, 303, 307, 308) to the given location.
    static HttpResponse redirect(int status, const QByteArray& location);
};

using HttpHandler = std::function<HttpResponse(const HttpRequestRecord& request)>;

class HttpTestServerWorker;
class QThread;

class HttpTestServer
{
public:
    enum Mode { Plain, Tls };

    explicit HttpTestServer(Mode mode = Plain);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Listens on 127.0.0.1 at a free port. False (with a test failure message on stderr)
    // when the port or, in TLS mode, the certificate cannot be had.
    bool start();
    // Closes every connection, including silent ones; the destructor stops too.
    void stop();

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    QString baseUrl() const;
    // baseUrl() followed by the target, which begins with "/".
    QString url(const QString& target) const;
    // The same URL with user information put in, such as "http://u:p@127.0.0.1:<port>/x".
    QString urlWithUserInfo(const QString& target, const QString& userInfo) const;

    void addRoute(const QByteArray& path, const HttpResponse& response);
    void addHandler(const QByteArray& path, HttpHandler handler);
    // Answers every request for the path with the request itself as text/plain: the line
    // "METHOD target", one "name: value" line per received field, an empty line, the body.
    void addEchoRoute(const QByteArray& path);
    // Replaces the answer for paths without a route (404 "Not Found" by default).
    void setFallback(HttpHandler handler);

    QList<HttpRequestRecord> requests() const;
    void clearRequests();
    // Waits (without an event loop) until at least count requests arrived.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    // The PEM text of the TLS mode's self-signed certificate (for 127.0.0.1), made once per
    // process with the openssl tool in a temporary folder; empty when that failed.
    static QByteArray selfSignedCertificatePem();
    // Another such certificate, which signed nothing the servers show: a trust store that
    // holds it is never empty and still trusts no test server.
    static QByteArray unrelatedCertificatePem();

private:
    Mode m_mode;
    quint16 m_port = 0;
    QThread* m_thread = nullptr;
    HttpTestServerWorker* m_worker = nullptr;

public:
    struct Shared; // routes and recordings, guarded for the server thread

private:
    std::shared_ptr<Shared> m_shared;
};
