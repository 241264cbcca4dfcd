#pragma once

#include "engine/processors/workers/ProcessorWorker.h"

// XSLT: a stylesheet applied to every page.
class XSLTWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
};
