#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <variant>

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
    // One text: a string, or the Latin-1 bytes that spell one.
    using StepText = std::variant<QString, QByteArray>;
    // The subtype's step on one text, the one way in for the box's run (which counts the
    // call) and for a step run ahead of it: a string, a list of strings, or invalid when it
    // gives nothing. Bytes are worked on as they are when runsOnLatin1, else as their text.
    TextStepResult step(BoxProcessorObject& box, StepText text) const;
    // Whether the step is plain work on the text (no events, no other process, no library
    // that may write on its own), so that a command-line run may apply it to an input as it
    // arrives, ahead of the box's run.
    virtual bool runsAhead() const { return false; }
    // Whether, with the box's settings, the step runs on a text held as the Latin-1 bytes
    // that spell it (transformLatin1).
    virtual bool runsOnLatin1(const BoxProcessorObject&) const { return false; }
    // Whether a row of a table that the step leaves without cells is dropped from it.
    virtual bool dropsEmptyRows(const BoxProcessorObject&) const { return false; }

protected:
    // The subtype's operation on one piece of text, answering as step does.
    virtual QVariant transform(BoxProcessorObject& box, const QString& text) const = 0;
    // The operation on a text held as Latin-1 bytes, when runsOnLatin1: what transform
    // answers for the text the bytes spell. The bytes may be changed in place into those of
    // a text result (copied first while shared).
    virtual TextStepResult transformLatin1(BoxProcessorObject& box, QByteArray& text) const;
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
    // The step on one piece of text of the box's run, counted.
    QVariant countedStep(BoxProcessorObject& box, const QString& text) const;
    QVariant applyTextOperationToPayload(BoxProcessorObject& box, const QVariant& payload,
                                         bool& usable) const;
};
