#include "engine/sources/workers/LinksOnPageSourceWorker.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/network/QUILAnalyst.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/text/TextProcessor.h"

namespace {

// The first text between two double quotes, whatever attribute holds it.
std::optional<QString> firstQuotedText(const QString& anchor)
{
    const qsizetype open = anchor.indexOf(u'"');
    const qsizetype close = open < 0 ? -1 : anchor.indexOf(u'"', open + 1);
    if (close < 0)
        return std::nullopt;
    return anchor.mid(open + 1, close - open - 1);
}

// Where relative links of a page start: the page's URL text with its last path component
// dropped, or the page itself when it has no path. Built for the page's own scheme, so an
// https page keeps https.
struct LinkBase
{
    QString folder; // joined with "/" and a relative link
    QString serverRoot; // scheme, host and port, joined with a root-relative link
};

LinkBase linkBaseOf(const QUrl& page)
{
    const QString text = page.toString(QUrl::FullyEncoded);
    const QString scheme = page.scheme();
    const QString folder = QUILAnalyst::stringByDeletingLastPathComponent(text);
    LinkBase base;
    if (folder == scheme + u':')
        base.folder = text.endsWith(u'/') ? text.chopped(1) : text;
    else
        base.folder =
            QString(folder).replace(scheme + QStringLiteral(":/"), scheme + QStringLiteral("://"));
    // The port stays: a root-relative link names the same server as its page.
    base.serverRoot = scheme + QStringLiteral("://") + page.host(QUrl::FullyEncoded);
    if (page.port() >= 0)
        base.serverRoot += u':' + QString::number(page.port());
    return base;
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
            5);
        box.setHasError(true);
        return std::nullopt;
    }
    // A page that failed to load, a cut one too, gives no links: its front part would.
    QString failure;
    const QByteArray data = URLMan::loadURL(page, &failure);
    if (!failure.isNull())
        box.reportFailedLoad(BlockingHttpRequest::displayString(page), failure);
    if (data.isNull() || !failure.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:Unable to load URL:%@\n(possibly "
                               "unable to contact server)"),
                {box.title(), BlockingHttpRequest::displayString(page)}),
            5);
        box.setHasError(true);
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString html = utf8.decode(data);
    if (utf8.hasError() || html.isEmpty())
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
            5);
        box.setHasError(true);
        return std::nullopt;
    }

    const LinkBase base = linkBaseOf(page);
    QVariantList links;
    QSet<QString> listed; // what the list holds, so a page of many links stays quick
    for (const QVariant& anchorValue : anchors) {
        const QString anchor = anchorValue.toString();
        const std::optional<QString> quoted = firstQuotedText(anchor);
        if (!quoted) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Links On Page:Didn't find a usable URL "
                                   "in %@"),
                    {box.title(), anchor}),
                1);
            continue;
        }
        const QString link = *quoted;
        if (link.isEmpty())
            continue;
        const qsizetype colon = link.indexOf(u':');
        if (colon >= 0) {
            // Only web links leave the page: a file or other local URL from a page is refused.
            const QString scheme = link.left(colon);
            if (scheme == u"http" || scheme == u"https") {
                links << link;
                listed.insert(link);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Source Object (%@):Links On Page:Unhandled protocol:%@"),
                        {box.title(), scheme}),
                    3);
            }
            continue;
        }
        QString resolved;
        if (link.startsWith(QStringLiteral("./"))) {
            resolved = base.folder + u'/' + link.split(u'/', Qt::SkipEmptyParts).mid(1).join(u'/');
        } else if (link.startsWith(u'.')) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Ojbect (%@):Links On Page:VAZ:Links On Page currently "
                                   "only handles leaf parts from \"./\" (single dotslash) links, "
                                   "please contact the developer."),
                    {box.title()}),
                4);
            continue;
        } else if (link.startsWith(u'/')) {
            resolved = base.serverRoot + link;
        } else {
            resolved = base.folder + u'/' + link;
        }
        if (!listed.contains(resolved)) {
            links << resolved;
            listed.insert(resolved);
        }
    }
    return links;
}
