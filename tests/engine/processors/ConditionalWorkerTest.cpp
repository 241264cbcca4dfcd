/*
 * Tests the Conditional subtype at two levels: a parameterised suite passes single strings to
 * ConditionalWorker::testText, and the plain tests run whole value arrays through runWorker. A
 * single text has three kinds of result: a null string means dropped, an empty one means passed on
 * as empty, and anything else is the new text. The array tests show what this does to payloads: a
 * dropped text removes its element, while a dropped cell is removed from its list and the list
 * stays, even when empty.
 */
#include "engine/processors/BoxProcessorObject.h"

#include <gtest/gtest.h>

#include "engine/processors/workers/ConditionalWorker.h"
#include "tests/engine/processors/WorkerTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "toolkit/foundation/archive/StyledText.h"

using namespace WorkerTestSupport;

namespace {

// The position is the number handed to setConditionalMatchType, from 0 for Equals to 5 for
// RegexNowhere, so the order must not change. One case uses 9 as a test that does not exist.
enum { Equals, NotEquals, Contains, NotContains, Regex, RegexNowhere };
// Passed on as numbers too: 0, 1 and 2. One case uses 5 as an unknown action.
enum { Pass, Block, Replace };

// The constructor lets a case list just its leading settings and take defaults for the rest. To
// set a late one, such as the replacement, a case has to write out those before it.
struct ConditionSettings
{
    ConditionSettings(int test = Contains, QString match = {}, bool ignoreCase = true,
                      int action = Pass, int scope = 0, bool passEmpty = false,
                      QString replacement = {})
        : test(test), match(match), ignoreCase(ignoreCase), action(action), scope(scope),
          passEmpty(passEmpty), replacement(replacement)
    {
    }
    int test;
    QString match;
    bool ignoreCase;
    int action;
    // 0 acts on the whole text, 1 on the matched parts: with "abc" as match text, "xABCx" passes
    // whole at 0 and as "ABC" at 1. Replacing at 0 depends on the test: "foo" containing "o" is
    // replaced entirely, but a regex replaces just its matches, so "xaby" becomes "xbay".
    int scope;
    // Makes a blocked text come out as an empty string instead of being dropped.
    bool passEmpty;
    // Escapes such as a backslash and n are converted, and with a regex test $1 and $2 insert the
    // groups.
    QString replacement;
};

// Writes all seven settings, so a box prepared here does not depend on its own defaults for them.
void apply(BoxProcessorObject& box, const ConditionSettings& s)
{
    box.setConditionalMatchType(s.test);
    box.setConditionalMatchString(s.match);
    box.setConditionalIgnoreCase(s.ignoreCase);
    box.setConditionalThenActionType(s.action);
    box.setConditionalThenActionScope(s.scope);
    box.setConditionalShouldPassEmpty(s.passEmpty);
    box.setConditionalReplaceText(s.replacement);
}

struct ConditionCase
{
    // Also becomes part of the test name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    ConditionSettings settings;
    QString input;
    QString expected; // null: the text is dropped
};

class ConditionalTest : public ::testing::TestWithParam<ConditionCase>
{ };

// Calls the worker's function directly on one string; no value array is involved, so a dropped
// text shows up as a null result.
TEST_P(ConditionalTest, OneText)
{
    const ConditionCase& c = GetParam();
    auto box = makeProcessor(QStringLiteral("Conditional"));
    apply(*box, c.settings);
    ConsoleCapture console;
    LogCapture log;

    const QString result = ConditionalWorker::testText(*box, c.input);

    // QString compares null and empty as equal, so the next check alone would accept a dropped
    // text where an empty one is expected, or the reverse.
    EXPECT_EQ(result.isNull(), c.expected.isNull()) << result.toStdString();
    EXPECT_EQ(result, c.expected);
    // Holds for each case, including patterns that do not compile and unknown tests or actions.
    EXPECT_FALSE(box->hasError());
}

// A default-constructed QString is null. Cases that expect an empty result use
// QString::fromLatin1(""), which is empty but not null.
const QString dropped;

// A pattern that does not compile matches nothing, so Regex drops the text and RegexNowhere passes
// it. A negative test that holds has no matched part: passing at scope 1 then gives the whole
// text, blocking at scope 1 gives nothing. Literal blocking cuts exact text only: removing "a.c("
// from "xa.c(yabc(" leaves "xyabc(", as the dot does not stand for the b.
INSTANTIATE_TEST_SUITE_P(
    Tests, ConditionalTest,
    ::testing::Values(
        ConditionCase{"ContainsPassesWhole",
                      {Contains, QStringLiteral("abc")},
                      QStringLiteral("xABCx"),
                      QStringLiteral("xABCx")},
        ConditionCase{"ContainsDropsOthers",
                      {Contains, QStringLiteral("abc")},
                      QStringLiteral("xyz"),
                      dropped},
        ConditionCase{"ContainsPassesMatchedPartAsWritten",
                      {Contains, QStringLiteral("abc"), true, Pass, 1},
                      QStringLiteral("xABCx"),
                      QStringLiteral("ABC")},
        ConditionCase{"ContainsRespectsCase",
                      {Contains, QStringLiteral("abc"), false},
                      QStringLiteral("xABCx"),
                      dropped},
        ConditionCase{"EqualsIgnoringCase",
                      {Equals, QStringLiteral("abc")},
                      QStringLiteral("ABC"),
                      QStringLiteral("ABC")},
        ConditionCase{"EqualsWithCase",
                      {Equals, QStringLiteral("abc"), false},
                      QStringLiteral("ABC"),
                      dropped},
        ConditionCase{"NotEquals",
                      {NotEquals, QStringLiteral("abc")},
                      QStringLiteral("abd"),
                      QStringLiteral("abd")},
        ConditionCase{"NotContains",
                      {NotContains, QStringLiteral("q")},
                      QStringLiteral("abc"),
                      QStringLiteral("abc")},
        ConditionCase{
            "NotContainsFails", {NotContains, QStringLiteral("b")}, QStringLiteral("abc"), dropped},
        ConditionCase{"RegexAnythingPasses",
                      {Regex, QStringLiteral(".+")},
                      QStringLiteral("z"),
                      QStringLiteral("z")},
        ConditionCase{"RegexMatchedPart",
                      {Regex, QStringLiteral("[0-9]+"), true, Pass, 1},
                      QStringLiteral("ab 123 cd 45"),
                      QStringLiteral("123")},
        ConditionCase{"RegexNowhere",
                      {RegexNowhere, QStringLiteral("[0-9]")},
                      QStringLiteral("abc"),
                      QStringLiteral("abc")},
        ConditionCase{"InvalidRegexMatchesNothing",
                      {Regex, QStringLiteral("(")},
                      QStringLiteral("a(b"),
                      dropped},
        ConditionCase{"InvalidRegexMatchesNowhere",
                      {RegexNowhere, QStringLiteral("(")},
                      QStringLiteral("a(b"),
                      QStringLiteral("a(b")},
        ConditionCase{
            "UnknownTestNeverHolds", {9, QStringLiteral("a")}, QStringLiteral("a"), dropped},
        ConditionCase{"EscapesInMatchText",
                      {Contains, QStringLiteral("\\t")},
                      QStringLiteral("a\tb"),
                      QStringLiteral("a\tb")},
        ConditionCase{"MatchedPartOfNegativeTestIsWholeText",
                      {NotContains, QStringLiteral("q"), true, Pass, 1},
                      QStringLiteral("abc"),
                      QStringLiteral("abc")},
        ConditionCase{"BlockWholeDrops",
                      {Contains, QStringLiteral("b"), true, Block},
                      QStringLiteral("abc"),
                      dropped},
        ConditionCase{"BlockWholePassesEmpty",
                      {Contains, QStringLiteral("b"), true, Block, 0, true},
                      QStringLiteral("abc"),
                      QString::fromLatin1("")},
        ConditionCase{"BlockMatchedParts",
                      {Contains, QStringLiteral("b"), true, Block, 1},
                      QStringLiteral("abcb"),
                      QStringLiteral("ac")},
        // A literal test blocks literally: the dot and the parenthesis are no pattern.
        ConditionCase{"BlockLiteralIsNotAPattern",
                      {Contains, QStringLiteral("a.c("), true, Block, 1},
                      QStringLiteral("xa.c(yabc("),
                      QStringLiteral("xyabc(")},
        ConditionCase{"BlockLiteralIgnoringCase",
                      {Contains, QStringLiteral("b"), true, Block, 1},
                      QStringLiteral("aBcb"),
                      QStringLiteral("ac")},
        ConditionCase{"BlockRegexParts",
                      {Regex, QStringLiteral("[0-9]"), true, Block, 1},
                      QStringLiteral("a1b22c"),
                      QStringLiteral("abc")},
        ConditionCase{"BlockPartsOfNegativeTestGivesNothing",
                      {NotContains, QStringLiteral("q"), true, Block, 1},
                      QStringLiteral("abc"),
                      dropped},
        ConditionCase{
            "ReplaceRegexWithGroups",
            {Regex, QStringLiteral("(a)(b)"), true, Replace, 0, false, QStringLiteral("$2$1")},
            QStringLiteral("xaby"),
            QStringLiteral("xbay")},
        ConditionCase{
            "ReplaceWholeTextOnEquality",
            {Equals, QStringLiteral("old"), true, Replace, 0, false, QStringLiteral("new\\n")},
            QStringLiteral("OLD"),
            QStringLiteral("new\n")},
        ConditionCase{"ReplaceWithEmptyText",
                      {Contains, QStringLiteral("o"), true, Replace},
                      QStringLiteral("foo"),
                      QString::fromLatin1("")},
        ConditionCase{"UnknownActionGivesNothing",
                      {Contains, QStringLiteral("o"), true, 5},
                      QStringLiteral("foo"),
                      dropped},
        ConditionCase{"EmptyTextAlwaysPasses",
                      {Contains, QStringLiteral("zzz"), true, Block},
                      QString::fromLatin1(""),
                      QString::fromLatin1("")}),
    [](const ::testing::TestParamInfo<ConditionCase>& info) {
        return std::string(info.param.name);
    });

// No settings are applied, so the test rests on a new box having an empty match text.
TEST(ConditionalWorker, EmptyMatchTextBlocksEveryNonEmptyText)
{
    auto box = makeProcessor(QStringLiteral("Conditional"));
    box->setValueArray({dataObject(QStringLiteral("a")), dataObject(QStringLiteral("b")),
                        dataObject(QString::fromLatin1(""))});
    LogCapture log;

    box->runWorker();

    // Only the third element is left, because an empty text is returned before any condition can
    // drop it.
    EXPECT_EQ(payloads(*box), list({QString::fromLatin1("")}));
    int warnings = 0;
    // The comparison counts as 0 or 1, so this adds one for each matching line. Only the start of
    // the text is compared.
    for (const LogCapture::Line& line : log.lines())
        warnings += line.priority == 4
            && line.text.startsWith(QStringLiteral("Conditional Processor test string was empty."));
    // One warning for each of the two non-empty texts; the empty one adds none and gets the
    // priority 1 notice below instead.
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        1,
        QStringLiteral("Processor Object (P):Conditional Subprocessor:Input was nil or "
                       "zero-length, returning untouched.")}));
}

TEST(ConditionalWorker, PayloadShapes)
{
    auto box = makeProcessor(QStringLiteral("Conditional"));
    // The remaining settings take their defaults: case is ignored and a text that matches passes
    // whole.
    apply(*box, {Contains, QStringLiteral("keep")});
    const QString keep = QStringLiteral("keep me");
    const QString other = QStringLiteral("other");
    // Eleven elements go in and seven come out. The two "other" texts, the styled text and the
    // object without a payload disappear. The list of two "other" strings stays as an empty list,
    // {keep, other} shrinks to {keep}, the table keeps both rows with the first one empty, and the
    // list nested three deep becomes an empty list.
    box->setValueArray({dataObject(keep.toLatin1()), dataObject(QByteArray("keep \xff")),
                        dataObject(other.toLatin1()), dataObject(keep), dataObject(other),
                        dataObject(list({other, other})), dataObject(list({keep, other})),
                        dataObject(list({list({other}), list({keep, other})})),
                        dataObject(list({list({list({keep})})})),
                        dataObject(QVariant::fromValue(StyledText(keep))), dataObject(QVariant())});
    // A data object without payload.
    BoxDataObj::fromVariant(box->valueArray().last())->setBoxDataObject(QVariant());
    LogCapture log;
    ConsoleCapture console;

    box->runWorker();

    // Raw bytes are read as ASCII with bytes >= 0x80 as their Latin-1 characters.
    const QVariantList expected{keep,         QString::fromUtf8("keep \u00ff"), keep,    list({}),
                                list({keep}), list({list({}), list({keep})}),   list({})};
    const QVariantList out = payloads(*box);
    // Must stop on a mismatch, since the loop reads both lists at the same index.
    ASSERT_EQ(out.size(), expected.size());
    // Comparing one by one names the element that differs. The index counts output positions,
    // which are not input positions once elements have been dropped.
    for (qsizetype i = 0; i < out.size(); ++i)
        EXPECT_TRUE(samePayload(out.at(i), expected.at(i))) << "element " << i;
    EXPECT_TRUE(allProcessorKindFrom(*box, kPageURL));
    // Dropped and unsupported payloads are reported in the output only; they do not set the error
    // flag.
    EXPECT_FALSE(box->hasError());
    EXPECT_TRUE(console.contains(QStringLiteral("returned nil from NSData processString source")));
    EXPECT_TRUE(console.contains(QStringLiteral("is not 2D nor does it contain only strings")));
    // One matching line is enough, and just its beginning is compared.
    bool unknown = false;
    for (const LogCapture::Line& line : log.lines())
        unknown = unknown
            || (line.priority == 4
                && line.text.startsWith(
                    QStringLiteral("Conditional Processor encountered unknown kind of element")));
    EXPECT_TRUE(unknown);
}

// Raw bytes (an Expert URL reply) are read as any page is: a UTF-8 reply is matched as its
// characters, an 8-bit one in the default encoding.
TEST(ConditionalWorker, RawBytesAreMatchedAsTheirCharacters)
{
    // The last two characters lie outside Latin-1, so this text survives only if its bytes are
    // decoded as UTF-8.
    const QString cafe = QStringLiteral("caf\u00e9 \u65e5\u672c");
    auto box = makeProcessor(QStringLiteral("Conditional"));
    apply(*box, {Contains, QStringLiteral("caf\u00e9")});
    // The first and third inputs are valid UTF-8, with 0xc3 0xa9 as one character. In the second,
    // 0xe9 stands alone, which UTF-8 does not allow, so it is read as the single Latin-1
    // character. All three then contain the match text and come out as strings.
    box->setValueArray({dataObject(cafe.toUtf8()), dataObject(QByteArray("caf\xe9")),
                        dataObject(QByteArray("caf\xc3\xa9s"))});
    box->runWorker();
    EXPECT_EQ(payloads(*box),
              list({cafe, QStringLiteral("caf\u00e9"), QStringLiteral("caf\u00e9s")}));
}

TEST(ConditionalWorker, EmptyValueArrayReturnsSilently)
{
    auto box = makeProcessor(QStringLiteral("Conditional"));
    // A match text is set, which rules out the warning about an empty test string.
    apply(*box, {Contains, QStringLiteral("a")});
    LogCapture log;

    box->runWorker();

    EXPECT_TRUE(box->valueArray().isEmpty());
    // Not even a notice is expected, whereas an empty text inside the array does log one.
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
