#pragma once

#include "engine/processors/workers/TextWorker.h"

// Find and Replace: every match of the find text, literal or a pattern, replaced.
class FindReplaceWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }

    // A literal find text in ASCII, replaced by one in Latin-1.
    bool runsOnLatin1(const BoxProcessorObject& box) const override;

protected:
    TextStepResult transformLatin1(BoxProcessorObject& box, QByteArray& text) const override;
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
