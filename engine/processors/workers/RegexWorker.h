#pragma once

#include "engine/processors/workers/TextWorker.h"

// Regular Expression: the matches of a pattern.
class RegexWorker : public TextWorker
{
protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
