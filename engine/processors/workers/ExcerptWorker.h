#pragma once

#include "engine/processors/workers/ProcessorWorker.h"

// Excerpt: some characters of each text, or some elements, rows or columns of each list.
class ExcerptWorker : public ProcessorWorker
{
public:
    // A range that cannot be cut is reported on the console, and the input passes on.
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
    // The excerpt; throws ProcessorException for a range that cannot be cut.
    QVariantList excerpt(BoxProcessorObject& box, const QVariantList& input) const;
};
