/*
 * Turns the box's curl settings into one request map, has CURLMan run it and hands the output on
 * as the source's data. start() fills the map first and then meets three possible stops in turn: a
 * user name without a password, empty output, and an error status. The first stop comes before
 * curl is run at all. The last one depends on SourceWorkerSupport::errorsTravelAsData(): when that
 * is true, the failure is reported and the body is still added as data.
 */
#include "engine/sources/workers/CURLSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorkerSupport.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/CURLMan.h"
#include "toolkit/network/NetworkErrors.h"

void CURLSourceWorker::start(BoxSourceObject& box) const
{
    QVariantMap request{{QStringLiteral("URL"), box.sourceCURLURL()},
                        {QStringLiteral("User"), box.sourceCURLUser()}};
    // A password stored without a user name is ignored, so the map gets a Password entry only when
    // both are set.
    const QString password = box.sourceCURLUser().isEmpty() ? QString() : box.sourceCURLPassword();
    if (!password.isEmpty())
        request.insert(QStringLiteral("Password"), password);
    // curl would wait for a password on its terminal, which a run does not have.
    const bool mustNotRun = !box.sourceCURLUser().isEmpty() && password.isEmpty();
    if (mustNotRun)
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):WARNING:CURL configured with username but no "
                               "password, will cause CURL to hang waiting."),
                {box.title()}),
            LogPriority::Quiet);
    const auto yesNo = [](bool flag) {
        return flag ? QStringLiteral("YES") : QStringLiteral("NO");
    };
    request.insert(QStringLiteral("DataReturned"), box.sourceCURLWhatDataReturned());
    request.insert(QStringLiteral("ShouldFollow"), yesNo(box.sourceCURLShouldFollow()));
    request.insert(QStringLiteral("User-Agent"), box.sourceCURLUserAgent());
    request.insert(QStringLiteral("Cookie"), box.sourceCURLCookie());
    request.insert(QStringLiteral("Referer"), box.sourceCURLReferer());
    request.insert(QStringLiteral("HeaderLines"), box.sourceCURLHeaderLines());
    // Any form method other than SourceCURLFormPost gives NO here. FormData goes into the map
    // either way.
    request.insert(QStringLiteral("POST"),
                   yesNo(box.sourceCURLWhichFormMethod() == SourceCURLFormPost));
    request.insert(QStringLiteral("FormData"), box.sourceCURLFormData());

    if (mustNotRun) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):CURL:Error, when using a username, a password "
                               "must also be specified."),
                {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    int status = 0;
    const QString output = CURLMan::doCURL(request, &status);
    // Tested before the status, so an answer without a body fails here even with status 200.
    if (output.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":CURL:Error loading URL %@."),
                        {box.title(), box.sourceCURLURL()}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    // A redirect that curl was told not to follow is the answer asked for.
    const bool redirectKept = status / 100 == 3 && !box.sourceCURLShouldFollow();
    // With following off, a 302 gives 302 / 100 == 3, so its text goes on as data. With following
    // on, a 3xx status gets no such exemption.
    if (isErrorStatus(status) && !redirectKept) {
        box.reportFailedLoad(box.sourceCURLURL(), httpStatusText(status));
        if (!SourceWorkerSupport::errorsTravelAsData())
            return;
    }
    const auto object = addData(box, output, box.sourceCURLURL());
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object (%@):CURL:Loaded %d bytes from %@"),
                    {box.title(), object->boxDataSize(), object->boxSourceURL()}),
        LogPriority::Verbose);
}
