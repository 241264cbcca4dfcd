#pragma once

#include "engine/processors/workers/TextWorker.h"

// Text Near: the text within some characters of each match of a search text.
class TextNearWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }

protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
