#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <optional>

// The letter written after a backslash for each byte of a string literal; 0 for a byte
// kept as it is. The client reading statements from its input turns CR LF into LF; "\\r"
// reaches the server as the carriage return itself. A raw NUL cannot stand in an argument,
// and the client stops its input there.
inline constexpr std::array<char, 256> MySQLByteEscapes = [] {
    std::array<char, 256> escapes{};
    escapes['\\'] = '\\';
    escapes['\''] = '\'';
    escapes['\r'] = 'r';
    escapes[0] = '0';
    return escapes;
}();
// 1 for a byte MySQLByteEscapes escapes, else 0: compared and summed rather than looked up,
// so that loops over many bytes are vectorised.
constexpr int isMySQLEscapedByte(char c)
{
    return (c == '\\') + (c == '\'') + (c == '\r') + (c == '\0');
}
static_assert([] {
    for (int c = 0; c < 256; ++c) {
        if ((MySQLByteEscapes[size_t(c)] != 0) != (isMySQLEscapedByte(char(c)) == 1))
            return false;
    }
    return true;
}());

// Text of MySQL INSERT statements from rows or from a field-to-value dictionary. Values are
// escaped for string literals and field names quoted with backticks. With value quoting off,
// only plain numbers and NULL may stand bare; anything else refuses the statement, since an
// unquoted text would become SQL of its own.
class QUILL_CORE_EXPORT MySQLMan
{
public:
    // Rows are lists of cells (strings, or lists of strings joined with the default delimiter).
    // Without fieldNames the first row names the fields. std::nullopt (with a console line)
    // for a table string without "." or too few rows; std::nullopt (with a log line) when
    // quoting is off and a value is no plain number or NULL.
    static std::optional<QStringList>
    convert2DArrayToSQLInsertsForDBTableFieldNamesSingleQuoteValues(
        const QVariantList& rows, const QString& dbTable,
        const std::optional<QStringList>& fieldNames, bool singleQuoteValues);
    static std::optional<QStringList>
    convert2DArrayToSQLInsertsForDBTableFieldNames(const QVariantList& rows, const QString& dbTable,
                                                   const std::optional<QStringList>& fieldNames);

    // The statement of one row, into the fields of `fieldList` (made by
    // sqlFieldNamesFromArray from `fieldCount` names): cells past the fields are dropped,
    // missing ones are empty. std::nullopt (with a log line) when quoting is off and a value
    // is no plain number or NULL.
    static std::optional<QString> insertForRow(QVariantList cells, const QString& dbTable,
                                               const QString& fieldList, qsizetype fieldCount,
                                               bool singleQuoteValues);

    // "(`a`,`b`)"; a backtick inside a name is doubled.
    static QString sqlFieldNamesFromArray(const QStringList& names);
    // Backslashes doubled, then every apostrophe preceded by a backslash, every carriage
    // return written "\r" and every NUL "\0".
    static QString escapeSingleQuotes(const QString& text);
    // The same of a piece of a text, always a copy.
    static QString escapeSingleQuotes(QStringView text);
    // The length of the escaped text, without making it.
    static qsizetype escapedLength(QStringView text);
    static qsizetype escapedLength(QLatin1StringView text)
    {
        // Summed in 32 bits a block at a time, which vectorises better than in 64.
        constexpr qsizetype Block = qsizetype(1) << 30;
        qsizetype length = text.size();
        for (qsizetype from = 0; from < text.size(); from += Block) {
            quint32 escapes = 0;
            for (const char c : text.sliced(from, std::min(Block, text.size() - from)))
                escapes += quint32(isMySQLEscapedByte(c));
            length += escapes;
        }
        return length;
    }
    // The escaped Latin-1 text written as its bytes at `out`, which has room for twice its
    // length; the end of what was written.
    static char* writeEscaped(char* out, QLatin1StringView text)
    {
        for (const char c : text) {
            if (const char escape = MySQLByteEscapes[uchar(c)]) {
                *out++ = '\\';
                *out++ = escape;
            } else {
                *out++ = c;
            }
        }
        return out;
    }

    // One statement, keys in the dictionary's order; a null string (with a log line) when
    // quoting is off and a value is no plain number or NULL.
    static QString generateInsertQueryForDatabaseTableUsingSingleQuotesAroundValues(
        const QVariantMap& fields, const QString& dbTable, bool singleQuoteValues);
    static QString generateInsertQueryForDatabaseTable(const QVariantMap& fields,
                                                       const QString& dbTable);

    static void incrementMySQLQueryLifetimeCount();
    // Placeholder kept for its callers: always invalid.
    static QVariant mysqlArgsToArray(const QVariantMap& settings);

    // Fixed inputs against fixed statements; throws SelfTestFailure at the first mismatch.
    void testMySQLMan();
};
