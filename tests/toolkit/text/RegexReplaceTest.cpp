/*
 * Feeds tables of patterns, find texts and subjects to TextProcessor and compares the resulting
 * texts, success states and emitted lines with fixed expectations. The match table sends one case
 * through the list, table, Latin-1 byte and append-to-array forms, so these have to agree. Log
 * window lines arrive as notifications and are gathered by a small observer; console lines are
 * taken by swapping the Console sink for a while and putting the former one back. In regex
 * replacement a null string is an outcome of its own, while the literal forms return the text
 * unchanged when nothing is found.
 */
#include "toolkit/text/TextProcessor.h"

#include "tests/toolkit/text/VariantTexts.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/text/TextTable.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <gtest/gtest.h>

namespace {

// Collects the log window lines posted while it lives.
class LogCapture
{
public:
    // The callback keeps a pointer to this object, so a capture has to stay at one address while
    // it is registered. Each test therefore holds it as a plain local.
    LogCapture()
        : m_handle(NotificationCenter::defaultCenter(),
                   NotificationCenter::defaultCenter().addObserver(
                       QStringLiteral("LogWindowMessage"), [this](const Notification& n) {
                           // The posted object is expected to be a list of two parts with the text
                           // second. A message of another shape is skipped without a failure, so
                           // it shows up as a missing line.
                           const QVariantList parts = n.object.toList();
                           if (parts.size() == 2)
                               m_lines << parts.at(1).toString();
                       }))
    {
    }
    QStringList lines() const { return m_lines; }

private:
    // Declared before the handle on purpose: members are built in this order and destroyed in
    // reverse, so the list exists for as long as the handle whose callback appends to it.
    QStringList m_lines;
    ObserverHandle m_handle;
};

// One scan and its outcome. The three flags stand in the order in which the scan methods take
// them, and the name is printed when a check fails.
struct MatchCase
{
    const char* name;
    QString subject;
    QString pattern;
    bool extended;
    bool ignoreCase;
    bool newlines;
    // An empty list stands for a scan that succeeded without a match; a failed scan would return
    // no list at all and is rejected before this is compared.
    QStringList expected;
};

TEST(TextProcessorRegex, MatchListCases)
{
    // The same pattern may appear with both syntaxes: "a+" on "aaa a+" finds the literal "a+" in
    // basic syntax, but "aaa" and "a" in extended syntax. The row with U+001A expects just "b", so
    // a control character in the subject must not be taken for the pattern's U+65E5. In the NUL
    // row the literal's length counts the NUL, which leaves "a9" reachable behind it.
    const QList<MatchCase> cases = {
        {"no match", u"abc"_qs, u"[0-9]+"_qs, true, false, false, {}},
        {"digits basic syntax",
         u"a1b22c333"_qs,
         u"[0-9][0-9]*"_qs,
         false,
         true,
         false,
         {u"1"_qs, u"22"_qs, u"333"_qs}},
        // Patterns that read differently in the two syntaxes.
        {"plus is a literal in basic syntax",
         u"aaa a+"_qs,
         u"a+"_qs,
         false,
         false,
         false,
         {u"a+"_qs}},
        {"plus repeats in extended syntax",
         u"aaa a+"_qs,
         u"a+"_qs,
         true,
         false,
         false,
         {u"aaa"_qs, u"a"_qs}},
        {"escaped parentheses group in basic syntax",
         u"x (x)"_qs,
         u"\\(x\\)"_qs,
         false,
         false,
         false,
         {u"x"_qs, u"x"_qs}},
        {"escaped parentheses are literal in extended syntax",
         u"x (x)"_qs,
         u"\\(x\\)"_qs,
         true,
         false,
         false,
         {u"(x)"_qs}},
        {"ignore case", u"Cat cAt dog"_qs, u"cat"_qs, true, true, false, {u"Cat"_qs, u"cAt"_qs}},
        {"case kept", u"Cat cAt cat"_qs, u"cat"_qs, true, false, false, {u"cat"_qs}},
        // Each scan restarts as a text of its own, so "^" matches at every restart.
        {"anchor at each restart",
         u"aaa"_qs,
         u"^a"_qs,
         true,
         false,
         false,
         {u"a"_qs, u"a"_qs, u"a"_qs}},
        {"newline sensitive",
         u"x1\nx2"_qs,
         u"^x[0-9]$"_qs,
         true,
         false,
         true,
         {u"x1"_qs, u"x2"_qs}},
        {"dot stops at newline only with the flag", u"a\nb"_qs, u"a.b"_qs, true, false, true, {}},
        {"dot crosses newline without the flag",
         u"a\nb"_qs,
         u"a.b"_qs,
         true,
         false,
         false,
         {u"a\nb"_qs}},
        // Latin-1 letters are single bytes for the engine, whatever the program's locale.
        {"latin-1 byte", u"a\u00e9b"_qs, u"a.b"_qs, true, false, false, {u"a\u00e9b"_qs}},
        // Characters beyond Latin-1 are one character wide and come back unchanged.
        {"beyond latin-1",
         u"x\u4e2dy x\u00fcy"_qs,
         u"x.y"_qs,
         true,
         false,
         false,
         {u"x\u4e2dy"_qs, u"x\u00fcy"_qs}},
        // Characters beyond Latin-1 match as themselves, in the pattern and in the subject.
        {"pattern beyond latin-1",
         u"\u4e2d\u6587 and \u65e5\u672c"_qs,
         u"\u65e5\u672c"_qs,
         true,
         false,
         false,
         {u"\u65e5\u672c"_qs}},
        {"case ignored beyond latin-1",
         u"\u043d\u0435\u0442 \u0414\u0410 \u0434\u0430"_qs,
         u"\u0434\u0430"_qs,
         true,
         true,
         false,
         {u"\u0414\u0410"_qs, u"\u0434\u0430"_qs}},
        {"latin-1 subject, pattern beyond",
         u"a\u001ab"_qs,
         u"\u65e5|b"_qs,
         true,
         false,
         false,
         {u"b"_qs}},
        {"two-unit characters",
         u"\U0001F600x \U0001F601x"_qs,
         u"[\U0001F600\u00e9]x"_qs,
         true,
         false,
         false,
         {u"\U0001F600x"_qs}},
        {"NUL does not cut the subject",
         QString(u"a\0b a9"_qs),
         u"a[0-9]"_qs,
         true,
         false,
         false,
         {u"a9"_qs}},
    };
    for (const MatchCase& c : cases) {
        TextProcessor tp;
        const auto result = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            c.subject, c.pattern, c.extended, c.ignoreCase, c.newlines);
        // ASSERT leaves the test at once, which keeps the dereference below from reading an empty
        // optional; the remaining rows are then not run.
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(texts(*result), c.expected) << c.name;

        // The same matches held as one table, from the text and from its Latin-1 bytes.
        const auto table = tp.doRegexTableOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            c.subject, c.pattern, c.extended, c.ignoreCase, c.newlines);
        ASSERT_TRUE(table.has_value()) << c.name;
        EXPECT_EQ(texts(table->toList()), c.expected) << c.name;
        // Other subjects would lose characters in toLatin1, so they skip the byte form. The
        // pattern is not restricted: the row with a Latin-1 subject and a pattern beyond Latin-1
        // comes through here too.
        if (TextTable::fitsLatin1(c.subject)) {
            const auto fromBytes =
                tp.doRegexOnLatin1UsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
                    c.subject.toLatin1(), c.pattern, c.extended, c.ignoreCase, c.newlines);
            ASSERT_TRUE(fromBytes.has_value()) << c.name;
            EXPECT_EQ(texts(fromBytes->toList()), c.expected) << c.name;
        }

        // The leading element shows that matches are added behind what the array already holds. In
        // the "no match" row the array must still be just "before".
        QVariantList appended{u"before"_qs};
        tp.doRegexOnUsingPatternIntoArrayUsingExtendedRegexIgnoringCaseUsingNewlines(
            c.subject, c.pattern, appended, c.extended, c.ignoreCase, c.newlines);
        EXPECT_EQ(texts(appended), QStringList{u"before"_qs} + c.expected) << c.name;
    }
}

// "x*" matches zero characters at the start of "abc", and going on from an empty match would not
// advance. The scan ends there without counting it, which is a success with an empty list, and the
// progress line reports position 0 of 3.
TEST(TextProcessorRegex, EmptyFirstMatchEndsScanWithOneProgressLine)
{
    LogCapture log;
    TextProcessor tp;
    const auto result = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        u"abc"_qs, u"x*"_qs, true, false, false);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->isEmpty());
    EXPECT_EQ(log.lines(),
              QStringList{u"Text Processor:Regex:0 matches found, 0% done. (0 of 3)"_qs});
}

TEST(TextProcessorRegex, BadPatternSetsLastErrorWithoutLoggingIt)
{
    LogCapture log;
    TextProcessor tp;
    EXPECT_EQ(tp.lastError(), u""_qs);
    const auto result = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        u"abc"_qs, u"a("_qs, true, false, false);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(tp.lastError().startsWith(
        u"Text Processor:doRegexOn:ERROR:Regex failed to compile because: "_qs));
    // The prefix checked above is 64 characters long, so a longer text proves that a reason
    // follows it.
    EXPECT_GT(tp.lastError().size(), 64);
    // The caller logs the reason; a line here too would report it twice.
    EXPECT_TRUE(log.lines().isEmpty());

    QStringList console;
    // setSink hands back the sink it replaces, which is kept for restoring. The new one writes to
    // a local list by reference, so it must not stay installed after the test returns.
    auto previous = Console::setSink([&](const QString& line) { console << line; });
    QVariantList array;
    tp.doRegexOnUsingPatternIntoArrayUsingExtendedRegexIgnoringCaseUsingNewlines(
        u"abc"_qs, u"a("_qs, array, true, false, false);
    // Restored before the ASSERT below, since a failing ASSERT returns from the test and would
    // leave the sink pointing at a destroyed list.
    Console::setSink(previous);
    EXPECT_TRUE(array.isEmpty());
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console.first().startsWith(u"doRegexOn error at regcomp: "_qs));

    // A second capture starts empty here, so the count of one below covers the replacement call
    // alone.
    LogCapture replaceLog;
    EXPECT_TRUE(TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(u"a("_qs, u"x"_qs,
                                                                           u"abc"_qs, false, false)
                    .isNull());
    ASSERT_EQ(replaceLog.lines().size(), 1);
    EXPECT_TRUE(replaceLog.lines().first().contains(u"failed to compile"_qs));
}

// Positions are counted in characters, also where a character is more than one byte.
TEST(TextProcessorRegex, ManyMatchesLogProgressEveryThousand)
{
    for (const QString& pair : {u"ab"_qs, u"\u65e5b"_qs}) {
        LogCapture log;
        // Both pairs are two characters, giving 5000 characters and 2500 matches, although the
        // second pair starts with a character beyond Latin-1. The expected lines can therefore be
        // the same for both.
        const QString subject = pair.repeated(2500);
        const auto result =
            TextProcessor::doRegexFactoryOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
                subject, u"b"_qs, true, false, false);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->size(), 2500);
        // The thousandth "b" stands at index 2 * 1000 - 1 = 1999, and 1999 of 5000 is 39.98%,
        // shown as 40%. The same sum gives 3999 and 80% for the second line. The last 500 matches
        // do not fill another thousand and add no line.
        EXPECT_EQ(
            log.lines(),
            (QStringList{u"Text Processor:Regex:1000 matches found, 40% done. (1999 of 5000)"_qs,
                         u"Text Processor:Regex:2000 matches found, 80% done. (3999 of 5000)"_qs}))
            << pair.toStdString();
    }
}

// Scans reuse their working buffers; one started by an event pumped in the middle of another
// must not write over the buffers the outer scan is still reading.
TEST(TextProcessorRegex, ScanStartedMidScanKeepsBothResults)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    QStringList outerExpected;
    QString outer;
    for (int i = 0; i < 30; ++i) {
        outer += u"a%1 "_qs.arg(i);
        outerExpected << u"a%1"_qs.arg(i);
    }
    // With 1500 characters and 500 matches this is far larger than the outer text and its 30
    // matches, so a nested scan writing into shared buffers would disturb the outer result.
    const QString inner = QString(u"bb "_qs).repeated(500);
    // Stays without a value until the queued call has run, so it also serves as proof that the
    // scan processed events.
    std::optional<QVariantList> innerResult;
    QString innerReplaced;
    // A queued call waits in the event queue until events are processed. The test does not process
    // them itself, so the call can run before the checks only from within the outer scan.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            innerResult = TextProcessor::
                doRegexFactoryOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
                    inner, u"b+"_qs, true, false, false);
            // The replacement is nested as well, so both kinds of scan run while the outer one is
            // in progress.
            innerReplaced = TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
                u"(b+)"_qs, u"<$1>"_qs, inner, false, false);
        },
        Qt::QueuedConnection);
    const auto outerResult =
        TextProcessor::doRegexFactoryOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            outer, u"a[0-9]+"_qs, true, false, false);
    ASSERT_TRUE(innerResult.has_value()); // the event did run during the outer scan
    EXPECT_EQ(innerResult->size(), 500);
    EXPECT_EQ(innerReplaced, QString(u"<bb> "_qs).repeated(500));
    ASSERT_TRUE(outerResult.has_value());
    EXPECT_EQ(texts(*outerResult), outerExpected);
}

// One replacement in extended syntax; the newline flag is not a column because the test passes
// false for it.
struct ReplaceCase
{
    const char* name;
    QString pattern;
    QString replacement;
    QString subject;
    bool ignoreCase;
    QString expected; // null: no match
};

TEST(TextProcessorRegex, ReplaceCases)
{
    // In the four-group row "abcd" becomes "dcbad" and "efgh" becomes "hgfeh". In the row "a$2x"
    // the first group captures "a$2" and the second "x"; filling placeholders in a second pass
    // would give "axx" instead of "a$2x". Likewise "7-$1" has to give "$1:7", not "7:7".
    const QList<ReplaceCase> cases = {
        {"no match gives none", u"[0-9]"_qs, u"x"_qs, u"abc"_qs, false, QString()},
        {"group wrapped in a tag", u"([0-9]+)"_qs, u"<b>$1</b>"_qs, u"a 12 b 3"_qs, false,
         u"a <b>12</b> b <b>3</b>"_qs},
        {"placeholder beyond the groups stays literal", u"([a-z]+)"_qs, u"[$2]"_qs, u"ab cd"_qs,
         false, u"[$2] [$2]"_qs},
        {"group that did not take part disappears", u"(a)(x)?"_qs, u"$1-$2"_qs, u"ab"_qs, false,
         u"a-b"_qs},
        {"repeated placeholder fills every occurrence", u"([a-z])"_qs, u"$1$1$1"_qs, u"ab"_qs,
         false, u"aaabbb"_qs},
        {"four groups rebuilt in another order", u"(.)(.)(.)(.)"_qs, u"$4$3$2$1$4"_qs,
         u"abcdefgh"_qs, false, u"dcbadhgfeh"_qs},
        {"ignore case", u"HELLO"_qs, u"bye"_qs, u"hello Hello"_qs, true, u"bye bye"_qs},
        // One pass: a capture holding "$2" is not filled again.
        {"captured placeholder text is not substituted", u"(.\\$.)(x)"_qs, u"$1$2"_qs, u"a$2x"_qs,
         false, u"a$2x"_qs},
        {"captured dollar digit in a later group", u"([0-9])-(.*)"_qs, u"$2:$1"_qs, u"7-$1"_qs,
         false, u"$1:7"_qs},
        {"text outside the matches kept, beyond latin-1 too", u"o"_qs, u"0"_qs,
         u"\u4e2dfoo\u4e2d"_qs, false, u"\u4e2df00\u4e2d"_qs},
        {"empty whole match ends the scan", u"x*"_qs, u"y"_qs, u"abc"_qs, false, QString()},
        {"pattern beyond latin-1", u"\u0434\u0430"_qs, u"yes"_qs,
         u"\u043d\u0435\u0442 \u0434\u0430"_qs, false, u"\u043d\u0435\u0442 yes"_qs},
        {"groups of two-unit characters", u"(\U0001F600+)(.)"_qs, u"$2$1"_qs,
         u"a\U0001F600\U0001F600\u00e9b"_qs, false, u"a\u00e9\U0001F600\U0001F600b"_qs},
    };
    for (const ReplaceCase& c : cases) {
        const QString result =
            TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlinesReplaceInput(
                c.pattern, c.replacement, c.subject, c.ignoreCase, false, true);
        EXPECT_EQ(result, c.expected) << c.name;
        // QString compares a null and an empty string as equal, so the check above can't tell "no
        // match" from a replacement that left nothing. Nullness is compared separately.
        EXPECT_EQ(result.isNull(), c.expected.isNull()) << c.name;
    }
}

// One literal replacement with the result expected from each form. The two result columns agree in
// every row, which means the forms have to treat null and empty replacements alike.
struct LiteralCase
{
    const char* name;
    QString find;
    QString text;
    QString replacement;
    QString inPlace; // in-place form (an empty replacement deletes)
    QString newString; // new-string form
};

TEST(TextProcessorLiteral, ReplaceAllForms)
{
    // The search resumes behind the inserted text: "banana" with "a" to "aa" gives "baanaanaa" and
    // ends, where searching the new text again would not. Deleting "ab" from "aabb" leaves "ab",
    // which is a new neighbourhood of old letters and is not searched again.
    const QList<LiteralCase> cases = {
        {"absent find text", u"zz"_qs, u"abc"_qs, u"x"_qs, u"abc"_qs, u"abc"_qs},
        {"replacement holds the find text", u"a"_qs, u"banana"_qs, u"aa"_qs, u"baanaanaa"_qs,
         u"baanaanaa"_qs},
        {"adjacent occurrences", u"ab"_qs, u"ababab"_qs, u"-"_qs, u"---"_qs, u"---"_qs},
        {"upper-case find text finds lower case", u"CAT"_qs, u"cat Cat"_qs, u"dog"_qs,
         u"dog dog"_qs, u"dog dog"_qs},
        {"empty replacement", u"x"_qs, u"axbxc"_qs, u""_qs, u"abc"_qs, u"abc"_qs},
        {"null replacement deletes", u"x"_qs, u"axbxc"_qs, QString(), u"abc"_qs, u"abc"_qs},
        {"deletion does not join new occurrences", u"ab"_qs, u"aabb"_qs, QString(), u"ab"_qs,
         u"ab"_qs},
        {"tabs to commas", u"\t"_qs, u"a\tb\tc"_qs, u","_qs, u"a,b,c"_qs, u"a,b,c"_qs},
    };
    for (const LiteralCase& c : cases) {
        TextProcessor tp;
        QString inPlace = c.text;
        tp.doFindAndReplaceAllWithStringInStringInPlace(c.find, c.replacement, inPlace);
        EXPECT_EQ(inPlace, c.inPlace) << c.name;
        // The argument order differs between the forms: here the text comes before the
        // replacement, while the in-place call above takes the replacement first. All are strings,
        // so a swap would still compile.
        EXPECT_EQ(tp.doFindAndReplaceAllInNSStringWithString(c.find, c.text, c.replacement),
                  c.newString)
            << c.name;
        // A fresh copy is needed because the call above has already rewritten the other one.
        QString logged = c.text;
        QStringList console;
        auto previous = Console::setSink([&](const QString& line) { console << line; });
        QString& same = tp.doFindAndReplaceAllInStringWithString(c.find, logged, c.replacement);
        Console::setSink(previous);
        // Compares addresses, not texts: the logging form has to return the very string it was
        // given, changed in place.
        EXPECT_EQ(&same, &logged) << c.name;
        EXPECT_EQ(logged, c.inPlace) << c.name;
        // The loop ends with a search that fails and is logged, so even a row without any
        // occurrence prints a line. The check also guards last(), which needs a list that is not
        // empty.
        ASSERT_FALSE(console.isEmpty()) << c.name;
        EXPECT_TRUE(console.last().startsWith(u"doFindAndReplaceAll: no match of "_qs)) << c.name;
    }
}

TEST(TextProcessorLiteral, LoggingFormReportsPositionsInTheChangingText)
{
    TextProcessor tp;
    QString text = u"xaxa"_qs;
    QStringList console;
    auto previous = Console::setSink([&](const QString& line) { console << line; });
    tp.doFindAndReplaceAllInStringWithString(u"a"_qs, text, u"bbb"_qs);
    Console::setSink(previous);
    EXPECT_EQ(text, u"xbbbxbbb"_qs);
    // The first match at 1 turns "xaxa" into "xbbbxa", which moves the second "a" from index 3 to
    // 5. After that replacement the text has 8 characters and the search range starts at its end,
    // hence location 8 and length 0.
    EXPECT_EQ(
        console,
        (QStringList{u"doFindAndReplaceAll: matched at 1 for 1 chars"_qs, u"replacing with bbb"_qs,
                     u"doFindAndReplaceAll: matched at 5 for 1 chars"_qs, u"replacing with bbb"_qs,
                     u"doFindAndReplaceAll: no match of a in sourceString range "
                     u"loc:8 len:0"_qs}));
}

// One conditional replacement. With following false, an occurrence is replaced when the condition
// text does not come right after it; with true, when it does.
struct ConditionalCase
{
    const char* name;
    QString text;
    bool following;
    QString expected;
};

TEST(TextProcessorLiteral, ConditionalReplace)
{
    // Typical use: add a site to links that have no scheme.
    const QString find = u"href=\""_qs;
    const QString replacement = u"href=\"http://site/"_qs;
    const QString condition = u"http"_qs;
    // Each occurrence is judged by itself, so the two links of the mixed rows get opposite
    // treatment, and the flag swaps which one changes. An occurrence at the very end has nothing
    // after it and counts as not followed. The replacement contains the find text, yet it is
    // inserted once per link.
    const QList<ConditionalCase> cases = {
        {"scheme follows: left alone", u"<a href=\"http://x\">"_qs, false,
         u"<a href=\"http://x\">"_qs},
        {"condition ignores case", u"<a HREF=\"HTTP://x\">"_qs, false, u"<a HREF=\"HTTP://x\">"_qs},
        {"no scheme: replaced", u"<a href=\"p.html\">"_qs, false,
         u"<a href=\"http://site/p.html\">"_qs},
        {"end of the text follows", u"href=\""_qs, false, u"href=\"http://site/"_qs},
        {"mixed", u"href=\"a\" href=\"http:b\""_qs, false,
         u"href=\"http://site/a\" href=\"http:b\""_qs},
        {"following YES replaces only where it follows", u"href=\"a\" href=\"http:b\""_qs, true,
         u"href=\"a\" href=\"http://site/http:b\""_qs},
    };
    for (const ConditionalCase& c : cases) {
        TextProcessor tp;
        EXPECT_EQ(tp.doFindAndReplaceAllInNSStringWithStringConditionedUponFollowing(
                      find, c.text, replacement, condition, c.following),
                  c.expected)
            << c.name;
    }
    TextProcessor tp;
    // A null replacement deletes here too, under the same condition: in "abac" the first "a" is
    // followed by "b" and stays, the second is followed by "c" and goes, leaving "abc".
    EXPECT_EQ(tp.doFindAndReplaceAllInNSStringWithStringConditionedUponFollowing(
                  u"a"_qs, u"abac"_qs, QString(), u"b"_qs, false),
              u"abc"_qs);
}

} // namespace
