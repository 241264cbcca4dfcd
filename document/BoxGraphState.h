#pragma once

#include <QList>
#include <QRectF>

#include "engine/BoxBaseObj.h"

// The document's graph at one moment: its boxes in order, each with its place and both
// connection lists in order. Undo steps keep one from before and one after an edit; the boxes
// are held, so a box an edit took out can come back.
struct BoxGraphState
{
    struct Entry
    {
        BoxPtr box;
        QRectF rect;
        BoxList ins;
        BoxList outs;
        bool operator==(const Entry&) const = default;
    };
    QList<Entry> entries;
    bool operator==(const BoxGraphState&) const = default;
};
