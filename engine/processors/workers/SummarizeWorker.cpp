/*
 * Shortens a text to the number of sentences the box asks for, but passes it through unchanged
 * when its length suggests it is already that short.
 */
#include "engine/processors/workers/SummarizeWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

QVariant SummarizeWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    // Counts 24 characters a sentence, widened before multiplying so a large setting can't
    // overflow int. For 3 sentences, 72 characters pass unchanged and 73 are summarized.
    const qint64 estimate = qint64(box.summarizeNumSentences()) * 24;
    if (text.size() <= estimate) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):Summarize:Input was shorter (%d chars) than "
                               "requested number of sentences (est. %d chars), not "
                               "summarizing."),
                {box.title(), int(text.size()), estimate}),
            LogPriority::Info);
        return text;
    }
    const QString summary =
        TextProcessor::summarizeIntoSentences(text, box.summarizeNumSentences());
    return summary.isNull() ? QVariant() : QVariant(summary);
}
