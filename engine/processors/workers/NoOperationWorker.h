#pragma once

#include <QString>

#include "engine/processors/workers/ProcessorWorker.h"

// No operation: the run reports it as unhandled, as it does a subtype it does not know, and
// the input passes on.
class NoOperationWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;

    // The run's line for a subtype it has no work for.
    static void postUnhandled(const QString& subtype);
};
