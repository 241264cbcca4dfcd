/*
 * Runs fixed inputs through the TextProcessor functions and compares the results with literal
 * expected values, group by group; a summary near the end is only logged by its length. A mismatch
 * makes check throw SelfTestFailure, which nothing here catches, so the first one ends the run.
 * Since pass logs a line after the checks of its group, the last PASS line in the log tells how
 * far the run came. The groups share just the alphabet constant and otherwise set up their own
 * inputs.
 */
#include "toolkit/text/TextProcessor.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/scripting/SelfTestFailure.h"

namespace {

// Lists are followed by recursion, so a list of two texts comes out as ("12", "345") and nesting
// shows in the brackets. The quotes make an empty text or stray spaces visible in the failure
// message.
QString describe(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& v : value.toList())
            parts.append(describe(v));
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    return u'"' + value.toString() + u'"';
}

// The label is what tells one check from another in the failure message, so it has to stay unique
// within the suite.
void check(const char* what, const QVariant& expected, const QVariant& actual)
{
    if (expected == actual && expected.isNull() == actual.isNull())
        return;
    throw SelfTestFailure(cocoaFormat(
        QStringLiteral("TextProcessor:textProcessorTestSuite:%s FAILED: expected %@ but got %@"),
        {QString::fromLatin1(what), describe(expected), describe(actual)}));
}

// Belongs after the last check of its group: a check added below it could fail after the group was
// already logged as passed.
void pass(const char* group)
{
    Console::log("TextProcessor", "textProcessorTestSuite",
                 cocoaFormat(QStringLiteral("%s:PASS"), {QString::fromLatin1(group)}));
}

// Each literal is read up to its terminating NUL, so a text with a NUL inside would be cut short.
QVariantList strings(std::initializer_list<const char16_t*> texts)
{
    QVariantList list;
    for (const char16_t* t : texts)
        list.append(QString::fromUtf16(t));
    return list;
}

} // namespace

void TextProcessor::textProcessorTestSuite()
{
    // Positions count from 0 (t is 19, w is 22, z is 25), which the offsets further down rely on.
    // The first check expects a and z themselves in the result: the call without include flags
    // keeps both delimiters.
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");

    // 1. Text between.
    check("text between first and last letter", strings({u"abcdefghijklmnopqrstuvwxyz"}),
          doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCase(
              alphabet, QStringLiteral("a"), QStringLiteral("z"), false));
    // The two calls on this text differ in their last two flags: true, true keeps the start and
    // end strings in the result, false, false leaves just what lies between them. The second call
    // also gives its end string in upper case, so it can match only because case is ignored.
    const QString anchor = QStringLiteral("see <a href=\"x.html\">the page</a> now");
    check("text between anchor tags", strings({u"<a href=\"x.html\">the page</a>"}),
          doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
              anchor, QStringLiteral("<a"), QStringLiteral("</a>"), false, true, true));
    check("text between upper-case tags", strings({u"the page"}),
          doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
              anchor, QStringLiteral("\">"), QStringLiteral("</A>"), true, false, false));
    pass("TEXT BETWEEN");

    // 2. Text near.
    check("text near at the end", strings({u"abcdefghijklmnopqrstuvwxyz"}),
          textNearInStringWithinPositionedIgnoringCase(QStringLiteral("z"), alphabet, 25, 0, true)
              .value_or(QVariantList()));
    // With 3 as the distance, each match is expected with up to three characters before it and
    // none after: fox at 3 gives 0 to 5, FOX at 9 gives 6 to 11. Both spellings count, as case is
    // ignored.
    check("text near two occurrences", strings({u"xx-fox", u"-y-FOX"}),
          textNearInStringWithinPositionedIgnoringCase(QStringLiteral("fox"),
                                                       QStringLiteral("xx-fox-y-FOX"), 3, 0, true)
              .value_or(QVariantList()));
    pass("TEXT NEAR");

    // 3. Excerpt.
    check("excerpt 19 to 22", QStringLiteral("tuvw"), excerptStartingAtEndingAt(alphabet, 19, 22));
    // Negative positions have their own expected results, unlike the inclusive 19 to 22 above: -1
    // to -1 gives the whole text, and -5 to -1 gives the last four letters, not five.
    check("excerpt -1 to -1", alphabet, excerptStartingAtEndingAt(alphabet, -1, -1));
    check("excerpt -5 to -1", QStringLiteral("wxyz"), excerptStartingAtEndingAt(alphabet, -5, -1));
    pass("EXCERPT");

    // 4. Blank lines and character removal.
    QString lines = QStringLiteral("line one\r\n\r\n");
    // Only the second CR LF may go, as the first one closes a line that has text.
    doStripBlankLinesInPlace(lines);
    check("blank lines", QStringLiteral("line one\r\n"), lines);
    check("strip unichar", QStringLiteral("abc"),
          doStripThisUnicharFromThisString(u'-', QStringLiteral("a-b-c")));
    QString inPlace = QStringLiteral("a-b-c");
    doStripThisUnicharFromThisStringInPlace(u'-', inPlace);
    check("strip unichar in place", QStringLiteral("abc"), inPlace);
    check("strip character", QStringLiteral("abc"),
          doStripThisCharacterFromThisString('-', QStringLiteral("a--b-c")));
    // Filled again because the call before left it without hyphens. The doubled hyphen checks that
    // a run of the character goes completely, not just its first.
    inPlace = QStringLiteral("a--b-c");
    doStripThisCharacterFromThisStringInPlace('-', inPlace);
    check("strip character in place", QStringLiteral("abc"), inPlace);
    pass("BLANK LINES AND STRIP");

    // 5. Tags.
    QString tagged = QStringLiteral("one<br>two");
    doStripTagsInPlace(tagged);
    check("strip break tag", QStringLiteral("onetwo"), tagged);
    // The attribute has to go with its tag, while the text inside the element stays.
    tagged = QStringLiteral("<a href=\"x\">link</a> text");
    doStripTagsInPlace(tagged);
    check("strip anchor", QStringLiteral("link text"), tagged);
    tagged = QStringLiteral("no tags here");
    doStripTagsInPlace(tagged);
    check("strip without tags", QStringLiteral("no tags here"), tagged);
    pass("STRIP TAGS");

    // 6. Regular expressions.
    check("regex digits", strings({u"12", u"345"}),
          doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
              QStringLiteral("a12b345"), QStringLiteral("[0-9][0-9]*"), false, true, false)
              .value_or(QVariantList()));
    // Starts empty so that it can be compared with just the two matches. Both digit searches spell
    // "one or more" as [0-9][0-9]* because they pass false for extended syntax, and in POSIX basic
    // syntax + is an ordinary character.
    QVariantList appended;
    doRegexOnUsingPatternIntoArrayUsingExtendedRegexIgnoringCaseUsingNewlines(
        QStringLiteral("a12b345"), QStringLiteral("[0-9][0-9]*"), appended, false, true, false);
    check("regex digits into array", strings({u"12", u"345"}), appended);
    check("regex wrap group", QStringLiteral("x <b>42</b> y"),
          regexReplaceWithInIgnoringCaseUsingNewlines(QStringLiteral("([0-9]+)"),
                                                      QStringLiteral("<b>$1</b>"),
                                                      QStringLiteral("x 42 y"), false, false));
    // Groups may be used in any order and more than once: d, c, b, a and d again.
    check("regex reorder groups", QStringLiteral("dcbad"),
          regexReplaceWithInIgnoringCaseUsingNewlines(QStringLiteral("(a)(b)(c)(d)"),
                                                      QStringLiteral("$4$3$2$1$4"),
                                                      QStringLiteral("abcd"), false, false));
    // The pattern has one group, so $2 names none and has to stay as written. In the next check
    // group 2 exists but matches nothing, and there $2 becomes empty text.
    check("regex placeholder beyond groups", QStringLiteral("[$2]"),
          regexReplaceWithInIgnoringCaseUsingNewlines(QStringLiteral("(abc)"),
                                                      QStringLiteral("[$2]"), QStringLiteral("abc"),
                                                      false, false));
    check("regex group not taking part", QStringLiteral("a-"),
          regexReplaceWithInIgnoringCaseUsingNewlines(QStringLiteral("(a)(x)?"),
                                                      QStringLiteral("$1-$2"), QStringLiteral("a"),
                                                      false, false));
    pass("REGEX");

    // 7. Tables.
    const QString siblings = QStringLiteral("<table><tr><td>1</td></tr></table>"
                                            "<TABLE><tr><td>2</td></tr></TABLE>");
    // The upper-case pair has to be found as well, with its case kept in the result.
    check("sibling tables",
          strings({u"<table><tr><td>1</td></tr></table>", u"<TABLE><tr><td>2</td></tr></TABLE>"}),
          doParseHTMLTables(siblings));
    const QString nested = QStringLiteral("<table><tr><td><table><tr><td>in</td></tr></table>"
                                          "</td></tr></table>");
    // The inner row is expected first because its closing tag is met first; the outer row still
    // holds the inner one whole.
    check("nested rows inner first",
          strings(
              {u"<tr><td>in</td></tr>", u"<tr><td><table><tr><td>in</td></tr></table></td></tr>"}),
          doStackParseThisTagInThisHTMLOmittingTheTag(QStringLiteral("tr"), nested, false));
    pass("TABLES");

    // 8. Trim and find/replace.
    check("trim", QStringLiteral("core"),
          trimStringFrontAndBack(QStringLiteral(" \t core\r\n"), true, true));
    QString tabs = QStringLiteral("a\tb\tc");
    // The argument order differs between these functions: here it is find, replacement, text,
    // while the next ones take find, text, replacement. All are strings, so a swap would still
    // compile.
    doFindAndReplaceAllWithStringInStringInPlace(QStringLiteral("\t"), QStringLiteral(","), tabs);
    check("tabs to commas in place", QStringLiteral("a,b,c"), tabs);
    check("double line feeds", QStringLiteral("a\nb\n"),
          doFindAndReplaceAllInNSStringWithString(
              QStringLiteral("\n\n"), QStringLiteral("a\n\nb\n\n"), QStringLiteral("\n")));
    // With false, a match is replaced only where the condition text does not come right after it:
    // the p link gets the prefix and the http one is left alone. The next check passes true and
    // expects the reverse.
    check("conditional not following", QStringLiteral("href=\"http://s/p\" href=\"http://q\""),
          doFindAndReplaceAllInNSStringWithStringConditionedUponFollowing(
              QStringLiteral("href=\""), QStringLiteral("href=\"p\" href=\"http://q\""),
              QStringLiteral("href=\"http://s/"), QStringLiteral("http"), false));
    check("conditional following", QStringLiteral("href=\"p\" href=\"http://s/http://q\""),
          doFindAndReplaceAllInNSStringWithStringConditionedUponFollowing(
              QStringLiteral("href=\""), QStringLiteral("href=\"p\" href=\"http://q\""),
              QStringLiteral("href=\"http://s/"), QStringLiteral("http"), true));
    pass("TRIM AND FIND/REPLACE");

    // 9. ROT13, line ends, summary.
    check("rot13", QStringLiteral("Uryyb, Jbeyq!"),
          doRot13WithCharSet(QStringLiteral("Hello, World!"), QStringLiteral("ASCII")));
    // CR LF has to count as one line end: replacing CR and LF separately would leave an empty line
    // between b and c.
    check("unify line feeds", QStringLiteral("a\nb\nc\nd"),
          unifyLinefeedsTo(QStringLiteral("a\nb\r\nc\rd"), QStringLiteral("\n")));
    const QString summary = summarizeIntoSentences(
        QStringLiteral("Cats sleep a lot. Cats also hunt mice at night. The weather was fine."), 2);
    // The summary is logged by length rather than compared, so a change in its wording does not
    // fail the suite.
    Console::log("TextProcessor", "textProcessorTestSuite",
                 cocoaFormat(QStringLiteral("summary length:%d"), {qint64(summary.size())}));
    pass("ROT13, LINE FEEDS, SUMMARY");

    Console::log(
        "TextProcessor", "textProcessorTestSuite",
        QStringLiteral(
            " STACKPARSETAG, TABLE TO ARRAY, ARRAY TO TABLE, & MISC/PRIVATE FUNCTIONS NOT TESTED"));
    Console::log("TextProcessor", "textProcessorTestSuite", QStringLiteral("ALL TESTS PASSED"));
}
