/*
 * Checks the scripting helpers as plain functions from input to result: type tests on variants,
 * phrases for time spans, value descriptions and XML property lists. Most tests walk a table of
 * cases and name the current one with SCOPED_TRACE, so a failure tells which row broke. Where a
 * helper reports on the console, a ConsoleCapture is set up before the call and its lines are
 * compared afterwards. The property list tests use both directions, writing XML and reading it
 * back, and then the input that each direction refuses.
 */
#include "toolkit/foundation/Console.h"
#include "toolkit/scripting/DateMan.h"
#include "toolkit/scripting/NSDataPList.h"
#include "toolkit/scripting/NSDictionaryPListData.h"
#include "toolkit/scripting/NSObjectClassTests.h"
#include "toolkit/scripting/ScriptMan.h"
#include "toolkit/scripting/SelfTestFailure.h"
#include "toolkit/scripting/ValueDescription.h"

#include <QDateTime>
#include <QPoint>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "tests/support/ConsoleCapture.h"
#include "tests/support/DeepValues.h"

namespace {

TEST(KindTests, ArraysAndStrings)
{
    struct Case
    {
        const char* name;
        QVariant value;
        bool array, string;
    };
    // The answer must follow the stored type and not what QVariant could convert to: a QByteArray
    // or an int converts to a string, yet neither counts as one. Empty containers keep their kind,
    // and nil is neither.
    const Case cases[] = {
        {"empty list", QVariantList(), true, false},
        {"string list", QStringList{"a"}, true, false},
        {"string", QStringLiteral("a"), false, true},
        {"empty string", QString(""), false, true},
        {"raw bytes", QByteArray("a"), false, false},
        {"number", 3, false, false},
        {"dictionary", QVariantMap{{"a", 1}}, false, false},
        {"nil", QVariant(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isArray(c.value), c.array);
        EXPECT_EQ(isString(c.value), c.string);
    }
}

TEST(DateManPhrases, DayBoundaries)
{
    const double day = 86400.0;
    struct Case
    {
        double seconds;
        const char* phrase;
    };
    // Both ends of the bands are tried: 33 to 61 days is "more than a month", 62 to 92 "a few
    // months", 93 to 181 "almost six months", 182 to 364 "more than six months". The 100 seconds
    // added to 61 days are dropped by rounding down, so that span stays below the 62 day limit.
    const Case cases[] = {
        {0, "less than a month."},
        {32 * day, "less than a month."},
        {33 * day, "more than a month."},
        {61 * day + 100, "more than a month."},
        {62 * day, "a few months."},
        {92 * day, "a few months."},
        {93 * day, "almost six months."},
        {181 * day, "almost six months."},
        {182 * day, "more than six months."},
        {364 * day, "more than six months."},
        {365 * day, "more than a year."},
        {-40 * day, "more than a month."},
        // Rounded down before the sign is dropped: just under 33 days back counts as 33.
        {-32 * day - 1, "more than a month."},
        {-1, "less than a month."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DateMan::daysToNearestMonthOrSo(c.seconds), QString::fromLatin1(c.phrase));
    }
}

TEST(ScriptManRunner, AnswersAnErrorTextWithoutAppleScript)
{
    // A well-formed script, three words that are no script and a null string get the same error
    // prefix, so the answer doesn't depend on the script's content.
    for (const QString& script :
         {QStringLiteral("return \"x\""), QStringLiteral("one two three"), QString()}) {
        const QString answer = ScriptMan::doAppleScript(script);
        EXPECT_TRUE(answer.startsWith("AppleScript Error (-1750): ")) << answer.toStdString();
        EXPECT_FALSE(answer.isNull());
    }
    // Capturing starts after the loop above, so the exact comparison below covers just the
    // self-test's own lines.
    ConsoleCapture console;
    EXPECT_NO_THROW(ScriptMan::doTestAppleScript());
    EXPECT_EQ(console.lines(),
              (QStringList{"ScriptMan:doTestAppleScript:script one (snippet):PASS",
                           "ScriptMan:doTestAppleScript:script two (testing error result):PASS"}));
}

TEST(ValueDescriptions, NestedValuesAreWrittenAsTheyNest)
{
    struct Case
    {
        const char* name;
        QVariant value;
        QString text;
    };
    // Lists use round brackets with commas between items, dictionaries use braces with a semicolon
    // after each entry. True is written as 1 and bytes as hex in angle brackets.
    const Case cases[] = {
        {"nil", QVariant(), "(null)"},
        {"flat list", QVariantList{1, "a", true}, "(1, a, 1)"},
        {"empty list and dictionary", QVariantList{QVariantList(), QVariantMap()}, "((), {})"},
        {"dictionary in a list in a dictionary",
         QVariantMap{{"a", QVariantList{QVariantMap{{"b", QByteArray("\x01")}}, 2}}, {"c", 3}},
         "{a = ({b = <01>; }, 2); c = 3; }"},
        {"string list", QStringList{"x", "y"}, "(x, y)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ValueDescription::describe(c.value), c.text);
    }
    // As deep as a document's settings can be, on a stack that recursion per level exhausts.
    QVariant deep = DeepValues::nestedDictionaries(100000);
    QString text;
    // Only the description runs on the small stack; building and releasing the value stay outside
    // it.
    DeepValues::onSmallStack([&] { text = ValueDescription::describe(deep); });
    EXPECT_TRUE(text.startsWith("{k = {k = {k = ")) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains("{leaf = bottom; }; password = secret; }"));
    // One brace for each of the 100000 levels and one for the innermost {leaf = bottom; }, so no
    // level was cut off or skipped.
    EXPECT_EQ(text.count(u'{'), 100001);
    // Ordinary destruction of nested variants goes one call deeper per level, so the value is
    // given back through the helper. The checks above are EXPECT, not ASSERT, so that this line is
    // reached even when they fail.
    DeepValues::release(deep);
}

TEST(PropertyLists, RoundTripEveryKind)
{
    const QDateTime date(QDate(2007, 3, 4), QTime(5, 6, 7), QTimeZone::utc());
    // The values include those that are easily damaged on the way: an integer beyond 32 bits, a
    // zero byte that needs the explicit length 3, and text with a non-ASCII letter and characters
    // that XML must escape.
    const QVariantMap plist{
        {"CurrentAppVersionNumber", QStringLiteral("1.2.3")},
        {"flag", true},
        {"count", 42},
        {"negative", -7},
        {"big", qint64(1) << 40},
        {"ratio", 2.5},
        {"when", date},
        {"bytes", QByteArray("\x00\x01\xff", 3)},
        {"list", QVariantList{QStringLiteral("a"), QVariantMap{{"k", QStringLiteral("ü & <v>")}}}},
        {"empty", QVariantMap()},
    };
    const QByteArray xml = NSDictionaryPListData::xmlDataFromPropertyList(plist);
    ASSERT_TRUE(xml.contains("<plist")) << xml.constData();
    const QVariant back = NSDataPList::propertyListFromXML(xml);
    // The type is checked first because toMap() on a variant of another kind just gives an empty
    // map, which would hide the real cause.
    ASSERT_EQ(back.typeId(), QMetaType::QVariantMap);
    EXPECT_EQ(back.toMap(), plist);
}

TEST(PropertyLists, RefusesWhatIsNoXMLPropertyList)
{
    // 2000 arrays, properly opened and closed, so the nesting depth is the only reason to refuse
    // this document.
    QByteArray deep;
    for (int i = 0; i < 2000; ++i)
        deep += "<array>";
    for (int i = 0; i < 2000; ++i)
        deep += "</array>";
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
    struct Case
    {
        const char* name;
        QByteArray data;
    };
    // The binary case passes its length, 8 characters and 3 bytes, since a plain C string would
    // end at the first zero byte.
    const Case cases[] = {
        {"plain text", "just some words"},
        {"empty", QByteArray()},
        {"binary property list", QByteArray("bplist00\x08\x00\x00", 11)},
        {"truncated", header + "<dict><key>a</key><string>b"},
        {"nested too deeply", header + deep + "</plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        EXPECT_FALSE(NSDataPList::propertyListFromXML(c.data).isValid());
        // Exactly one line per refusal. This must be an ASSERT, as the next check reads the first
        // line.
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(console.lines()[0].startsWith("Error loading from Property List: "));
    }
}

TEST(PropertyLists, NoXMLForValuesOfOtherKinds)
{
    // One capture serves both calls, so the two lines expected at the end are one for the nil
    // inside a dictionary and one for the bare QPoint.
    ConsoleCapture console;
    EXPECT_TRUE(
        NSDictionaryPListData::xmlDataFromPropertyList(QVariantMap{{"a", QVariant()}}).isNull());
    EXPECT_TRUE(
        NSDictionaryPListData::xmlDataFromPropertyList(QVariant::fromValue(QPoint(1, 2))).isNull());
    EXPECT_EQ(console.lines().size(), 2);
}
} // namespace
