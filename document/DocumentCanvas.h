#pragma once

#include "core/CoreExport.h"

#include <QRectF>

#include "engine/BoxBaseObj.h"

// What the document asks of the canvas that shows it when it places a box. The canvas
// implements it and attaches itself to its document; a document without one (a headless
// run, a test) places boxes in an empty visible area and keeps requested rectangles as they
// are. All rectangles are in the model's coordinates (y up).
class QUILL_CORE_EXPORT DocumentCanvas
{
public:
    virtual ~DocumentCanvas() = default;
    // The part of the canvas the user sees.
    virtual QRectF visibleRect() const = 0;
    // The canvas's one path for a box's rectangle: it may keep, move or snap the request,
    // and sets the result through the document.
    virtual void setRectForBoxObj(const QRectF& rect, const BoxPtr& box) = 0;
    // The current box that menus and edit actions act on, or none.
    virtual BoxPtr currentlySelectedBoxObject() const = 0;

    // A rectangle of a's size centred in b.
    static QRectF centerThisRectInThisRect(const QRectF& a, const QRectF& b)
    {
        return QRectF(b.x() + b.width() / 2 - a.width() / 2,
                      b.y() + b.height() / 2 - a.height() / 2, a.width(), a.height());
    }
};
