#include "toolkit/network/BlockingHttpRequest.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/network/NetworkAccess.h"
#include "toolkit/network/NetworkErrors.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace {

constexpr qsizetype ReadChunk = 8192;
constexpr int MaxRedirects = 20;
constexpr int DefaultTimeoutSeconds = 180;

char g_readBuffer[ReadChunk];

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int secureTransportCode(const QList<QSslError>& errors)
{
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::UnableToGetIssuerCertificate:
            return BlockingHttpRequest::BadCertificateCode;
        default: break;
        }
    }
    for (const QSslError& error : errors) {
        if (error.error() == QSslError::HostNameMismatch)
            return -9843;
        if (error.error() == QSslError::CertificateExpired)
            return -9814;
    }
    return -9807;
}

void setFailure(BlockingHttpRequest::Result& result, int domain, int code)
{
    result.failed = true;
    result.errorDomain = domain;
    result.errorCode = code;
}

void mapFailure(BlockingHttpRequest::Result& result, const QNetworkReply& reply,
                const QList<QSslError>& sslErrors, bool timedOut)
{
    using D = BlockingHttpRequest;
    if (timedOut) {
        setFailure(result, D::DomainPOSIX, ETIMEDOUT);
        result.errorString =
            StringTable::localizedString(QStringLiteral("URL Connection Timed Out"));
        return;
    }
    result.errorString = reply.errorString();
    switch (reply.error()) {
    case QNetworkReply::SslHandshakeFailedError:
        setFailure(result, D::DomainSecureTransport, secureTransportCode(sslErrors));
        result.openFailed = true;
        break;
    case QNetworkReply::ConnectionRefusedError:
        setFailure(result, D::DomainPOSIX, ECONNREFUSED);
        result.openFailed = true;
        break;
    case QNetworkReply::RemoteHostClosedError:
        setFailure(result, D::DomainPOSIX, ECONNRESET);
        break;
    case QNetworkReply::HostNotFoundError:
        setFailure(result, D::DomainNetDB, EAI_NONAME);
        result.openFailed = true;
        break;
    case QNetworkReply::TimeoutError: setFailure(result, D::DomainPOSIX, ETIMEDOUT); break;
    case QNetworkReply::ProtocolUnknownError:
        setFailure(result, D::DomainHTTP, -1);
        result.openFailed = true; // a scheme without a client: nothing was opened
        break;
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolInvalidOperationError: setFailure(result, D::DomainHTTP, -1); break;
    default: setFailure(result, D::DomainPOSIX, EIO); break;
    }
}

// Reads what the reply holds now, through the shared buffer, chunk by chunk.
void drain(QNetworkReply* reply, QByteArray& into)
{
    while (reply->isOpen()) {
        const qint64 count = reply->read(g_readBuffer, ReadChunk);
        if (count <= 0)
            return;
        into.append(g_readBuffer, count);
    }
}

} // namespace

int BlockingHttpRequest::timeoutMs()
{
    qint64 seconds = UserDefaults::standardUserDefaults().integerForKey(WKLPrefKeyURLLoadTimeout);
    if (seconds < 1)
        seconds = DefaultTimeoutSeconds;
    return static_cast<int>(qMin<qint64>(seconds, 24 * 3600) * 1000);
}

QString BlockingHttpRequest::displayString(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::RemoveUserInfo));
}

QByteArray BlockingHttpRequest::sharedReadBuffer()
{
    return QByteArray(g_readBuffer, ReadChunk);
}

BlockingHttpRequest::Result BlockingHttpRequest::perform(const QByteArray& method, const QUrl& url,
                                                         const Fields& fields,
                                                         const QByteArray& body)
{
    return perform(method, url, fields, body, Limits());
}

BlockingHttpRequest::Result BlockingHttpRequest::perform(const QByteArray& method, const QUrl& url,
                                                         const Fields& fields,
                                                         const QByteArray& body,
                                                         const Limits& limits)
{
    Result result;
    QByteArray authorization;
    if (!url.userName().isEmpty() && !url.password().isEmpty()) {
        const QString pair =
            url.userName(QUrl::FullyDecoded) + u':' + url.password(QUrl::FullyDecoded);
        authorization = "Basic " + pair.toUtf8().toBase64();
    }

    const std::unique_ptr<QNetworkAccessManager> manager = NetworkAccess::make();
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QDeadlineTimer deadline(limits.timeoutMs > 0 ? limits.timeoutMs : timeoutMs());
    QUrl current = url;
    QByteArray currentMethod = method;
    QByteArray currentBody = body;
    Fields currentFields = fields;

    for (int hop = 0;; ++hop) {
        QUrl target = current;
        target.setUserInfo(QString());
        QNetworkRequest request(target);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        for (const auto& field : currentFields)
            request.setRawHeader(field.first, field.second);
        if (!authorization.isEmpty() && sameOrigin(current, url))
            request.setRawHeader("Authorization", authorization);

        QNetworkReply* reply = manager->sendCustomRequest(request, currentMethod, currentBody);
        QList<QSslError> sslErrors;
        bool timedOut = false;
        QByteArray received;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        bool tooLarge = false;
        const auto overLimit = [&limits, &received] {
            return limits.maximumBodyBytes >= 0 && received.size() > limits.maximumBodyBytes;
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
            drain(reply, received);
            if (overLimit()) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [&sslErrors](const QList<QSslError>& errors) { sslErrors += errors; });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
            timedOut = true;
            reply->abort();
        });
        if (!reply->isFinished()) {
            timer.start(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 0)));
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        timer.stop();
        drain(reply, received);

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.headerReceived = status.isValid();
        result.statusCode = status.toInt();
        result.responseHeader = reply->rawHeaderPairs();
        result.body = received;
        if (tooLarge || overLimit()) {
            result.failed = true;
            result.bodyTooLarge = true;
            result.body.truncate(limits.maximumBodyBytes);
            delete reply;
            return result;
        }
        if (isTransportFailure(reply->error()) || timedOut) {
            mapFailure(result, *reply, sslErrors, timedOut);
            delete reply;
            return result;
        }
        // Qt fails most cut bodies itself; one that ends short of its length is cut too.
        if (const QString reason = shortBodyReason(*reply, received.size()); !reason.isNull()) {
            setFailure(result, DomainPOSIX, ECONNRESET);
            result.errorString = reason;
            delete reply;
            return result;
        }
        const QByteArray location = reply->rawHeader("Location");
        delete reply;
        if (!isRedirect(result.statusCode) || location.isEmpty() || hop >= MaxRedirects)
            return result;

        current = current.resolved(QUrl::fromEncoded(location));
        if (result.statusCode != 307 && result.statusCode != 308 && currentMethod != "HEAD") {
            currentMethod = "GET";
            currentBody.clear();
            currentFields.removeIf([](const QPair<QByteArray, QByteArray>& field) {
                return field.first.compare("Content-Length", Qt::CaseInsensitive) == 0
                    || field.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
            });
        }
    }
}
