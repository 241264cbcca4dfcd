/*
 * Logs the box's subtype as unhandled and returns the input list unchanged.
 */
#include "engine/processors/workers/NoOperationWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

QVariantList NoOperationWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    postUnhandled(box.subtype());
    return input;
}

// Needs no box or worker, just the subtype, and logs at Error priority without touching an error
// flag.
void NoOperationWorker::postUnhandled(const QString& subtype)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Processor Object:Do Subprocess:Warning:Unhandled Subtype:%@"),
                    {subtype}),
        LogPriority::Error);
}
