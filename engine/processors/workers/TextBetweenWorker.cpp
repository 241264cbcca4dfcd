#include "engine/processors/workers/TextBetweenWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

using namespace ProcessorWorkerSupport;

QVariant TextBetweenWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    TextProcessor tp;
    QString working = text;
    const QString kind = box.subtype();
    if (working.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor (%@):WARNING:There was no source data on which to "
                               "perform %@."),
                {box.title(), kind}),
            1);
        return {};
    }
    // An empty start text matches nothing.
    const QVariantList matches = box.startString().isEmpty()
        ? QVariantList()
        : tp.doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
            working, box.startString(), box.endString(), box.textbtwnIgnoreCase(),
            box.textbtwnIncludeStart(), box.textbtwnIncludeEnd());
    if (matches.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor (%@):WARNING:An input failed to match any text between "
                               "in %d characters of source data."),
                {box.title(), int(working.size())}),
            1);
        return {};
    }
    return matchesResult(matches);
}
