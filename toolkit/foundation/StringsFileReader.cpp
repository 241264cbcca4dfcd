/*
 * Parses ".strings" text, and whole property-list dictionaries, into a map. Bytes read from a file
 * are decoded to text first, and a recursive-descent parser then walks that text with a single
 * position that all its methods advance. The first error is stored in the parser, and methods that
 * fail return empty values, so callers must ask failed() after each step before they use a result.
 * The outcome is either the entries or an error with no entries.
 */
#include "toolkit/foundation/StringsFileReader.h"

#include "toolkit/foundation/RegularFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QVariantList>

namespace {

// Nested lists and dictionaries deeper than this are refused rather than recursed into.
constexpr int kMaxDepth = 256;

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A slash is allowed inside a word, and comments are looked for only between tokens, so a//b
// without quotes is one word.
bool isUnquotedChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'+' || c == u'/' || c == u':'
        || c == u'.' || c == u'-';
}

class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) { }

    StringsFileReader::Result run()
    {
        StringsFileReader::Result result;
        skipSpace();
        QVariantMap entries;
        // An opening brace means one dictionary that must fill the text; anything else is read as
        // bare entries up to the end.
        if (!atEnd() && peek() == u'{') {
            // A whole property-list dictionary is accepted as well.
            const QVariant dict = parseValue(0);
            skipSpace();
            if (!failed() && !atEnd())
                fail(QStringLiteral("unexpected text after the closing '}'"));
            entries = dict.toMap();
        } else {
            entries = parseEntries(QChar(), 0);
        }
        if (failed()) {
            result.error = m_error;
            result.errorLine = m_errorLine;
            return result;
        }
        result.entries = entries;
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return m_text.at(m_pos); }
    bool failed() const { return !m_error.isNull(); }

    // Lines count from 1. The text is scanned only when an error is recorded, so parsing itself
    // keeps no line count.
    int lineAt(qsizetype pos) const
    {
        int line = 1;
        for (qsizetype i = 0; i < pos && i < m_text.size(); ++i) {
            if (m_text.at(i) == u'\n')
                ++line;
        }
        return line;
    }

    void fail(const QString& message, qsizetype pos = -1)
    {
        // The first error wins, since later ones may only follow from it. Without a position the
        // error is placed where the parser stands.
        if (failed())
            return;
        m_error = message;
        m_errorLine = lineAt(pos < 0 ? m_pos : pos);
    }

    void skipSpace()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isSpace()) {
                ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'/') {
                while (!atEnd() && peek() != u'\n')
                    ++m_pos;
            } else if (c == u'/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == u'*') {
                const qsizetype start = m_pos;
                const qsizetype close = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
                if (close < 0) {
                    fail(QStringLiteral("unterminated comment"), start);
                    // Moving to the end stops further reading; callers see the error through
                    // failed().
                    m_pos = m_text.size();
                    return;
                }
                m_pos = close + 2;
            } else {
                return;
            }
        }
    }

    // Entries "key = value;" up to the closing character (none: the end of the text).
    QVariantMap parseEntries(QChar closing, int depth)
    {
        QVariantMap entries;
        for (;;) {
            skipSpace();
            if (failed())
                return {};
            if (atEnd()) {
                if (!closing.isNull())
                    fail(QStringLiteral("missing '%1' at the end of the text").arg(closing));
                return entries;
            }
            if (!closing.isNull() && peek() == closing) {
                ++m_pos;
                return entries;
            }
            const QString key = parseString();
            if (failed())
                return {};
            // Kept from before the space is skipped, so the error points at the key's line and not
            // at whatever follows it.
            const qsizetype afterKey = m_pos;
            skipSpace();
            if (failed())
                return {};
            QVariant value;
            if (!atEnd() && peek() == u';') {
                value = key; // "key only"; stands for itself
            } else if (!atEnd() && peek() == u'=') {
                ++m_pos;
                skipSpace();
                // Each level adds one: in { a = { b = c; }; } the outer dictionary has depth 0,
                // the inner one 1 and c 2.
                value = parseValue(depth + 1);
                if (failed())
                    return {};
                skipSpace();
                if (failed())
                    return {};
            } else {
                fail(QStringLiteral("expected '=' or ';' after the key \"%1\"").arg(key), afterKey);
                return {};
            }
            if (atEnd() || peek() != u';') {
                fail(QStringLiteral("missing ';' after the entry \"%1\"").arg(key), lastTokenEnd());
                return {};
            }
            ++m_pos;
            // A key that occurs again replaces the earlier entry.
            entries.insert(key, value);
        }
    }

    // The line of a missing ';' is that of the text before it, not of the next entry.
    qsizetype lastTokenEnd() const { return m_tokenEnd; }

    // Expects the space before the value to be skipped already, as the first character alone
    // decides the kind of value.
    QVariant parseValue(int depth)
    {
        if (depth > kMaxDepth) {
            fail(QStringLiteral("nested too deeply"));
            return {};
        }
        if (atEnd()) {
            fail(QStringLiteral("missing value at the end of the text"));
            return {};
        }
        const QChar c = peek();
        if (c == u'{') {
            ++m_pos;
            QVariantMap dict = parseEntries(u'}', depth);
            // The tokens inside have left their own ends here. Setting it after the bracket makes
            // a missing ';' be reported at the line of the closing '}'.
            m_tokenEnd = m_pos;
            return dict;
        }
        if (c == u'(') {
            ++m_pos;
            QVariantList list = parseList(depth);
            m_tokenEnd = m_pos;
            return list;
        }
        if (c == u'<')
            return parseData();
        return parseString();
    }

    // Starts after the opening parenthesis and takes the closing one with it. An empty list is
    // handled first, because the loop expects a value.
    QVariantList parseList(int depth)
    {
        QVariantList list;
        skipSpace();
        if (!atEnd() && peek() == u')') {
            ++m_pos;
            return list;
        }
        for (;;) {
            skipSpace();
            if (failed())
                return {};
            list.append(parseValue(depth + 1));
            if (failed())
                return {};
            skipSpace();
            if (failed())
                return {};
            if (atEnd()) {
                fail(QStringLiteral("missing ')' at the end of the text"));
                return {};
            }
            if (peek() == u')') {
                ++m_pos;
                return list;
            }
            if (peek() != u',') {
                fail(QStringLiteral("expected ',' or ')' in a list"));
                return {};
            }
            ++m_pos;
            // An unterminated comment here is caught by the check at the top of the next round.
            skipSpace();
            if (!atEnd() && peek() == u')') { // a trailing comma is allowed
                ++m_pos;
                return list;
            }
        }
    }

    // Space between the digits is ignored: <0fbd 7770> gives the four bytes 0f, bd, 77 and 70.
    QVariant parseData()
    {
        const qsizetype start = m_pos++;
        QByteArray hex;
        while (!atEnd() && peek() != u'>') {
            const QChar c = peek();
            if (hexValue(c) >= 0)
                hex.append(char(c.unicode()));
            else if (!c.isSpace()) {
                fail(QStringLiteral("invalid character in data"));
                return {};
            }
            ++m_pos;
        }
        if (atEnd()) {
            fail(QStringLiteral("unterminated data"), start);
            return {};
        }
        ++m_pos;
        m_tokenEnd = m_pos;
        // Two digits make a byte, so <abc> is refused, with the error placed at its '<'.
        if (hex.size() % 2 != 0) {
            fail(QStringLiteral("odd number of hex digits in data"), start);
            return {};
        }
        return QByteArray::fromHex(hex);
    }

    // Reads keys as well as plain values. A null string comes back on failure, with the error
    // recorded.
    QString parseString()
    {
        if (atEnd()) {
            fail(QStringLiteral("missing string at the end of the text"));
            return {};
        }
        const QChar c = peek();
        if (c == u'"' || c == u'\'')
            return parseQuoted(c);
        const qsizetype start = m_pos;
        while (!atEnd() && isUnquotedChar(peek()))
            ++m_pos;
        // Nothing was consumed, as when a key is expected and '=' is found. Stopping here keeps an
        // empty word from passing as a key.
        if (m_pos == start) {
            fail(QStringLiteral("unexpected character '%1'").arg(c));
            return {};
        }
        m_tokenEnd = m_pos;
        return m_text.mid(start, m_pos - start);
    }

    // Only the quote character that opened the string closes it, so 'say "hi"' needs no escapes.
    // Line breaks are taken as part of the string.
    QString parseQuoted(QChar quote)
    {
        const qsizetype start = m_pos++;
        QString out;
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos++);
            if (c == quote) {
                m_tokenEnd = m_pos;
                // "" is a valid string and is returned non-null.
                return out.isNull() ? QStringLiteral("") : out;
            }
            if (c != u'\\') {
                out += c;
                continue;
            }
            // A backslash at the very end has no character to escape; parseEscape() needs at least
            // one and is not called.
            if (atEnd())
                break;
            if (!parseEscape(out))
                return {};
        }
        fail(QStringLiteral("unterminated string"), start);
        return {};
    }

    // After a backslash: appends the escaped character(s).
    bool parseEscape(QString& out)
    {
        const QChar e = m_text.at(m_pos++);
        switch (e.unicode()) {
        case 'n': out += u'\n'; return true;
        case 't': out += u'\t'; return true;
        case 'r': out += u'\r'; return true;
        case 'a': out += u'\a'; return true;
        case 'b': out += u'\b'; return true;
        case 'f': out += u'\f'; return true;
        case 'v': out += u'\v'; return true;
        case 'U':
        case 'u': {
            uint code = 0;
            int digits = 0;
            // Takes up to four hex digits and stops early at another character. "\U00e9" gives
            // "é"; a character beyond U+FFFF takes two escapes, one for each surrogate.
            while (digits < 4 && !atEnd() && hexValue(peek()) >= 0) {
                code = code * 16 + uint(hexValue(peek()));
                ++m_pos;
                ++digits;
            }
            if (digits == 0) {
                fail(QStringLiteral("\\U escape without hex digits"));
                return false;
            }
            out += QChar(char16_t(code));
            return true;
        }
        default:
            // Octal, with up to two more digits after this one: "\101" gives (1 * 8 + 0) * 8 + 1 =
            // 65, "A". The largest, \777, is 511 and fits one unit.
            if (e >= u'0' && e <= u'7') {
                uint code = e.unicode() - '0';
                for (int i = 0; i < 2 && !atEnd() && peek() >= u'0' && peek() <= u'7'; ++i)
                    code = code * 8 + (m_text.at(m_pos++).unicode() - '0');
                out += QChar(char16_t(code));
                return true;
            }
            out += e; // \" \' \\ and any other character stand for themselves
            return true;
        }
    }

    // A reference, not a copy: the text must outlive the parser.
    const QString& m_text;
    qsizetype m_pos = 0;
    // Just past the last finished string, data, list or dictionary.
    qsizetype m_tokenEnd = 0;
    // Null as long as nothing has failed.
    QString m_error;
    int m_errorLine = 0;
};

} // namespace

StringsFileReader::Result StringsFileReader::parse(const QString& text)
{
    return Parser(text).run();
}

StringsFileReader::Result StringsFileReader::parseData(const QByteArray& bytes)
{
    // UTF-8 unless a byte-order mark at the start names another encoding.
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    if (auto fromBom = QStringConverter::encodingForData(bytes))
        encoding = *fromBom;
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError()) {
        Result result;
        result.error = QStringLiteral("the text is not valid Unicode");
        result.errorLine = 1;
        return result;
    }
    // The decoder keeps a leading byte-order mark as U+FEFF.
    return parse(text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text);
}

StringsFileReader::Result StringsFileReader::readFile(const QString& path)
{
    QString why;
    const std::optional<QByteArray> bytes = RegularFile::read(path, MaxFileBytes, &why);
    if (!bytes) {
        Result result;
        // No line is set, because nothing was parsed; the message carries the path instead.
        result.error = QStringLiteral("cannot open %1: %2").arg(path, why);
        return result;
    }
    return parseData(*bytes);
}
