#pragma once

#include "engine/processors/workers/TextWorker.h"

// Regular Expression: the matches of a pattern.
class RegexWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }

protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
