/*
 * Runs the box's pattern over a text and returns the matches found. Two entry points, one for
 * QString and one for Latin-1 bytes, read the same four settings and meet in resultOf, which turns
 * the match table into a value or logs why there is none.
 */
#include "engine/processors/workers/RegexWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/text/TextTable.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

using namespace ProcessorWorkerSupport;

namespace {

// A missing table means the search failed. tp has to be the processor that ran it, because the log
// line takes its last error.
QVariant resultOf(BoxProcessorObject& box, const TextProcessor& tp,
                  const std::optional<TextTable>& matches)
{
    if (!matches) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):REGEX:nil result, Got ERROR from Text "
                               "Processor:%@"),
                {box.title(), tp.lastError()}),
            LogPriority::Error);
        return {};
    }
    return matchesResult(*matches);
}

} // namespace

QVariant RegexWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    TextProcessor tp;
    const auto matches = tp.doRegexTableOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        text, box.regexString(), box.regexExtended(), box.regexIgnoreCase(),
        box.regexUseNewlines());
    return resultOf(box, tp, matches);
}

TextStepResult RegexWorker::transformLatin1(BoxProcessorObject& box, QByteArray& text) const
{
    TextProcessor tp;
    const auto matches = tp.doRegexOnLatin1UsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        text, box.regexString(), box.regexExtended(), box.regexIgnoreCase(),
        box.regexUseNewlines());
    // The matches travel as a value; the slot for Latin-1 text stays empty.
    return {resultOf(box, tp, matches), std::nullopt};
}
