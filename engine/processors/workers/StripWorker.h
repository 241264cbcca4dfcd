#pragma once

#include "engine/processors/workers/TextWorker.h"

class TextProcessor;

// Strip: returns, tabs, tags, a character, blank lines and outer white space taken out.
class StripWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }
    // The strip step on one text, in place, as the box's settings ask.
    static void stripTextInPlace(const BoxProcessorObject& box, QString& text, TextProcessor& tp);

    // Every step but a character's and blank lines'.
    bool runsOnLatin1(const BoxProcessorObject& box) const override;
    // Blank lines stripped take the rows they empty with them.
    bool dropsEmptyRows(const BoxProcessorObject& box) const override;

protected:
    TextStepResult transformLatin1(BoxProcessorObject& box, QByteArray& text) const override;
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
};
