#pragma once

#include <QString>
#include <QVariantList>

#include "engine/processors/workers/ProcessorWorker.h"

// Conditional: every text tested, then passed, blocked or replaced as the test says.
class ConditionalWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;

    // The text to pass on, or a null QString to drop it.
    static QString testText(const BoxProcessorObject& box, const QString& text);
};
