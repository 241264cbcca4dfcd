/*
 * Holds ColorValue and FontValue against Qt's own QColor and QFont. The first test builds the same
 * colour both ways and compares components exactly, without a tolerance, because stored bytes
 * depend on them. The second sends values through the conversion functions and back.
 */
#include "toolkit/gui/StyleValueConversions.h"

#include <gtest/gtest.h>

// The archive wrote QColor's components before it had values of its own; the values must
// give the very same components, so that every colour keeps its bytes.
TEST(StyleValueConversions, colourValuesRoundLikeQColor)
{
    // QColor keeps these components in 16 bits, so the list has values that rounding moves: 1e-6 *
    // 65535 is about 0.07 and becomes 0, while 0.99999 gives 65534 and must not turn into full
    // intensity.
    const float fractions[] = {0.0f, 1e-6f, 0.2f, 0.3f, 0.5f, 0.999f, 0.99999f, 1.0f, 1.0f / 3.0f};
    for (float f : fractions) {
        SCOPED_TRACE(f);
        const ColorValue rgb = ColorValue::fromRgbF(f, 1.0f - f, f / 2, f);
        const QColor qrgb = QColor::fromRgbF(f, 1.0f - f, f / 2, f);
        EXPECT_EQ(rgb.componentF(0), qrgb.redF());
        EXPECT_EQ(rgb.componentF(1), qrgb.greenF());
        EXPECT_EQ(rgb.componentF(2), qrgb.blueF());
        EXPECT_EQ(rgb.componentF(3), qrgb.alphaF());

        const ColorValue cmyk = ColorValue::fromCmykF(f, 1.0f - f, f / 2, f / 3, 1.0f - f);
        const QColor qcmyk = QColor::fromCmykF(f, 1.0f - f, f / 2, f / 3, 1.0f - f);
        float c = 0, m = 0, y = 0, k = 0, a = 0;
        qcmyk.getCmykF(&c, &m, &y, &k, &a);
        EXPECT_EQ(cmyk.componentF(0), c);
        EXPECT_EQ(cmyk.componentF(3), k);
        EXPECT_EQ(cmyk.componentF(4), a);
        // The RGB form (the coloured HTML of a styled text) matches too.
        EXPECT_EQ(toQColor(cmyk.toRgb()), qcmyk.toRgb());
    }
    for (int byte : {0, 1, 10, 127, 128, 254, 255})
        EXPECT_EQ(toQColor(ColorValue::fromRgb(byte, 255 - byte, byte, 255)),
                  QColor(byte, 255 - byte, byte, 255));
}

TEST(StyleValueConversions, coloursAndFontsConvertBothWaysWithoutLoss)
{
    // The second colour has 16-bit components that 8 bits could not hold, and the last is invalid
    // and must stay invalid.
    const QColor colours[] = {QColor(10, 20, 30), QColor::fromRgba64(1, 2, 65534, 40000),
                              QColor::fromCmykF(0.1f, 0.2f, 0.3f, 0.4f, 0.5f), QColor()};
    for (const QColor& colour : colours) {
        SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString());
        const ColorValue value = colorValueFromQColor(colour);
        EXPECT_EQ(value.isValid(), colour.isValid());
        EXPECT_EQ(toQColor(value), colour);
    }
    // Other spaces are kept as RGB.
    const QColor hsv = QColor::fromHsv(200, 100, 50);
    EXPECT_EQ(colorValueFromQColor(hsv).space(), ColorValue::Space::Rgb);
    // QColor equality also compares the colour space, so the HSV original has to be turned into
    // RGB before comparing.
    EXPECT_EQ(toQColor(colorValueFromQColor(hsv)), hsv.toRgb());

    QFont sized(QStringLiteral("DejaVu Sans"));
    sized.setPointSizeF(10.5);
    EXPECT_EQ(fontValueFromQFont(sized), (FontValue{QStringLiteral("DejaVu Sans"), 10.5}));
    EXPECT_EQ(toQFont(FontValue{QStringLiteral("DejaVu Sans"), 10.5}), sized);
    EXPECT_EQ(toQFont(FontValue{QStringLiteral("Courier"), 0}).family(), QStringLiteral("Courier"));
}
