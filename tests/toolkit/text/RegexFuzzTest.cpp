/*
 * Builds expressions and subjects from one seeded engine and checks three TextProcessor calls
 * against the subject and each other, with no reference matcher. ExpressionMaker composes a
 * pattern by mutual recursion, from alternatives down to atoms and back through groups. Each round
 * takes the returned match list, the appended one and, for extended syntax, a replacement. The
 * draws come from the engine in sequence, so repeating a failing iteration needs the same seed and
 * the rounds before it. The RegexGuard time limit is lowered for the loop and put back afterwards.
 */
#include "toolkit/text/RegexGuard.h"
#include "toolkit/text/TextProcessor.h"

#include "tests/support/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

// Random expressions in both syntaxes (groups, back-references, stacked and counted
// repetitions, sets, classes, anchors, GNU escapes, characters beyond ASCII) over random
// subjects, through every entry of the regex layer: none may crash, hang or grow without
// bound, and each answer is either an error or matches that are the subject's own text, in
// order. QUILL_REGEX_FUZZ_ITERATIONS and QUILL_REGEX_FUZZ_SEED run it longer or elsewhere.

namespace {

long environmentNumber(const char* name, long fallback)
{
    // Unset and empty both give the fallback. strtol reads the leading number, so "12x" gives 12.
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

class ExpressionMaker
{
public:
    explicit ExpressionMaker(std::mt19937& random) : m_random(random) { }

    QString make(bool extended)
    {
        m_extended = extended;
        m_groups = 0;
        return alternatives(0);
    }

private:
    int below(int n) { return int(m_random() % unsigned(n)); }
    bool chance(int percent) { return below(100) < percent; }

    QString alternatives(int depth)
    {
        QString out = concatenation(depth);
        // Branches and groups both go one level deeper and neither starts at depth 3, which is
        // what ends the recursion.
        while (depth < 3 && chance(15))
            out += (m_extended ? u"|"_qs : u"\\|"_qs) + concatenation(depth + 1);
        return out;
    }

    QString concatenation(int depth)
    {
        QString out;
        // At least one piece, so no branch or group is ever empty.
        for (int n = 1 + below(3); n > 0; --n)
            out += piece(depth);
        return out;
    }

    QString piece(int depth)
    {
        QString out = atom(depth);
        static const QStringList extendedOps = {u"*"_qs,     u"+"_qs,    u"?"_qs,    u"{2}"_qs,
                                                u"{1,3}"_qs, u"{0,}"_qs, u"{0,1}"_qs};
        static const QStringList basicOps = {u"*"_qs, u"\\+"_qs, u"\\?"_qs, u"\\{2\\}"_qs,
                                             u"\\{1,3\\}"_qs};
        const QStringList& ops = m_extended ? extendedOps : basicOps;
        if (chance(35)) {
            out += ops.at(below(int(ops.size())));
            while (chance(25))
                out += ops.at(below(int(ops.size())));
        }
        return out;
    }

    QString atom(int depth)
    {
        const int kind = below(100);
        // At depth 3 a draw below 22 falls through to the next test, so once a group exists a
        // back-reference takes 34 draws in 100 there instead of 12.
        if (kind < 22 && depth < 3) {
            const QString inner = alternatives(depth + 1);
            // Counted once the inner text is made, so m_groups holds closed groups, while
            // back-references number them by opening parenthesis: in ((a)\1) the count is 1 at the
            // reference, yet \1 names the outer group, still open.
            ++m_groups;
            return m_extended ? u"("_qs + inner + u")"_qs : u"\\("_qs + inner + u"\\)"_qs;
        }
        if (kind < 34 && m_groups > 0)
            return u"\\"_qs + QString::number(1 + below(std::min(m_groups, 9)));
        // The lone "[", "{" and ")" can make an expression invalid or change how its neighbours
        // read: "[" followed by "a" and "[ab]" becomes one set, "[a[ab]".
        static const QStringList atoms = {
            u"a"_qs,      u"b"_qs,         u"."_qs,           u"[ab]"_qs,
            u"[^a]"_qs,   u"[a-c]"_qs,     u"[[:alpha:]]"_qs, u"[[:space:]]"_qs,
            u"^"_qs,      u"$"_qs,         u"\\w"_qs,         u"\\b"_qs,
            u"\\<"_qs,    u"\\W"_qs,       u"\u00e9"_qs,      u"[\u00c0-\u00ff]"_qs,
            u"\u0434"_qs, u"[^\u263a]"_qs, u"\\."_qs,         u"x"_qs,
            u"["_qs,      u"{"_qs,         u")"_qs,           u"[[:digit:]-]"_qs};
        return atoms.at(below(int(atoms.size())));
    }

    std::mt19937& m_random;
    bool m_extended = true;
    int m_groups = 0;
};

// Each text found in order in the subject, none empty.
bool foundInOrder(const QVariantList& matches, const QString& subject)
{
    qsizetype at = 0;
    for (const QVariant& match : matches) {
        const QString text = match.toString();
        if (text.isEmpty())
            return false;
        // The earliest occurrence leaves the most room for later texts, so true matches always
        // pass. It may lie before the real match: "a" matched at the end of "ab a" is found at 0.
        const qsizetype found = subject.indexOf(text, at);
        if (found < 0)
            return false;
        at = found + text.size();
    }
    return true;
}

} // namespace

TEST(RegexFuzz, NoExpressionCrashesHangsOrGrowsWithoutBound)
{
    const long iterations = environmentNumber("QUILL_REGEX_FUZZ_ITERATIONS", 600);
    const auto seed = unsigned(environmentNumber("QUILL_REGEX_FUZZ_SEED", 20261217));
    // Every runaway scan costs the whole bound; a short one keeps the test short.
    const std::chrono::milliseconds previousLimit = RegexGuard::timeLimit();
    RegexGuard::setTimeLimit(std::chrono::milliseconds(300));
    std::mt19937 random(seed);
    ExpressionMaker maker(random);
    static const QStringList letters = {u"a"_qs,      u"b"_qs,      u"c"_qs,      u" "_qs,
                                        u"\n"_qs,     u"x"_qs,      u"\u00e9"_qs, u"\u00c9"_qs,
                                        u"\u0434"_qs, u"\u263a"_qs, u"."_qs,      u"_"_qs};
    const ConsoleCapture console; // the appending variant's error lines
    for (long i = 0; i < iterations; ++i) {
        const bool extended = random() % 4 != 0;
        const QString pattern = maker.make(extended);
        QString subject;
        for (int n = int(random() % 40); n > 0; --n)
            subject += letters.at(qsizetype(random() % letters.size()));
        const bool ignoreCase = random() % 3 == 0;
        const bool newlines = random() % 3 == 0;
        SCOPED_TRACE("seed " + std::to_string(seed) + " iteration " + std::to_string(i)
                     + " pattern " + pattern.toStdString() + " subject " + subject.toStdString());

        TextProcessor tp;
        const auto matches = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            subject, pattern, extended, ignoreCase, newlines);
        if (matches) {
            EXPECT_TRUE(foundInOrder(*matches, subject));
        } else {
            EXPECT_TRUE(tp.lastError().startsWith(u"Text Processor:doRegexOn:ERROR:Regex "_qs))
                << tp.lastError().toStdString();
        }
        QVariantList appended;
        // The count before the call tells an error line of this round from one left by an earlier
        // round.
        const qsizetype consoleBefore = console.lines().size();
        tp.doRegexOnUsingPatternIntoArrayUsingExtendedRegexIgnoringCaseUsingNewlines(
            subject, pattern, appended, extended, ignoreCase, newlines);
        // A scan the time bound stopped may end before it in one run and not in the other.
        const bool stopped = (!matches && tp.lastError().contains(u"stopped because"_qs))
            || (console.lines().size() > consoleBefore
                && console.lines().last().startsWith(u"doRegexOn error at regexec"_qs));
        if (matches && !stopped) {
            EXPECT_EQ(appended, *matches);
        } else if (!stopped) {
            EXPECT_TRUE(appended.isEmpty());
        }
        if (extended) {
            // Groups 1 and 2 are named whether or not the expression has them.
            const QString replaced = TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
                pattern, u"<$1|$2>"_qs, subject, ignoreCase, newlines);
            // Nothing replaced where nothing was found.
            if (matches && matches->isEmpty()) {
                // A null string, not merely an empty one, is what reports that nothing matched.
                EXPECT_TRUE(replaced.isNull());
            }
        }
    }
    // The checks in the loop are EXPECT, not ASSERT, which would return at a failure and skip
    // this, leaving the short limit set.
    RegexGuard::setTimeLimit(previousLimit);
}
