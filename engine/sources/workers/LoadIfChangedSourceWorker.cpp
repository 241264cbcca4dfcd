/*
 * Fetches the header and body of one URL in a single request and adds the body to the box only
 * when the page seems to differ from the stored record. The record, a map held by the box, carries
 * the URL, the last header, the body length and the time of storing. A run reads it first,
 * compares the new reply against it and replaces it only after deciding to load. A failed request,
 * an error status or an unchanged page leaves the old record in place, so the next run compares
 * against the same state.
 */
#include "engine/sources/workers/LoadIfChangedSourceWorker.h"

#include <QDateTime>

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/CURLMan.h"
#include "toolkit/network/NetworkErrors.h"
#include "toolkit/network/QUILAnalyst.h"
#include "toolkit/text/TextProcessor.h"

void LoadIfChangedSourceWorker::start(BoxSourceObject& box) const
{
    const QVariantMap record = box.sourceLoadIfChangedSettings();
    const QString url = record.value(QStringLiteral("url")).toString();
    // A record without a "url" entry ends here too, since a missing key reads as an empty string.
    if (url.isEmpty()) {
        Console::log("BoxSourceObject", "doSubprocessLoadIfChanged", Console::Error,
                     QStringLiteral("No URL set."));
        box.setHasError(true);
        return;
    }
    // The header arrives as the ASCII it is and the body decoded as any page, so the body's
    // length counts its characters.
    int status = 0;
    const QString reply = CURLMan::doCURL(
        {{QStringLiteral("URL"), url}, {QStringLiteral("DataReturned"), 2}}, &status);
    if (reply.isEmpty()) {
        Console::log("BoxSourceObject", "doSubprocessLoadIfChanged", Console::Error,
                     cocoaFormat(QStringLiteral("getting header for site %@"), {url}));
        box.setHasError(true);
        return;
    }
    QString header;
    QString body;
    // The first blank line separates header from body. For "HTTP/1.1 200 OK\r\n\r\nabc" it is
    // found at 15, so the header takes the first 19 characters, blank line included, and the body
    // is "abc". Later blank lines stay in the body.
    const qsizetype endOfHeader = reply.indexOf(QStringLiteral("\r\n\r\n"));
    const bool replyUsable = endOfHeader >= 0;
    if (replyUsable) {
        header = reply.left(endOfHeader + 4);
        body = reply.mid(endOfHeader + 4);
    } else {
        Console::log(
            "BoxSourceObject", "doSubprocessLoadIfChanged", Console::Debug,
            cocoaFormat(QStringLiteral("WARNING:no endOfHeaderRange found:resultString:%@"),
                        {reply}));
        TextProcessor::doTestCharactersFactory(reply.left(512));
    }

    // This test must come before the comparison and the storing below, or an error page's header
    // and length would replace those of the page.
    if (isErrorStatus(status)) {
        // An error page says nothing of the page watched: the record stays as it was.
        box.reportFailedLoad(url, httpStatusText(status));
        if (SourceWorkerSupport::errorsTravelAsData() && !body.isEmpty())
            addData(box, body, url);
        return;
    }

    const QString bodySizeKey = QStringLiteral("bodysize");
    // The branches run from least to most evidence. Without a stored header, with a header
    // difference, or without a stored length, control falls through to the load. Lengths are
    // compared only when the headers show no difference: with 5120 stored, a body of 5120
    // characters ends the run and one of 5121 loads.
    if (!record.contains(QStringLiteral("header"))) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):Load if Changed:No saved header info found, "
                               "will force update."),
                {box.title()}),
            LogPriority::Info);
    } else if (!QUILAnalyst::compareHeaderWithHeader(
                    header, record.value(QStringLiteral("header")).toString())
                    .isEmpty()) {
        // A validator changed: load.
    } else if (!record.contains(bodySizeKey)) {
        Console::log(
            "BoxSourceObject", "doSubprocessLoadIfChanged", Console::Debug,
            cocoaFormat(QStringLiteral("WARNING:No old content length? (forcing update)"), {}));
    } else if (body.size() == record.value(bodySizeKey).toLongLong()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object (%@):Load If Changed:URL unchanged:%@"),
                        {box.title(), url}),
            LogPriority::Info);
        // Returning here adds no data and leaves "lastcheck" at the time of the last stored load,
        // not of this check.
        box.setFoundNothingNew(true);
        return;
    }

    // The whole record is replaced, so the URL has to be written back for the next run to find it.
    // This happens before the empty-body test, so a length of 0 is recorded as well.
    box.setSourceLoadIfChangedSettings({{QStringLiteral("url"), url},
                                        {QStringLiteral("header"), header},
                                        {QStringLiteral("lastcheck"), QDateTime::currentDateTime()},
                                        {bodySizeKey, static_cast<int>(body.size())}});
    if (!replyUsable)
        box.setHasError(true);
    // An empty body adds no data object; for a reply that did split into header and body this is a
    // warning and sets no error flag.
    if (body.isEmpty()) {
        Console::log("BoxSourceObject", "doSubprocessLoadIfChanged", Console::Warning,
                     cocoaFormat(QStringLiteral("Result body was zero-length."), {}));
        return;
    }
    addData(box, body, url);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object (%@):Load If Changed:Loaded %d bytes from changed "
                           "URL:%@"),
            {box.title(), body.size(), url}),
        LogPriority::Verbose);
}
