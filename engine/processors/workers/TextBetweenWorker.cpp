/*
 * Cuts the pieces between the box's start and end texts out of a string, a raw page or Latin-1
 * bytes, all through one template. A string goes in as it is; the two byte forms are wrapped in a
 * PageText, once searchesPageLikeText has agreed that the bytes can stand in for the text. Empty
 * input and a search without matches are logged and give an invalid QVariant, which TextWorker
 * leaves out of its output.
 */
#include "engine/processors/workers/TextBetweenWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/text/PageText.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/text/TextTable.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

using namespace ProcessorWorkerSupport;

namespace {

void logNoSourceData(const BoxProcessorObject& box)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Processor (%@):WARNING:There was no source data on which to "
                                   "perform %@."),
                    {box.title(), box.subtype()}),
        LogPriority::Verbose);
}

void logNoMatch(const BoxProcessorObject& box, qsizetype characters)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Processor (%@):WARNING:An input failed to match any text "
                                   "between in %d characters of source data."),
                    {box.title(), int(characters)}),
        LogPriority::Verbose);
}

// The result over a text, or over a page whose matches are cut straight from its bytes into
// one table; the input holds so many characters.
template <typename Input>
QVariant textBetweenResult(BoxProcessorObject& box, const Input& input, qsizetype characters)
{
    if (characters == 0) {
        logNoSourceData(box);
        return {};
    }
    using Matches =
        decltype(TextProcessor()
                     .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                         input, QString(), QString(), false, false, false));
    // An empty start text matches nothing.
    const Matches matches = box.startString().isEmpty()
        ? Matches()
        : TextProcessor()
              .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                  input, box.startString(), box.endString(), box.textbtwnIgnoreCase(),
                  box.textbtwnIncludeStart(), box.textbtwnIncludeEnd());
    if (matches.isEmpty()) {
        logNoMatch(box, characters);
        return {};
    }
    return matchesResult(matches);
}

// Both texts must be searchable in the bytes under the box's case setting. If either is not, the
// work falls back to the decoded text.
bool searchesPageLikeText(const BoxProcessorObject& box, const PageText& page)
{
    const Qt::CaseSensitivity cs =
        box.textbtwnIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return page.searchesLikeText(box.startString(), cs)
        && page.searchesLikeText(box.endString(), cs);
}

} // namespace

QVariant TextBetweenWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    return textBetweenResult(box, text, text.size());
}

std::optional<QVariant> TextBetweenWorker::transformBytes(BoxProcessorObject& box,
                                                          const QByteArray& bytes) const
{
    const PageText page(bytes, PageText::Reading::Utf8OrLatin1);
    // This has to come before countCall: on nullopt the caller decodes the payload and runs
    // countedStep, which counts the call itself.
    if (!searchesPageLikeText(box, page))
        return std::nullopt;
    countCall();
    // An invalid QVariant inside the optional still counts as an answer, so a page without matches
    // is not decoded and searched again.
    return textBetweenResult(box, page, page.textLength());
}

bool TextBetweenWorker::runsOnLatin1(const BoxProcessorObject& box) const
{
    // Asked with an empty page, so the answer depends on the box's settings and the Latin-1
    // reading, not on one input's content.
    return searchesPageLikeText(box, PageText(QByteArray(), PageText::Reading::Latin1));
}

TextStepResult TextBetweenWorker::transformLatin1(BoxProcessorObject& box, QByteArray& text) const
{
    const PageText page(text, PageText::Reading::Latin1);
    // The caller has already counted this call. Matches go back as a value, so the Latin-1 half of
    // the result stays empty.
    return {textBetweenResult(box, page, page.textLength()), std::nullopt};
}
