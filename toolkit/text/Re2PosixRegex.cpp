#include "toolkit/text/Re2PosixRegex.h"

#include <re2/re2.h>
#include <regex.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <clocale>

#include <map>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// A set of code points, as sorted disjoint ranges.
class CodeSet
{
public:
    struct Range
    {
        char32_t from;
        char32_t to;
    };

    void add(char32_t from, char32_t to)
    {
        m_ranges.push_back({from, to});
        m_normal = false;
    }
    void add(char32_t c) { add(c, c); }
    void add(const CodeSet& other)
    {
        m_ranges.insert(m_ranges.end(), other.m_ranges.begin(), other.m_ranges.end());
        m_normal = false;
    }
    void remove(char32_t c)
    {
        normalize();
        std::vector<Range> kept;
        for (const Range& r : m_ranges) {
            if (c < r.from || c > r.to) {
                kept.push_back(r);
                continue;
            }
            if (r.from < c)
                kept.push_back({r.from, c - 1});
            if (c < r.to)
                kept.push_back({c + 1, r.to});
        }
        m_ranges = std::move(kept);
    }
    bool contains(char32_t c)
    {
        normalize();
        auto it = std::upper_bound(m_ranges.begin(), m_ranges.end(), c,
                                   [](char32_t v, const Range& r) { return v < r.from; });
        return it != m_ranges.begin() && (it - 1)->to >= c;
    }
    CodeSet complement()
    {
        normalize();
        CodeSet out;
        char32_t next = 0;
        for (const Range& r : m_ranges) {
            if (r.from > next)
                out.add(next, r.from - 1);
            next = r.to + 1;
        }
        if (next <= kLast)
            out.add(next, kLast);
        return out;
    }
    const std::vector<Range>& ranges()
    {
        normalize();
        return m_ranges;
    }

    static constexpr char32_t kLast = 0x10FFFF;

private:
    void normalize()
    {
        if (m_normal)
            return;
        std::sort(m_ranges.begin(), m_ranges.end(),
                  [](const Range& a, const Range& b) { return a.from < b.from; });
        std::vector<Range> merged;
        for (const Range& r : m_ranges) {
            if (!merged.empty() && r.from <= merged.back().to + 1)
                merged.back().to = std::max(merged.back().to, r.to);
            else
                merged.push_back(r);
        }
        m_ranges = std::move(merged);
        m_normal = true;
    }

    std::vector<Range> m_ranges;
    bool m_normal = true;
};

// Past this RE2 refuses to build the expression, which regexec then matches.
constexpr int64_t kMaxMemory = 64 << 20;
// RE2's own limit on a counted repetition.
constexpr int kMaxRepeat = 1000;

// Character classes and case follow Unicode, as the C.UTF-8 locale has them; the same rules
// hold for regexec, which matches in that locale, so both engines agree.
locale_t unicodeLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
    return locale;
}

char32_t upper(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    return char32_t(towupper_l(wint_t(c), unicodeLocale()));
}

// Every code point whose upper case is another, with that upper case. Unicode gives case to
// no code point past its first two planes (the rest are ideographs, tags and private use),
// and asking for each of them would be most of the work.
const std::vector<std::pair<char32_t, char32_t>>& casedPairs()
{
    constexpr char32_t kLastCased = 0x1FFFF;
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> found;
        for (char32_t c = 0; c <= kLastCased; ++c) {
            const char32_t u = upper(c);
            if (u != c)
                found.emplace_back(c, u);
        }
        return found;
    }();
    return pairs;
}

std::optional<CodeSet> classSet(const QByteArray& name, bool ignoreCase)
{
    QByteArray n = name;
    // Case is ignored by reading both classes of letters as letters, as glibc does.
    if (ignoreCase && (n == "upper" || n == "lower"))
        n = "alpha";
    const wctype_t type = wctype_l(n.constData(), unicodeLocale());
    static const char* const known[] = {"alpha", "alnum", "upper", "lower", "digit", "xdigit",
                                        "space", "blank", "punct", "print", "graph", "cntrl"};
    if (!type
        || std::none_of(std::begin(known), std::end(known), [&](const char* k) { return n == k; }))
        return std::nullopt;
    static std::mutex guard;
    static std::map<QByteArray, CodeSet> made;
    const std::lock_guard<std::mutex> lock(guard);
    auto it = made.find(n);
    if (it == made.end()) {
        CodeSet set;
        char32_t runFrom = 0;
        bool inRun = false;
        for (char32_t c = 0; c <= CodeSet::kLast + 1; ++c) {
            const bool in = c <= CodeSet::kLast && iswctype_l(wint_t(c), type, unicodeLocale());
            if (in && !inRun)
                runFrom = c;
            if (!in && inRun)
                set.add(runFrom, c - 1);
            inRun = in;
        }
        it = made.emplace(n, set).first;
    }
    return it->second;
}

// Reads the extended syntax the way glibc reads it with its POSIX extended rules and writes
// the same expression in RE2's syntax; fails (nullopt) on everything it does not know to
// mean the same in both. Every character set is written out as the code points of the text
// it matches, for a text of Latin-1 bytes (latin1) or of UTF-8.
class Translator
{
public:
    Translator(const std::u32string& pattern, bool ignoreCase, bool newlines, bool latin1)
        : m_p(pattern), m_ignoreCase(ignoreCase), m_newlines(newlines), m_latin1(latin1)
    {
    }

    std::optional<std::string> translate()
    {
        if (!alternatives() || m_at != qsizetype(m_p.size()))
            return std::nullopt;
        // Without REG_NEWLINE glibc still lets "^" match after a newline the expression read
        // (and "$" before one), where RE2's anchors are the text's ends only.
        if (m_hasAnchors && !m_newlines && m_readsNewline)
            return std::nullopt;
        return m_out;
    }

    bool hasAnchors() const { return m_hasAnchors; }

    // The bytes of a run when the whole expression is one character set repeated once or
    // more ("[0-9]+") and the set holds only characters of one byte: its matches are then the
    // runs of those bytes.
    std::optional<std::array<bool, 256>> runBytes()
    {
        if (m_pieces != 1 || m_alternated || !m_onlyPieceIsRun)
            return std::nullopt;
        std::array<bool, 256> bytes{};
        for (const CodeSet::Range& r : m_onlySet.ranges()) {
            if (r.to > (m_latin1 ? 0xFFu : 0x7Fu)) {
                if (!m_latin1)
                    return std::nullopt;
                if (r.from > 0xFF)
                    break;
            }
            for (char32_t c = r.from; c <= std::min<char32_t>(r.to, 0xFF); ++c)
                bytes[c] = true;
        }
        return bytes;
    }

private:
    bool atEnd() const { return m_at >= qsizetype(m_p.size()); }
    char32_t peek(qsizetype ahead = 0) const
    {
        return m_at + ahead < qsizetype(m_p.size()) ? m_p[size_t(m_at + ahead)] : 0;
    }
    // glibc ignores case by reading the expression and the text in upper case.
    char32_t literal(char32_t c) const { return m_ignoreCase ? upper(c) : c; }

    static void writeCode(std::string& out, char32_t c)
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "\\x{%x}", unsigned(c));
        out += hex;
    }

    // The code points of the text that glibc finds in the set, which holds the expression's
    // characters in upper case when case is ignored.
    CodeSet matchedBy(CodeSet& set) const
    {
        if (!m_ignoreCase || isCaseless(set))
            return set;
        CodeSet matched = set;
        for (const auto& [c, u] : casedPairs()) {
            const bool in = set.contains(u);
            if (in != set.contains(c)) {
                if (in)
                    matched.add(c);
                else
                    matched.remove(c);
            }
        }
        return matched;
    }

    // Whether the set holds only ASCII characters other than letters: they are their own
    // upper case and none is the upper case of another character, so case changes nothing.
    static bool isCaseless(CodeSet& set)
    {
        for (const CodeSet::Range& r : set.ranges()) {
            if (r.to >= 0x80 || (r.from <= 'z' && r.to >= 'A' && !(r.from > 'Z' && r.to < 'a')))
                return false;
        }
        return true;
    }

    void writeMatched(CodeSet& matched)
    {
        m_readsNewline = m_readsNewline || matched.contains('\n');
        m_atomIsSet = true;
        if (m_depth == 0)
            m_onlySet = matched;
        std::vector<CodeSet::Range> ranges;
        for (const CodeSet::Range& r : matched.ranges()) {
            if (m_latin1 && r.from > 0xFF)
                break;
            ranges.push_back({r.from, m_latin1 ? std::min<char32_t>(r.to, 0xFF) : r.to});
        }
        if (ranges.size() == 1 && ranges[0].from == ranges[0].to) {
            writeCode(m_out, ranges[0].from);
            return;
        }
        if (ranges.empty()) {
            m_out += m_latin1 ? "[^\\x{0}-\\x{ff}]" : "[^\\x{0}-\\x{10ffff}]";
            return;
        }
        m_out += '[';
        for (const CodeSet::Range& r : ranges) {
            writeCode(m_out, r.from);
            if (r.to > r.from) {
                m_out += '-';
                writeCode(m_out, r.to);
            }
        }
        m_out += ']';
    }

    void writeSet(CodeSet& set)
    {
        CodeSet matched = matchedBy(set);
        writeMatched(matched);
    }

    bool alternatives()
    {
        for (;;) {
            if (!concatenation())
                return false;
            if (atEnd() || peek() != '|')
                return true;
            ++m_at;
            m_out += '|';
            m_alternated = m_alternated || m_depth == 0;
        }
    }

    bool concatenation()
    {
        bool any = false;
        while (!atEnd() && peek() != '|' && peek() != ')') {
            if (!repetition())
                return false;
            any = true;
        }
        return any;
    }

    bool repetition()
    {
        bool repeatable = false;
        m_atomIsSet = false;
        if (!atom(repeatable))
            return false;
        const bool isSet = m_atomIsSet;
        const size_t atomEnd = m_out.size();
        while (!atEnd()) {
            const char32_t c = peek();
            if (c != '*' && c != '+' && c != '?' && c != '{')
                break;
            if (!repeatable)
                return false;
            ++m_at;
            if (c == '{') {
                if (!interval())
                    return false;
            } else {
                m_out += char(c);
            }
        }
        if (m_depth == 0) {
            ++m_pieces;
            m_onlyPieceIsRun = isSet && m_out.compare(atomEnd, std::string::npos, "+") == 0;
        }
        return true;
    }

    std::optional<int> number()
    {
        int value = 0;
        const qsizetype from = m_at;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            value = value * 10 + int(peek() - '0');
            if (value > kMaxRepeat)
                return std::nullopt;
            ++m_at;
        }
        if (m_at == from)
            return std::nullopt;
        return value;
    }

    bool interval()
    {
        const std::optional<int> low = number();
        if (!low)
            return false;
        std::string written(1, '{');
        written += std::to_string(*low);
        if (peek() == ',') {
            ++m_at;
            written += ',';
            if (peek() != '}') {
                const std::optional<int> high = number();
                if (!high || *high < *low)
                    return false;
                written += std::to_string(*high);
            }
        }
        if (atEnd() || peek() != '}')
            return false;
        ++m_at;
        m_out += written + '}';
        return true;
    }

    bool atom(bool& repeatable)
    {
        const char32_t c = peek();
        ++m_at;
        repeatable = true;
        switch (c) {
        case '(': {
            if (peek() == ')')
                return false;
            m_out += '(';
            ++m_depth;
            if (!alternatives() || atEnd() || peek() != ')')
                return false;
            --m_depth;
            m_atomIsSet = false; // a group, whatever it holds
            ++m_at;
            m_out += ')';
            return true;
        }
        case '.': {
            CodeSet matched;
            matched.add(1, CodeSet::kLast); // "." never matches NUL in POSIX syntax
            if (m_newlines)
                matched.remove('\n');
            writeMatched(matched);
            return true;
        }
        case '[': return bracket();
        case '\\': {
            // Only escaped operators; the rest are GNU operators or undefined.
            if (atEnd() || peek() >= 0x80 || peek() == 0
                || !std::strchr(".[]\\()*+?{}|^$", char(peek())))
                return false;
            CodeSet set;
            set.add(peek());
            ++m_at;
            writeSet(set);
            return true;
        }
        case '^':
        case '$':
            // A repeated anchor means different things to the two.
            repeatable = false;
            m_hasAnchors = true;
            m_out += char(c);
            return true;
        case ')':
        case '*':
        case '+':
        case '?':
        case '{': return false;
        default: {
            CodeSet set;
            set.add(literal(c));
            writeSet(set);
            return true;
        }
        }
    }

    // The characters from..to in upper case, one by one: the ranges of Unicode, where the
    // upper cases of a range do not make a range.
    static void addUpperCases(CodeSet& set, char32_t from, char32_t to)
    {
        set.add(from, to);
        for (const auto& [c, u] : casedPairs()) {
            if (c >= from && c <= to) {
                set.remove(c);
                set.add(u);
            }
        }
    }

    bool bracket()
    {
        CodeSet set;
        const bool negated = peek() == '^';
        if (negated)
            ++m_at;
        bool first = true;
        for (;;) {
            if (atEnd())
                return false;
            const char32_t c = peek();
            if (c == ']' && !first) {
                ++m_at;
                break;
            }
            if (c == '[' && (peek(1) == '=' || peek(1) == '.'))
                return false;
            if (c == '[' && peek(1) == ':') {
                qsizetype close = m_at + 2;
                QByteArray name;
                while (close + 1 < qsizetype(m_p.size())
                       && !(m_p[size_t(close)] == ':' && m_p[size_t(close + 1)] == ']')) {
                    if (m_p[size_t(close)] >= 0x80)
                        return false;
                    name += char(m_p[size_t(close)]);
                    ++close;
                }
                if (close + 1 >= qsizetype(m_p.size()))
                    return false;
                const std::optional<CodeSet> named = classSet(name, m_ignoreCase);
                if (!named)
                    return false;
                set.add(*named);
                m_at = close + 2;
                if (peek() == '-' && peek(1) != ']')
                    return false;
                first = false;
                continue;
            }
            if (c == '-' && !first && peek(1) != ']')
                return false;
            ++m_at;
            if (peek() == '-' && m_at + 1 < qsizetype(m_p.size()) && peek(1) != ']') {
                const char32_t last = peek(1);
                if (last == '[' || c > last)
                    return false;
                if (c < 0x80) {
                    // As glibc reads an ASCII range: between its ends in upper case. A
                    // range that goes on beyond ASCII is read as its ASCII part and the
                    // characters after it, as regexec is given it.
                    const char32_t from = literal(c);
                    const char32_t to = literal(std::min<char32_t>(last, 0x7F));
                    if (from > to)
                        return false;
                    set.add(from, to);
                }
                if (last >= 0x80) {
                    const char32_t from = std::max<char32_t>(c, 0x80);
                    if (m_ignoreCase)
                        addUpperCases(set, from, last);
                    else
                        set.add(from, last);
                }
                m_at += 2;
                if (peek() == '-' && peek(1) != ']')
                    return false;
            } else {
                set.add(literal(c));
            }
            first = false;
        }
        CodeSet matched = matchedBy(set);
        if (negated) {
            matched = matched.complement();
            if (m_newlines)
                matched.remove('\n');
        }
        writeMatched(matched);
        return true;
    }

    const std::u32string& m_p;
    qsizetype m_at = 0;
    bool m_ignoreCase;
    bool m_newlines;
    bool m_latin1;
    bool m_hasAnchors = false;
    bool m_readsNewline = false;
    std::string m_out;
    // The shape of the expression's top level, for runBytes().
    int m_depth = 0;
    int m_pieces = 0;
    bool m_alternated = false;
    bool m_atomIsSet = false;
    bool m_onlyPieceIsRun = false;
    CodeSet m_onlySet;
};

} // namespace

std::unique_ptr<Re2PosixRegex> Re2PosixRegex::compile(const QString& pattern, int flags,
                                                      bool latin1)
{
    if (!(flags & REG_EXTENDED))
        return nullptr;
    const bool newlines = flags & REG_NEWLINE;
    // regcomp reads the expression as a C string.
    std::u32string expression;
    for (const char32_t c : QStringView(pattern).toUcs4()) {
        if (c == 0)
            break;
        expression += c;
    }
    Translator translator(expression, flags & REG_ICASE, newlines, latin1);
    const std::optional<std::string> translated = translator.translate();
    if (!translated)
        return nullptr;
    std::unique_ptr<Re2PosixRegex> regex(new Re2PosixRegex);
    // Runs of one set's bytes are found without an RE2 program.
    regex->m_runBytes = translator.runBytes();
    if (regex->m_runBytes)
        return regex;

    RE2::Options options;
    options.set_encoding(latin1 ? RE2::Options::EncodingLatin1 : RE2::Options::EncodingUTF8);
    options.set_posix_syntax(true);
    options.set_longest_match(true);
    options.set_one_line(!newlines); // without REG_NEWLINE, "^" and "$" are the text's ends
    options.set_never_capture(true);
    options.set_max_mem(kMaxMemory);
    options.set_log_errors(false);
    regex->m_re2 = std::make_unique<RE2>(*translated, options);
    if (!regex->m_re2->ok())
        return nullptr;
    // Without anchors a match does not depend on what stands before it; when it is never
    // empty, it starts with a byte in the range of its possible first bytes.
    std::string least;
    std::string most;
    if (!translator.hasAnchors() && !RE2::FullMatch("", *regex->m_re2)
        && regex->m_re2->PossibleMatchRange(&least, &most, 1)) {
        regex->m_startsFrom = least.empty() ? 0 : uchar(least.front());
        regex->m_startsTo = most.empty() ? 0xFF : uchar(most.front());
        regex->m_triesStarts = regex->m_startsFrom <= regex->m_startsTo;
    }
    return regex;
}

Re2PosixRegex::~Re2PosixRegex() = default;

namespace {

bool foundAt(const re2::StringPiece& text, qsizetype from, const re2::StringPiece& match,
             qsizetype& start, qsizetype& end)
{
    start = from + qsizetype(match.data() - text.data());
    end = start + qsizetype(match.size());
    return true;
}

} // namespace

bool Re2PosixRegex::findByProgram(const char* subject, qsizetype size, qsizetype from,
                                  qsizetype& start, qsizetype& end) const
{
    const re2::StringPiece text(subject + from, size_t(size - from));
    re2::StringPiece match;
    size_t at = 0;
    // Where a match can start is tried with the match anchored there: one pass of RE2's
    // search, where an unanchored one makes two (forward to the end, backward to the start).
    // A start that fails hands over to the unanchored search; so that texts where starts
    // mostly fail pay for the attempts only briefly, they stop once they mostly fail.
    if (m_triesStarts) {
        const auto first = [this](char c) {
            return uchar(c) >= m_startsFrom && uchar(c) <= m_startsTo;
        };
        at = size_t(std::find_if(text.begin(), text.end(), first) - text.begin());
        if (at == text.size())
            return false;
        if (m_re2->Match(text, at, text.size(), RE2::ANCHOR_START, &match, 1)) {
            ++m_startsMatched;
            return foundAt(text, from, match, start, end);
        }
        ++at;
        if (++m_startsMissed > kStartsMissedFreely && m_startsMissed > m_startsMatched)
            m_triesStarts = false;
    }
    if (!m_re2->Match(text, at, text.size(), RE2::UNANCHORED, &match, 1))
        return false;
    return foundAt(text, from, match, start, end);
}
