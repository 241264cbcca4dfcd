/*
 * Builds colours from fractions, bytes or ready 16-bit components; the factories all end in
 * fromComponents16, which clears the slots a space does not use. Fractions are scaled by 65535 in
 * both directions, and toRgb folds the black of a CMYK colour into its other inks.
 */
#include "toolkit/foundation/archive/StyleValues.h"

#include <QtGlobal>

#include <limits>

namespace {

constexpr float kFull = float(std::numeric_limits<quint16>::max());

quint16 fraction16(float value)
{
    // Negated so that NaN, for which every comparison is false, also gives 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return std::numeric_limits<quint16>::max();
    return quint16(qRound(value * kFull));
}

quint16 byte16(int value)
{
    // Repeats the byte in both halves: 0x80 becomes 0x8080, and 255 exactly 65535.
    return quint16(qBound(0, value, 255) * 0x101);
}

} // namespace

ColorValue ColorValue::fromRgbF(float red, float green, float blue, float alpha)
{
    return fromComponents16(
        Space::Rgb, {fraction16(red), fraction16(green), fraction16(blue), fraction16(alpha), 0});
}

ColorValue ColorValue::fromCmykF(float cyan, float magenta, float yellow, float black, float alpha)
{
    return fromComponents16(Space::Cmyk,
                            {fraction16(cyan), fraction16(magenta), fraction16(yellow),
                             fraction16(black), fraction16(alpha)});
}

ColorValue ColorValue::fromRgb(int red, int green, int blue, int alpha)
{
    return fromComponents16(Space::Rgb,
                            {byte16(red), byte16(green), byte16(blue), byte16(alpha), 0});
}

ColorValue ColorValue::fromComponents16(Space space, const std::array<quint16, 5>& components)
{
    ColorValue colour;
    colour.m_space = space;
    if (space != Space::Invalid)
        colour.m_components = components;
    // RGB has four components; a stray fifth would make operator== tell equal colours apart.
    if (space == Space::Rgb)
        colour.m_components[4] = 0;
    return colour;
}

float ColorValue::componentF(int index) const
{
    if (index < 0 || index >= int(m_components.size()))
        return 0.0f;
    return float(m_components[size_t(index)]) / kFull;
}

ColorValue ColorValue::toRgb() const
{
    if (m_space != Space::Cmyk)
        return *this;
    const float black = componentF(3);
    // Cyan 0.5 with black 0.5 gives red 1 - (0.5 * 0.5 + 0.5) = 0.25.
    auto channel = [&](int index) {
        return quint16(qRound((1.0f - (componentF(index) * (1.0f - black) + black)) * kFull));
    };
    return fromComponents16(Space::Rgb, {channel(0), channel(1), channel(2), m_components[4], 0});
}
