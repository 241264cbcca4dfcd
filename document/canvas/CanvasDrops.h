#pragma once

#include <QPointF>
#include <QStringList>

class MyDocument;
class QMimeData;

// What the canvas takes from a drop: folders, files, URLs, plain text and RTF, each made
// into a source box by the document.
class CanvasDrops
{
public:
    // The drag kinds taken: plain text, RTF and URI lists (file names and URLs).
    static QStringList handledTypes();
    static bool offersHandledType(const QMimeData* data);
    // Makes the source boxes of a drop at a model point, all with the same rect of the box
    // size; false when nothing was handled.
    static bool performDragOperation(const QMimeData* data, QPointF modelPoint,
                                     MyDocument* document, double boxSize);
};
