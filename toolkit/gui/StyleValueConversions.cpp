/*
 * Converts colours and fonts between the archive's value types and Qt's, one pair of functions for
 * each. An invalid colour stays invalid both ways.
 */
#include "toolkit/gui/StyleValueConversions.h"

QColor toQColor(const ColorValue& colour)
{
    const std::array<quint16, 5>& c = colour.components16();
    switch (colour.space()) {
    case ColorValue::Space::Rgb: return QColor::fromRgba64(c[0], c[1], c[2], c[3]);
    case ColorValue::Space::Cmyk:
        return QColor::fromCmykF(colour.componentF(0), colour.componentF(1), colour.componentF(2),
                                 colour.componentF(3), colour.componentF(4));
    case ColorValue::Space::Invalid: break;
    }
    return QColor();
}

ColorValue colorValueFromQColor(const QColor& colour)
{
    if (!colour.isValid())
        return ColorValue();
    if (colour.spec() == QColor::Cmyk) {
        // CMYK is read in its own model, as a detour through RGB would lose the original
        // components.
        float c = 0, m = 0, y = 0, k = 0, a = 0;
        colour.getCmykF(&c, &m, &y, &k, &a);
        return ColorValue::fromCmykF(c, m, y, k, a);
    }
    // Other models, such as HSV, become RGB here; the unused fifth component is 0.
    const QRgba64 rgb = colour.toRgb().rgba64();
    return ColorValue::fromComponents16(ColorValue::Space::Rgb,
                                        {rgb.red(), rgb.green(), rgb.blue(), rgb.alpha(), 0});
}

QFont toQFont(const FontValue& font)
{
    QFont converted(font.name);
    if (font.pointSize > 0)
        converted.setPointSizeF(font.pointSize);
    return converted;
}

FontValue fontValueFromQFont(const QFont& font)
{
    // A font sized in pixels reports -1 points and is stored as 0, which toQFont takes as no size
    // set.
    return FontValue{font.family(), font.pointSizeF() > 0 ? font.pointSizeF() : 0};
}
