/*
 * Turns the outcome of an HTTP load into words for an error message. One function compares the
 * bytes that arrived with the headers and returns a sentence when the body fell short; two others
 * put a status code into words, the longer form being built on the shorter. Nothing here keeps
 * state or does any network work, so the calls can come in any order.
 */
#include "toolkit/network/NetworkErrors.h"

#include "toolkit/foundation/CocoaFormat.h"

// The checks run from cheap to specific, and each early exit returns a null string, so a caller
// can take any text at all as a failed load.
QString shortBodyReason(const QByteArray& method, int status, const HttpTransfer::Fields& fields,
                        qint64 received)
{
    // The comparison with "HEAD" is case-sensitive, so the method must arrive in capitals. These
    // answers may carry a Content-Length with no body behind it, which would otherwise read as a
    // cut.
    if (method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304)
        return {};
    // Stays false when the header is absent or not a number, since the conversion then fails; a
    // missing length is thus not mistaken for a declared 0.
    bool known = false;
    const qint64 declared =
        HttpTransfer::field(fields, "Content-Length").trimmed().toLongLong(&known);
    const QByteArray coding = HttpTransfer::field(fields, "Content-Encoding").trimmed().toLower();
    // Receiving more than was declared also counts as whole. With 1000 declared and 400 received
    // the test falls through, unless a coding such as gzip makes the two counts incomparable.
    if (!known || declared <= received || !(coding.isEmpty() || coding == "identity"))
        return {};
    return cocoaFormat(QStringLiteral("The connection closed after %d of %d bytes."),
                       {received, declared});
}

// Codes with a phrase of their own are matched first; the rest fall back to their class, so 418
// gives "client error".
QString httpReasonPhrase(int code)
{
    switch (code) {
    case 100: return QStringLiteral("continue");
    case 101: return QStringLiteral("switching protocols");
    case 200: return QStringLiteral("no error");
    case 201: return QStringLiteral("created");
    case 202: return QStringLiteral("accepted");
    case 203: return QStringLiteral("non-authoritative information");
    case 204: return QStringLiteral("no content");
    case 205: return QStringLiteral("reset content");
    case 206: return QStringLiteral("partial content");
    case 300: return QStringLiteral("multiple choices");
    case 301: return QStringLiteral("moved permanently");
    case 302: return QStringLiteral("found");
    case 303: return QStringLiteral("see other");
    case 304: return QStringLiteral("not modified");
    case 305: return QStringLiteral("needs proxy");
    case 307: return QStringLiteral("temporarily redirected");
    case 308: return QStringLiteral("permanent redirect");
    case 400: return QStringLiteral("bad request");
    case 401: return QStringLiteral("unauthorized");
    case 402: return QStringLiteral("payment required");
    case 403: return QStringLiteral("forbidden");
    case 404: return QStringLiteral("not found");
    case 405: return QStringLiteral("method not allowed");
    case 406: return QStringLiteral("unacceptable");
    case 407: return QStringLiteral("proxy authentication required");
    case 408: return QStringLiteral("request timed out");
    case 409: return QStringLiteral("conflict");
    case 410: return QStringLiteral("no longer exists");
    case 411: return QStringLiteral("length required");
    case 412: return QStringLiteral("precondition failed");
    case 413: return QStringLiteral("request too large");
    case 414: return QStringLiteral("requested URL too long");
    case 415: return QStringLiteral("unsupported media type");
    case 416: return QStringLiteral("requested range not satisfiable");
    case 417: return QStringLiteral("expectation failed");
    case 500: return QStringLiteral("internal server error");
    case 501: return QStringLiteral("unimplemented");
    case 502: return QStringLiteral("bad gateway");
    case 503: return QStringLiteral("service unavailable");
    case 504: return QStringLiteral("gateway timed out");
    case 505: return QStringLiteral("unsupported version");
    default: break;
    }
    if (code >= 100 && code < 200)
        return QStringLiteral("informational");
    if (code >= 200 && code < 300)
        return QStringLiteral("success");
    if (code >= 300 && code < 400)
        return QStringLiteral("redirected");
    if (code >= 400 && code < 500)
        return QStringLiteral("client error");
    // Reached by every unlisted code outside 100 to 499, so 0 or 600 ends here as well as 599.
    return QStringLiteral("server error");
}

QString httpStatusText(int code)
{
    return cocoaFormat(QStringLiteral("%d %@"), {code, httpReasonPhrase(code)});
}
