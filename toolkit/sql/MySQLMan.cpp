/*
 * Turns rows of cells, or a map from field names to values, into the text of MySQL INSERT
 * statements. A cell becomes text in cellText, then formatValue escapes it and either puts it in
 * quotes or checks that it may stand bare; field names take another way, through quotedFieldName.
 * The row converter settles the field names first, makes their list once and hands it to
 * insertForRow for each row, where one refused value ends the whole conversion. Escaping measures
 * first and writes second, both by MySQLByteEscapes, so a result is allocated once at its exact
 * size. The table string goes into a statement as the caller gave it.
 */
#include "toolkit/sql/MySQLMan.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QRegularExpression>

#include <array>

#include "toolkit/scripting/SelfTestFailure.h"
#include "toolkit/scripting/NSObjectClassTests.h"

namespace {

// Inside backticks a doubled backtick stands for one, so the name a`b becomes `a``b` and cannot
// end its own quoting.
QString quotedFieldName(const QString& name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + doubled + QLatin1Char('`');
}

// A cell's text: a string itself, a list joined with the default delimiter; anything else is
// reported and stands as an empty value so the statement keeps its number of values.
QString cellText(const QVariant& cell)
{
    if (cell.typeId() == QMetaType::QString)
        return cell.toString();
    // The delimiter is read from the user defaults at each call, so the same list gives other text
    // once the preference changes. With ";" as the delimiter, the list a, b becomes a;b.
    if (isArray(cell)) {
        QStringList parts;
        for (const QVariant& element : cell.toList())
            parts << element.toString();
        return parts.join(
            UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyDefaultDelimiter));
    }
    // A number held as an int rather than as a string ends up here too, so callers pass numbers as
    // text. An invalid variant has no type name and is logged as nil.
    Console::log("MySQLMan", "convert2DArrayToSQLInserts", Console::Debug,
                 cocoaFormat(QStringLiteral("field is UNHANDLED CLASS (%@):"),
                             {QString::fromLatin1(cell.typeName() ? cell.typeName() : "nil")}));
    return QString(QLatin1String(""));
}

// Accepts NULL in any letter case and decimal numbers such as -1.5e3, 5. and .5; an empty text,
// 0x10 or 1+1 is refused. The expression is static, so it is compiled once and not for each value.
bool isBareValue(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0
        || number.match(text).hasMatch();
}

// The value as it stands in the statement; false when it may not stand bare.
bool formatValue(const QString& text, bool singleQuoteValues, const QString& method, QString* out)
{
    const QString escaped = MySQLMan::escapeSingleQuotes(text);
    // The quotes are added after escaping, so that only the ones inside the value get a backslash:
    // O'Hara becomes 'O\'Hara'.
    if (singleQuoteValues) {
        *out = QLatin1Char('\'') + escaped + QLatin1Char('\'');
        return true;
    }
    // The check looks at the text before escaping. An empty text fails it, so with quoting off a
    // missing or unhandled cell refuses the statement, where quoting on would write ''.
    if (!isBareValue(text)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("MySQLMan:%@:ERROR:value refused, it is not a number or "
                                       "NULL and values are not quoted:%@"),
                        {method, text}),
            LogPriority::Error);
        return false;
    }
    *out = escaped;
    return true;
}

} // namespace

// The order of the names is kept, because the values that follow are matched to them by position
// alone. An empty list gives "()".
QString MySQLMan::sqlFieldNamesFromArray(const QStringList& names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& name : names)
        quoted << quotedFieldName(name);
    return QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

namespace {

// As MySQLByteEscapes, of a UTF-16 unit.
char16_t sqlEscapeOf(char16_t unit)
{
    // The bound keeps units past the table from being looked up, and the full unit is compared,
    // not its low byte: U+0127 ends in 27 hex like the apostrophe but is left as it is.
    return unit < MySQLByteEscapes.size() ? char16_t(MySQLByteEscapes[unit]) : 0;
}

// Each escape adds exactly one unit, the backslash, so counting the escaped units gives the
// growth. For it's the count is 1, and the escaped text has 5 units.
qsizetype sqlEscapesIn(QStringView text)
{
    qsizetype extra = 0;
    for (const QChar c : text)
        extra += sqlEscapeOf(c.unicode()) != 0;
    return extra;
}

// `extra` must be what sqlEscapesIn returns for the same text. The string starts uninitialised and
// the writes are not bounds-checked: a smaller count would write past the end, a larger one would
// leave stray units behind.
QString sqlEscapedWith(QStringView text, qsizetype extra)
{
    QString escaped(text.size() + extra, Qt::Uninitialized);
    // The pointer is taken once, so the loop writes plain units without asking QString about
    // sharing each time.
    char16_t* out = reinterpret_cast<char16_t*>(escaped.data());
    for (const QChar c : text) {
        if (const char16_t escape = sqlEscapeOf(c.unicode())) {
            *out++ = u'\\';
            *out++ = escape;
        } else {
            *out++ = c.unicode();
        }
    }
    return escaped;
}

} // namespace

// Every unit is looked at once, so a backslash written for an apostrophe is not itself doubled
// later. A backslash followed by an apostrophe, two units, becomes four: \\\'.
QString MySQLMan::escapeSingleQuotes(const QString& text)
{
    // One pass: a text without anything to escape is shared as it is.
    const qsizetype extra = sqlEscapesIn(text);
    return extra == 0 ? text : sqlEscapedWith(text, extra);
}

// A view does not own its characters, so there is nothing to share and the copy is made even when
// no unit needs an escape.
QString MySQLMan::escapeSingleQuotes(QStringView text)
{
    return sqlEscapedWith(text, sqlEscapesIn(text));
}

// Counts UTF-16 units, not encoded bytes, and agrees with the size of what escapeSingleQuotes
// returns since both rely on sqlEscapesIn.
qsizetype MySQLMan::escapedLength(QStringView text)
{
    return text.size() + sqlEscapesIn(text);
}

std::optional<QStringList>
MySQLMan::convert2DArrayToSQLInsertsForDBTableFieldNamesSingleQuoteValues(
    const QVariantList& rows, const QString& dbTable, const std::optional<QStringList>& fieldNames,
    bool singleQuoteValues)
{
    if (dbTable.isEmpty() || !dbTable.contains(QLatin1Char('.'))) {
        Console::log(
            "MySQLMan", "convert2DArrayToSQLInserts", Console::Error,
            cocoaFormat(
                QStringLiteral(
                    "database & table not properly specified:%@ (should be in db.table format)"),
                {dbTable}));
        return std::nullopt;
    }
    // Without names the first row is used up as the header, so one statement takes two rows. With
    // names given, no rows at all is fine and yields an empty list, not std::nullopt.
    if (!fieldNames && rows.size() < 2) {
        Console::log(
            "MySQLMan", "convert2DArrayToSQLInserts", Console::Error,
            QStringLiteral(
                "if field names are not specified, input array must be at least two items"));
        return std::nullopt;
    }

    QStringList names;
    qsizetype firstRow = 0;
    if (fieldNames) {
        names = *fieldNames;
    } else {
        // The size check above guarantees a first row here. Header cells are read with toString,
        // not cellText, so a list in the header is not joined with the delimiter.
        for (const QVariant& name : rows.first().toList())
            names << name.toString();
        firstRow = 1;
    }
    const QString fieldList = sqlFieldNamesFromArray(names);
    const qsizetype fieldCount = names.size();

    QStringList statements;
    statements.reserve(rows.size() - firstRow);
    for (qsizetype rowIndex = firstRow; rowIndex < rows.size(); ++rowIndex) {
        std::optional<QString> statement = insertForRow(rows.at(rowIndex).toList(), dbTable,
                                                        fieldList, fieldCount, singleQuoteValues);
        // All or nothing: the statements already made are dropped, so a caller never gets part of
        // the rows as if it were the whole.
        if (!statement)
            return std::nullopt;
        statements << *statement;
    }
    return statements;
}

std::optional<QString> MySQLMan::insertForRow(QVariantList cells, const QString& dbTable,
                                              const QString& fieldList, qsizetype fieldCount,
                                              bool singleQuoteValues)
{
    // The row was taken by value, so cutting and padding leave the caller's rows alone. With three
    // fields, a fourth cell is dropped here.
    if (cells.size() > fieldCount)
        cells.resize(fieldCount);
    // Padding uses empty strings because growing by resize would add invalid variants, which
    // cellText would report one by one. With three fields, Ann, Oslo gains one empty cell.
    while (cells.size() < fieldCount)
        cells << QString(QLatin1String(""));
    QString statement = QLatin1String("INSERT INTO ") + dbTable + QLatin1Char(' ') + fieldList
        + QLatin1String(" VALUES ( ");
    for (qsizetype i = 0; i < cells.size(); ++i) {
        QString value;
        if (!formatValue(cellText(cells.at(i)), singleQuoteValues,
                         QStringLiteral("convert2DArrayToSQLInserts"), &value))
            return std::nullopt;
        if (i > 0)
            statement += QLatin1Char(',');
        statement += value;
    }
    return statement + QLatin1String(" );");
}

std::optional<QStringList> MySQLMan::convert2DArrayToSQLInsertsForDBTableFieldNames(
    const QVariantList& rows, const QString& dbTable, const std::optional<QStringList>& fieldNames)
{
    // With quoting on no value is refused, so std::nullopt from here means a bad table string or
    // too few rows.
    return convert2DArrayToSQLInsertsForDBTableFieldNamesSingleQuoteValues(rows, dbTable,
                                                                           fieldNames, true);
}

QString MySQLMan::generateInsertQueryForDatabaseTableUsingSingleQuotesAroundValues(
    const QVariantMap& fields, const QString& dbTable, bool singleQuoteValues)
{
    QStringList names;
    QStringList values;
    // Name and value are appended in the same pass, and only once the value is accepted, so both
    // lists stay matched by position. Unlike the row converter, this does not look for a dot in
    // the table string.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        QString value;
        if (!formatValue(cellText(it.value()), singleQuoteValues,
                         QStringLiteral("generateInsertQuery"), &value))
            return {};
        names << quotedFieldName(it.key());
        values << value;
    }
    return cocoaFormat(QStringLiteral("INSERT INTO %@ ( %@ ) VALUES ( %@ );"),
                       {dbTable, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))});
}

QString MySQLMan::generateInsertQueryForDatabaseTable(const QVariantMap& fields,
                                                      const QString& dbTable)
{
    return generateInsertQueryForDatabaseTableUsingSingleQuotesAroundValues(fields, dbTable, true);
}

void MySQLMan::incrementMySQLQueryLifetimeCount()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.incrementIntegerForKey(QUILPrefKeyMySQLQueryLifetimeCount);
    defaults.synchronize();
}

QVariant MySQLMan::mysqlArgsToArray(const QVariantMap& settings)
{
    (void)settings.value(QStringLiteral("user"));
    return {};
}

void MySQLMan::testMySQLMan()
{
    // `failure` takes the expected text as %1 and the actual as %2. An empty `pass` logs nothing,
    // which lets the second field name check report for both.
    auto check = [](const QString& expected, const QString& actual, const QString& failure,
                    const QString& pass) {
        if (expected != actual)
            throw SelfTestFailure(failure.arg(expected, actual));
        if (!pass.isEmpty())
            Console::logRaw(pass);
    };
    auto row = [](std::initializer_list<const char*> cells) {
        QVariantList list;
        for (const char* cell : cells)
            list << QString::fromLatin1(cell);
        return QVariant(list);
    };
    // A refused conversion becomes a null string, which differs from the expected statements and
    // so shows up as a mismatch.
    auto joined = [](const std::optional<QStringList>& statements) {
        return statements ? statements->join(QLatin1Char('\n')) : QString();
    };
    const QString table = QStringLiteral("testdb.testtable");

    // Covers both repairs of insertForRow: Ann's row lacks a zip and gets '', and Bo's fourth cell
    // is dropped.
    const QVariantList ragged = {row({"name", "city", "zip"}), row({"Ann", "Oslo"}),
                                 row({"Bo", "Rome", "00100", "extra"})};
    check(QStringLiteral(
              "INSERT INTO testdb.testtable (`name`,`city`,`zip`) VALUES ( 'Ann','Oslo','' );\n"
              "INSERT INTO testdb.testtable (`name`,`city`,`zip`) VALUES ( 'Bo','Rome','00100' );"),
          joined(convert2DArrayToSQLInsertsForDBTableFieldNames(ragged, table, std::nullopt)),
          QStringLiteral("MySQLMan:testMySQLMan:testConvert2DArrayToSQLInsertsTwo:FAILED:"
                         "(expectedResult/actualResult):\n%1\n%2"),
          QStringLiteral("MySQLMan:testMySQLMan:testConvert2DArrayToSQLInsertsTwo:PASSED"));

    const QVariantList even = {row({"a", "b", "c"}), row({"1", "2", "3"}), row({"4", "5", "6"})};
    check(QStringLiteral("INSERT INTO testdb.testtable (`a`,`b`,`c`) VALUES ( '1','2','3' );\n"
                         "INSERT INTO testdb.testtable (`a`,`b`,`c`) VALUES ( '4','5','6' );"),
          joined(convert2DArrayToSQLInsertsForDBTableFieldNames(even, table, std::nullopt)),
          QStringLiteral("MySQLMan:testMySQLMan:testConvert2DArrayToSQLInsertsOne:FAILED:"
                         "(expectedResult/actualResult):\n%1\n%2"),
          QStringLiteral("MySQLMan:testMySQLMan:testConvert2DArrayToSQLInsertsOne:PASSED"));

    check(QStringLiteral("(`one`,`two`,`three`,`four`)"),
          sqlFieldNamesFromArray({QStringLiteral("one"), QStringLiteral("two"),
                                  QStringLiteral("three"), QStringLiteral("four")}),
          QStringLiteral("MySQLMan:testSuite:testSQLFieldNamesFromArray:FAILED First "
                         "Test:(expected/actual):\n%1\n%2"),
          QString());
    check(QStringLiteral("(`one`)"), sqlFieldNamesFromArray({QStringLiteral("one")}),
          QStringLiteral("MySQLMan:testSuite:testSQLFieldNamesFromArray:FAILED Second "
                         "Test:(expected/actual):\n%1\n%2"),
          QStringLiteral("MySQLMan:testSuite:testSQLFieldNamesFromArray:Two Tests (multiple "
                         "fields + single field):PASSED"));

    // Either field order is right: the dictionary's order is not the test's business.
    const QString query =
        generateInsertQueryForDatabaseTable({{QStringLiteral("first"), QStringLiteral("x")},
                                             {QStringLiteral("second"), QStringLiteral("y")}},
                                            table);
    const QString oneOrder =
        QStringLiteral("INSERT INTO testdb.testtable ( `first`,`second` ) VALUES ( 'x','y' );");
    const QString otherOrder =
        QStringLiteral("INSERT INTO testdb.testtable ( `second`,`first` ) VALUES ( 'y','x' );");
    // A query that matches neither order is compared with the first one, so the check fails and
    // the message shows both texts.
    check(query == otherOrder ? otherOrder : oneOrder, query,
          QStringLiteral("MySQLMan:testSuite:generateInsertQuery:FAILED TWICE:"
                         "(expected/actual):\n%1\n%2"),
          QStringLiteral("MySQLMan:testSuite:Generate Insert Query:PASS"));
}
