#pragma once

#include "toolkit/foundation/archive/StyleValues.h"

#include <QColor>
#include <QFont>

// The one place where the archive's colour and font values meet QColor and QFont.
// Both directions keep every component exactly (16 bits, as QColor holds them).
QColor toQColor(const ColorValue& colour);
ColorValue colorValueFromQColor(const QColor& colour);
QFont toQFont(const FontValue& font);
FontValue fontValueFromQFont(const QFont& font);
