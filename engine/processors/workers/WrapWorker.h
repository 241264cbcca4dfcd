#pragma once

#include "engine/processors/workers/ProcessorWorker.h"

// Wrap: a start text before and an end text after every text.
class WrapWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
};
