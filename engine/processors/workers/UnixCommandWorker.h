#pragma once

#include <QString>
#include <QVariantList>

#include "engine/processors/workers/ProcessorWorker.h"

// UNIX Command: every text run through a program, which reads it and writes the result.
class UnixCommandWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;

private:
    static void runCommandOnText(BoxProcessorObject& box, QString& text);
};
