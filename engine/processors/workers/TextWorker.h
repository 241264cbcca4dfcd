#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

class BoxDataObj;

#include "engine/processors/TextStepResult.h"
#include "engine/processors/workers/ProcessorWorker.h"

// The text family's walk, shared by the subtypes that work on one piece of text at a time:
// every string of every data object of the input, at any depth, goes through the subtype's
// transform; a raw payload is read as text first.
class TextWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;
    // One piece of text: a string, a list of strings, or invalid when it gives nothing.
    // Counts the call on the shared counter and lets the interface breathe now and then.
    QVariant processText(BoxProcessorObject& box, const QString& text) const;
    // Whether the step is plain work on the text (no events, no other process, no library
    // that may write on its own), so that a command-line run may apply it to an input as it
    // arrives, ahead of the box's run.
    virtual bool runsAhead() const { return false; }
    // The same without counting the call: the step run ahead of the box's run.
    QVariant step(BoxProcessorObject& box, const QString& text) const
    {
        return transform(box, text);
    }
    // Whether, with the box's settings, the step runs on a text held as the Latin-1 bytes
    // that spell it (transformLatin1).
    virtual bool runsOnLatin1(const BoxProcessorObject&) const { return false; }
    // The step on such a text, when runsOnLatin1, without counting the call: what transform
    // answers for the text the bytes spell. The bytes may be changed in place into those of
    // a text result (copied first while shared). A step that changes them writes no line,
    // and leaves them as they were when it throws.
    virtual TextStepResult transformLatin1(BoxProcessorObject& box, QByteArray& text) const;
    // Whether a row of a table that the step leaves without cells is dropped from it.
    virtual bool dropsEmptyRows(const BoxProcessorObject&) const { return false; }

protected:
    // The subtype's operation on one piece of text, answering as processText does.
    virtual QVariant transform(BoxProcessorObject& box, const QString& text) const = 0;
    // The result straight from a raw payload, for the subtypes that only cut pieces out of
    // it: a large page is then never decoded whole. Nothing when the decoded text is needed.
    virtual std::optional<QVariant> transformBytes(BoxProcessorObject& box,
                                                   const QByteArray& bytes) const;
    // Counts a call on the shared counter and lets the interface breathe now and then.
    static void countCall();

private:
    // The step on the payload of `object` when it is a text held as Latin-1 bytes and the
    // step runs on those; counts the call. The payload is taken out of an object that the
    // box may use up.
    std::optional<TextStepResult> processLatin1(BoxProcessorObject& box, BoxDataObj& object,
                                                bool useUp) const;
    QVariant applyTextOperationToPayload(BoxProcessorObject& box, const QVariant& payload,
                                         bool& usable) const;
};
