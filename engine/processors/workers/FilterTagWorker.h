#pragma once

#include "engine/processors/workers/ProcessorWorker.h"

// Filter Tag: one tag removed from a page, or only that tag kept.
class FilterTagWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
};
