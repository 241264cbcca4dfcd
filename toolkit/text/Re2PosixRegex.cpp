#include "toolkit/text/Re2PosixRegex.h"

#include <re2/re2.h>
#include <regex.h>

#include <bitset>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

using ByteSet = std::bitset<256>;

// Past this RE2 refuses to build the expression, which regexec then matches.
constexpr int64_t kMaxMemory = 64 << 20;
// RE2's own limit on a counted repetition.
constexpr int kMaxRepeat = 1000;

unsigned char upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// The C locale's classes: ASCII only.
std::optional<ByteSet> classSet(const QByteArray& name, bool ignoreCase)
{
    auto range = [](ByteSet& set, int from, int to) {
        for (int c = from; c <= to; ++c)
            set.set(size_t(c));
    };
    ByteSet set;
    QByteArray n = name;
    // Case is ignored by reading both classes of letters as letters, as glibc does.
    if (ignoreCase && (n == "upper" || n == "lower"))
        n = "alpha";
    if (n == "alpha" || n == "alnum" || n == "upper")
        range(set, 'A', 'Z');
    if (n == "alpha" || n == "alnum" || n == "lower")
        range(set, 'a', 'z');
    if (n == "digit" || n == "alnum" || n == "xdigit")
        range(set, '0', '9');
    if (n == "xdigit") {
        range(set, 'A', 'F');
        range(set, 'a', 'f');
    }
    if (n == "space")
        range(set, '\t', '\r');
    if (n == "space" || n == "blank")
        set.set(' ');
    if (n == "blank")
        set.set('\t');
    if (n == "punct") {
        range(set, 33, 47);
        range(set, 58, 64);
        range(set, 91, 96);
        range(set, 123, 126);
    }
    if (n == "print")
        range(set, 32, 126);
    if (n == "graph")
        range(set, 33, 126);
    if (n == "cntrl") {
        range(set, 0, 31);
        set.set(127);
    }
    static const char* const known[] = {"alpha", "alnum", "upper", "lower", "digit", "xdigit",
                                        "space", "blank", "punct", "print", "graph", "cntrl"};
    for (const char* k : known) {
        if (n == k)
            return set;
    }
    return std::nullopt;
}

// Reads the extended syntax the way glibc reads it with its POSIX extended rules and writes
// the same expression in RE2's syntax; fails (nullopt) on everything it does not know to
// mean the same in both.
class Translator
{
public:
    Translator(const QByteArray& pattern, bool ignoreCase, bool newlines)
        : m_p(pattern), m_ignoreCase(ignoreCase), m_newlines(newlines)
    {
    }

    std::optional<std::string> translate()
    {
        if (!alternatives() || m_at != m_p.size())
            return std::nullopt;
        // Without REG_NEWLINE glibc still lets "^" match after a newline the expression read
        // (and "$" before one), where RE2's anchors are the text's ends only.
        if (m_hasAnchors && !m_newlines && m_readsNewline)
            return std::nullopt;
        return m_out;
    }

private:
    bool atEnd() const { return m_at >= m_p.size(); }
    unsigned char peek(qsizetype ahead = 0) const
    {
        return m_at + ahead < m_p.size() ? static_cast<unsigned char>(m_p[m_at + ahead]) : 0;
    }
    // glibc ignores case by reading the expression and the text in upper case.
    unsigned char literal(unsigned char c) const { return m_ignoreCase ? upper(c) : c; }

    // Writes the bytes of the text that glibc finds in the set.
    void writeSet(const ByteSet& set)
    {
        ByteSet matched;
        for (int c = 0; c < 256; ++c)
            matched[size_t(c)] = set[literal(static_cast<unsigned char>(c))];
        m_readsNewline = m_readsNewline || matched['\n'];
        char hex[16];
        if (matched.count() == 1) {
            for (int c = 0; c < 256; ++c) {
                if (matched[size_t(c)]) {
                    std::snprintf(hex, sizeof hex, "\\x{%02x}", c);
                    m_out += hex;
                }
            }
            return;
        }
        if (matched.none()) {
            m_out += "[^\\x{00}-\\x{ff}]";
            return;
        }
        m_out += '[';
        for (int c = 0; c < 256;) {
            if (!matched[size_t(c)]) {
                ++c;
                continue;
            }
            int last = c;
            while (last + 1 < 256 && matched[size_t(last + 1)])
                ++last;
            std::snprintf(hex, sizeof hex, "\\x{%02x}", c);
            m_out += hex;
            if (last > c) {
                std::snprintf(hex, sizeof hex, "-\\x{%02x}", last);
                m_out += hex;
            }
            c = last + 1;
        }
        m_out += ']';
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
        if (!atom(repeatable))
            return false;
        while (!atEnd()) {
            const unsigned char c = peek();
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
        return true;
    }

    std::optional<int> number()
    {
        int value = 0;
        const qsizetype from = m_at;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            value = value * 10 + (peek() - '0');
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
        const unsigned char c = peek();
        ++m_at;
        repeatable = true;
        switch (c) {
        case '(': {
            if (peek() == ')')
                return false;
            m_out += '(';
            if (!alternatives() || atEnd() || peek() != ')')
                return false;
            ++m_at;
            m_out += ')';
            return true;
        }
        case '.': {
            ByteSet set;
            set.set();
            set.reset(0); // "." never matches NUL in POSIX syntax
            if (m_newlines)
                set.reset('\n');
            writeSet(set);
            return true;
        }
        case '[': return bracket();
        case '\\': {
            // Only escaped operators; the rest are GNU operators or undefined.
            if (atEnd() || !std::strchr(".[]\\()*+?{}|^$", peek()) || peek() == 0)
                return false;
            ByteSet set;
            set.set(peek());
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
            ByteSet set;
            set.set(literal(c));
            writeSet(set);
            return true;
        }
        }
    }

    bool bracket()
    {
        ByteSet set;
        const bool negated = peek() == '^';
        if (negated)
            ++m_at;
        bool first = true;
        for (;;) {
            if (atEnd())
                return false;
            const unsigned char c = peek();
            if (c == ']' && !first) {
                ++m_at;
                break;
            }
            if (c == '[' && (peek(1) == '=' || peek(1) == '.'))
                return false;
            if (c == '[' && peek(1) == ':') {
                const qsizetype close = m_p.indexOf(":]", m_at + 2);
                if (close < 0)
                    return false;
                const std::optional<ByteSet> named =
                    classSet(m_p.mid(m_at + 2, close - m_at - 2), m_ignoreCase);
                if (!named)
                    return false;
                set |= *named;
                m_at = close + 2;
                if (peek() == '-' && peek(1) != ']')
                    return false;
                first = false;
                continue;
            }
            if (c == '-' && !first && peek(1) != ']')
                return false;
            ++m_at;
            if (peek() == '-' && m_at + 1 < m_p.size() && peek(1) != ']') {
                // Ranges of the upper half follow the locale's collation: left to regexec.
                const unsigned char last = peek(1);
                if (last == '[' || c >= 0x80 || last >= 0x80)
                    return false;
                const unsigned char from = literal(c);
                const unsigned char to = literal(last);
                if (from > to)
                    return false;
                for (int b = from; b <= to; ++b)
                    set.set(size_t(b));
                m_at += 2;
                if (peek() == '-' && peek(1) != ']')
                    return false;
            } else {
                set.set(literal(c));
            }
            first = false;
        }
        if (negated) {
            set.flip();
            if (m_newlines)
                set.reset('\n');
        }
        writeSet(set);
        return true;
    }

    const QByteArray& m_p;
    qsizetype m_at = 0;
    bool m_ignoreCase;
    bool m_newlines;
    bool m_hasAnchors = false;
    bool m_readsNewline = false;
    std::string m_out;
};

} // namespace

std::unique_ptr<Re2PosixRegex> Re2PosixRegex::compile(const QByteArray& pattern, int flags)
{
    if (!(flags & REG_EXTENDED))
        return nullptr;
    const bool newlines = flags & REG_NEWLINE;
    // regcomp reads the expression as a C string.
    const qsizetype nul = pattern.indexOf('\0');
    const QByteArray expression = nul < 0 ? pattern : pattern.left(nul);
    Translator translator(expression, flags & REG_ICASE, newlines);
    const std::optional<std::string> translated = translator.translate();
    if (!translated)
        return nullptr;

    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_posix_syntax(true);
    options.set_longest_match(true);
    options.set_one_line(!newlines); // without REG_NEWLINE, "^" and "$" are the text's ends
    options.set_never_capture(true);
    options.set_max_mem(kMaxMemory);
    options.set_log_errors(false);
    std::unique_ptr<Re2PosixRegex> regex(new Re2PosixRegex);
    regex->m_re2 = std::make_unique<RE2>(*translated, options);
    if (!regex->m_re2->ok())
        return nullptr;
    return regex;
}

Re2PosixRegex::~Re2PosixRegex() = default;

bool Re2PosixRegex::find(const char* subject, qsizetype size, qsizetype from, qsizetype& start,
                         qsizetype& end) const
{
    const re2::StringPiece text(subject + from, size_t(size - from));
    re2::StringPiece match;
    if (!m_re2->Match(text, 0, text.size(), RE2::UNANCHORED, &match, 1))
        return false;
    start = from + qsizetype(match.data() - text.data());
    end = start + qsizetype(match.size());
    return true;
}
