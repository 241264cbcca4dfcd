/*
 * Runs the cutting, trimming, escaping, line-end and character-removal operations of the text
 * code, mostly from tables of input and expected output that one loop walks through. The tests
 * pass no objects to one another, so their order does not matter. Some calls report trouble on the
 * console; for these a ConsoleCapture is put in scope before the call and its lines are compared
 * afterwards. Where an operation also has a second form, working in place or fed in pieces, both
 * forms are held to the same result.
 */
#include "toolkit/text/TextProcessor.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/toolkit/text/VariantTexts.h"
#include "toolkit/text/LineEndUnifier.h"
#include "toolkit/text/TextProcessorInternal.h"

#include <gtest/gtest.h>

namespace {

// The flags stand in the same order as the arguments of the call, since rows are filled by
// position and two swapped booleans would still compile.
struct BetweenCase
{
    const char* name;
    QString text;
    QString start;
    QString end;
    bool ignoreCase;
    bool includeStart;
    bool includeEnd;
    QStringList expected;
};

// Pieces come back in text order, and a start marker without a later end adds nothing: "[a][b][c"
// gives "a" and "b", while the open "[c" is dropped. Adjacent markers still count as a find, so
// "x<>y" gives one empty piece rather than an empty list. Two empty markers must end the search
// after one empty piece, because a zero-length match does not move the position forward by itself.
TEST(TextProcessorExtraction, TextBetween)
{
    const QList<BetweenCase> cases = {
        {"end never follows the last start",
         u"[a][b][c"_qs,
         u"["_qs,
         u"]"_qs,
         false,
         false,
         false,
         {u"a"_qs, u"b"_qs}},
        {"end right after start gives an empty piece",
         u"x<>y"_qs,
         u"<"_qs,
         u">"_qs,
         false,
         false,
         false,
         {u""_qs}},
        {"both included",
         u"a<b>c<d>"_qs,
         u"<"_qs,
         u">"_qs,
         false,
         true,
         true,
         {u"<b>"_qs, u"<d>"_qs}},
        {"start only", u"a<b>c"_qs, u"<"_qs, u">"_qs, false, true, false, {u"<b"_qs}},
        {"start kept, end left out",
         u"a<b>c</b>d"_qs,
         u"<b>"_qs,
         u"</b>"_qs,
         false,
         true,
         false,
         {u"<b>c"_qs}},
        {"end kept, start left out",
         u"a<b>c</b>d"_qs,
         u"<b>"_qs,
         u"</b>"_qs,
         false,
         false,
         true,
         {u"c</b>"_qs}},
        {"case kept", u"<B>x</B>"_qs, u"<b>"_qs, u"</b>"_qs, false, false, false, {}},
        {"case ignored", u"<B>x</B>"_qs, u"<b>"_qs, u"</b>"_qs, true, false, false, {u"x"_qs}},
        {"empty markers do not loop", u"abc"_qs, u""_qs, u""_qs, false, false, false, {u""_qs}},
    };
    for (const BetweenCase& c : cases) {
        TextProcessor tp;
        // Both include flags act on their own: with "a<b>c</b>d", keeping the start gives "<b>c"
        // and keeping the end gives "c</b>".
        EXPECT_EQ(
            texts(
                tp.doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                    c.text, c.start, c.end, c.ignoreCase, c.includeStart, c.includeEnd)),
            c.expected)
            << c.name;
    }
}

// The quicker search for needles that begin with punctuation must find what Qt's
// case-insensitive search finds, also where Unicode folds a character to an ASCII letter.
TEST(TextProcessorExtraction, CaseInsensitiveSearchAgreesWithQt)
{
    struct Case
    {
        QString text;
        QString needle;
    };
    // "<<h2><h2>" makes the first "<" a false candidate: the search has to step on by one and
    // match at 1, and from position 2 it has to reach 5. "<ab" ends before the needle "<abc" does,
    // so comparing must stop at the end of the text.
    const QList<Case> cases = {
        {u"<p><H2 Class=\"x\">t</h2>"_qs, u"<h2 class=\"x\">"_qs},
        {u"<<h2><h2>"_qs, u"<h2>"_qs},
        {u"</\u212Aey>"_qs, u"</key>"_qs}, // KELVIN SIGN folds to k
        {u"<\u017Fpan>"_qs, u"<span>"_qs}, // LONG S folds to s
        {u"<\u00C9t\u00E9>"_qs, u"<\u00E9T\u00C9>"_qs},
        {u"<ab"_qs, u"<abc"_qs},
        {u"x<"_qs, u"<"_qs},
        {u"no candidate"_qs, u"</td>"_qs},
        {u"<\U0001F600<a"_qs, u"<A"_qs},
        {u""_qs, u"<"_qs},
    };
    for (const Case& c : cases) {
        // Going to size + 1 also covers a start at the very end and one past it, where the search
        // must report -1 instead of reading on. The empty text is thus tried from 0 and from 1.
        for (qsizetype from = 0; from <= c.text.size() + 1; ++from) {
            // The expected position comes from Qt itself and not from the table, so a new row
            // needs a text and a needle and no worked-out answer.
            EXPECT_EQ(
                TextProcessorInternal::indexOfText(c.text, c.needle, from, Qt::CaseInsensitive),
                c.text.indexOf(c.needle, from, Qt::CaseInsensitive))
                << c.text.toStdString() << " / " << c.needle.toStdString() << " from " << from;
        }
    }
}

// On success the argument is overwritten with the piece between the markers; on failure it keeps
// its old content and one error line is printed. The end marker has to be looked for after the
// start marker, otherwise the "]" in "x] head [body] tail" would be taken, and an opening quote
// would be matched as its own closing quote.
TEST(TextProcessorExtraction, TextBetweenInPlace)
{
    struct Case
    {
        const char* name;
        QString text;
        QString start;
        QString end;
        QString expected;
        QStringList console;
    };
    const QList<Case> cases = {
        {"between the markers", u"head [body] tail"_qs, u"["_qs, u"]"_qs, u"body"_qs, {}},
        {"an end before the start is not the one",
         u"x] head [body] tail"_qs,
         u"["_qs,
         u"]"_qs,
         u"body"_qs,
         {}},
        {"the same string opens and closes",
         u"say \"quoted\" and \"more\""_qs,
         u"\""_qs,
         u"\""_qs,
         u"quoted"_qs,
         {}},
        {"no end after the start",
         u"head [body"_qs,
         u"["_qs,
         u"]"_qs,
         u"head [body"_qs,
         {u"doGetTextBetweenStrings ERROR endString wasn't found"_qs}},
        {"no start",
         u"head body]"_qs,
         u"["_qs,
         u"]"_qs,
         u"head body]"_qs,
         {u"doGetTextBetweenStrings ERROR startString wasn't found"_qs}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextProcessor tp;
        // A new capture for each row keeps the lines of one row out of the next comparison, and
        // rows that succeed expect no line at all.
        ConsoleCapture console;
        // The call writes into its argument and the row is const, so it works on a copy.
        QString text = c.text;
        tp.doGetTextBetweenStringsStartStringEndString(text, c.start, c.end);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(console.lines(), c.console);
    }
}

struct NearCase
{
    const char* name;
    QString needle;
    QString text;
    // Characters wanted around the needle, not counting the needle itself: 2 before "e" in
    // "abcdefgh" gives the three characters "cde".
    uint within;
    // Side of the needle the window covers: 0 before, 1 half on each side, 2 after. Other values
    // are refused.
    int position;
    bool overlap;
    QStringList expected;
};

// Windows are clipped to the text. "ab" centred with 4 around it wants two characters on each
// side, but nothing stands before it, so "abcd" is left. With "a" in "aaaa" and 2 after, the first
// window covers 0 to 2; without overlap the search goes on at 3 and finds one more "a", with
// overlap it goes on at 1 and gives four windows, the last two cut short.
TEST(TextProcessorExtraction, TextNear)
{
    const QList<NearCase> cases = {
        {"centred at the very start", u"ab"_qs, u"abcdefgh"_qs, 4, 1, false, {u"abcd"_qs}},
        {"after, cut at the end", u"g"_qs, u"abcdefgh"_qs, 5, 2, false, {u"gh"_qs}},
        {"before", u"e"_qs, u"abcdefgh"_qs, 2, 0, false, {u"cde"_qs}},
        {"without overlap the next search starts after the window",
         u"a"_qs,
         u"aaaa"_qs,
         2,
         2,
         false,
         {u"aaa"_qs, u"a"_qs}},
        {"with overlap each occurrence gets a window",
         u"a"_qs,
         u"aaaa"_qs,
         2,
         2,
         true,
         {u"aaa"_qs, u"aaa"_qs, u"aa"_qs, u"a"_qs}},
        {"ignoring case", u"X"_qs, u"axb"_qs, 1, 1, false, {u"x"_qs}},
    };
    for (const NearCase& c : cases) {
        TextProcessor tp;
        // The fixed true means case is ignored for all rows; the last row depends on it, finding
        // "X" in "axb". Its window of 1 split over two sides rounds down to nothing around the
        // "x".
        const auto result = tp.textNearInStringWithinPositionedIgnoringCaseAllowingOverlap(
            c.needle, c.text, c.within, c.position, true, c.overlap);
        // This has to be an ASSERT, because the next line dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(texts(*result), c.expected) << c.name;
    }
    TextProcessor tp;
    ConsoleCapture console;
    // An unknown position gives no value at all, which differs from a list without finds, and the
    // console line repeats the number that was refused.
    EXPECT_FALSE(tp.textNearInStringWithinPositionedIgnoringCase(u"a"_qs, u"abc"_qs, 2, 3, false)
                     .has_value());
    EXPECT_EQ(console.lines(), QStringList{u"TP:textNear:ERROR:UNKNOWN whereFrom:3"_qs});
}

// Positions count from zero and a positive end is included, so 19 to 22 gives the four letters
// "tuvw". Negative numbers count from the back: -2 to -1 gives "z", and 0 to -3 leaves out the
// last three letters. A span longer than the whole text returns the text, as with 0 to 30, while
// 20 to 30 is shorter than 26 letters but runs past the end and gives nothing.
TEST(TextProcessorExtraction, Excerpt)
{
    const QString alphabet = u"abcdefghijklmnopqrstuvwxyz"_qs;
    struct Case
    {
        int start;
        int end;
        QString expected;
    };
    const QList<Case> cases = {
        {20, 30, QString()}, // ends beyond the text
        {0, 30, alphabet}, // longer than the text: the text itself
        {-1, -1, alphabet},
        {19, 22, u"tuvw"_qs},
        {-5, -1, u"wxyz"_qs},
        {-2, -1, u"z"_qs},
        {0, -3, u"abcdefghijklmnopqrstuvw"_qs},
        {26, 26, QString()},
        {10, 5, QString()}, // end before start
        {10, 9, QString()}, // end one before start: nothing taken is no excerpt
        {-40, 3, QString()}, // start before the text
    };
    for (const Case& c : cases) {
        const QString result = TextProcessor::excerptStartingAtEndingAt(alphabet, c.start, c.end);
        EXPECT_EQ(result, c.expected) << c.start << " " << c.end;
        // Qt treats a null and an empty string as equal, so the null result that marks a refused
        // excerpt needs its own check.
        EXPECT_EQ(result.isNull(), c.expected.isNull()) << c.start << " " << c.end;
    }
}

// Trimming a text of nothing but white space leaves an empty string that is not null, so callers
// can still tell it from a missing text. NUL and vertical tab are trimmed like spaces.
TEST(TextProcessorExtraction, TrimAndBlankLines)
{
    EXPECT_EQ(TextProcessor::trimStringFrontAndBack(u" \t\r\n"_qs, true, true), u""_qs);
    EXPECT_FALSE(TextProcessor::trimStringFrontAndBack(u" \t\r\n"_qs, true, true).isNull());
    EXPECT_EQ(TextProcessor::trimStringFrontAndBack(u"x\n"_qs, true, true), u"x"_qs);
    EXPECT_EQ(TextProcessor::trimStringFrontAndBack(QString(u"\0\v x \v"_qs), true, false),
              u"x \v"_qs);
    EXPECT_EQ(TextProcessor::trimStringFrontAndBack(u" x "_qs, false, true), u" x"_qs);

    // Trimming in place gives what the copying trim gives (nullness included) and leaves
    // other holders of the text alone.
    for (const QString& text : {QString(), u""_qs, u" \t\r\n"_qs, u"x\n"_qs, u"\n x \n"_qs,
                                u"inner  space"_qs, QString(u"\0\v x \v"_qs)}) {
        for (const auto& [front, back] : {std::pair{true, true}, {true, false}, {false, true}}) {
            const QString shared = text;
            QString trimmed = text;
            TextProcessor::trimStringFrontAndBackInPlace(trimmed, front, back);
            const QString expected = TextProcessor::trimStringFrontAndBack(text, front, back);
            EXPECT_EQ(trimmed, expected) << text.toStdString();
            EXPECT_EQ(trimmed.isNull(), expected.isNull()) << text.toStdString();
            EXPECT_EQ(shared, text);
        }
    }

    struct Case
    {
        const char* name;
        QString text;
        QString expected;
    };
    // A blank line goes together with its own line end, and the end of the line before it stays:
    // "a\n  \n\t \nb" loses two whole lines and keeps the first line feed. Lines with content keep
    // their outer spaces.
    const QList<Case> cases = {
        {"two CR LF pairs keep one", u"a\r\n\r\n"_qs, u"a\r\n"_qs},
        {"lines of spaces and tabs are blank", u"a\n  \n\t \nb"_qs, u"a\nb"_qs},
        {"lone CR lines", u"a\r\rb\r"_qs, u"a\rb\r"_qs},
        {"separators", u"a\u2028 \u2029b"_qs, u"a\u2028b"_qs},
        {"content kept with its spaces", u" a \n"_qs, u" a \n"_qs},
    };
    for (const Case& c : cases) {
        TextProcessor tp;
        QString text = c.text;
        tp.doStripBlankLinesInPlace(text);
        EXPECT_EQ(text, c.expected) << c.name;
    }
    // An empty text counts as containing nothing else, so the answer is true; a control character
    // outside the four named ones makes it false.
    EXPECT_TRUE(TextProcessor::stringContainsOnlyCRLFSPTAB(u""_qs));
    EXPECT_TRUE(TextProcessor::stringContainsOnlyCRLFSPTAB(u" \t\r\n"_qs));
    EXPECT_FALSE(TextProcessor::stringContainsOnlyCRLFSPTAB(u" \x14"_qs));
}

TEST(TextProcessorExtraction, ControlCharacters)
{
    struct Case
    {
        QString escaped;
        QString control;
    };
    // An unknown escape and a lone backslash at the end pass through unchanged, so no input is
    // lost or read past its end.
    const QList<Case> toControl = {
        {u"a\\nb\\tc\\rd"_qs, u"a\nb\tc\rd"_qs},
        {u"\\\\n"_qs, u"\\\\n"_qs}, // the second backslash does not start an escape
        {u"\\x"_qs, u"\\x"_qs},
        {u"end\\"_qs, u"end\\"_qs},
    };
    for (const Case& c : toControl)
        EXPECT_EQ(TextProcessor::convertToControlChars(c.escaped), c.control)
            << c.escaped.toStdString();
    // Backslashes are not doubled on the way out, so the one at the end stays single.
    EXPECT_EQ(TextProcessor::convertFromControlChars(u"a\nb\tc\rd\\"_qs), u"a\\nb\\tc\\rd\\"_qs);
    // A literal backslash-n is not restored by the round trip: it becomes a line feed.
    EXPECT_EQ(
        TextProcessor::convertToControlChars(TextProcessor::convertFromControlChars(u"a\\nb"_qs)),
        u"a\nb"_qs);
}

TEST(TextProcessorExtraction, UnifyLineFeeds)
{
    struct Case
    {
        const char* name;
        QString text;
        QString lineEnd;
        QString expected;
    };
    // A target that is itself made of two characters must not be replaced piece by piece: CR LF
    // stays one end instead of turning into two. In "a\r\r\nb" the first CR stands alone and the
    // second pairs with the LF, which makes two ends. A break tag already equal to the target
    // apart from case keeps its spelling.
    const QList<Case> cases = {
        {"CR LF kept as CR LF", u"a\r\nb\r\n"_qs, u"\r\n"_qs, u"a\r\nb\r\n"_qs},
        {"mixed to LF", u"a\nb\r\nc\rd"_qs, u"\n"_qs, u"a\nb\nc\nd"_qs},
        {"mixed to CR LF", u"a\nb\r\nc\rd"_qs, u"\r\n"_qs, u"a\r\nb\r\nc\r\nd"_qs},
        {"break tag with LF counts once", u"a<BR>\nb<br>\nc"_qs, u"<br>\n"_qs,
         u"a<BR>\nb<br>\nc"_qs},
        {"break tag with LF to LF", u"a<br>\nb"_qs, u"\n"_qs, u"a\nb"_qs},
        {"self-closed break then LF is two", u"a<br />\nb"_qs, u"\n"_qs, u"a\n\nb"_qs},
        {"CR CR LF", u"a\r\r\nb"_qs, u"\n"_qs, u"a\n\nb"_qs},
        {"bare tag without LF stays", u"a<br>b"_qs, u"\n"_qs, u"a<br>b"_qs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextProcessor::unifyLinefeedsTo(c.text, c.lineEnd), c.expected) << c.name;
    EXPECT_TRUE(TextProcessor::unifyLinefeedsTo(QString(), u"\n"_qs).isNull());

    // Fed in two pieces, cut anywhere (inside a line end too), a text unifies the same.
    for (const Case& c : cases) {
        // A cut between CR and LF is the hard one: the unifier cannot yet know whether the CR is a
        // whole line end, and deciding too early would give two. The cuts at 0 and at the full
        // size feed an empty piece.
        for (qsizetype cut = 0; cut <= c.text.size(); ++cut) {
            QString out;
            // The sink refers to out, which therefore has to be declared before the unifier, and
            // it copies each run at once because a QStringView owns no text.
            LineEndUnifier unifier(c.lineEnd, [&out](QStringView run) { out.append(run); });
            unifier.feed(QStringView(c.text).first(cut));
            unifier.feed(QStringView(c.text).sliced(cut));
            // Must come before the comparison, since it tells the unifier that no further piece
            // can complete a line end.
            unifier.finish();
            EXPECT_EQ(out, c.expected) << c.name << ", cut at " << cut;
        }
    }
}

TEST(TextProcessorExtraction, Rot13)
{
    // Holds the neighbours of both letter ranges, "@" and "[" around A to Z, and the backquote and
    // "{" around a to z, so a range that is off by one changes the result.
    const QString text = u"Hello @[`{ 09 Zz Aa Mm Nn!"_qs;
    const QString once = TextProcessor::doRot13WithCharSet(text, u"ASCII"_qs);
    EXPECT_EQ(once, u"Uryyb @[`{ 09 Mm Nn Zz Aa!"_qs);
    // Two shifts of 13 make 26, a full turn, so the same call also decodes.
    EXPECT_EQ(TextProcessor::doRot13WithCharSet(once, u"ASCII"_qs), text);
}

TEST(TextProcessorExtraction, CharacterRemoval)
{
    TextProcessor tp;
    EXPECT_EQ(tp.doStripThisUnicharFromThisString(u'\u4e2d', u"a\u4e2db\u4e2d"_qs), u"ab"_qs);
    EXPECT_EQ(tp.doStripThisUnicharFromThisString(u'x', u""_qs), u""_qs);
    QString many = QString(u"x-"_qs).repeated(60);
    tp.doStripThisUnicharFromThisStringInPlace(u'-', many);
    EXPECT_EQ(many, QString(u"x"_qs).repeated(60));
    QString old = u"aa-b--c"_qs;
    tp.OLDdoStripThisUnicharFromThisStringInPlace(u'-', old);
    EXPECT_EQ(old, u"aabc"_qs);

    // Starts after the calls above, so the line count at the end covers the three calls that take
    // a plain char.
    ConsoleCapture console;
    EXPECT_TRUE(tp.doStripThisCharacterFromThisString('a', u""_qs).isNull());
    EXPECT_EQ(tp.doStripThisCharacterFromThisString('a', u"caf\u00e9 a"_qs), u"cf\u00e9 "_qs);
    QString eight = u"b\u00e9b"_qs;
    // A byte above 127 has to match the character of the same Latin-1 number, U+00E9 here; where
    // char is signed it is negative, and widening it directly would match nothing.
    tp.doStripThisCharacterFromThisStringInPlace('\xe9', eight);
    EXPECT_EQ(eight, u"bb"_qs);
    EXPECT_EQ(console.lines().size(), 3);
}

TEST(TextProcessorExtraction, CharacterDump)
{
    ConsoleCapture console;
    TextProcessor tp;
    tp.doTestCharacters(u"A\n"_qs);
    TextProcessor::doTestCharactersFactory(u""_qs);
    // The dump gives the length, then index, code and character for each position. The line feed
    // is printed raw, yet the capture holds that message as one entry. An empty input gives the
    // error line and no length line.
    EXPECT_EQ(console.lines(),
              (QStringList{u"doTestCharacters: 2"_qs, u"0: 65 ( A )"_qs, u"1: 10 ( \n )"_qs,
                           u"in doTestCharacters, error: inString empty!"_qs}));
}

} // namespace
