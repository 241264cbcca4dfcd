#pragma once

#include <QVariantList>

class BoxProcessorObject;

// The worker of one processor subtype: it reads its settings from the box and turns the
// box's input (its value array) into the output the box hands on. Errors set the box's
// error flag and go to the log and the console, as the run has always reported them.
class ProcessorWorker
{
public:
    virtual ~ProcessorWorker() = default;

    virtual QVariantList process(BoxProcessorObject& box, const QVariantList& input) const = 0;
};
