#include "toolkit/scripting/RectStrings.h"

#include <gtest/gtest.h>

namespace {
TEST(RectStrings, WritesThePlatformForm)
{
    struct Case
    {
        QRectF rect;
        const char* text;
    };
    const Case cases[] = {
        {QRectF(0, 0, 0, 0), "{{0, 0}, {0, 0}}"},
        {QRectF(10, 20.5, 100, 50), "{{10, 20.5}, {100, 50}}"},
        {QRectF(-3, -0.25, 1e7, 0.1), "{{-3, -0.25}, {1e+07, 0.1}}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectStrings::NSStringFromRect(c.rect), QString::fromLatin1(c.text));
        EXPECT_EQ(RectStrings::NSRectFromString(QString::fromLatin1(c.text)).toRect(),
                  c.rect.toRect());
    }
}

TEST(RectStrings, ReadsLenientlyAndNeverFails)
{
    struct Case
    {
        const char* text;
        QRectF rect;
    };
    const Case cases[] = {
        {"{{1.5, 2}, {3, 4}}", QRectF(1.5, 2, 3, 4)},
        {"{{1,2},{3,4}}", QRectF(1, 2, 3, 4)},
        {"{{7, 8}}", QRectF(7, 8, 0, 0)},
        {"no numbers", QRectF()},
        {"", QRectF()},
        {"{{1e999, 2}, {3, 4}}", QRectF(0, 2, 3, 4)}, // out of range reads as 0
        {"{{1, 2}, {3, 4}, {5, 6}}", QRectF(1, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RectStrings::NSRectFromString(QString::fromLatin1(c.text)), c.rect);
    }
}

// What a number is: an optional sign, digits with an optional point and fraction (or a point
// and digits), an optional exponent with digits; anything else separates numbers.
TEST(RectStrings, FindsNumbersWhereverTheyStand)
{
    struct Case
    {
        QString text;
        QRectF rect;
    };
    const Case cases[] = {
        {QStringLiteral("{{1., .5}, {-.25, +3}}"), QRectF(1, 0.5, -0.25, 3)},
        {QStringLiteral("{{1e3, 2E-2}, {1.5e+2, 4}}"), QRectF(1000, 0.02f, 150, 4)},
        // An exponent without digits is no exponent; its letter separates.
        {QStringLiteral("3e, 4e+, 5e-x6"), QRectF(3, 4, 5, 6)},
        {QStringLiteral("1e5e5 1.2.3"), QRectF(1e5, 5, 1.2f, 0.3f)},
        {QStringLiteral("{{--5, +-6}, {., -.}} 7"), QRectF(-5, -6, 7, 0)},
        {QStringLiteral("x1y2z3w4v5"), QRectF(1, 2, 3, 4)},
        {QStringLiteral("0x10 007"), QRectF(0, 10, 7, 0)},
        {QStringLiteral("  12\t\n"), QRectF(12, 0, 0, 0)},
        // Beyond single precision reads as 0, below it as 0 too; a subnormal float is kept.
        {QStringLiteral("{{3.5e38, -1e39}, {1e-50, 1e-40}}"), QRectF(0, 0, 0, double(1e-40f))},
        // Only ASCII digits are digits.
        {QStringLiteral("{{\u0661, 2}, {\uff13, 4}}"), QRectF(2, 4, 0, 0)},
        {QStringLiteral("\u00e9 1 \U0001F600 2"), QRectF(1, 2, 0, 0)},
        // Text that is not valid UTF-16 has no numbers at all.
        {QString(QChar(0xd800)) + QStringLiteral("{{1, 2}, {3, 4}}"), QRectF()},
        {QStringLiteral("{{1, 2}, {3, 4}}") + QChar(0xdc00), QRectF()},
        {QStringLiteral("1 2 3 4") + QChar(0xdbff) + QChar(0xdfff), QRectF(1, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(RectStrings::NSRectFromString(c.text), c.rect);
    }
}
} // namespace
