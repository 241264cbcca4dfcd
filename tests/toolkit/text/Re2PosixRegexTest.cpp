#include "toolkit/text/Re2PosixRegex.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <regex.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/text/TextProcessor.h"

// RE2 stands in for regexec in the match lists and replacements, so every match it finds
// must be the one glibc finds: each case is checked against regexec itself, in the C locale,
// under every combination of the flags the text processor passes.

namespace {

using Matches = std::vector<std::pair<qsizetype, qsizetype>>;

const int kFlagSets[] = {REG_EXTENDED, REG_EXTENDED | REG_ICASE, REG_EXTENDED | REG_NEWLINE,
                         REG_EXTENDED | REG_ICASE | REG_NEWLINE};

std::string flagNames(int flags)
{
    return std::string(flags & REG_ICASE ? " icase" : "") + (flags & REG_NEWLINE ? " newline" : "");
}

class CLocale
{
public:
    CLocale() : m_previous(uselocale(c())) { }
    ~CLocale() { uselocale(m_previous); }

private:
    static locale_t c()
    {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return locale;
    }
    locale_t m_previous;
};

// The scan of the match lists: from the end of each match, until none or an empty one.
Matches byRegexec(const std::string& pattern, int flags, const std::string& subject)
{
    CLocale locale;
    regex_t regex;
    Matches found;
    if (regcomp(&regex, pattern.c_str(), flags) != 0) {
        ADD_FAILURE() << "regcomp refused " << pattern;
        return found;
    }
    const auto size = qsizetype(subject.size());
    qsizetype offset = 0;
    while (offset <= size) {
        regmatch_t match[1];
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
    return found;
}

Matches byRe2(const Re2PosixRegex& regex, const std::string& subject)
{
    Matches found;
    const auto size = qsizetype(subject.size());
    qsizetype offset = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    while (offset <= size && regex.find(subject.data(), size, offset, start, end)) {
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

std::unique_ptr<Re2PosixRegex> compiled(const std::string& pattern, int flags)
{
    return Re2PosixRegex::compile(QByteArray::fromStdString(pattern), flags);
}

} // namespace

TEST(Re2PosixRegex, FindsTheMatchesRegexecFinds)
{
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
        "a**",
        "a+?",
        "[^a]",
        "[^a-c]+",
        ".",
        "a.b",
        ".+",
        "[[:alpha:]]+",
        "[[:upper:]]+",
        "[[:lower:][:digit:]]+",
        "[[:space:][:punct:]]+",
        "[]a]+",
        "[^]a]",
        "[a-]+",
        "[-b]",
        "[\\]+",
        "\\.",
        "\\(a\\)|\\*",
        "((a|b)*c){0,2}",
        "[&-.]+",
        "B|b&",
        "[A-c]+",
        "\xe9+a",
        "[\xc0\xc9\xe0]+",
        "\xc0|\xdd\xfe",
        "a[^\n]b",
        "a\x1a+",
        "[^\x1a]+",
        "^a",
        "a$",
        "^$",
        "^",
        "b*$",
        "(^a|b)c",
        "a|b$",
        "(a$)|(^b)",
        "\n^a|b",
        "a$\n",
    };

    // Bytes that matter to the expressions: both cases, the operators' characters, line
    // ends, NUL, letters of the upper half in both cases and the byte that stands for wider
    // characters.
    static constexpr char kAlphabet[] = "aAbBcC &.-*()\n1z\\\0\xe9\xc9\xc0\xe0\xdd\xfd\xfe]\x1a";
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    std::mt19937 random(20261216);
    for (const std::string& pattern : patterns) {
        for (const int flags : kFlagSets) {
            const auto regex = compiled(pattern, flags);
            // glibc reads "^" after a newline of the expression as a line start even without
            // REG_NEWLINE: such expressions are left to regexec.
            if ((pattern.find("\n^") != std::string::npos
                 || pattern.find("$\n") != std::string::npos)
                && !(flags & REG_NEWLINE)) {
                EXPECT_FALSE(regex) << printable(pattern);
                continue;
            }
            ASSERT_TRUE(regex) << printable(pattern) << flagNames(flags);
            for (int round = 0; round < 150; ++round) {
                std::string subject;
                const int length = int(random() % 24);
                for (int i = 0; i < length; ++i)
                    subject += alphabet[random() % alphabet.size()];
                ASSERT_EQ(byRe2(*regex, subject), byRegexec(pattern, flags, subject))
                    << "pattern " << printable(pattern) << " subject " << printable(subject)
                    << flagNames(flags);
            }
        }
    }
}

// Every byte as a literal, in a list and in a negated list, against a text of every byte:
// case is folded for ASCII letters only (the C locale's rule, not Latin-1's, so 0xC0-0xDE
// and 0xE0-0xFE stay apart).
TEST(Re2PosixRegex, FoldsCaseAndReadsEveryByteAsRegexecDoes)
{
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += char(c);
    for (int c = 1; c < 256; ++c) {
        const std::string byte(1, char(c));
        const bool special = std::string(".[]\\()*+?{}|^$").find(char(c)) != std::string::npos;
        std::vector<std::string> patterns = {(special ? "\\" : "") + byte + "+"};
        if (c != ']' && c != '^' && c != '[')
            patterns.push_back("[" + byte + "]+");
        if (c != ']' && c != '[')
            patterns.push_back("[^" + byte + "]+");
        for (const std::string& pattern : patterns) {
            for (const int flags : kFlagSets) {
                const auto regex = compiled(pattern, flags);
                ASSERT_TRUE(regex) << printable(pattern);
                EXPECT_EQ(byRe2(*regex, everyByte), byRegexec(pattern, flags, everyByte))
                    << printable(pattern) << flagNames(flags);
            }
        }
    }
}

// The match lists and replacements run on 16-bit text, whose characters beyond Latin-1 read
// as the byte 0x1A; replacements that fill in groups take them from regexec.
TEST(Re2PosixRegex, TheTextProcessorGivesRegexecsMatchesAndGroups)
{
    struct Case
    {
        const char* pattern;
        const char* replacement; // names only groups that always match some text
    };
    const Case cases[] = {
        {"(a|ab)(c|bcd)", "[$1:$2]"}, {"(a|ab)(c|bcd)(d*)", "[$2]"}, {"((a|b)+)c", "<$1>"},
        {"([[:alpha:]]+)\\.", "$1"},  {"x(\xe9|\x1a)+", "($1)"},
    };
    const std::u16string alphabet = u"abcdx.\u00e9\u263a ";
    std::mt19937 random(11);
    for (const Case& c : cases) {
        for (int round = 0; round < 100; ++round) {
            QString subject;
            std::string bytes;
            const int length = int(random() % 30);
            for (int i = 0; i < length; ++i) {
                const char16_t unit = alphabet[random() % alphabet.size()];
                subject += QChar(unit);
                bytes += unit < 0x100 ? char(unit) : '\x1a';
            }
            const QString pattern = QString::fromLatin1(c.pattern);
            SCOPED_TRACE("pattern " + printable(c.pattern) + " subject " + printable(bytes));

            TextProcessor tp;
            const auto matches =
                tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
                    subject, pattern, true, false, false);
            ASSERT_TRUE(matches);
            QStringList expectedMatches;
            QString expectedReplaced;
            qsizetype copied = 0;
            // The groups regexec gives scanning on from the end of the last match.
            CLocale locale;
            regex_t regex;
            ASSERT_EQ(regcomp(&regex, c.pattern, REG_EXTENDED), 0);
            const QString replacement = QString::fromLatin1(c.replacement);
            const auto size = qsizetype(bytes.size());
            for (qsizetype offset = 0; offset <= size;) {
                regmatch_t groups[4];
                groups[0].rm_so = 0;
                groups[0].rm_eo = regoff_t(size - offset);
                if (regexec(&regex, bytes.data() + offset, 4, groups, REG_STARTEND) != 0
                    || groups[0].rm_so == groups[0].rm_eo)
                    break;
                const auto text = [&](const regmatch_t& m) {
                    return subject.mid(offset + m.rm_so, m.rm_eo - m.rm_so);
                };
                expectedMatches << text(groups[0]);
                expectedReplaced += subject.mid(copied, offset + groups[0].rm_so - copied);
                for (qsizetype i = 0; i < replacement.size(); ++i) {
                    if (replacement.at(i) == u'$')
                        expectedReplaced += text(groups[replacement.at(++i).digitValue()]);
                    else
                        expectedReplaced += replacement.at(i);
                }
                offset += groups[0].rm_eo;
                copied = offset;
            }
            regfree(&regex);
            if (!expectedMatches.isEmpty())
                expectedReplaced += subject.mid(copied);
            QStringList found;
            for (const QVariant& match : *matches)
                found << match.toString();
            EXPECT_EQ(found, expectedMatches);
            EXPECT_EQ(TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
                          pattern, QString::fromLatin1(c.replacement), subject, false, false),
                      expectedReplaced);
        }
    }
}

TEST(Re2PosixRegex, LeavesOtherExpressionsToRegexec)
{
    struct Case
    {
        const char* pattern;
        int flags;
    };
    const Case cases[] = {
        {"a+", 0},
        {"a\\{2\\}", 0},
        {"\\bword", REG_EXTENDED},
        {"\\w+", REG_EXTENDED},
        {"\\<a", REG_EXTENDED},
        {"(a)\\1", REG_EXTENDED},
        {"[[=a=]]", REG_EXTENDED},
        {"[[.a.]]", REG_EXTENDED},
        {"a{,2}", REG_EXTENDED},
        {"()", REG_EXTENDED},
        {"a|", REG_EXTENDED},
        {"(|a)", REG_EXTENDED},
        {"a)", REG_EXTENDED},
        {"[[:alpha:]-z]", REG_EXTENDED},
        {"[a-c-e]", REG_EXTENDED},
        {"\\n", REG_EXTENDED},
        {"^*", REG_EXTENDED},
        {"[\xe0-\xff]", REG_EXTENDED},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(compiled(c.pattern, c.flags)) << c.pattern;
}

// RE2 refuses an expression whose repetitions multiply past its bound; regexec matches it.
TEST(Re2PosixRegex, AnExpressionRe2RefusesIsMatchedByRegexec)
{
    const std::string pattern = "((a|b){100}){20}";
    EXPECT_FALSE(compiled(pattern, REG_EXTENDED));
    std::mt19937 random(7);
    std::string subject;
    for (int i = 0; i < 5000; ++i)
        subject += i % 2500 == 2499 ? ' ' : "ab"[random() % 2];
    TextProcessor tp;
    const auto matches = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
        QString::fromLatin1(subject), QString::fromStdString(pattern), true, false, false);
    ASSERT_TRUE(matches);
    QStringList expected;
    for (const auto& [from, to] : byRegexec(pattern, REG_EXTENDED, subject))
        expected << QString::fromLatin1(subject.substr(size_t(from), size_t(to - from)));
    ASSERT_EQ(expected.size(), 2);
    QStringList found;
    for (const QVariant& match : *matches)
        found << match.toString();
    EXPECT_EQ(found, expected);
}
