#include "toolkit/text/Re2PosixRegex.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <regex.h>
#include <wctype.h>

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

// The C locale, or a UTF-8 one.
class Locale
{
public:
    explicit Locale(bool utf8 = false) : m_previous(uselocale(utf8 ? utf8Locale() : c())) { }
    ~Locale() { uselocale(m_previous); }

private:
    static locale_t c()
    {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return locale;
    }
    static locale_t utf8Locale()
    {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
        EXPECT_NE(locale, locale_t(nullptr));
        return locale;
    }
    locale_t m_previous;
};

// The scan of the match lists: from the end of each match, until none or an empty one.
Matches byRegexec(const std::string& pattern, int flags, const std::string& subject)
{
    Locale locale;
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
    return Re2PosixRegex::compile(QString::fromLatin1(pattern), flags, true);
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
        // Starts that mostly fail, a scan from each byte that may begin a match.
        "ab+c",
        "(ab|cB)+&",
        "[1a]+z",
        // One set repeated, whose matches are runs of its bytes, and shapes close to it.
        "[1a]+",
        "([1a])+",
        "[1a]+|z",
        "[1a]{1,}",
        "(a+)",
    };

    // Bytes that matter to the expressions: both cases, the operators' characters, line
    // ends, NUL and the byte that stands for wider characters. ASCII only: beyond it the
    // semantics are Unicode's, which the C locale does not have (see the table of cases).
    static constexpr char kAlphabet[] = "aAbBcC &.-*()\n1z\\\0]\x1a";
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

// Every ASCII character as a literal, in a list and in a negated list, against a text of
// every ASCII character.
TEST(Re2PosixRegex, FoldsCaseAndReadsEveryAsciiCharacterAsRegexecDoes)
{
    std::string everyByte;
    for (int c = 0; c < 128; ++c)
        everyByte += char(c);
    for (int c = 1; c < 128; ++c) {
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

// The match lists and replacements run on 16-bit text, whether it fits in Latin-1 or not, as
// regexec matches its UTF-8 form in the C.UTF-8 locale; replacements that fill in groups take
// them from regexec.
TEST(Re2PosixRegex, TheTextProcessorGivesRegexecsMatchesAndGroups)
{
    struct Case
    {
        QString pattern;
        QString replacement; // names only groups that always match some text
    };
    const Case cases[] = {
        {u"(a|ab)(c|bcd)"_qs, u"[$1:$2]"_qs},
        {u"(a|ab)(c|bcd)(d*)"_qs, u"[$2]"_qs},
        {u"((a|b)+)c"_qs, u"<$1>"_qs},
        {u"([[:alpha:]]+)\\."_qs, u"$1"_qs},
        {u"x(\u00e9|\u001a)+"_qs, u"($1)"_qs},
        {u"(\u65e5|\u672c)+(x?)"_qs, u"<$1$2>"_qs},
        {u"([\u263a\u00e9]+)(d|\u0434)"_qs, u"[$2$1]"_qs},
        {u"(\U0001F600.)[^a\u263a]"_qs, u"{$1}"_qs},
        {u"\u0414+"_qs, u"-"_qs},
        {u"[a-d.]+"_qs, u"-"_qs},
    };
    // Even rounds draw from Latin-1 alone.
    const QStringList alphabet = {u"a"_qs,      u"b"_qs,      u"c"_qs,         u"d"_qs,
                                  u"x"_qs,      u"."_qs,      u"\u00e9"_qs,    u" "_qs,
                                  u"\u001a"_qs, u"\u263a"_qs, u"\u65e5"_qs,    u"\u672c"_qs,
                                  u"\u0434"_qs, u"\u0414"_qs, u"\U0001F600"_qs};
    const qsizetype latin1Letters = 9;
    std::mt19937 random(11);
    for (const Case& c : cases) {
        for (int round = 0; round < 200; ++round) {
            const bool ignoreCase = round % 4 >= 2;
            QString subject;
            const int length = int(random() % 30);
            const qsizetype letters = round % 2 == 0 ? latin1Letters : alphabet.size();
            for (int i = 0; i < length; ++i)
                subject += alphabet.at(qsizetype(random() % letters));
            // One semantics for every text: regexec's in the C.UTF-8 locale.
            const bool utf8 = true;
            const QByteArray bytes = utf8 ? subject.toUtf8() : subject.toLatin1();
            const QByteArray pattern = utf8 ? c.pattern.toUtf8() : c.pattern.toLatin1();
            SCOPED_TRACE("pattern " + c.pattern.toStdString() + " subject " + subject.toStdString()
                         + (ignoreCase ? " icase" : ""));
            // Character offsets of byte offsets, by the UTF-8 reader.
            const auto character = [&](qsizetype byte) {
                return utf8 ? QString::fromUtf8(bytes.left(byte)).size() : byte;
            };

            TextProcessor tp;
            const auto matches =
                tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
                    subject, c.pattern, true, ignoreCase, false);
            ASSERT_TRUE(matches);
            QStringList expectedMatches;
            QString expectedReplaced;
            qsizetype copied = 0;
            // The groups regexec gives scanning on from the end of the last match.
            Locale locale(utf8);
            regex_t regex;
            ASSERT_EQ(
                regcomp(&regex, pattern.constData(), REG_EXTENDED | (ignoreCase ? REG_ICASE : 0)),
                0);
            const auto size = qsizetype(bytes.size());
            for (qsizetype offset = 0; offset <= size;) {
                regmatch_t groups[4];
                groups[0].rm_so = 0;
                groups[0].rm_eo = regoff_t(size - offset);
                if (regexec(&regex, bytes.data() + offset, 4, groups, REG_STARTEND) != 0
                    || groups[0].rm_so == groups[0].rm_eo)
                    break;
                const auto text = [&](const regmatch_t& m) {
                    const qsizetype from = character(offset + m.rm_so);
                    return subject.mid(from, character(offset + m.rm_eo) - from);
                };
                expectedMatches << text(groups[0]);
                const qsizetype start = character(offset + groups[0].rm_so);
                expectedReplaced += subject.mid(copied, start - copied);
                for (qsizetype i = 0; i < c.replacement.size(); ++i) {
                    if (c.replacement.at(i) == u'$')
                        expectedReplaced += text(groups[c.replacement.at(++i).digitValue()]);
                    else
                        expectedReplaced += c.replacement.at(i);
                }
                offset += groups[0].rm_eo;
                copied = character(offset);
            }
            regfree(&regex);
            if (!expectedMatches.isEmpty())
                expectedReplaced += subject.mid(copied);
            QStringList found;
            for (const QVariant& match : *matches)
                found << match.toString();
            EXPECT_EQ(found, expectedMatches);
            EXPECT_EQ(TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
                          c.pattern, c.replacement, subject, ignoreCase, false),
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

// The semantics stated on their own, for text beyond ASCII: ranges by code point, classes and
// ignored case by Unicode's rules, whether the expression goes to RE2 or to regexec (GNU
// escapes, basic syntax, back-references), and the same whatever else the text holds.
TEST(Re2PosixRegex, RangesClassesAndCaseBeyondAsciiFollowUnicode)
{
    struct Case
    {
        QString pattern;
        QString subject;
        bool ignoreCase;
        QStringList expected;
        bool extended = true;
    };
    const Case cases[] = {
        {u"[\u0430-\u044f]+"_qs,
         u"\u0433\u0434\u0435 \u043c\u044b"_qs,
         false,
         {u"\u0433\u0434\u0435"_qs, u"\u043c\u044b"_qs}},
        {u"[\u03b1-\u03c9]+"_qs,
         u"\u03b1\u03b2\u03b3 \u03b4"_qs,
         false,
         {u"\u03b1\u03b2\u03b3"_qs, u"\u03b4"_qs}},
        {u"[\u4e00-\u9fa5]+"_qs,
         u"\u4e2d\u6587abc\u65e5\u672c"_qs,
         false,
         {u"\u4e2d\u6587"_qs, u"\u65e5\u672c"_qs}},
        {u"[\u00c0-\u00ff]+"_qs, u"caf\u00e9 cr\u00e8me"_qs, false, {u"\u00e9"_qs, u"\u00e8"_qs}},
        {u"CAF\u00c9"_qs, u"caf\u00e9 Caf\u00c9"_qs, true, {u"caf\u00e9"_qs, u"Caf\u00c9"_qs}},
        {u"[\u00e0-\u00fe]+"_qs,
         u"\u00c0\u00c9 \u00e0\u00e9"_qs,
         true,
         {u"\u00c0\u00c9"_qs, u"\u00e0\u00e9"_qs}},
        {u"\u0434+"_qs, u"\u0414\u0434\u0414"_qs, true, {u"\u0414\u0434\u0414"_qs}},
        {u"\U00010428+"_qs, u"\U00010400\U00010428"_qs, true, {u"\U00010400\U00010428"_qs}},
        {u"[[:alpha:]]+"_qs,
         u"na\u00efve 42 \u03a9mega"_qs,
         false,
         {u"na\u00efve"_qs, u"\u03a9mega"_qs}},
        {u"[[:upper:]]+"_qs, u"\u00c9T\u00c9 \u00e9t\u00e9"_qs, false, {u"\u00c9T\u00c9"_qs}},
        {u"[^[:alpha:] \u2019]+"_qs, u"\u00e91\u00fc2"_qs, false, {u"1"_qs, u"2"_qs}},
        {u"[[:alpha:]]*"_qs, u"\u00e9t\u00e9!"_qs, false, {u"\u00e9t\u00e9"_qs}, false},
        {u"\\w+"_qs, u"caf\u00e9 cr\u00e8me"_qs, false, {u"caf\u00e9"_qs, u"cr\u00e8me"_qs}},
        {u"\\bcaf\u00e9\\b"_qs, u"caf\u00e9s caf\u00e9"_qs, false, {u"caf\u00e9"_qs}},
        {u"(\u00e9)\\1"_qs,
         u"\u00e9\u00c9 \u00e9\u00e9"_qs,
         true,
         {u"\u00e9\u00c9"_qs, u"\u00e9\u00e9"_qs}},
    };
    for (const Case& c : cases) {
        // A character beyond Latin-1 elsewhere in the text changes nothing.
        for (const QString& other : {QString(), u" \u2019"_qs}) {
            TextProcessor tp;
            const auto matches =
                tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
                    c.subject + other, c.pattern, c.extended, c.ignoreCase, false);
            ASSERT_TRUE(matches) << c.pattern.toStdString() << " " << tp.lastError().toStdString();
            QStringList found;
            for (const QVariant& match : *matches)
                found << match.toString();
            EXPECT_EQ(found, c.expected)
                << c.pattern.toStdString() << " in " << (c.subject + other).toStdString();
        }
    }
}

// Case is looked up only in Unicode's first two planes; past them the C.UTF-8 locale must
// give no character a case, or ignored case would match less than regexec does.
TEST(Re2PosixRegex, NoCharacterPastTheSecondPlaneHasACase)
{
    const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
    ASSERT_NE(utf8, locale_t(nullptr));
    for (wint_t c = 0x20000; c <= 0x10FFFF; ++c) {
        if (towupper_l(c, utf8) != c || towlower_l(c, utf8) != c) {
            ADD_FAILURE() << "U+" << std::hex << c << " has a case";
            break;
        }
    }
    freelocale(utf8);
}

// Case is ignored without looking it up for a set of ASCII characters other than letters,
// so no character may have one of them as its upper case.
TEST(Re2PosixRegex, NoCharacterHasAnAsciiNonLetterAsItsUpperCase)
{
    const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
    ASSERT_NE(utf8, locale_t(nullptr));
    for (wint_t c = 0x80; c <= 0x10FFFF; ++c) {
        const wint_t u = towupper_l(c, utf8);
        if (u < 0x80 && !iswalpha_l(u, utf8)) {
            ADD_FAILURE() << "U+" << std::hex << c << " has U+" << u << " as its upper case";
            break;
        }
    }
    freelocale(utf8);
}
