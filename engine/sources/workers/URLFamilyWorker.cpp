/*
 * Asks the subclass for its URLs and hands them to the box, which starts the loads. No list and an
 * empty list both raise the error flag, but only a missing one ends the run here.
 */
#include "engine/sources/workers/URLFamilyWorker.h"

#include <utility>

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

void URLFamilyWorker::start(BoxSourceObject& box) const
{
    std::optional<QVariantList> list = urls(box);
    if (!list || list->isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":No URLs were loaded."), {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
    }
    if (!list) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral(
                            "Source Object (%@):Process:ERROR:expecting a list of URLs, got nil."),
                        {box.title()}),
            LogPriority::Quiet);
        return;
    }
    // An empty list still reaches this call. The list is moved from, so it must not be read
    // afterwards.
    box.doProcessArrayOfURLs(std::move(*list));
}
