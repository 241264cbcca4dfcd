/*
 * Runs the HTML side of TextProcessor: stripping and removing tags, pairing opening with closing
 * tags, and turning tables into rows of cells. Pairing works like a stack, so an inner element is
 * finished, and listed, before the one around it; the expected lists depend on that order. Trouble
 * shows up in lastError() or in the log, so tests that check the log open a LogCapture before the
 * call. One test also redirects the process-wide UserDefaults store and has to put it back before
 * it ends.
 */
#include "toolkit/text/TextProcessor.h"

#include "tests/support/LogCapture.h"
#include "tests/toolkit/text/VariantTexts.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Flattens the list of rows, each itself a list of cells, into plain string lists that EXPECT_EQ
// can compare and print.
QList<QStringList> rows(const QVariantList& list)
{
    QList<QStringList> out;
    for (const QVariant& v : list)
        out << texts(v.toList());
    return out;
}

// Tags are recognised by their brackets alone. Without any ">" in the text a "<" stays, so "x < y"
// is unchanged, but a ">" outside a tag is dropped and "x > y" keeps its two spaces. A text made
// up of tags ends up empty and not null.
TEST(TextProcessorHtml, StripTags)
{
    struct Case
    {
        QString text;
        QString expected;
    };
    const QList<Case> cases = {
        {u"a<b>bold</b> c"_qs, u"abold c"_qs},
        {u"x < y"_qs, u"x < y"_qs}, // no ">": left alone
        {u"x > y"_qs, u"x  y"_qs},
        {u"<p>one<br/>two"_qs, u"onetwo"_qs},
        {u"<a><b>"_qs, u""_qs},
        {u"\U0001F600<i>\u00e9</i>"_qs, u"\U0001F600\u00e9"_qs},
        // Enough tag text that the stripped text gives back its room.
        {u"a<"_qs + QString(5000, u'x') + u">b<i>c"_qs, u"abc"_qs},
    };
    for (const Case& c : cases) {
        TextProcessor tp;
        const QString shared = c.text;
        QString text = shared;
        tp.doStripTagsInPlace(text);
        EXPECT_EQ(text, c.expected) << c.text.toStdString();
        EXPECT_FALSE(text.isNull());
        EXPECT_EQ(shared, c.text); // the text is stripped in its own buffer, not a shared one
        // A text of its own is stripped where it stands, to the same result.
        QString own(c.text.constData(), c.text.size());
        // The string was built from a pointer and a length, which copies the characters, so nobody
        // else holds its buffer and the other path of the in-place code is taken.
        tp.doStripTagsInPlace(own);
        EXPECT_EQ(own, c.expected) << c.text.toStdString();
    }
}

// Holds the combined call to the two separate calls in this order. Order matters: " \n<p> a
// </p>\t" trims to "<p> a </p>" and strips to " a ", while stripping first would let the trim take
// the inner spaces as well.
TEST(TextProcessorHtml, TrimAndStripTagsIsTrimThenStrip)
{
    // This array hides the helper function texts() inside the test. The row with NUL characters
    // passes its length, 10, because a NUL would otherwise end the string.
    const QString texts[] = {
        u" \n<p> a </p>\t"_qs, // trimmed outside the tags only
        u" \t\r\n "_qs,
        u" x < y "_qs, // no ">": only trimmed
        QString::fromUtf16(u"\0<b>x</b>\0", 10),
        u"<a>"_qs,
        u"plain"_qs,
        u""_qs,
        QString(),
    };
    for (const QString& input : texts) {
        TextProcessor tp;
        QString expected = input;
        TextProcessor::trimStringFrontAndBackInPlace(expected, true, true);
        tp.doStripTagsInPlace(expected);
        // A deep copy made from pointer and length; a plain assignment would share the buffer with
        // the input and change along with it.
        const QString original(input.constData(), input.size());
        QString text = input;
        tp.doTrimAndStripTagsInPlace(text);
        EXPECT_EQ(text, expected) << input.toStdString();
        EXPECT_EQ(text.isNull(), expected.isNull()) << input.toStdString();
        EXPECT_EQ(input, original);
    }
}

// Elements are listed by their closing tags. The second outer row opens before the nested row "n"
// but closes after it, so it comes last. Tag names match in either case, and the last argument
// decides whether the element's own tags are left out, attributes included.
TEST(TextProcessorHtml, StackParse)
{
    TextProcessor tp;
    const QString table = u"<table><tr><td>1</td></tr><tr><td><table><tr><td>n</td></tr>"
                          u"</table></td></tr></table>"_qs;
    EXPECT_EQ(texts(tp.doStackParseThisTagInThisHTMLOmittingTheTag(u"TR"_qs, table, false)),
              (QStringList{u"<tr><td>1</td></tr>"_qs, u"<tr><td>n</td></tr>"_qs,
                           u"<tr><td><table><tr><td>n</td></tr></table></td></tr>"_qs}));
    EXPECT_EQ(texts(tp.doStackParseThisTagInThisHTMLOmittingTheTag(
                  u"td"_qs, u"<TD class=\"c\">x</td><td>y</TD>"_qs, true)),
              (QStringList{u"x"_qs, u"y"_qs}));
    // A closing tag without an opening one pairs with the start of the text.
    EXPECT_EQ(texts(tp.doStackParseThisTagInThisHTMLOmittingTheTag(u"b"_qs, u"xy</b>z"_qs, false)),
              QStringList{u"xy</b>"_qs});
    EXPECT_TRUE(tp.doStackParseThisTagInThisHTMLOmittingTheTag(u"b"_qs, u""_qs, false).isEmpty());
}

TEST(TextProcessorHtml, RemoveTag)
{
    struct Case
    {
        const char* name;
        QString tag;
        QString html;
        bool omitContents;
        QString expected;
    };
    // With the last flag false the tags go and the content stays; with true the whole element
    // goes, and for nested ones this has to reach the matching end: "a<div>1<div>2</div>3</div>b"
    // gives "ab", where stopping at the first "</div>" would leave a "3". Names match by their
    // beginning, so removing "b" takes "<bdi>" too. Void tags such as br and img need no closing
    // tag.
    const QList<Case> cases = {
        {"void br with attributes", u"br"_qs, u"a<br>b<BR class=\"x\">c<br/>"_qs, false, u"abc"_qs},
        {"tag at the very end", u"img"_qs, u"text<img src=\"a.png\">"_qs, false, u"text"_qs},
        {"b also hits longer names", u"b"_qs, u"x<bdi>y</b>"_qs, false, u"xy"_qs},
        {"tags go, content stays", u"i"_qs, u"a<i>b</i>c"_qs, false, u"abc"_qs},
        {"element removed with contents", u"script"_qs, u"a<script>x()</script>b"_qs, true,
         u"ab"_qs},
        {"nested element removed whole", u"div"_qs, u"a<div>1<div>2</div>3</div>b"_qs, true,
         u"ab"_qs},
        {"nested tags all removed", u"div"_qs, u"<div><div>x</div></div>"_qs, false, u"x"_qs},
        {"no match gives the input", u"table"_qs, u"plain"_qs, false, u"plain"_qs},
        {"comments", u"!--"_qs, u"a<!-- note -->b"_qs, false, u"ab"_qs},
    };
    for (const Case& c : cases) {
        TextProcessor tp;
        EXPECT_EQ(tp.removeTagFromThisHTMLOmittingTagContents(c.tag, c.html, c.omitContents),
                  c.expected)
            << c.name;
    }
}

TEST(TextProcessorHtml, RemoveTagReturningAndErrors)
{
    QTemporaryDir dir;
    // The store is moved to a temporary file before the first write, so the delimiter set next
    // does not reach the settings of whoever runs the tests.
    UserDefaults::setPrivateStorePath(dir.filePath(u"defaults.ini"_qs));
    UserDefaults::standardUserDefaults().setObjectForKey(u"|"_qs,
                                                         u"QUIL Pref Key Default Delimiter"_qs);
    TextProcessor tp;
    // The removed elements are returned instead of the remaining text, joined by the delimiter
    // stored above; the space between the two links is therefore missing from the result.
    EXPECT_EQ(tp.removeTagFromThisHTMLOmittingTagContentsReturningTags(
                  u"a"_qs, u"<a href=\"1\">x</a> <a href=\"2\">y</a>"_qs, true, true),
              u"<a href=\"1\">x</a>|<a href=\"2\">y</a>"_qs);
    // Nothing found gives a null string here, whereas the plain removal gives back its input when
    // no tag matches.
    EXPECT_TRUE(
        tp.removeTagFromThisHTMLOmittingTagContentsReturningTags(u"a"_qs, u"plain"_qs, true, true)
            .isNull());
    EXPECT_TRUE(tp.removeTagFromThisHTMLOmittingTagContents(u"a"_qs, u""_qs, false).isNull());

    LogCapture log;
    // An opening tag that never closes leaves the text untouched and is reported in the log,
    // naming the tag.
    EXPECT_EQ(tp.removeTagFromThisHTMLOmittingTagContents(u"em"_qs, u"a<em>b"_qs, false),
              u"a<em>b"_qs);
    EXPECT_TRUE(log.contains(u"Found possibly unbalanced tag (em) while processing."_qs));
    // The store is process-wide and its file disappears with the temporary directory at the end of
    // this scope, so the path has to be reset first.
    UserDefaults::setPrivateStorePath(QString());
}

// A nested table appears twice, once by itself and once inside the outer one, with the inner table
// first because it closes first. A parse without trouble leaves lastError() empty.
TEST(TextProcessorHtml, ParseTables)
{
    TextProcessor tp;
    const QString inner = u"<table><tr><td>in</td></tr></table>"_qs;
    const QString outer = u"<TABLE><tr><td>"_qs + inner + u"</td></tr></TABLE>"_qs;
    EXPECT_EQ(texts(tp.doParseHTMLTables(u"x<table>1</table>y<table>2</table>"_qs)),
              (QStringList{u"<table>1</table>"_qs, u"<table>2</table>"_qs}));
    EXPECT_EQ(texts(tp.doParseHTMLTables(outer)), (QStringList{inner, outer}));
    EXPECT_EQ(tp.lastError(), u""_qs);

    struct Case
    {
        QString html;
        QString error;
        QStringList tables;
    };
    // The third row shows that a closing tag with nothing open is reported but does not stop the
    // parse: the table after it is still found.
    const QList<Case> cases = {
        {u"no tables"_qs,
         u"TextProcessor:doParseHTMLTables:WARNING:NO START TAGS in 9 bytes of input"_qs,
         {}},
        {u"<table>a"_qs,
         u"TextProcessor:doParseHTMLTables:WARNING:UNBALANCED TABLE TAGS:starts:1 ends:0"_qs,
         {}},
        {u"</table><table>a</table>"_qs,
         u"TextProcessor:doParseHTMLTables:ERROR:Stack Underflow"_qs,
         {u"<table>a</table>"_qs}},
    };
    for (const Case& c : cases) {
        // A new processor for each row, so that an error left by an earlier row cannot pass for
        // the one expected.
        TextProcessor fresh;
        EXPECT_EQ(texts(fresh.doParseHTMLTables(c.html)), c.tables) << c.html.toStdString();
        EXPECT_EQ(fresh.lastError(), c.error) << c.html.toStdString();
    }
}

// Nested tables are hidden behind a marker while rows and cells are split, then put back, so their
// tr and td tags are not counted as belonging to the outer table. Two nested tables in two cells
// thus give one row of two cells, each holding a whole table. Heading cells are put before data
// cells whatever their order in the row. A row without cells still counts as an empty row.
TEST(TextProcessorHtml, TableToRows)
{
    const QString nestedA = u"<table><tr><td>A</td></tr></table>"_qs;
    const QString nestedB = u"<table><tr><td>B</td></tr></table>"_qs;
    const QString markerTable =
        u"<table><tr><td><TqWmKxRvcNpLE7hGB2917603652k8071=1></td></tr></table>"_qs;
    struct Case
    {
        const char* name;
        QString table;
        QList<QStringList> expected;
    };
    const QList<Case> cases = {
        {"plain",
         u"<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>"_qs,
         {{u"1"_qs, u"2"_qs}, {u"3"_qs}}},
        {"heading cells first",
         u"<table><tr><td>d</td><th>h</th></tr></table>"_qs,
         {{u"h"_qs, u"d"_qs}}},
        {"two nested tables keep the cell count",
         u"<table><tr><td>"_qs + nestedA + u"</td><td>"_qs + nestedB + u"</td></tr></table>"_qs,
         {{nestedA, nestedB}}},
        {"adjacent nested tables",
         u"<table><tr><td>"_qs + nestedA + nestedB + u"</td></tr></table>"_qs,
         {{nestedA + nestedB}}},
        {"nested inside nested",
         u"<table><tr><td><table><tr><td>"_qs + nestedA
             + u"</td></tr></table></td></tr></table>"_qs,
         {{u"<table><tr><td>"_qs + nestedA + u"</td></tr></table>"_qs}}},
        {"row without cells", u"<table><tr></tr></table>"_qs, {{}}},
        // A page that holds the hiding marker text itself gets its tables back as they were.
        {"marker text inside a nested table",
         u"<table><tr><td>"_qs + markerTable + u"</td><td>"_qs + nestedB + u"</td></tr></table>"_qs,
         {{markerTable, nestedB}}},
    };
    for (const Case& c : cases) {
        TextProcessor tp;
        EXPECT_EQ(rows(tp.htmlTableToArray(c.table)), c.expected) << c.name;
    }
    TextProcessor tp;
    // A table without any tr gives an empty list and an error, unlike the row without cells above.
    EXPECT_TRUE(tp.htmlTableToArray(u"<table></table>"_qs).isEmpty());
    EXPECT_EQ(tp.lastError(), u"Text Processor:ERROR:Didn't extract any rows from input HTML."_qs);
    // Not starting with a table and holding several: every table is hidden, so no rows.
    TextProcessor other;
    EXPECT_TRUE(other.htmlTableToArray(u"x"_qs + nestedA + nestedB).isEmpty());
    // Unbalanced tags do not stall the pairing.
    TextProcessor unbalanced;
    EXPECT_EQ(rows(unbalanced.htmlTableToArray(u"<table><tr><td>1</td></tr></table></table>"
                                               u"</table><table>"_qs)),
              QList<QStringList>{{u"1"_qs}});
}

// Repeats the opening and closing parts separately, so depth 2 gives one table inside the cell of
// another, with the inside text in the innermost cell.
QString nestedTables(int depth, const QString& inside = u"deep"_qs)
{
    return u"<table><tr><td>"_qs.repeated(depth) + inside
        + u"</td></tr></table>"_qs.repeated(depth);
}

// What counts is how many found elements lie inside one another, not how many tags there are: 1000
// sibling cells all come back, and 1000 openings with a single closing tag give one element. Past
// the limit the parse ends, keeps what it has and logs the refusal. The messages below spell out
// 16, so changing MaximumElementNesting means changing them too.
TEST(TextProcessorHtml, NestingBeyondTheLimitEndsTheParse)
{
    const int limit = TextProcessor::MaximumElementNesting;
    struct Case
    {
        const char* name;
        QString tag;
        QString html;
        qsizetype elements;
        bool refused;
    };
    const QList<Case> cases = {
        {"tables at the limit", u"table"_qs, nestedTables(limit), limit, false},
        {"tables one deeper", u"table"_qs, nestedTables(limit + 1), limit, true},
        {"cells nested deeper", u"td"_qs, u"<td>"_qs.repeated(40) + u"</td>"_qs.repeated(40), limit,
         true},
        // Each closing tag without an opening runs from the start, holding the ones before.
        {"stray closing tags", u"tr"_qs, u"<p>"_qs + u"x</tr>"_qs.repeated(40), limit, true},
        {"many siblings", u"td"_qs, u"<td>a</td>"_qs.repeated(1000), 1000, false},
        {"openings left unclosed", u"td"_qs, u"<td>a"_qs.repeated(1000) + u"</td>"_qs, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit must hold whether or not the tags are left out, though the returned pieces
        // differ.
        for (bool omitting : {false, true}) {
            TextProcessor tp;
            LogCapture log;
            const QVariantList found =
                tp.doStackParseThisTagInThisHTMLOmittingTheTag(c.tag, c.html, omitting);
            EXPECT_EQ(found.size(), c.elements);
            EXPECT_EQ(log.contains(u"are nested more than 16 deep"_qs), c.refused);
        }
    }

    TextProcessor tp;
    LogCapture log;
    EXPECT_EQ(tp.doParseHTMLTables(nestedTables(limit)).size(), limit);
    EXPECT_EQ(tp.lastError(), u""_qs);
    // Of 21 levels the 16 innermost are returned, as these close first; the first is a single
    // table around "deep", and the five outer ones are missing.
    const QVariantList tables = tp.doParseHTMLTables(nestedTables(limit + 5));
    EXPECT_EQ(tables.size(), limit);
    EXPECT_EQ(tables.first().toString(), nestedTables(1));
    EXPECT_TRUE(tp.lastError().startsWith(
        u"TextProcessor:doParseHTMLTables:ERROR:Tables nested more than 16 deep"_qs));
    EXPECT_TRUE(log.contains(u"HTML elements <table> are nested more than 16 deep"_qs));
}

TEST(TextProcessorHtml, RangeHelpers)
{
    TextProcessor tp;
    // Counts without overlap and ignoring case: "AA", "Aa" and "aa" make 3, where overlapping
    // matches would make 4.
    EXPECT_EQ(tp.doSubstr_CountInString(u"aa"_qs, u"AAAa aa"_qs), 3);
    // Ranges are start and length. Each end takes the nearest start still open before it: 30 pairs
    // with 20, 40 with 10 and 60 with 50.
    EXPECT_EQ(tp.doSortTheseTablesEnds({10, 20, 50}, {30, 40, 60}),
              (QList<TextRange>{{20, 10}, {10, 30}, {50, 10}}));
    // {20, 10} lies within 10 to 40 and goes, while {10, 5}, which shares its start with {10, 30},
    // stays.
    EXPECT_EQ(tp.doGetOutermostNests({{20, 10}, {10, 30}, {50, 10}, {10, 5}}),
              (QList<TextRange>{{10, 30}, {50, 10}, {10, 5}}));
    // Compares the starts alone; {7, 9} and {7, 1} count as equal despite their lengths.
    EXPECT_EQ(TextProcessor::rangeSort({5, 1}, {7, 1}), -1);
    EXPECT_EQ(TextProcessor::rangeSort({7, 9}, {7, 1}), 0);
    EXPECT_EQ(TextProcessor::rangeSort({8, 1}, {7, 1}), 1);
}

} // namespace
