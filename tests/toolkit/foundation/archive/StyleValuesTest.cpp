/*
 * Passes colours and fonts through the archiver and the unarchiver and compares what comes back
 * with the original or, for a font without a size, with a stated replacement. A separate test uses
 * the colour type alone, to fix how its components are clamped, rounded and converted to RGB.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

QVariant roundTrip(const QVariant& value)
{
    return Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(value));
}

} // namespace

TEST(StyleValues, coloursKeepTheirSpaceComponentsAndBytes)
{
    struct Case
    {
        const char* what;
        ColorValue colour;
    };
    const Case cases[] = {
        {"8-bit rgb", ColorValue::fromRgb(10, 20, 30)},
        {"translucent", ColorValue::fromRgb(255, 0, 128, 64)},
        {"fractions", ColorValue::fromRgbF(0.3f, 0.5f, 0.999f, 0.25f)},
        {"cmyk", ColorValue::fromCmykF(0.1f, 0.2f, 0.3f, 0.4f, 0.5f)},
        {"black and white ends", ColorValue::fromRgbF(0.0f, 1.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes =
            Archiver::archivedDataWithRootObject(QVariant::fromValue(c.colour));
        const QVariant back = Unarchiver::unarchiveObjectWithData(bytes);
        // The type is asserted first because value<ColorValue>() on a variant of another type
        // yields a default colour, which would make the next failure misleading.
        ASSERT_EQ(back.metaType(), QMetaType::fromType<ColorValue>());
        EXPECT_EQ(back.value<ColorValue>(), c.colour);
        EXPECT_EQ(Archiver::archivedDataWithRootObject(back), bytes);
    }
    // An invalid colour is nil.
    EXPECT_FALSE(roundTrip(QVariant::fromValue(ColorValue())).isValid());
}

TEST(StyleValues, componentsAreClampedAndRoundedTo16Bits)
{
    // Out-of-range fractions clamp to 0 and 65535 and NaN becomes 0. The alpha 0.5 gives 32767.5,
    // which rounds up to 32768; the fifth component stays 0 for RGB.
    EXPECT_EQ(ColorValue::fromRgbF(-1.0f, 2.0f, std::nanf(""), 0.5f).components16(),
              (std::array<quint16, 5>{0, 65535, 0, 32768, 0}));
    // An 8-bit component is scaled by 257, so 1 becomes 257 and 255 becomes 65535; -5 and 300 end
    // at the limits.
    EXPECT_EQ(ColorValue::fromRgb(-5, 300, 1, 0).components16(),
              (std::array<quint16, 5>{0, 65535, 257, 0, 0}));
    // Pure black ink is black; no ink is white; alpha stays.
    EXPECT_EQ(ColorValue::fromCmykF(0.3f, 0.6f, 0.9f, 1.0f, 0.5f).toRgb(),
              ColorValue::fromRgbF(0, 0, 0, 0.5f));
    EXPECT_EQ(ColorValue::fromCmykF(0, 0, 0, 0).toRgb(), ColorValue::fromRgb(255, 255, 255));
    EXPECT_FALSE(ColorValue().toRgb().isValid());
}

TEST(StyleValues, fontsKeepNameAndSizeAndAnUnsetSizeIsWrittenAsTwelve)
{
    struct Case
    {
        FontValue font;
        // Kept apart from the input because size 0 comes back as 12, while 9 and 10.5 return
        // unchanged.
        FontValue expected;
    };
    const Case cases[] = {
        {{QStringLiteral("Monaco"), 9}, {QStringLiteral("Monaco"), 9}},
        {{QStringLiteral("Zapf \u00e9 Dingbats"), 10.5},
         {QStringLiteral("Zapf \u00e9 Dingbats"), 10.5}},
        {{QStringLiteral("Courier"), 0}, {QStringLiteral("Courier"), 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.name.toStdString());
        const QVariant back = roundTrip(QVariant::fromValue(c.font));
        ASSERT_EQ(back.metaType(), QMetaType::fromType<FontValue>());
        EXPECT_EQ(back.value<FontValue>(), c.expected);
    }
}
