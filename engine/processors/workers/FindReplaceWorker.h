#pragma once

#include "engine/processors/workers/TextWorker.h"

// Find and Replace: every match of the find text, literal or a pattern, replaced.
class FindReplaceWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }

protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
