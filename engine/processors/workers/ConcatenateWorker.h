#pragma once

#include "engine/processors/workers/ProcessorWorker.h"

// Concatenate: every input joined into one text.
class ConcatenateWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
};
