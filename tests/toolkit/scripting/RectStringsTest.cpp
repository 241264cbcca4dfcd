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
} // namespace
