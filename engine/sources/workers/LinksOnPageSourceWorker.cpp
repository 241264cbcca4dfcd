#include "engine/sources/workers/LinksOnPageSourceWorker.h"

#include <QSet>
#include <QUrl>

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/PageBodyDecoder.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/text/TextProcessor.h"

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAttributeSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The value of the anchor's href attribute, double-quoted, single-quoted or unquoted; none
// when its start tag has no href. Attributes are read one by one, so a value of another
// attribute (class="x href=y") is never taken for the link.
std::optional<QString> hrefValue(const QString& anchor)
{
    qsizetype at = 2; // after "<a"
    const qsizetype size = anchor.size();
    while (at < size) {
        while (at < size && (isAttributeSpace(anchor.at(at)) || anchor.at(at) == u'/'))
            ++at;
        if (at >= size || anchor.at(at) == u'>')
            return std::nullopt;
        const qsizetype nameStart = at;
        while (at < size && !isAttributeSpace(anchor.at(at)) && anchor.at(at) != u'='
               && anchor.at(at) != u'>' && anchor.at(at) != u'/')
            ++at;
        const QStringView name = QStringView(anchor).mid(nameStart, at - nameStart);
        while (at < size && isAttributeSpace(anchor.at(at)))
            ++at;
        if (at >= size || anchor.at(at) != u'=')
            continue; // an attribute without a value
        ++at;
        while (at < size && isAttributeSpace(anchor.at(at)))
            ++at;
        qsizetype valueStart = at;
        qsizetype valueEnd;
        if (at < size && (anchor.at(at) == u'"' || anchor.at(at) == u'\'')) {
            valueStart = at + 1;
            valueEnd = anchor.indexOf(anchor.at(at), valueStart);
            if (valueEnd < 0)
                return std::nullopt;
            at = valueEnd + 1;
        } else {
            while (at < size && !isAttributeSpace(anchor.at(at)) && anchor.at(at) != u'>')
                ++at;
            valueEnd = at;
        }
        if (name.compare(u"href", Qt::CaseInsensitive) == 0)
            return anchor.mid(valueStart, valueEnd - valueStart).trimmed();
    }
    return std::nullopt;
}

// The scheme a link names, or a null string for a relative reference (RFC 3986: a letter,
// then letters, digits, "+", "-" or ".", before the first ":").
QString schemeOf(const QString& link)
{
    const qsizetype colon = link.indexOf(u':');
    if (colon <= 0 || !isAsciiLetter(link.at(0)))
        return QString();
    for (qsizetype at = 1; at < colon; ++at) {
        const QChar c = link.at(at);
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            return QString();
    }
    return link.left(colon);
}

// The attribute value with its character references decoded, as an HTML reader reads it:
// "p?a=1&amp;b=2" names p?a=1&b=2. A reference the reader would not know stays as written.
QString decodedAttribute(const QString& value)
{
    static const QList<std::pair<QLatin1StringView, QChar>> named = {
        {QLatin1StringView("amp"), u'&'},   {QLatin1StringView("lt"), u'<'},
        {QLatin1StringView("gt"), u'>'},    {QLatin1StringView("quot"), u'"'},
        {QLatin1StringView("apos"), u'\''},
    };
    QString out;
    qsizetype at = 0;
    for (qsizetype amp = value.indexOf(u'&'); amp >= 0; amp = value.indexOf(u'&', at)) {
        out += QStringView(value).mid(at, amp - at);
        at = amp + 1;
        const qsizetype semicolon = value.indexOf(u';', amp);
        const QStringView name =
            semicolon < 0 ? QStringView() : QStringView(value).mid(amp + 1, semicolon - amp - 1);
        QString decoded;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                decoded = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            for (const auto& [entity, character] : named) {
                if (name == entity)
                    decoded = character;
            }
        }
        if (decoded.isNull()) {
            out += u'&';
            continue;
        }
        out += decoded;
        at = semicolon + 1;
    }
    out += QStringView(value).mid(at);
    return out;
}

} // namespace

std::optional<QVariantList> LinksOnPageSourceWorker::urls(BoxSourceObject& box) const
{
    const QString pageText = box.sourceLinksOnPageURL();
    const QUrl page(pageText, QUrl::StrictMode);
    if (pageText.isEmpty() || !page.isValid()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:Unable to make URL:%@\n(please check "
                               "the URL)"),
                {box.title(), pageText}),
            LogPriority::Error);
        box.setHasError(true);
        return std::nullopt;
    }
    // A page that failed to load, a cut one too, gives no links: its front part would.
    QString failure;
    QString charset;
    const QByteArray data = URLMan::loadURL(page, &failure, &charset);
    if (!failure.isNull())
        box.reportFailedLoad(BlockingHttpRequest::displayString(page), failure);
    if (data.isNull() || !failure.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:Unable to load URL:%@\n(possibly "
                               "unable to contact server)"),
                {box.title(), BlockingHttpRequest::displayString(page)}),
            LogPriority::Error);
        box.setHasError(true);
        return std::nullopt;
    }
    if (data.isEmpty())
        return std::nullopt;
    const QString html = PageBodyDecoder::text(data, charset);
    if (html.isEmpty())
        return std::nullopt;

    TextProcessor processor;
    const QVariantList anchors =
        processor
            .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                html, QStringLiteral("<a "), QStringLiteral("</a>"), true, true, true);
    if (anchors.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("BoxSourceObject:doSubprocessLinksOnPage:ERROR/WARNING:"
                                       "TextProcessor returned NO LINKS on page:%@"),
                        {BlockingHttpRequest::displayString(page)}),
            LogPriority::Error);
        box.setHasError(true);
        return std::nullopt;
    }

    QVariantList links;
    QSet<QString> listed; // what the list holds, so a page of many links stays quick
    for (const QVariant& anchorValue : anchors) {
        const QString anchor = anchorValue.toString();
        const std::optional<QString> href = hrefValue(anchor);
        if (!href) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Links On Page:Didn't find a usable URL "
                                   "in %@"),
                    {box.title(), anchor}),
                LogPriority::Verbose);
            continue;
        }
        const QString link = decodedAttribute(*href);
        if (link.isEmpty())
            continue;
        const QString scheme = schemeOf(link);
        if (!scheme.isNull()) {
            // Only web links leave the page: a file or other local URL from a page is refused.
            if (scheme == u"http" || scheme == u"https") {
                links << link;
                listed.insert(link);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Source Object (%@):Links On Page:Unhandled protocol:%@"),
                        {box.title(), scheme}),
                    LogPriority::Minimum);
            }
            continue;
        }
        // A relative reference (a path, "../", "//host/...") resolves against the page as
        // RFC 3986 says, so it keeps the page's scheme and port.
        const QString resolved =
            page.resolved(QUrl(link, QUrl::TolerantMode)).toString(QUrl::FullyEncoded);
        if (!listed.contains(resolved)) {
            links << resolved;
            listed.insert(resolved);
        }
    }
    return links;
}
