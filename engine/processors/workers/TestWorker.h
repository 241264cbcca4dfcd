#pragma once

#include "engine/processors/workers/ProcessorWorker.h"

// The testing subtype: one console line, and the input passes on.
class TestWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
};
