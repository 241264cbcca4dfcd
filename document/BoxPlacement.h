#pragma once

#include <QRectF>
#include <QVariantMap>

#include "engine/BoxBaseObj.h"

class DocumentCanvas;

// Where a document puts a new box: next to a base box while that place is in view, else
// centred in the canvas's visible area (an empty area without a canvas). Model coordinates.
namespace BoxPlacement {

QRectF nextTo(const BoxPtr& base, const DocumentCanvas* canvas);
// The rectangle of a box made from settings: at the origin of their "rect", else next to
// the canvas's current box (the last of the boxes when the current one is none of them).
QRectF forSettings(const QVariantMap& settings, const BoxList& boxes, const DocumentCanvas* canvas);

} // namespace BoxPlacement
