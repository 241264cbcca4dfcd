/*
 * Turns the event-driven HttpTransfer into a call that returns a finished Result. perform runs one
 * transfer per hop inside a local event loop, gathers the body through one shared buffer, and
 * decides itself whether to follow a redirect. A single deadline and one credential pair, taken
 * from the first URL, cover the whole chain, while the body limit applies to each hop. Failures of
 * the transfer go through mapFailure, which translates them into the domain and code that callers
 * report.
 */
#include "toolkit/network/BlockingHttpRequest.h"

#include <QDeadlineTimer>
#include <QEventLoop>

#include "toolkit/foundation/BodyBuffer.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/network/HttpTransfer.h"
#include "toolkit/network/NetworkErrors.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <openssl/x509_vfy.h>

namespace {

constexpr qsizetype ReadChunk = 8192;
constexpr int DefaultTimeoutSeconds = 180;

// Shared by the whole process and not cleared between chunks: after a chunk of 8192 bytes and one
// of 100, only the first 100 bytes are new.
char g_readBuffer[ReadChunk];

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// Other 3xx answers, such as 304, count as ordinary results and are returned to the caller.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The verification's result in the numbering the texts report.
int secureTransportCode(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT: return BlockingHttpRequest::BadCertificateCode;
    // A chain the library accepts fails only on the host name, which is checked after it.
    case X509_V_OK:
    case X509_V_ERR_HOSTNAME_MISMATCH: return -9843;
    case X509_V_ERR_CERT_HAS_EXPIRED: return -9814;
    default: return -9807;
    }
}

// Leaves openFailed and errorString alone; the caller sets them where they apply.
void setFailure(BlockingHttpRequest::Result& result, int domain, int code)
{
    result.failed = true;
    result.errorDomain = domain;
    result.errorCode = code;
}

// openFailed is set just for failures that precede a usable connection. A time-out leaves it
// false, even one that struck while connecting, because the outcome does not tell the two apart.
void mapFailure(BlockingHttpRequest::Result& result, const HttpTransfer::Outcome& outcome)
{
    using D = BlockingHttpRequest;
    using F = HttpTransfer::Failure;
    result.errorString = outcome.errorString;
    switch (outcome.failure) {
    case F::None: break;
    case F::TimedOut:
        setFailure(result, D::DomainPOSIX, ETIMEDOUT);
        result.errorString =
            StringTable::localizedString(QStringLiteral("URL Connection Timed Out"));
        break;
    case F::Certificate:
        setFailure(result, D::DomainSecureTransport,
                   secureTransportCode(outcome.certificateResult));
        result.openFailed = true;
        break;
    case F::Tls:
        setFailure(result, D::DomainSecureTransport, -9807);
        result.openFailed = true;
        break;
    case F::ConnectFailed:
        // Without an errno from the system the failure is reported as a refused connection, so the
        // code is never 0.
        setFailure(result, D::DomainPOSIX, outcome.osErrno ? outcome.osErrno : ECONNREFUSED);
        result.openFailed = true;
        break;
    case F::HostNotFound:
        setFailure(result, D::DomainNetDB, EAI_NONAME);
        result.openFailed = true;
        break;
    case F::Cut: setFailure(result, D::DomainPOSIX, ECONNRESET); break;
    case F::Unsupported:
        setFailure(result, D::DomainHTTP, -1);
        result.openFailed = true; // a scheme without a client: nothing was opened
        break;
    case F::Protocol: setFailure(result, D::DomainHTTP, -1); break;
    case F::Other: setFailure(result, D::DomainPOSIX, EIO); break;
    }
}

// Takes the bytes as they arrive, through the shared buffer, chunk by chunk. The body's
// blocks never move, so a body stopped at the limit never held more than the limit and a
// chunk.
void takeThroughSharedBuffer(QByteArrayView bytes, BodyBuffer& into)
{
    // A delivery of 20000 bytes passes as chunks of 8192, 8192 and 3616.
    while (!bytes.isEmpty()) {
        const qsizetype count = qMin<qsizetype>(bytes.size(), ReadChunk);
        std::memcpy(g_readBuffer, bytes.data(), size_t(count));
        into.append(QByteArrayView(g_readBuffer, count));
        bytes = bytes.sliced(count);
    }
}

} // namespace

int BlockingHttpRequest::timeoutMs()
{
    qint64 seconds = UserDefaults::standardUserDefaults().integerForKey(WKLPrefKeyURLLoadTimeout);
    if (seconds < 1)
        seconds = DefaultTimeoutSeconds;
    // The cap of one day is applied in 64 bits before the cast: 86400 seconds become 86400000 ms,
    // which fits an int, where a huge preference value would overflow.
    return static_cast<int>(qMin<qint64>(seconds, 24 * 3600) * 1000);
}

qint64 BlockingHttpRequest::bodySizeLimit()
{
    return sizeLimit(UserDefaults::standardUserDefaults(), QUILPrefKeyURLLoadSizeLimit,
                     QUILDefaultURLLoadSizeLimit);
}

QString BlockingHttpRequest::bodyTooLargeText(const QString& shownURL, qint64 limit)
{
    return cocoaFormat(QStringLiteral("The data from URL %@ is larger than the limit of %d bytes; "
                                      "the load was stopped."),
                       {shownURL, limit});
}

QString BlockingHttpRequest::displayString(const QUrl& url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::RemoveUserInfo));
}

// Copies all 8192 bytes, whatever the length of the last chunk, so later exchanges do not change
// what the caller holds.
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

// Each pass builds a request from the current URL, method, body and fields, runs it, and then
// tests in a fixed order: body too large, transfer failed, body short, no redirect, too many
// redirects. Only a redirect that passes all of them changes the current values and loops again.
BlockingHttpRequest::Result BlockingHttpRequest::perform(const QByteArray& method, const QUrl& url,
                                                         const Fields& fields,
                                                         const QByteArray& body,
                                                         const Limits& limits)
{
    Result result;
    QByteArray authorization;
    // Both parts are required; a user name alone sends nothing. They are decoded before encoding,
    // so a%40b with password c is sent as the Base64 of a@b:c.
    if (!url.userName().isEmpty() && !url.password().isEmpty()) {
        const QString pair =
            url.userName(QUrl::FullyDecoded) + u':' + url.password(QUrl::FullyDecoded);
        authorization = "Basic " + pair.toUtf8().toBase64();
    }

    // A session of its own: no cookie or connection passes from one exchange to the next.
    HttpSession session;
    // One deadline for the whole chain: with 10 seconds allowed and 4 spent on the first hop, the
    // second gets 6.
    QDeadlineTimer deadline(limits.timeoutMs > 0 ? limits.timeoutMs : timeoutMs());
    QUrl current = url;
    QByteArray currentMethod = method;
    QByteArray currentBody = body;
    Fields currentFields = fields;
    // Zero is a real limit that refuses any body; only a negative value selects the preference.
    const qint64 bodyLimit =
        limits.maximumBodyBytes >= 0 ? limits.maximumBodyBytes : bodySizeLimit();

    for (int hop = 0;; ++hop) {
        HttpTransfer::Request request;
        request.method = currentMethod;
        request.url = current;
        // libcurl would send credentials found in the URL by itself, past the sameOrigin test
        // below. This also strips those a Location field brings along.
        request.url.setUserInfo(QString());
        request.fields = currentFields;
        if (!authorization.isEmpty() && sameOrigin(current, url))
            request.fields.append({"Authorization", authorization});
        request.body = currentBody;
        // At least 1, because a transfer reads 0 as no time-out and an expired deadline would then
        // wait without end.
        request.timeoutMs = int(qMax<qint64>(deadline.remainingTime(), 1));

        QEventLoop loop;
        BodyBuffer received;
        HttpTransfer::Response response;
        HttpTransfer::Outcome outcome;
        // A quit before exec has no effect, so the loop is entered only while this is still false.
        bool ended = false;
        bool tooLarge = false;
        // A body of exactly the limit passes; one byte more does not.
        const auto overLimit = [bodyLimit, &received] { return received.size() > bodyLimit; };
        HttpTransfer::Handlers handlers;
        handlers.response = [&response, &received,
                             bodyLimit](const HttpTransfer::Response& answer) {
            response = answer;
            // A declared length puts the body in one block, never larger than the limit.
            const qint64 declared =
                HttpTransfer::field(answer.fields, "Content-Length").trimmed().toLongLong();
            // A missing or unreadable length parses as 0 and reserves nothing. With a
            // Content-Encoding the length counts packed bytes, not the decoded ones collected
            // here.
            if (declared > 0 && HttpTransfer::field(answer.fields, "Content-Encoding").isNull())
                received.reserve(qsizetype(qMin(declared, bodyLimit)));
        };
        handlers.data = [&](QByteArrayView bytes) {
            takeThroughSharedBuffer(bytes, received);
            if (!overLimit())
                return true;
            // Returning false stops the transfer, and a stopped transfer never calls finished, so
            // the loop has to be ended here.
            tooLarge = true;
            ended = true;
            loop.quit();
            return false;
        };
        handlers.finished = [&](const HttpTransfer::Outcome& result) {
            outcome = result;
            ended = true;
            loop.quit();
        };
        // Declared after everything its handlers capture, so it is destroyed first and no handler
        // can reach a dead local.
        HttpTransfer transfer(session, std::move(request), std::move(handlers));
        if (!ended)
            loop.exec(QEventLoop::ExcludeUserInputEvents);

        // A transfer stopped by the data handler delivers no outcome; the status noted by the
        // response handler then stands in for it.
        result.headerReceived = outcome.headerReceived || response.status != 0;
        result.statusCode = response.status;
        result.responseHeader = response.fields;
        if (tooLarge || overLimit()) {
            // What arrived is only the front of a body too large to keep.
            result.failed = true;
            result.bodyTooLarge = true;
            result.errorString = bodyTooLargeText(displayString(current), bodyLimit);
            return result;
        }
        const qsizetype receivedBytes = received.size();
        result.body = received.take();
        if (outcome.failure != HttpTransfer::Failure::None) {
            mapFailure(result, outcome);
            return result;
        }
        // libcurl fails a cut body itself; one that still ends short of its length is cut too.
        if (const QString reason =
                shortBodyReason(currentMethod, response.status, response.fields, receivedBytes);
            !reason.isNull()) {
            setFailure(result, DomainPOSIX, ECONNRESET);
            result.errorString = reason;
            return result;
        }
        const QByteArray location = HttpTransfer::field(response.fields, "Location");
        if (!isRedirect(result.statusCode) || location.isEmpty())
            return result;
        // hop equals the redirects already followed, so at most MaxRedirects + 1 requests are sent
        // and a redirect in the last answer fails the load.
        if (hop >= HttpTransfer::MaxRedirects) {
            // The redirect is no page: a chain that does not end fails the load.
            setFailure(result, DomainHTTP, -1);
            result.errorString = cocoaFormat(
                QStringLiteral("The URL %@ redirected more than %d times; the load was stopped."),
                {displayString(url), HttpTransfer::MaxRedirects});
            result.body.clear();
            return result;
        }

        current = current.resolved(QUrl::fromEncoded(location));
        // A POST answered with 302 continues as a GET without its body or the fields describing
        // it; answered with 307 or 308 it is repeated unchanged. HEAD stays HEAD.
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
