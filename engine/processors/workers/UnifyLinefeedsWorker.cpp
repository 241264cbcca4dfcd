/*
 * Turns one text's line ends into the form the setting names, or returns an invalid QVariant when
 * there is no setting or no result.
 */
#include "engine/processors/workers/UnifyLinefeedsWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/text/TextProcessor.h"

using namespace ProcessorWorkerSupport;

QVariant UnifyLinefeedsWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    if (box.unifyLFSetting().isEmpty()) {
        console("doSubprocessUsingTPOnDataObjsSubprocessor", Console::Error,
                QStringLiteral("unifyLFSetting NOT SET, returning nil"));
        return {};
    }
    const QString unified = TextProcessor::unifyLinefeedsTo(text, box.unifyLFSetting());
    // A null string becomes invalid; an empty, non-null one is kept as a result.
    return unified.isNull() ? QVariant() : QVariant(unified);
}
