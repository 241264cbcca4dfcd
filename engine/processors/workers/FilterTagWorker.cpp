/*
 * Runs one tag filter over the text of each data object and wraps what comes back in a new data
 * object. The tag and the mode are read from the box and the parsing is left to TextProcessor. An
 * input element without string data is logged and left out, so the output can be shorter than the
 * input.
 */
#include "engine/processors/workers/FilterTagWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/CocoaFormat.h"

using namespace ProcessorWorkerSupport;

QVariantList FilterTagWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty())
        return input;
    // Any setting other than FilterTagRemove counts as keeping the tag.
    const bool extracting = box.filterTagFilterType() != FilterTagRemove;

    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        const QVariant payload = d ? d->boxDataObject() : element;
        if (!d || !isString(payload)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object (%@):Filter Tag encountered an unhandled "
                                   "class of data (%@)"),
                    {box.title(), ValueDescription::className(payload)}),
                LogPriority::Quiet);
            continue;
        }
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        TextProcessor tp;
        const QString result = tp.removeTagFromThisHTMLOmittingTagContentsReturningTags(
            box.removeTagChosenTagString(), payload.toString(), !box.removeTagShouldRemoveTagOnly(),
            extracting);
        // A null result becomes an invalid QVariant, while an empty string stays a string.
        n->setBoxDataObject(result.isNull() ? QVariant() : QVariant(result));
        output.append(BoxDataObj::toVariant(n));
    }
    return output;
}
