#pragma once

#include "core/CoreExport.h"

#include <QRectF>
#include <QString>

// The platform's rectangle string form "{{x, y}, {w, h}}", in which box frames travel in
// settings dictionaries and archives.
class QUILL_CORE_EXPORT RectStrings
{
public:
    // Each value as the platform prints a single-precision number ("%g").
    static QString NSStringFromRect(const QRectF& rect);
    // The first four numbers found, in the order x, y, width, height; missing ones are 0,
    // so any text gives a rectangle (all zero for text without numbers).
    static QRectF NSRectFromString(const QString& text);
};
