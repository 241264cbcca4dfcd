#include "toolkit/foundation/CocoaFormat.h"

#include <QObject>
#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(CocoaFormat, Conversions)
{
    struct Case
    {
        const char* format;
        QVariantList arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"%@ and %@", {"text", 12}, "text and 12"},
        {"%@", {true}, "1"},
        {"%@", {QVariantList{"a", 2}}, "(a, 2)"},
        {"%@", {QVariant()}, "(null)"},
        {"%@|", {QString()}, "|"},
        {"%d %i %u", {-3, 7, 9}, "-3 7 9"},
        {"%ld %lld %lu", {qint64(1) << 40, -5, 6}, "1099511627776 -5 6"},
        {"%d", {2.9}, "2"},
        {"%d", {"41"}, "41"},
        {"%5d|%-5d|%05d", {42, 42, 42}, "   42|42   |00042"},
        {"%f", {1.5}, "1.500000"},
        {"%0.0f seconds", {2.6}, "3 seconds"},
        {"%.2f", {3.14159}, "3.14"},
        {"%8.3f|", {-2.5}, "  -2.500|"},
        {"%e", {12345.678}, "1.234568e+04"},
        {"%g %g", {0.0001, 1e20}, "0.0001 1e+20"},
        {"%c%c", {65, "Bz"}, "AB"},
        {"%s!", {"plain"}, "plain!"},
        {"%-6s|%6@|%.2s", {"ab", "cd", "xyz"}, "ab    |    cd|xy"},
        {"%x %X", {255, 255}, "ff FF"},
        {"100%%", {}, "100%"},
        {"%%d", {5}, "%d"},
        {"%d items", {}, "0 items"},
        {"%@ and %f", {}, "(null) and 0.000000"},
        {"trailing %", {}, "trailing %"},
        {"%y unknown", {"unused"}, "%y unknown"},
        {"%5", {1}, "%5"},
        {"no conversions", {1, 2}, "no conversions"},
        {"%@", {"%d %s %n"}, "%d %s %n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(cocoaFormat(QString::fromUtf8(c.format), c.arguments), c.expected);
    }
}

TEST(CocoaFormat, HugeFieldsStayBounded)
{
    const QString out = cocoaFormat("%99999999999d|%.99999999999f", {1, 1.0});
    EXPECT_LT(out.size(), 2000);
    EXPECT_TRUE(out.contains(u'|'));
}

TEST(CocoaFormat, RealsIgnoreTheUsersLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, when the machine has one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(cocoaFormat("%.1f", {2.5}), "2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(CocoaFormat, ObjectsWithoutTextFormAsNull)
{
    QObject* none = nullptr;
    EXPECT_EQ(cocoaFormat("%@", {QVariant::fromValue(none)}), "(null)");
}

} // namespace
