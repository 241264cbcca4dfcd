#include "toolkit/text/RegexGuard.h"
#include "toolkit/text/TextProcessor.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <regex.h>

// Expressions that make glibc's regexec crash, loop or grow without bound end in an error of
// their own, and every other expression keeps the matches regexec gives it.

namespace {

class ShortTimeLimit
{
public:
    ShortTimeLimit() : m_previous(RegexGuard::timeLimit())
    {
        RegexGuard::setTimeLimit(std::chrono::milliseconds(1500));
    }
    ~ShortTimeLimit() { RegexGuard::setTimeLimit(m_previous); }

private:
    std::chrono::milliseconds m_previous;
};

const QString kCompileFailure =
    u"Text Processor:doRegexOn:ERROR:Regex failed to compile because: "_qs;
const QString kStopped = u"Text Processor:doRegexOn:ERROR:Regex matching was stopped because: "_qs;

struct UnsafeCase
{
    const char* name;
    QString pattern;
    bool extended;
    QString subject;
    QString error; // the last error of the match list
};

TEST(RegexGuard, ExpressionsRegexecCannotSurviveEndInAnError)
{
    const QString aaa = QString(u"a"_qs).repeated(300);
    const QList<UnsafeCase> cases = {
        // regexec crashes on these for any subject.
        {"repeated back-reference", u"(a*)\\1+*"_qs, true, u"aaa"_qs,
         kCompileFailure + u"Back reference under a repetition is not supported"_qs},
        {"back-reference in a repeated group", u"(a)(b\\1)*"_qs, true, u"abab"_qs,
         kCompileFailure + u"Back reference under a repetition is not supported"_qs},
        // This one grows by gigabytes before it crashes.
        {"repeated back-reference after a range", u"[^\\n]{1,3}(a*)**\\1+*"_qs, true, u"aaab"_qs,
         kCompileFailure + u"Back reference under a repetition is not supported"_qs},
        {"basic syntax", u"\\(a*\\)\\1*"_qs, false, u"aaa"_qs,
         kCompileFailure + u"Back reference under a repetition is not supported"_qs},
        {"basic syntax, GNU operator", u"\\(a\\)x\\1\\{2\\}"_qs, false, u"axaa"_qs,
         kCompileFailure + u"Back reference under a repetition is not supported"_qs},
        // Seconds and gigabytes to build.
        {"counted repetitions multiplied", u"(a{1,1000}){1,100}"_qs, true, u"aaa"_qs,
         kCompileFailure + u"Regular expression too big"_qs},
        // regcomp's closures over empty matches grow exponentially.
        {"stacked repetitions around word boundaries", u"((a(b)a){0,}{0,1}+\\b\\b)*+{2}a"_qs, true,
         u"aba"_qs, kCompileFailure + u"compiling took longer than 1.5 seconds"_qs},
        // Polynomial of a high degree in the subject's length: stopped by the time bound.
        {"back-references of three groups", u"(a*)(a*)(a*)\\3\\2\\1c"_qs, true, aaa,
         kStopped + u"matching took longer than 1.5 seconds"_qs},
    };
    ShortTimeLimit limit;
    for (const UnsafeCase& c : cases) {
        TextProcessor tp;
        EXPECT_FALSE(tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            c.subject, c.pattern, c.extended, false, false))
            << c.name;
        EXPECT_EQ(tp.lastError(), c.error) << c.name;

        QVariantList array;
        {
            ConsoleCapture console;
            tp.doRegexOnUsingPatternIntoArrayUsingExtendedRegexIgnoringCaseUsingNewlines(
                c.subject, c.pattern, array, c.extended, false, false);
            EXPECT_EQ(console.lines().size(), 1) << c.name;
        }
        EXPECT_TRUE(array.isEmpty()) << c.name;

        if (!c.extended)
            continue;
        LogCapture log;
        EXPECT_TRUE(TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
                        c.pattern, u"<$1>"_qs, c.subject, false, false)
                        .isNull())
            << c.name;
        ASSERT_EQ(log.texts().size(), 1) << c.name;
        EXPECT_TRUE(log.texts().first().startsWith(u"Text Processor:regexReplace:ERROR:Regex "_qs))
            << c.name;
    }
}

// A repeated group inside another repetition makes regexec loop forever once it is asked for
// the groups: the replacement stops at the bound. The match lists, which ask for the whole
// match only, still find every match.
TEST(RegexGuard, ARepeatedGroupInsideARepetitionIsReplacedUnderTheBound)
{
    ShortTimeLimit limit;
    LogCapture log;
    EXPECT_TRUE(TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
                    u"(b*|ba)?+"_qs, u"<$1>"_qs, u"bab"_qs, false, false)
                    .isNull());
    EXPECT_EQ(log.texts(),
              QStringList{u"Text Processor:regexReplace:ERROR:Regex matching was "
                          u"stopped because: matching took longer than 1.5 "
                          u"seconds"_qs});
    // Where regexec does end, the bound changes nothing.
    EXPECT_EQ(TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
                  u"((a|b)*c){0,2}"_qs, u"<$1:$2>"_qs, u"abcbcx"_qs, false, false),
              u"<bc:b>x"_qs);
    TextProcessor tp;
    const auto matches = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        u"bab"_qs, u"(b*|ba)?+"_qs, true, false, false);
    ASSERT_TRUE(matches);
    EXPECT_EQ(*matches, QVariantList{u"bab"_qs});
}

// Back-references that regexec matches in bounded time give its matches and groups, as
// before: each case is checked against regexec itself.
TEST(RegexGuard, BackReferencesKeepRegexecsMatches)
{
    struct Case
    {
        const char* pattern;
        bool extended;
        const char* subject;
        const char* replacement;
    };
    const Case cases[] = {
        {"(a|b)\\1", true, "abba aab ba", "[$1]"},
        {"(.)(.)\\2\\1", true, "xabbay noon", "<$2$1>"},
        {"([a-z]+) \\1", true, "the the cat cat dog", "$1"},
        {"(a*)b\\1", true, "aabaa ab b", "{$1}"},
        {"\\(a\\)\\1", false, "aa a aaa", ""},
        {"<([a-z]+)>[^<]*</\\1>", true, "<b>x</b><i>y</b>", "$1"},
    };
    for (const Case& c : cases) {
        const int flags = c.extended ? REG_EXTENDED : 0;
        regex_t regex;
        ASSERT_EQ(regcomp(&regex, c.pattern, flags), 0) << c.pattern;
        QVariantList expected;
        QString replaced;
        const std::string subject = c.subject;
        size_t copied = 0;
        for (size_t offset = 0; offset <= subject.size();) {
            regmatch_t m[3];
            if (regexec(&regex, subject.c_str() + offset, 3, m, 0) != 0 || m[0].rm_so == m[0].rm_eo)
                break;
            const auto text = [&](const regmatch_t& g) {
                return g.rm_so < 0 ? QString()
                                   : QString::fromStdString(subject.substr(
                                       offset + size_t(g.rm_so), size_t(g.rm_eo - g.rm_so)));
            };
            expected << text(m[0]);
            replaced += QString::fromStdString(
                subject.substr(copied, offset + size_t(m[0].rm_so) - copied));
            for (const char* r = c.replacement; *r; ++r) {
                if (*r == '$')
                    replaced += text(m[*++r - '0']);
                else
                    replaced += QChar(*r);
            }
            offset += size_t(m[0].rm_eo);
            copied = offset;
        }
        regfree(&regex);
        replaced += QString::fromStdString(subject.substr(copied));
        ASSERT_FALSE(expected.isEmpty()) << c.pattern;

        TextProcessor tp;
        const auto matches = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            QString::fromStdString(subject), QString::fromLatin1(c.pattern), c.extended, false,
            false);
        ASSERT_TRUE(matches) << c.pattern << " " << tp.lastError().toStdString();
        EXPECT_EQ(*matches, expected) << c.pattern;
        if (c.extended) {
            EXPECT_EQ(TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
                          QString::fromLatin1(c.pattern), QString::fromLatin1(c.replacement),
                          QString::fromStdString(subject), false, false),
                      replaced)
                << c.pattern;
        }
    }
}

} // namespace
