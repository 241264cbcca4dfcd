/*
 * Builds a document of boxes in separate chains of up to 100, one chain to a row, each starting at
 * a source, and returns it as DocumentFile writes it.
 */
#include "bench/support/LargeDocument.h"

#include "document/DocumentFile.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"

QByteArray LargeDocument::data(int count, bool enabled)
{
    constexpr int perRow = 100;
    BoxList boxes;
    boxes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int column = i % perRow;
        // The final box closes a short row: of 250, box 249 is a result. Of 201, box 200 stays a
        // source, as column 0 is tested first.
        const bool last = column == perRow - 1 || i == count - 1;
        BoxPtr box;
        if (column == 0)
            box = std::make_shared<BoxSourceObject>();
        else if (last)
            box = std::make_shared<BoxResultObject>();
        else
            box = std::make_shared<BoxProcessorObject>();
        box->setType(column == 0
                         ? QStringLiteral("Source")
                         : (last ? QStringLiteral("Results") : QStringLiteral("Processor")));
        box->setTitle(QStringLiteral("Box %1").arg(i));
        box->setIsEnabled(enabled);
        box->setRect(QRectF(32 + column * 96, 32 + (i / perRow) * 96, 64, 64));
        if (column > 0) {
            // The new box is not appended yet, so last() is its left neighbour.
            boxes.last()->addOutConnection(box);
            box->addInConnection(boxes.last());
        }
        boxes.append(box);
    }
    return DocumentFile::dataOfBoxes(boxes);
}
