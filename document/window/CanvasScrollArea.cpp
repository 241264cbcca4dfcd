#include "document/window/CanvasScrollArea.h"

bool CanvasScrollArea::focusNextPrevChild(bool next)
{
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // What lies inside the canvas still comes into view; the canvas itself is already there.
    QWidget* focus = focusWidget();
    if (focus && focus != widget())
        ensureWidgetVisible(focus);
    return true;
}
