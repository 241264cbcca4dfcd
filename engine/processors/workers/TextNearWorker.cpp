/*
 * Collects the text near each match of the box's search string; an empty search string or a search
 * without an answer gives an invalid QVariant.
 */
#include "engine/processors/workers/TextNearWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/text/TextProcessor.h"

using namespace ProcessorWorkerSupport;

QVariant TextNearWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    TextProcessor tp;
    QString working = text;
    if (box.textNearSearchString().isEmpty())
        return {};
    // A negative distance becomes 0; cast to uint as it is, -1 would turn into 4294967295.
    const auto pieces = tp.textNearInStringWithinPositionedIgnoringCaseAllowingOverlap(
        box.textNearSearchString(), working, uint(qMax(0, box.textNearWithinBytes())),
        box.textNearPositionMethod(), box.textNearIgnoreCase(), box.textNearAllowOverlap());
    return pieces ? matchesResult(*pieces) : QVariant();
}
