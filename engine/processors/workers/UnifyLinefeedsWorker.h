#pragma once

#include "engine/processors/workers/TextWorker.h"

// Unify Linefeeds: every line end made the one the settings name.
class UnifyLinefeedsWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }

protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
