/*
 * Runs an HTTP or HTTPS server on a free loopback port, in a thread of its own, and lets tests
 * script its answers down to broken ones. Each parsed request is recorded, matched to a handler
 * and answered by bytes written straight to the socket. The routes and the request log lie in a
 * state shared by the test's thread and the server thread, under one mutex. The worker and its
 * sockets belong to the server thread, so starting and stopping hand that part over to it and
 * wait.
 */
#include "tests/support/HttpTestServer.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <cstdio>

#include <sys/socket.h>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Keeps the status line well formed for codes not listed.
    default: return "Status";
    }
}

bool hasField(const QList<QPair<QByteArray, QByteArray>>& fields, const QByteArray& name)
{
    for (const auto& field : fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Both texts are empty when the certificate could not be made, which is how callers notice the
// failure.
struct Certificate
{
    QByteArray certPem;
    QByteArray keyPem;
};

// A new self-signed certificate for 127.0.0.1 under the name, made with the openssl tool.
Certificate makeSelfSignedCertificate(const QString& commonName)
{
    Certificate result;
    // The directory goes with this function, so both files are read into memory before it returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        return result;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // -nodes leaves the key without a passphrase, which nobody could type here. The subjectAltName
    // entry matters because clients match an IP address against it rather than against the common
    // name.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        std::fprintf(stderr, "HttpTestServer: openssl failed: %s\n",
                     openssl.readAllStandardError().constData());
        return result;
    }
    QFile cert(certPath);
    QFile key(keyPath);
    if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
        result.certPem = cert.readAll();
        result.keyPem = key.readAll();
    }
    return result;
}

const Certificate& selfSignedCertificate()
{
    // Made on first use and kept for the whole process, so servers share it and openssl runs once.
    // A failed attempt is kept too.
    static const Certificate made = makeSelfSignedCertificate(QStringLiteral("127.0.0.1"));
    return made;
}

HttpRequestRecord recordOf(const QHttpServerRequest& request, const QTcpSocket& socket)
{
    HttpRequestRecord record;
    // The enum's key is a name such as "Get", which becomes "GET".
    record.method = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(
                                   int(request.method())))
                        .toUpper();
    // For a request to /a?b=1 the target is "/a?b=1" and the path "/a".
    record.target = request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    const qsizetype query = record.target.indexOf('?');
    record.path = query < 0 ? record.target : record.target.left(query);
    record.headers = request.headers();
    record.body = request.body();
    record.localPort = socket.localPort();
    return record;
}

} // namespace

QByteArray HttpRequestRecord::header(const QByteArray& name) const
{
    // Names match in any case, and the first of several equal names wins.
    for (const auto& field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return {};
}

QByteArray HttpRequestRecord::basicCredentials() const
{
    const QByteArray value = header("Authorization");
    // "Basic dTpw" gives "u:p"; another scheme, or no such header, gives an empty result.
    if (!value.startsWith("Basic "))
        return {};
    return QByteArray::fromBase64(value.mid(6).trimmed());
}

HttpResponse& HttpResponse::addHeader(const QByteArray& name, const QByteArray& value)
{
    // Appends without looking for the same name, so a name added twice is sent as two header
    // lines.
    headers.append(qMakePair(name, value));
    return *this;
}

HttpResponse HttpResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers = {{"Content-Type", contentType}};
    return response;
}

HttpResponse HttpResponse::redirect(int status, const QByteArray& location)
{
    HttpResponse response;
    response.status = status;
    response.headers = {{"Location", location}};
    return response;
}

// What the test's thread and the server thread both touch. The mutex guards the log, the routes
// and the fallback, and shared ownership keeps them alive for whichever side holds them last.
struct HttpTestServer::Shared
{
    mutable QMutex mutex;
    mutable QWaitCondition arrived;
    QList<HttpRequestRecord> requests;
    QHash<QByteArray, HttpHandler> routes;
    HttpHandler fallback;

    void record(const HttpRequestRecord& request)
    {
        QMutexLocker lock(&mutex);
        requests.append(request);
        // Wakes a test blocked in waitForRequests, which then counts again.
        arrived.wakeAll();
    }

    HttpHandler handlerFor(const HttpRequestRecord& request) const
    {
        QMutexLocker lock(&mutex);
        // The full target is tried before the bare path: with routes "/a?x=1" and "/a", a request
        // for "/a?x=2" falls to the second.
        auto found = routes.constFind(request.target);
        if (found == routes.constEnd())
            found = routes.constFind(request.path);
        if (found != routes.constEnd())
            return found.value();
        return fallback;
    }
};

// Answers "Expect: 100-continue", which the library leaves alone, so that a client sends its
// body at once instead of after a wait of its own. Such a client sends nothing more until
// it hears back: the header block that asks is the end of what has come.
template <typename Server>
class ContinuingServer final : public Server
{
public:
    QTcpSocket* nextPendingConnection() override
    {
        QTcpSocket* socket = Server::nextPendingConnection();
        // Connected before the library's own slot, so the bytes are still there to peek at.
        if (socket)
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
                // Peeking leaves the bytes in place for the library's parser.
                const QByteArray came = socket->peek(socket->bytesAvailable());
                // Lowercased because header names may come in any case; the line breaks on both
                // sides make it match a whole header line.
                if (came.endsWith("\r\n\r\n")
                    && came.toLower().contains("\r\nexpect: 100-continue\r\n"))
                    socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            });
        return socket;
    }
};

// Lives on the server thread. The library listens, shakes hands and parses requests; the
// answers are written on the socket itself, since they may be slow, cut, reset or malformed.
class HttpTestServerWorker : public QAbstractHttpServer
{
public:
    explicit HttpTestServerWorker(std::shared_ptr<HttpTestServer::Shared> shared)
        : m_shared(std::move(shared))
    {
    }

    // The port, or 0 when it cannot listen.
    quint16 listen(bool tls)
    {
        QTcpServer* server = nullptr;
        if (tls) {
            auto* sslServer = new ContinuingServer<QSslServer>;
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            const Certificate& certificate = selfSignedCertificate();
            config.setLocalCertificate(QSslCertificate(certificate.certPem, QSsl::Pem));
            // The key type must agree with the elliptic-curve key that openssl was asked to make.
            config.setPrivateKey(QSslKey(certificate.keyPem, QSsl::Ec, QSsl::Pem));
            sslServer->setSslConfiguration(config);
            server = sslServer;
        } else {
            server = new ContinuingServer<QTcpServer>;
        }
        // Ties the listener's life to the worker, also when listening fails below.
        server->setParent(this);
        // Port 0 lets the system choose, so servers running side by side do not collide.
        if (!server->listen(QHostAddress::LocalHost, 0))
            return 0;
        // From here on the library takes the accepted connections and calls handleRequest for
        // them.
        bind(server);
        return server->serverPort();
    }

protected:
    bool handleRequest(const QHttpServerRequest& parsed, QTcpSocket* socket) override
    {
        // Runs on the server thread, and so does the handler: one that blocks holds up the other
        // connections as well. Returning true tells the library that the request is taken care of.
        const HttpRequestRecord request = recordOf(parsed, *socket);
        // Recorded before any answer, so a test can wait even for requests that get none.
        m_shared->record(request);
        const HttpHandler handler = m_shared->handlerFor(request);
        const HttpResponse response =
            handler ? handler(request) : HttpResponse::text(404, "Not Found", "text/plain");
        // The socket is left open, so the client waits until its own limit or until the server
        // stops.
        if (response.neverAnswer)
            return true;
        if (response.closeWithoutAnswer) {
            socket->disconnectFromHost();
            return true;
        }
        const bool head = request.method == "HEAD";
        if (response.delayBeforeMs > 0) {
            QPointer<QTcpSocket> guarded(socket);
            // The socket is the timer's context, so the timer goes with it. The response is
            // captured by value because the local one is gone by then.
            QTimer::singleShot(response.delayBeforeMs, socket, [this, guarded, response, head] {
                if (guarded)
                    send(guarded, response, head);
            });
            return true;
        }
        send(socket, response, head);
        return true;
    }

    // Never called: every request is handled above.
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override { }

private:
    void send(QTcpSocket* socket, const HttpResponse& response, bool head)
    {
        // Raw bytes replace the whole answer, status line included, and closing marks their end.
        if (!response.rawBytes.isEmpty()) {
            socket->write(response.rawBytes);
            socket->disconnectFromHost();
            return;
        }
        QByteArray block = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
            + (response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason)
            + "\r\n";
        for (const auto& field : response.headers)
            block += field.first + ": " + field.second + "\r\n";
        // A length set by the test wins over the computed one, which lets an answer declare more
        // than it sends.
        const bool lengthGiven = hasField(response.headers, "Content-Length");
        // Counted from the full body, before the cut and before HEAD drops it: 4,000 bytes cut
        // after 100 still declare 4,000.
        if (!lengthGiven && response.addContentLength && !response.endlessBody)
            block += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        block += "\r\n";
        socket->write(block);

        QByteArray body = head ? QByteArray() : response.body;
        const bool cut = response.cutBodyAfter >= 0;
        if (cut)
            body.truncate(response.cutBodyAfter);
        // A cut answer must close, or the client would wait for the rest. Without a declared
        // length, closing is the only sign that the body is over.
        const bool closeAtEnd =
            cut || response.closeAfter || (!lengthGiven && !response.addContentLength);
        // An empty body, as after HEAD, must not get here: writing nothing would never fill the
        // queue and the loop would not end.
        if (response.endlessBody && !body.isEmpty()) {
            sendEndlessly(socket, body, response.chunkDelayMs);
            return;
        }
        if (response.chunkDelayMs > 0 && !body.isEmpty()) {
            sendSlowly(socket, body, response.chunkBytes, response.chunkDelayMs, closeAtEnd);
            return;
        }
        socket->write(body);
        if (cut && response.resetAtCut) {
            resetSoon(socket);
            return;
        }
        if (closeAtEnd)
            socket->disconnectFromHost();
    }

    // Lets the bytes written go out, then ends the connection with a reset: with a zero
    // linger time the close sends RST instead of FIN.
    static void resetSoon(QTcpSocket* socket)
    {
        socket->flush();
        QPointer<QTcpSocket> guarded(socket);
        // The pause gives the client time to read, since a reset can discard bytes that it has not
        // taken yet.
        QTimer::singleShot(20, socket, [guarded] {
            if (!guarded)
                return;
            const linger immediately{1, 0};
            ::setsockopt(int(guarded->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediately,
                         sizeof immediately);
            // Closes at once, while the linger setting is in force.
            guarded->abort();
        });
    }

    // Keeps some bodies queued, topping them up as they go out, while the socket lives; with
    // a pause, one body goes out after each pause instead.
    static void sendEndlessly(QTcpSocket* socket, const QByteArray& body, int delayMs)
    {
        if (delayMs > 0) {
            QPointer<QTcpSocket> guarded(socket);
            // Each timer sends one body and arms the next, until the socket is gone or no longer
            // connected.
            QTimer::singleShot(delayMs, socket, [=] {
                if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
                    return;
                guarded->write(body);
                sendEndlessly(guarded, body, delayMs);
            });
            return;
        }
        // The 256 KiB limit bounds the memory used when the client reads slowly.
        const auto topUp = [socket, body] {
            while (socket->state() == QAbstractSocket::ConnectedState
                   && socket->bytesToWrite() < 256 * 1024)
                socket->write(body);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
        // The first call starts the cycle, because bytesWritten comes only after something was
        // written.
        topUp();
    }

    static void sendSlowly(QTcpSocket* socket, const QByteArray& rest, qsizetype chunk, int delayMs,
                           bool closeAtEnd)
    {
        QPointer<QTcpSocket> guarded(socket);
        // Sends one chunk per pause, the first after a pause too: 10 bytes in chunks of 4 go out
        // as 4, 4 and 2. The chunk size must be above zero, or the rest would never shrink.
        QTimer::singleShot(delayMs, socket, [=] {
            if (!guarded)
                return;
            guarded->write(rest.left(chunk));
            // Pushes the chunk out now, so that the client sees separate arrivals.
            guarded->flush();
            if (rest.size() > chunk)
                sendSlowly(guarded, rest.mid(chunk), chunk, delayMs, closeAtEnd);
            else if (closeAtEnd)
                guarded->disconnectFromHost();
        });
    }

    std::shared_ptr<HttpTestServer::Shared> m_shared;
};

HttpTestServer::HttpTestServer(Mode mode) : m_mode(mode), m_shared(std::make_shared<Shared>()) { }

HttpTestServer::~HttpTestServer()
{
    stop();
}

bool HttpTestServer::start()
{
    // A repeated start changes nothing and repeats the first one's result.
    if (m_thread)
        return m_port != 0;
    // Makes the certificate before there is a thread, so a failure leaves nothing to undo.
    if (m_mode == Tls && selfSignedCertificate().certPem.isEmpty())
        return false;
    m_thread = new QThread;
    m_thread->start();
    // An object moved to the new thread gives invokeMethod a target there. The worker is thus
    // created on the thread that will run its sockets.
    QObject context;
    context.moveToThread(m_thread);
    QMetaObject::invokeMethod(
        &context,
        [this] {
            m_worker = new HttpTestServerWorker(m_shared);
            m_port = m_worker->listen(m_mode == Tls);
        },
        Qt::BlockingQueuedConnection);
    // The thread and the worker stay after a failed listen, until stop clears them away.
    if (m_port == 0)
        std::fprintf(stderr, "HttpTestServer: cannot listen on 127.0.0.1\n");
    return m_port != 0;
}

void HttpTestServer::stop()
{
    if (!m_thread)
        return;
    QObject context;
    context.moveToThread(m_thread);
    // The connections are the library's children: they go, silent ones included, with it.
    QMetaObject::invokeMethod(
        &context,
        [this] {
            // Sockets and timers must be destroyed on their own thread, while its event loop still
            // runs; hence before quit.
            delete m_worker;
            m_worker = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    // Routes and recorded requests outlive the stop, so a later start serves the same routes,
    // though perhaps on another port.
    m_port = 0;
}

QString HttpTestServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_mode == Tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

QString HttpTestServer::url(const QString& target) const
{
    // The target is added as it stands and so must begin with "/".
    return baseUrl() + target;
}

QString HttpTestServer::urlWithUserInfo(const QString& target, const QString& userInfo) const
{
    // Concatenated: the user information may hold "%" escapes that arg() would take.
    return (m_mode == Tls ? QStringLiteral("https://") : QStringLiteral("http://")) + userInfo
        + QStringLiteral("@127.0.0.1:") + QString::number(m_port) + target;
}

void HttpTestServer::addRoute(const QByteArray& path, const HttpResponse& response)
{
    // The handler keeps its own copy, so changing the response afterwards has no effect on the
    // route.
    addHandler(path, [response](const HttpRequestRecord&) { return response; });
}

void HttpTestServer::addHandler(const QByteArray& path, HttpHandler handler)
{
    // Routes may be added while the server runs. Adding a path again replaces its handler.
    QMutexLocker lock(&m_shared->mutex);
    m_shared->routes.insert(path, std::move(handler));
}

void HttpTestServer::addEchoRoute(const QByteArray& path)
{
    addHandler(path, [](const HttpRequestRecord& request) {
        // The answer shows the method and target, one line for each header, an empty line and then
        // the body as received.
        QByteArray text = request.method + ' ' + request.target + '\n';
        for (const auto& field : request.headers)
            text += field.first + ": " + field.second + '\n';
        return HttpResponse::text(200, text + '\n' + request.body, "text/plain");
    });
}

void HttpTestServer::setFallback(HttpHandler handler)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->fallback = std::move(handler);
}

QList<HttpRequestRecord> HttpTestServer::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    // The caller gets a snapshot; requests that come later do not change it.
    return m_shared->requests;
}

void HttpTestServer::clearRequests()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->requests.clear();
}

bool HttpTestServer::waitForRequests(int count, int timeoutMs) const
{
    // One deadline covers the whole wait, so requests that arrive early do not prolong it.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_shared->mutex);
    while (m_shared->requests.size() < count) {
        // The wait releases the mutex, so the server thread can record. After a timeout the count
        // is read once more, since a request may have come in at the last moment.
        if (!m_shared->arrived.wait(&m_shared->mutex, deadline))
            return m_shared->requests.size() >= count;
    }
    return true;
}

QByteArray HttpTestServer::selfSignedCertificatePem()
{
    return selfSignedCertificate().certPem;
}

QByteArray HttpTestServer::unrelatedCertificatePem()
{
    // Has a key of its own, so a client that trusts only this certificate will not accept the
    // server's.
    static const QByteArray made =
        makeSelfSignedCertificate(QStringLiteral("Unrelated Test Authority")).certPem;
    return made;
}
