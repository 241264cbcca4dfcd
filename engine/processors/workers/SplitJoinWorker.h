#pragma once

#include "engine/processors/workers/ProcessorWorker.h"

// Split/Join: a text split at a delimiter into a list, or a list joined into a text.
class SplitJoinWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
};
