/*
 * Checks ByteDfaRegex against glibc's regexec. One helper collects the matches of a subject with
 * regexec, the other with the automaton, both restarting at the end of the last match and stopping
 * after an empty one, so that the lists can be compared pair by pair. Random subjects drive that
 * comparison; the other tests cover expressions that compile refuses and ones whose automaton
 * grows too large. The automaton is used in a fixed order: compile, then prepare with the whole
 * subject, then next from a rising offset.
 */
#include "toolkit/text/ByteDfaRegex.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <regex.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/text/TextProcessor.h"

// The automaton stands in for regexec in the match lists, so every whole match it finds must
// be the one glibc finds: each case is checked against regexec itself, in the C locale.

namespace {

using Matches = std::vector<std::pair<qsizetype, qsizetype>>;

int flagsFor(bool ignoreCase, bool newlines)
{
    return REG_EXTENDED | (ignoreCase ? REG_ICASE : 0) | (newlines ? REG_NEWLINE : 0);
}

// The scan of the match lists: from the end of each match, until none or an empty one.
Matches byRegexec(const std::string& pattern, int flags, const std::string& subject)
{
    // Bytes such as E9 get their class from the locale when the expression is compiled, so the
    // switch comes before regcomp. uselocale affects the calling thread alone, and both ways out
    // put the old locale back.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const locale_t previous = uselocale(cLocale);
    regex_t regex;
    Matches found;
    if (regcomp(&regex, pattern.c_str(), flags) != 0) {
        uselocale(previous);
        ADD_FAILURE() << "regcomp refused " << pattern;
        return found;
    }
    const auto size = qsizetype(subject.size());
    qsizetype offset = 0;
    // The end itself is a valid start: x* on xx matches 0 to 2 and then the empty range 2 to 2,
    // which is recorded and ends the scan.
    while (offset <= size) {
        regmatch_t match[1];
        // REG_STARTEND takes the range from match[0], so a NUL inside the subject does not end it.
        // The positions that come back count from the pointer passed in, hence the offset added
        // below.
        match[0].rm_so = 0;
        match[0].rm_eo = regoff_t(size - offset);
        if (regexec(&regex, subject.data() + offset, 1, match, REG_STARTEND) != 0)
            break;
        found.emplace_back(offset + match[0].rm_so, offset + match[0].rm_eo);
        if (match[0].rm_so == match[0].rm_eo)
            break;
        offset += match[0].rm_eo;
    }
    regfree(&regex);
    uselocale(previous);
    return found;
}

// The subject as bytes or, with wide, as 16-bit text in which the byte 0x1A stands for a
// character beyond Latin-1, as the match lists hand text to regexec.
Matches byAutomaton(ByteDfaRegex& regex, const std::string& subject, bool wide = false)
{
    Matches found;
    const auto size = qsizetype(subject.size());
    std::u16string units;
    for (unsigned char c : subject)
        units += c == ByteDfaRegex::SubstituteByte ? u'\u263a' : char16_t(c);
    // next receives no text, so prepare has to come first, and units stays alive until the scan is
    // over.
    if (!(wide ? regex.prepare(units.data(), size) : regex.prepare(subject.data(), size))) {
        ADD_FAILURE() << "the automaton gave up";
        return found;
    }
    qsizetype offset = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    while (offset <= size) {
        const ByteDfaRegex::Outcome outcome = regex.next(offset, start, end);
        EXPECT_NE(outcome, ByteDfaRegex::Outcome::GaveUp);
        if (outcome != ByteDfaRegex::Outcome::Match)
            break;
        found.emplace_back(start, end);
        if (start == end)
            break;
        offset = end;
    }
    return found;
}

std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127)
            out += char(c);
        else
            out += "\\x" + std::to_string(int(c));
    }
    return out;
}

} // namespace

TEST(ByteDfaRegex, FindsTheMatchesRegexecFinds)
{
    // The alternatives test that the longest match wins and not the first that fits: a|ab|abc on
    // abc must give 0 to 3, and (a|ab)(c|bcd) on abcd must give 0 to 4.
    const std::string patterns[] = {
        "[a-z]+ & [a-z]+",
        "a|ab|abc",
        "(a|ab)(c|bcd)",
        "x*",
        "a?b+",
        "(ab)*c",
        "a{2,3}",
        "a{2}",
        "a{1,}b",
        "(a*)*b",
        "[^a]",
        "[^a-c]+",
        ".",
        "a.b",
        ".+",
        "[[:alpha:]]+",
        "[[:upper:]]+",
        "[[:lower:][:digit:]]+",
        "[]a]+",
        "[^]a]",
        "[a-]+",
        "[-b]",
        "\\.",
        "\\(a\\)|\\*",
        "((a|b)*c){0,2}",
        "[&-.]+",
        "B|b&",
        "[A-c]+",
        "\xe9+a",
        "a[^\n]b",
        "a\x1a+",
        "[^\x1a]+",
    };

    // Bytes that matter to the expressions: both cases, the operators' characters, line
    // ends, NUL, a byte of the upper half and the one that stands for wider characters.
    const std::string alphabet =
        std::string("aAbBcC &.-*()\n1z", 16) + '\0' + '\xe9' + ']' + '\x1a';
    // A fixed seed, with plain remainders in place of a library distribution, gives the same
    // subjects on every run. They are 0 to 23 bytes long, 600 for an expression over the four flag
    // settings.
    std::mt19937 random(20261216);
    for (const std::string& pattern : patterns) {
        for (const bool ignoreCase : {false, true}) {
            for (const bool newlines : {false, true}) {
                const int flags = flagsFor(ignoreCase, newlines);
                const auto regex =
                    ByteDfaRegex::compile(QByteArray::fromStdString(pattern), ignoreCase, newlines);
                ASSERT_TRUE(regex) << pattern;
                for (int round = 0; round < 150; ++round) {
                    std::string subject;
                    const int length = int(random() % 24);
                    for (int i = 0; i < length; ++i)
                        subject += alphabet[random() % alphabet.size()];
                    const Matches expected = byRegexec(pattern, flags, subject);
                    for (const bool wide : {false, true}) {
                        ASSERT_EQ(byAutomaton(*regex, subject, wide), expected)
                            << "pattern " << printable(pattern) << " subject " << printable(subject)
                            << " icase " << ignoreCase << " newlines " << newlines << " wide "
                            << wide;
                    }
                }
            }
        }
    }
}

TEST(ByteDfaRegex, LeavesOtherExpressionsToRegexec)
{
    // Among them are anchors, word operators, a back reference, empty branches and bracket forms
    // that compile declines, so that the caller can turn to regexec.
    const char* const patterns[] = {
        "^a",    "a$", "\\bword", "\\w+", "\\<a", "(a)\\1",        "[[=a=]]", "[[.a.]]",
        "a{,2}", "()", "a|",      "(|a)", "a)",   "[[:alpha:]-z]", "[a-c-e]", "\\n",
    };
    for (const char* pattern : patterns)
        EXPECT_FALSE(ByteDfaRegex::compile(QByteArray(pattern), false, false)) << pattern;
}

TEST(ByteDfaRegex, AnAutomatonTooLargeForItsRoomFallsBackToRegexec)
{
    // Remembering the last thirteen letters needs more subsets than the automaton keeps: read
    // backward for the first expression, forward from a match for the second.
    struct Case
    {
        std::string pattern;
        bool prepares;
    };
    // Thirteen letters of two kinds make 2^13 = 8192 sets. The first expression fails in prepare;
    // the second gets through it and gives up later, in next.
    const Case cases[] = {{"(a|b){12}a(a|b)*", false}, {"(a|b)*a(a|b){12}", true}};
    std::mt19937 random(7);
    std::string subject;
    // A space ends each thousand, leaving twenty runs of 999 letters that no match can cross.
    for (int i = 0; i < 20000; ++i)
        subject += i % 1000 == 999 ? ' ' : "ab"[random() % 2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto regex =
            ByteDfaRegex::compile(QByteArray::fromStdString(c.pattern), false, false);
        ASSERT_TRUE(regex);
        ASSERT_EQ(regex->prepare(subject.data(), qsizetype(subject.size())), c.prepares);
        if (c.prepares) {
            qsizetype start = 0;
            qsizetype end = 0;
            ByteDfaRegex::Outcome outcome = ByteDfaRegex::Outcome::Match;
            // Stops at the first outcome other than a match, which must be GaveUp and not a plain
            // end of the matches.
            for (qsizetype from = 0; outcome == ByteDfaRegex::Outcome::Match; from = end)
                outcome = regex->next(from, start, end);
            EXPECT_EQ(outcome, ByteDfaRegex::Outcome::GaveUp);
        }

        TextProcessor tp;
        const auto matches = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            QString::fromLatin1(subject), QString::fromStdString(c.pattern), true, false, false);
        ASSERT_TRUE(matches);
        QStringList expected;
        for (const auto& [from, to] : byRegexec(c.pattern, flagsFor(false, false), subject)) {
            if (to > from)
                expected << QString::fromLatin1(subject.substr(size_t(from), size_t(to - from)));
        }
        // Guards the comparison below, which two empty lists would pass.
        ASSERT_FALSE(expected.isEmpty());
        QStringList found;
        for (const QVariant& match : *matches)
            found << match.toString();
        EXPECT_EQ(found, expected);
    }
}
