#pragma once

#include "engine/processors/workers/TextWorker.h"

// Summarize: the text cut down to some of its sentences.
class SummarizeWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }

protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
