/*
 * Drives the text subtypes of BoxProcessorObject from tables: a row names a subtype, sets options
 * on a new box, gives it a value array and states the payloads, error flag and log or console line
 * expected after runWorker. runCases carries out the rows of every table, while the last test
 * handles its box directly because it has to count log lines. Payloads are compared without their
 * data objects, so the kind and source URL of the results are checked separately. Decoding HTML
 * entities depends on shared desktop hooks, which the first test installs and the second replaces
 * with empty ones.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "tests/engine/processors/ProcessorRunTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/gui/InstallDesktopHooks.h"
#include "toolkit/markup/DesktopHooks.h"

using namespace ProcessorRunTest;

namespace {

// Rows are brace lists in member order, so a new field belongs at the end with a default value;
// anywhere else it would shift the existing rows. A row that checks the console but not the log
// has to write std::nullopt in between.
struct WorkerCase
{
    const char* name;
    QString subtype;
    // Called once, before the value array is set. It must hold something callable, as runCases
    // does not test for an empty function.
    std::function<void(BoxProcessorObject&)> configure;
    QVariantList input; // elements of the value array
    // An empty list is not the same as nullopt: it demands that the run leaves an array with no
    // elements, because the items were dropped.
    std::optional<QVariantList> expected; // payloads afterwards; nullopt: array untouched
    // Independent of whether items were lost: a REGEX without a match drops its item and still
    // leaves this false.
    bool hasError;
    // Priority and full text must both match one captured line. Other lines may be present as
    // well, so this shows that a message appeared, not that it was the only one.
    std::optional<LogCapture::Line> logLine = std::nullopt;
    // Empty means that console output is not checked.
    QString consoleLine = {};
};

// An empty literal gives an empty string rather than a null one, which the rows about blank cells
// and empty split pieces rely on.
QVariantList strings(std::initializer_list<const char*> texts)
{
    QVariantList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Builds a table, a list whose elements are lists. It returns a QVariant so that
// QVariantList{rows(...)} means one element holding the table; with a QVariantList return type the
// braces would copy the table instead of nesting it.
QVariant rows(std::initializer_list<QVariantList> list)
{
    QVariantList out;
    // Appending a list to a QVariantList adds its elements one by one, so the row is wrapped
    // first: {a, b} and {c} give two elements, not three.
    for (const QVariantList& row : list)
        out << QVariant(row);
    return out;
}

// For rows that run on the defaults of a new box. An empty std::function in its place would throw
// when called.
void none(BoxProcessorObject&) { }

// A list of exactly one element (brace-initialising a list from a list would copy it).
QVariantList one(const QVariant& element)
{
    return QVariantList{element};
}

// Each case gets its own box and its own captures, so settings, error flags and messages cannot
// carry over. EXPECT failures let the loop go on, but a failed ASSERT returns from this function
// and leaves the remaining rows of the table unrun.
void runCases(const QList<WorkerCase>& cases)
{
    for (const WorkerCase& c : cases) {
        // All rows fail at the same source lines, so the case name has to be attached to each
        // failure message.
        SCOPED_TRACE(c.name);
        // The name given here turns up in the expected messages, as in "Processor Object (P)".
        auto box = processor(QStringLiteral("P"), c.subtype);
        c.configure(*box);
        box->setValueArray(c.input);
        // This copy shares its storage with the array in the box. While it is held, a write to
        // that array has to detach to new storage, which the pointer comparison below would
        // notice.
        const QVariantList before = box->valueArray();
        // Taken apart from the data objects, which the worker shares with the input.
        const QVariantList inputPayloads = payloadsOf(c.input);
        // The captures start after the box is configured and filled, so just the output of the run
        // is compared.
        LogCapture log;
        ConsoleCapture console;
        box->runWorker();
        if (c.expected) {
            EXPECT_EQ(payloadsOf(box->valueArray()), *c.expected);
            for (const QVariant& element : box->valueArray()) {
                auto made = BoxDataObj::fromVariant(element);
                // Has to be an ASSERT, since the next lines dereference the object.
                ASSERT_TRUE(made);
                EXPECT_EQ(made->boxDataType(), BoxDataObj::KindProcessor);
                EXPECT_EQ(made->boxSourceURL(), QStringLiteral("http://h/p"));
            }
        } else {
            // Comparing addresses is stricter than comparing contents: a worker that stored an
            // equal but newly built list would fail here.
            EXPECT_EQ(box->valueArray().constData(), before.constData());
        }
        EXPECT_EQ(box->hasError(), c.hasError);
        if (c.logLine) {
            EXPECT_TRUE(log.lines().contains(*c.logLine))
                << log.texts().join(QLatin1Char('\n')).toStdString();
        }
        if (!c.consoleLine.isEmpty()) {
            EXPECT_TRUE(console.lines().contains(c.consoleLine))
                << console.lines().join(QLatin1Char('\n')).toStdString();
        }
        // The input data objects are never changed in place.
        EXPECT_EQ(payloadsOf(c.input), inputPayloads);
    }
}

// The lambda runs later, inside runCases, and captures the two pointers rather than the text, so
// the arguments should be string literals or otherwise outlive the call. Case sensitivity is not
// set, so the row that turns "Cat cat" into "dog dog" rests on the default of a new box.
auto findReplace(const char* find, const char* replace, bool regex = false)
{
    return [=](BoxProcessorObject& b) {
        b.setFindString(QString::fromUtf8(find));
        b.setReplaceString(QString::fromUtf8(replace));
        b.setFindReplaceShouldUseRegex(regex);
    };
}

// Leaves the syntax flag alone, so the pattern is read in the extended syntax that a new box
// starts with.
auto regex(const char* pattern)
{
    return [=](BoxProcessorObject& b) { b.setRegexString(QString::fromUtf8(pattern)); };
}

// Sets the syntax flag explicitly, so one pattern can be run both ways. In "aaa a+" the pattern a+
// finds the literal "a+" in basic syntax, but "aaa" and "a" in extended syntax.
auto regexSyntax(const char* pattern, bool extended)
{
    return [=](BoxProcessorObject& b) {
        b.setRegexString(QString::fromUtf8(pattern));
        b.setRegexExtended(extended);
    };
}

// These bytes cannot be decoded as UTF-8: 0xff and 0xfe never occur in it and 0x80 cannot start a
// character. Subtypes treat them differently: Find/Replace falls back to Latin-1, while splitting
// gives an element without a payload.
const QByteArray kNotText("\xff\xfe\x80", 3);

} // namespace

// How to read the expected column: QVariantList{x} is one output element with payload x, one(list)
// is one element whose payload is that whole list, and an empty QVariantList means that the item
// was dropped. Several matches in one text stay together in one element, so "1 a 22 b 333" gives a
// single list of three strings, while a single match gives a plain string.
TEST(BoxProcessorObjectTextWorkers, TextFamilyOverPayloadShapes)
{
    // Decoding HTML entities renders the HTML on the desktop side.
    installDesktopHooks();
    // Two tables of one row each, so the strings sit three levels down: [[[cat, a cat]],
    // [[cats]]]. The replacement has to reach them and keep the nesting.
    const QVariant threeD =
        QVariantList{rows({strings({"cat", "a cat"})}), rows({strings({"cats"})})};
    // Bad input is handled per element. In the row with a bare string followed by a data object,
    // the string is left out and sets the error flag, yet "a" is still processed to "b". An empty
    // input array is different: it is left as it was and logs a line without setting the flag.
    runCases({
        {"find/replace text, case-insensitive",
         "Find/Replace",
         findReplace("cat", "dog"),
         {data("Cat cat")},
         QVariantList{"dog dog"},
         false},
        {"find/replace raw UTF-8 bytes",
         "Find/Replace",
         findReplace("cat", "dog"),
         {data(QByteArray("\xc3\xa9 cat"))},
         QVariantList{QString::fromUtf8("\xc3\xa9 dog")},
         false},
        {"find/replace 1-D list",
         "Find/Replace",
         findReplace("a", "o"),
         {data(strings({"cat", "bat"}))},
         one(strings({"cot", "bot"})),
         false},
        {"find/replace 2-D list keeps rows",
         "Find/Replace",
         findReplace("a", "o"),
         {data(rows({strings({"a", "b"}), strings({"aa"})}))},
         QVariantList{rows({strings({"o", "b"}), strings({"oo"})})},
         false},
        {"find/replace 3-D list at every depth",
         "Find/Replace",
         findReplace("cat", "dog"),
         {data(threeD)},
         one(QVariantList{rows({strings({"dog", "a dog"})}), rows({strings({"dogs"})})}),
         false},
        {"find/replace empty find text changes nothing",
         "Find/Replace",
         findReplace("", "x"),
         {data("abc")},
         QVariantList{"abc"},
         false},
        {"find/replace regex with groups",
         "Find/Replace",
         findReplace("c(a)t", "<$1>", true),
         {data("cat hat")},
         QVariantList{"<a> hat"},
         false},
        {"find/replace regex without a match passes the item on",
         "Find/Replace",
         findReplace("zz+", "y", true),
         {data("abc")},
         QVariantList{"abc"},
         false},
        {"regex three matches give a list",
         "REGEX",
         regex("[0-9]+"),
         {data("1 a 22 b 333")},
         one(strings({"1", "22", "333"})),
         false},
        {"regex one match gives a string",
         "REGEX",
         regex("[0-9]+"),
         {data("a 42 b")},
         QVariantList{"42"},
         false},
        {"regex no match drops the item",
         "REGEX",
         regex("[0-9]+"),
         {data("none here")},
         QVariantList{},
         false,
         LogCapture::Line{0,
                          "Processor Object (P):Subprocessor:WARNING:Some data was unusable "
                          "and ignored."}},
        // A new box reads extended syntax; these patterns mean something else in basic.
        {"regex basic syntax takes plus literally",
         "REGEX",
         regexSyntax("a+", false),
         {data("aaa a+")},
         QVariantList{"a+"},
         false},
        {"regex extended syntax repeats with plus",
         "REGEX",
         regexSyntax("a+", true),
         {data("aaa a+")},
         one(strings({"aaa", "a"})),
         false},
        {"regex basic syntax groups with escaped parentheses",
         "REGEX",
         regexSyntax("\\(x\\)", false),
         {data("x (x)")},
         one(strings({"x", "x"})),
         false},
        {"regex extended syntax takes escaped parentheses literally",
         "REGEX",
         regexSyntax("\\(x\\)", true),
         {data("x (x)")},
         QVariantList{"(x)"},
         false},
        {"regex in a 1-D list leaves out cells without a match",
         "REGEX",
         regex("b+"),
         {data(strings({"abba", "cd", "b"}))},
         one(strings({"bb", "b"})),
         false},
        {"text between, two matches",
         "Text Between",
         [](BoxProcessorObject& b) {
             // With both include flags off the delimiters are cut from the result. The second pair
             // in the input is written in capitals and still matches, so "<i>a</i> <I>b</I>" gives
             // "a" and "b".
             b.setStartString("<i>");
             b.setEndString("</i>");
             b.setTextbtwnIncludeStart(false);
             b.setTextbtwnIncludeEnd(false);
         },
         {data("<i>a</i> <I>b</I>")},
         one(strings({"a", "b"})),
         false},
        {"text between on empty text",
         "Text Between",
         [](BoxProcessorObject& b) {
             // Both delimiters are set, so the empty source is the only reason for the missing
             // result. The message differs from that of the next row, where there is text but no
             // match.
             b.setStartString("<");
             b.setEndString(">");
         },
         {data("")},
         QVariantList{},
         false,
         LogCapture::Line{1,
                          "Processor (P):WARNING:There was no source data on which to "
                          "perform Text Between."}},
        {"text between with an empty start matches nothing",
         "Text Between",
         [](BoxProcessorObject& b) { b.setEndString(">"); },
         {data("a>b>")},
         QVariantList{},
         false,
         LogCapture::Line{1,
                          "Processor (P):WARNING:An input failed to match any text between "
                          "in 4 characters of source data."}},
        {"text near with an empty search text gives nothing",
         "Text Near",
         [](BoxProcessorObject& b) { b.setTextNearWithinBytes(3); },
         {data("abc")},
         QVariantList{},
         false},
        {"strip blank lines drops empty rows of a table",
         "Strip",
         [](BoxProcessorObject& b) { b.setStripBlankLines(true); },
         {data(rows({strings({"", ""}), strings({"x"})}))},
         QVariantList{rows({strings({"x"})})},
         false},
        {"strip without blank lines keeps empty strings",
         "Strip",
         none,
         {data(rows({strings({""}), strings({"x"})}))},
         QVariantList{rows({strings({""}), strings({"x"})})},
         false},
        {"unify linefeeds",
         "Unify Linefeeds",
         [](BoxProcessorObject& b) { b.setUnifyLFSetting("\n"); },
         {data("a\r\nb\rc")},
         QVariantList{"a\nb\nc"},
         false},
        {"unify linefeeds without a setting",
         "Unify Linefeeds",
         none,
         {data("a\r\nb")},
         QVariantList{},
         false,
         std::nullopt,
         "BoxProcessorObject:doSubprocessUsingTPOnDataObjsSubprocessor:ERROR:unifyLFSetting NOT "
         "SET, returning nil"},
        {"excerpt counts from 1",
         "Excerpt",
         [](BoxProcessorObject& b) {
             // Positions start at 1 and the end is included: 1 to 3 of "abcdef" is "abc".
             b.setExcerptStart(1);
             b.setExcerptEnd(3);
         },
         {data("abcdef")},
         QVariantList{"abc"},
         false},
        {"excerpt out of range",
         "Excerpt",
         [](BoxProcessorObject& b) {
             // The start lies inside the six characters but the end does not. The range is refused
             // as a whole rather than shortened to "ef", and the item is dropped with a log line
             // but no error flag.
             b.setExcerptStart(5);
             b.setExcerptEnd(9);
         },
         {data("abcdef")},
         QVariantList{},
         false,
         LogCapture::Line{4,
                          "Processor Object (P):Excerpt:Check for Range Error:Asked for 5 to "
                          "9 of 6 total."}},
        {"html entities both ways",
         "HTML Entities",
         none,
         {data("a<b")},
         QVariantList{"a&lt;b"},
         false},
        {"html entities decoded",
         "HTML Entities",
         [](BoxProcessorObject& b) { b.setHtmlEntitiesToFromSetting(1); },
         {data("a&amp;b")},
         QVariantList{"a&b"},
         false},
        {"html entities unknown direction",
         "HTML Entities",
         [](BoxProcessorObject& b) { b.setHtmlEntitiesToFromSetting(2); },
         {data("a")},
         QVariantList{},
         false,
         std::nullopt,
         "BoxProcessorObject:doSubprocessUsingTPOnDataObjsSubprocessor:ERROR:Unknown "
         "htmlEntitiesToFromSetting:2"},
        {"summarize leaves 72 characters alone for 3 sentences",
         "Summarize",
         [](BoxProcessorObject& b) { b.setSummarizeNumSentences(3); },
         {data(QString(72, QLatin1Char('a')))},
         QVariantList{QString(72, QLatin1Char('a'))},
         false,
         LogCapture::Line{2,
                          "Processor Object (P):Summarize:Input was shorter (72 chars) than "
                          "requested number of sentences (est. 72 chars), not summarizing."}},
        {"xpath without a match gives an empty list",
         "XPath",
         [](BoxProcessorObject& b) { b.setXpathCommandString("//missing"); },
         {data("<r><a>1</a></r>")},
         one(QVariantList{}),
         false},
        {"xpath with an empty command",
         "XPath",
         none,
         {data("<r/>")},
         QVariantList{},
         false,
         LogCapture::Line{5,
                          "Processor Object (P):String to process or XPath command was "
                          "empty. (4 / 0)"}},
        {"raw bytes that are not UTF-8 read as Latin-1",
         "Find/Replace",
         findReplace("a", "b"),
         {data(QByteArray("caf\xe9 a")), data(kNotText)},
         QVariantList{u"cbf\u00e9 b"_qs, u"\u00ff\u00fe\u0080"_qs},
         false},
        {"regex on raw Latin-1 bytes",
         "REGEX",
         regex("caf."),
         {data(QByteArray("un caf\xe9"))},
         QVariantList{u"caf\u00e9"_qs},
         false},
        {"a data object without a payload",
         "Find/Replace",
         [](BoxProcessorObject& b) { Q_UNUSED(b); },
         {[] {
             // The lambda is called while the table is being built, so the input holds the
             // finished element. Its URL is the one quoted in the expected log line.
             auto object = BoxDataObj::initWithDataOfTypeFromSourceURL({}, BoxDataObj::KindSource,
                                                                       "http://h/p");
             // An invalid QVariant is stored explicitly, so the case does not depend on what the
             // factory makes of its empty argument.
             object->setBoxDataObject(QVariant());
             return BoxDataObj::toVariant(object);
         }()},
         QVariantList{},
         true,
         LogCapture::Line{5,
                          "Processor Object (P):Subtype (Find/Replace):No Data from "
                          "http://h/p (was there a cancellation or error upstream?)"}},
        {"styled text is refused",
         "Find/Replace",
         findReplace("a", "b"),
         {data(QVariant::fromValue(StyledText()))},
         QVariantList{},
         true},
        {"an element that is no data object",
         "Find/Replace",
         findReplace("a", "b"),
         {QVariant("bare"), data("a")},
         QVariantList{"b"},
         true,
         LogCapture::Line{5,
                          "BoxProcessorObject:doSubprocessUsingTPOnDataObjs:ERROR:This "
                          "processor only handles BoxDataObjects"}},
        {"empty input",
         "Find/Replace",
         findReplace("a", "b"),
         {},
         std::nullopt,
         false,
         LogCapture::Line{5, "Processor Object (P):Subprocess:ERROR:No data in input."}},
    });
}

// A command-line run without the desktop side: the item is dropped with an error line.
TEST(BoxProcessorObjectTextWorkers, DecodingEntitiesWithoutTheHTMLRendererGivesNothing)
{
    // Clears hooks that another test in the same process may have installed; otherwise the result
    // would depend on test order. They are not put back, so a test that decodes entities has to
    // install them itself, as the first one does.
    DesktopHooks::install({});
    // The same text decodes to "a&b" when the hooks are installed. Here the item is lost and both
    // outputs are checked: the console names the cause, the log the dropped data.
    runCases({
        {"html entities decoded without a renderer",
         "HTML Entities",
         [](BoxProcessorObject& b) { b.setHtmlEntitiesToFromSetting(1); },
         {data("a&amp;b")},
         QVariantList{},
         false,
         LogCapture::Line{0,
                          "Processor Object (P):Subprocessor:WARNING:Some data was unusable "
                          "and ignored."},
         "TagMan:decodeHTMLEntities:ERROR:no HTML renderer is installed (the desktop program "
         "has one); returning nil"},
    });
}

// Wrap accepts strings, lists and tables and keeps their nesting. Unlike Find/Replace, it leaves
// out an element that is no data object without setting the error flag, and an unsupported payload
// still yields an element: an empty list for deeper lists or lists of data objects, an empty byte
// array for styled text.
TEST(BoxProcessorObjectTextWorkers, WrapOverPayloadShapes)
{
    // Plain characters without escapes, so the rows about payload shapes do not depend on how
    // escapes are read.
    auto brackets = [](BoxProcessorObject& b) {
        b.setWrapStart("[");
        b.setWrapEnd("]");
    };
    // one(QVariantList{}) expects one element with an empty list as payload, whereas
    // QVariantList{} would expect no element at all.
    runCases({
        {"text with an escaped line feed",
         "Wrap",
         [](BoxProcessorObject& b) {
             // In C++ source "\\n" is a backslash followed by an n. The worker turns such pairs
             // into control characters, so "x" becomes a line feed, x and a tab.
             b.setWrapStart("\\n");
             b.setWrapEnd("\\t");
         },
         {data("x")},
         QVariantList{"\nx\t"},
         false},
        {"raw bytes", "Wrap", brackets, {data(QByteArray("ab"))}, QVariantList{"[ab]"}, false},
        {"1-D list",
         "Wrap",
         brackets,
         {data(strings({"a", "b"}))},
         one(strings({"[a]", "[b]"})),
         false},
        {"2-D list",
         "Wrap",
         brackets,
         {data(rows({strings({"a"}), strings({"b", "c"})}))},
         QVariantList{rows({strings({"[a]"}), strings({"[b]", "[c]"})})},
         false},
        {"3-D list becomes empty",
         "Wrap",
         brackets,
         {data(QVariantList{rows({strings({"a"})})})},
         one(QVariantList{}),
         false,
         std::nullopt,
         "BoxProcessorObject:doSubprocessWrapUsingDataObjs:ERROR:Unknown type of array"},
        {"list of data objects",
         "Wrap",
         brackets,
         {data(QVariantList{data("a")})},
         one(QVariantList{}),
         false,
         std::nullopt,
         "BoxProcessorObject:doSubprocessWrapUsingDataObjs:DEBUG:Array of BoxDataObjs in "
         "BoxDataObj in valueArray (how'd this get here?)"},
        {"raw bytes that are not UTF-8 read as Latin-1",
         "Wrap",
         brackets,
         {data(QByteArray("caf\xe9"))},
         QVariantList{u"[caf\u00e9]"_qs},
         false},
        {"styled text keeps an empty item",
         "Wrap",
         brackets,
         {data(QVariant::fromValue(StyledText()))},
         QVariantList{QByteArray()},
         false},
        {"no data object is skipped",
         "Wrap",
         brackets,
         {QVariant(7), data("a")},
         QVariantList{"[a]"},
         false},
        {"empty input",
         "Wrap",
         brackets,
         {},
         std::nullopt,
         false,
         LogCapture::Line{5, "Processor Object (wrap):WARNING:There was no input to process."}},
    });
}

// Splitting adds a level and joining removes one: text becomes a list and a list a table, or the
// other way round. Splitting a table would need a third level and gives an empty list. Empty input
// sets the error flag here, unlike in the other tables.
TEST(BoxProcessorObjectTextWorkers, SplitJoinOverPayloadShapes)
{
    // The direction is not set, so these rows rely on a new box splitting by default. The four
    // commas in ",a,,b," give five pieces, with empty ones kept at both ends and in the middle.
    auto split = [](BoxProcessorObject& b) { b.setSplitJoinString(","); };
    // Setting 1 selects joining. The delimiter is a backslash and a t, read as a tab, so {a, b}
    // becomes "a\tb"; a table is joined row by row into a list of strings.
    auto join = [](BoxProcessorObject& b) {
        b.setSplitJoinString("\\t");
        b.setSplitJoinSetting(1);
    };
    // rows() returns a QVariant, so the braces add a third level instead of copying the table.
    const QVariant threeD = QVariantList{rows({strings({"a"})})};
    // Refused payloads keep their place as an empty byte array and set the error flag. An empty
    // delimiter is no error: the worker leaves the array itself untouched.
    runCases({
        {"split text keeps empty pieces",
         "Split/Join",
         split,
         {data(",a,,b,")},
         one(strings({"", "a", "", "b", ""})),
         false},
        {"split raw bytes",
         "Split/Join",
         split,
         {data(QByteArray("a,b"))},
         one(strings({"a", "b"})),
         false},
        {"split undecodable bytes gives no payload",
         "Split/Join",
         split,
         {data(kNotText)},
         QVariantList{QVariant()},
         false},
        {"split 1-D list gives a table",
         "Split/Join",
         split,
         {data(strings({"a,b", "c"}))},
         QVariantList{rows({strings({"a", "b"}), strings({"c"})})},
         false},
        {"split 2-D list gives an empty list",
         "Split/Join",
         split,
         {data(rows({strings({"a,b"})}))},
         one(QVariantList{}),
         false},
        {"join text passes it on",
         "Split/Join",
         join,
         {data("a b")},
         QVariantList{"a b"},
         false,
         LogCapture::Line{1,
                          "Processor Object (P):SplitJoin:Warning, source was string, can't "
                          "join string with self, passing along unmodified string."}},
        {"join raw bytes passes them on",
         "Split/Join",
         join,
         {data(QByteArray("ab"))},
         QVariantList{QByteArray("ab")},
         false},
        {"join 1-D list with an escaped tab",
         "Split/Join",
         join,
         {data(strings({"a", "b"}))},
         QVariantList{"a\tb"},
         false},
        {"join 2-D list, one string per row",
         "Split/Join",
         join,
         {data(rows({strings({"a", "b"}), strings({"c"})}))},
         one(strings({"a\tb", "c"})),
         false},
        {"3-D list is refused",
         "Split/Join",
         split,
         {data(threeD)},
         QVariantList{QByteArray()},
         true,
         LogCapture::Line{5,
                          "Processor Object \"P\":Split/Join:ERROR:Array too deep or mixed "
                          "dimensions."}},
        {"styled text is refused",
         "Split/Join",
         join,
         {data(QVariant::fromValue(StyledText()))},
         QVariantList{QByteArray()},
         true},
        {"no data object", "Split/Join", split, {QVariant(3)}, QVariantList{}, true},
        {"empty delimiter leaves everything",
         "Split/Join",
         none,
         {data("a,b")},
         std::nullopt,
         false},
        {"empty input",
         "Split/Join",
         split,
         {},
         std::nullopt,
         true,
         LogCapture::Line{5, "Processor Object (P):WARNING:No values to process."}},
    });
}

// Counts error lines, which runCases cannot do because it looks only for the presence of a line.
TEST(BoxProcessorObjectTextWorkers, PatternThatDoesNotCompileIsReportedOnce)
{
    auto box = processor(QStringLiteral("P"), QStringLiteral("REGEX"));
    // An unclosed parenthesis is an error in extended syntax, the default of a new box. In basic
    // syntax it would be an ordinary character and the pattern would compile.
    box->setRegexString(QStringLiteral("a("));
    box->setValueArray({data("abc")});
    LogCapture log;
    box->runWorker();
    QList<LogCapture::Line> errors;
    // Only priority 5 is counted; lines of other priorities may accompany the error.
    for (const LogCapture::Line& line : log.lines()) {
        if (line.priority == 5)
            errors << line;
    }
    // Stops the test here if no line was found, since first() must not be called on an empty list.
    ASSERT_EQ(errors.size(), 1) << log.texts().join(QLatin1Char('\n')).toStdString();
    // Only the prefix is compared; the reason that follows it is left open.
    EXPECT_TRUE(errors.first().text.startsWith(
        QStringLiteral("Processor Object (P):REGEX:nil result, Got ERROR from Text Processor:Text "
                       "Processor:doRegexOn:ERROR:Regex failed to compile because: ")))
        << errors.first().text.toStdString();
    EXPECT_TRUE(box->valueArray().isEmpty());
}
