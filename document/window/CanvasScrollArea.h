#pragma once

#include <QScrollArea>

// The document window's scroll area. Tab and Shift-Tab into the canvas keep the view where
// the user scrolled it: a plain QScrollArea counts its own widget among those it brings into
// view on a focus move, and for a canvas larger than the view that centres it, a jump.
class CanvasScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override;
};
