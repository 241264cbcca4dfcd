#include "engine/processors/workers/TextBetweenWorker.h"

#include <functional>

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/text/PageText.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

using namespace ProcessorWorkerSupport;

namespace {

// The result over an input of `characters` characters, whose pieces matchesOf finds.
QVariant textBetweenResult(const BoxProcessorObject& box, qsizetype characters,
                           const std::function<QVariantList()>& matchesOf)
{
    if (characters == 0) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor (%@):WARNING:There was no source data on which to "
                               "perform %@."),
                {box.title(), box.subtype()}),
            1);
        return {};
    }
    // An empty start text matches nothing.
    const QVariantList matches = box.startString().isEmpty() ? QVariantList() : matchesOf();
    if (matches.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor (%@):WARNING:An input failed to match any text "
                                       "between in %d characters of source data."),
                        {box.title(), int(characters)}),
            1);
        return {};
    }
    return matchesResult(matches);
}

} // namespace

QVariant TextBetweenWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    TextProcessor tp;
    return textBetweenResult(box, text.size(), [&] {
        return tp
            .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                text, box.startString(), box.endString(), box.textbtwnIgnoreCase(),
                box.textbtwnIncludeStart(), box.textbtwnIncludeEnd());
    });
}

std::optional<QVariant> TextBetweenWorker::transformBytes(BoxProcessorObject& box,
                                                          const QByteArray& bytes) const
{
    const PageText page(bytes, PageText::Reading::Utf8OrLatin1);
    const Qt::CaseSensitivity cs =
        box.textbtwnIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!page.searchesLikeText(box.startString(), cs)
        || !page.searchesLikeText(box.endString(), cs))
        return std::nullopt;
    countCall();
    TextProcessor tp;
    return textBetweenResult(box, page.textLength(), [&] {
        return tp
            .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                page, box.startString(), box.endString(), box.textbtwnIgnoreCase(),
                box.textbtwnIncludeStart(), box.textbtwnIncludeEnd());
    });
}
