#pragma once

#include "engine/processors/workers/TextWorker.h"

// Unify Linefeeds: every line end made the one the settings name.
class UnifyLinefeedsWorker : public TextWorker
{
protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
