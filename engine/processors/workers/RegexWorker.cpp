#include "engine/processors/workers/RegexWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

using namespace ProcessorWorkerSupport;

QVariant RegexWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    TextProcessor tp;
    QString working = text;
    const auto matches = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        working, box.regexString(), box.regexExtended(), box.regexIgnoreCase(),
        box.regexUseNewlines());
    if (!matches) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):REGEX:nil result, Got ERROR from Text "
                               "Processor:%@"),
                {box.title(), tp.lastError()}),
            5);
        return {};
    }
    return matchesResult(*matches);
}
