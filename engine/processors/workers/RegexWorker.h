/*
 * Matches the box's pattern against text held as QString or as Latin-1 bytes.
 */
#pragma once

#include "engine/processors/workers/TextWorker.h"

// Regular Expression: the matches of a pattern.
class RegexWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }

    // Holds for any pattern and flags, so the box is not consulted.
    bool runsOnLatin1(const BoxProcessorObject&) const override { return true; }

protected:
    TextStepResult transformLatin1(BoxProcessorObject& box, QByteArray& text) const override;
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
