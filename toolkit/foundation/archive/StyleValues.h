#pragma once

#include "core/CoreExport.h"

#include <QMetaType>
#include <QString>

#include <array>

// The colour and the font an archive holds (NSColor, NSFont), as plain values of the core:
// reading and writing documents needs no graphics library. The desktop side converts them to
// and from QColor and QFont (toolkit/gui/StyleValueConversions.h).

// A colour in its colour space. Components are kept as 16-bit fractions, the precision a
// colour has always had here, so that a colour read and written again keeps its bytes.
class QUILL_CORE_EXPORT ColorValue
{
public:
    enum class Space : quint8 { Invalid, Rgb, Cmyk };

    // An invalid colour: written as nil.
    ColorValue() = default;
    // Components in 0..1 (clamped), rounded to 16 bits.
    static ColorValue fromRgbF(float red, float green, float blue, float alpha = 1.0f);
    static ColorValue fromCmykF(float cyan, float magenta, float yellow, float black,
                                float alpha = 1.0f);
    // 8-bit components (clamped to 0..255).
    static ColorValue fromRgb(int red, int green, int blue, int alpha = 255);
    // 16-bit components in the space's order: red, green, blue, alpha; or cyan, magenta,
    // yellow, black, alpha.
    static ColorValue fromComponents16(Space space, const std::array<quint16, 5>& components);

    Space space() const { return m_space; }
    bool isValid() const { return m_space != Space::Invalid; }
    const std::array<quint16, 5>& components16() const { return m_components; }
    // Component `index` of the space's order as a fraction, 0..1.
    float componentF(int index) const;
    // The same colour in the RGB space (an invalid colour stays invalid).
    ColorValue toRgb() const;

    bool operator==(const ColorValue& other) const
    {
        return m_space == other.m_space && m_components == other.m_components;
    }

private:
    Space m_space = Space::Invalid;
    std::array<quint16, 5> m_components{};
};

// A font by its name and point size (0 for none given).
struct QUILL_CORE_EXPORT FontValue
{
    QString name;
    double pointSize = 0;
    bool operator==(const FontValue& other) const
    {
        return name == other.name && pointSize == other.pointSize;
    }
};

Q_DECLARE_METATYPE(ColorValue)
Q_DECLARE_METATYPE(FontValue)
