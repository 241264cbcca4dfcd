#pragma once

#include <QString>
#include <QVariantList>

#include "engine/processors/workers/ProcessorWorker.h"

// Table: the tables of a page, one of them, or one of its cells, as markup or as lists.
class TableWorker : public ProcessorWorker
{
public:
    QVariantList process(BoxProcessorObject& box, const QVariantList& input) const override;

private:
    // A null QString when the text gives nothing.
    static QString tableAsString(BoxProcessorObject& box, const QString& html);
    static QVariantList tableAsArray(BoxProcessorObject& box, const QString& html);
};
