#pragma once

#include "engine/processors/workers/TextWorker.h"

// Text Between: every piece of text between a start and an end text.
class TextBetweenWorker : public TextWorker
{
public:
    bool runsAhead() const override { return true; }
    // A text held as Latin-1 bytes is searched as those bytes, never widened whole.
    bool runsOnLatin1(const BoxProcessorObject& box) const override;

protected:
    TextStepResult transformLatin1(BoxProcessorObject& box, QByteArray& text) const override;
    QVariant transform(BoxProcessorObject& box, const QString& text) const override;
    std::optional<QVariant> transformBytes(BoxProcessorObject& box,
                                           const QByteArray& bytes) const override;
};
