/*
 * Checks how rows and dictionaries become SQL INSERT text, and what is reported when they can't.
 * The fixture gives each test its own settings file and collects console and log lines, so a test
 * can compare both the statements and the messages. Expected statements are compared in full,
 * spaces included. Refusals show up as an empty optional or a null string, with a message beside
 * them. Later tests cover the escaping on its own, the stored query counter and the class's
 * self-test.
 */
#include "tests/support/DiagnosticLines.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/sql/MySQLMan.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Console lines and prioritised log lines ("priority:text") seen during a test, over a
// private user-defaults store.
class SQLTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An invalid QTemporaryDir gives an empty file path, which must not become the store path.
        // A fatal failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::setPrivateStorePath(m_dir.filePath(QStringLiteral("defaults.ini")));
    }
    // Runs before the fixture's members are destroyed, so the store no longer points into the
    // temporary directory when that is deleted.
    void TearDown() override { UserDefaults::setPrivateStorePath(QString()); }

    // Wraps each string in its own variant, so a row is a list of string cells. A QStringList put
    // directly into a row is a different thing: one cell that holds a list.
    static QVariant row(const QStringList& cells)
    {
        return QVariant(QVariantList(cells.begin(), cells.end()));
    }

    QTemporaryDir m_dir;
    // Must stay above the two references, which bind to its lists: members are initialised in the
    // order of their declaration.
    DiagnosticLines m_lines;
    QStringList& m_console = m_lines.console;
    QStringList& m_log = m_lines.log;
};

TEST_F(SQLTextTest, RowsBecomeOneStatementPerRowWithEveryValueEscaped)
{
    // With no field names passed, the first row supplies them and sets the width to three. The
    // second data row is one cell short and is filled with '', the third has one too many and
    // loses it. In names a backtick is doubled and a quote is left alone; in values quotes and
    // backslashes get a backslash, so back\'slash turns into back\\\'slash.
    const QVariantList rows = {row({"id", "it's", "we`ird"}), row({"1", "O'Brien", "C:\\dir\\"}),
                               row({"2", "back\\'slash"}), row({"3", "a", "b", "dropped"})};
    const auto statements =
        MySQLMan::convert2DArrayToSQLInsertsForDBTableFieldNames(rows, "db.t", std::nullopt);
    ASSERT_TRUE(statements);
    EXPECT_EQ(
        *statements,
        (QStringList{
            "INSERT INTO db.t (`id`,`it's`,`we``ird`) VALUES ( '1','O\\'Brien','C:\\\\dir\\\\' );",
            "INSERT INTO db.t (`id`,`it's`,`we``ird`) VALUES ( '2','back\\\\\\'slash','' );",
            "INSERT INTO db.t (`id`,`it's`,`we``ird`) VALUES ( '3','a','b' );"}));
    EXPECT_TRUE(m_console.isEmpty());
}

TEST_F(SQLTextTest, GivenFieldNamesStartWithTheFirstRow)
{
    struct Case
    {
        const char* name;
        QStringList fieldNames;
        QVariantList rows;
        QStringList expected;
    };
    // An empty name list still counts as names given: the row is not taken as a header, and with a
    // width of zero all its cells are dropped. No rows is no error either, but a present, empty
    // list of statements.
    const Case cases[] = {
        {"names given",
         {"a", "b"},
         {row({"1", "2"}), row({"3"})},
         {"INSERT INTO d.t (`a`,`b`) VALUES ( '1','2' );",
          "INSERT INTO d.t (`a`,`b`) VALUES ( '3','' );"}},
        {"empty name list", {}, {row({"1", "2"})}, {"INSERT INTO d.t () VALUES (  );"}},
        {"no rows", {"a"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto statements =
            MySQLMan::convert2DArrayToSQLInsertsForDBTableFieldNames(c.rows, "d.t", c.fieldNames);
        ASSERT_TRUE(statements);
        EXPECT_EQ(*statements, c.expected);
    }
}

TEST_F(SQLTextTest, BadTableOrTooFewRowsGiveNoStatements)
{
    const QVariantList twoRows = {row({"a"}), row({"1"})};
    struct Case
    {
        QString table;
        QVariantList rows;
        bool accepted;
        const char* consoleLine;
    };
    // A name without a dot is refused, and the message quotes it. In the last case the table is
    // fine, but the single row is used up as field names and leaves nothing to insert. A null
    // consoleLine means that nothing may be printed.
    const Case cases[] = {
        {"", twoRows, false,
         "MySQLMan:convert2DArrayToSQLInserts:ERROR:database & table not properly specified: "
         "(should be in db.table format)"},
        {"x", twoRows, false,
         "MySQLMan:convert2DArrayToSQLInserts:ERROR:database & table not properly "
         "specified:x (should be in db.table format)"},
        {".", twoRows, true, nullptr},
        {"d.t",
         {row({"a"})},
         false,
         "MySQLMan:convert2DArrayToSQLInserts:ERROR:if field names are not specified, input "
         "array must be at least two items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        // The fixture lives for the whole test, so lines from the previous case have to go before
        // the exact comparison below.
        m_console.clear();
        const auto statements =
            MySQLMan::convert2DArrayToSQLInsertsForDBTableFieldNames(c.rows, c.table, std::nullopt);
        EXPECT_EQ(statements.has_value(), c.accepted);
        EXPECT_EQ(m_console, c.consoleLine ? QStringList{c.consoleLine} : QStringList{});
    }
}

TEST_F(SQLTextTest, CellsThatAreListsOrOtherValues)
{
    // Sets the delimiter that joins the items of a list cell, here giving x|y. The setting goes
    // into this test's private store and so doesn't reach other tests.
    UserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral("|"),
                                                         QUILPrefKeyDefaultDelimiter);
    const QVariantList rows = {QVariantList{QStringList{"x", "y"}, QVariant(42)}};
    const auto statements = MySQLMan::convert2DArrayToSQLInsertsForDBTableFieldNames(
        rows, "d.t", QStringList{"a", "b"});
    ASSERT_TRUE(statements);
    // The integer cell is not converted to text: it becomes '' and is named on the console, while
    // the statement is still produced.
    EXPECT_EQ(*statements, QStringList{"INSERT INTO d.t (`a`,`b`) VALUES ( 'x|y','' );"});
    EXPECT_EQ(m_console,
              QStringList{"MySQLMan:convert2DArrayToSQLInserts:DEBUG:field is "
                          "UNHANDLED CLASS (int):"});
}

TEST_F(SQLTextTest, UnquotedValuesMustBeNumbersOrNull)
{
    struct Case
    {
        const char* value;
        bool accepted;
    };
    // Without quotes around it a value becomes part of the statement itself, so only a complete
    // decimal number or NULL in either case may pass. Hexadecimal, a second point, trailing text
    // and the empty string are refused.
    const Case cases[] = {
        {"42", true},        {"-3.5", true},
        {"+.5e-3", true},    {"1E10", true},
        {"NULL", true},      {"null", true},
        {"", false},         {"abc", false},
        {"1 OR 1=1", false}, {"0); DROP TABLE t; --", false},
        {"1.2.3", false},    {"0x1F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        m_log.clear();
        const QString value = QString::fromLatin1(c.value);
        // The first cell is a plain 7, so the outcome depends on the second cell alone.
        const auto statements =
            MySQLMan::convert2DArrayToSQLInsertsForDBTableFieldNamesSingleQuoteValues(
                {row({"7", value})}, "d.t", QStringList{"a", "b"}, false);
        // The same value goes through the dictionary form too, which must come to the same
        // verdict.
        const QString query =
            MySQLMan::generateInsertQueryForDatabaseTableUsingSingleQuotesAroundValues(
                {{"k", value}}, "d.t", false);
        if (c.accepted) {
            ASSERT_TRUE(statements);
            // Accepted values appear exactly as given, so 1E10 or null is not rewritten.
            EXPECT_EQ(*statements,
                      QStringList{"INSERT INTO d.t (`a`,`b`) VALUES ( 7," + value + " );"});
            EXPECT_EQ(query, "INSERT INTO d.t ( `k` ) VALUES ( " + value + " );");
            EXPECT_TRUE(m_log.isEmpty());
        } else {
            EXPECT_FALSE(statements);
            EXPECT_TRUE(query.isNull());
            // One line from each of the two calls, in call order. The size is asserted because
            // at() needs both entries to exist.
            ASSERT_EQ(m_log.size(), 2);
            EXPECT_EQ(m_log.at(0),
                      "5:MySQLMan:convert2DArrayToSQLInserts:ERROR:value refused, it is not a "
                      "number or NULL and values are not quoted:"
                          + value);
            EXPECT_EQ(m_log.at(1),
                      "5:MySQLMan:generateInsertQuery:ERROR:value refused, it is not a "
                      "number or NULL and values are not quoted:"
                          + value);
        }
    }
}

TEST_F(SQLTextTest, FieldListAndEscaping)
{
    EXPECT_EQ(MySQLMan::sqlFieldNamesFromArray({}), "()");
    EXPECT_EQ(MySQLMan::sqlFieldNamesFromArray({"a"}), "(`a`)");
    EXPECT_EQ(MySQLMan::sqlFieldNamesFromArray({"a", "b`c", "`"}), "(`a`,`b``c`,````)");

    struct Case
    {
        const char* in;
        const char* out;
    };
    // Backslash and quote are each escaped once, so the two characters \' become four. A carriage
    // return turns into backslash and r while a line feed stays as it is, and double quotes and
    // backticks pass unchanged.
    const Case cases[] = {{"plain", "plain"},        {"it's", "it\\'s"}, {"a\\b", "a\\\\b"},
                          {"\\'", "\\\\\\'"},        {"''", "\\'\\'"},   {"\"q\" `t`", "\"q\" `t`"},
                          {"a\r\nb\r", "a\\r\nb\\r"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(MySQLMan::escapeSingleQuotes(c.in), QString::fromLatin1(c.out));
    }
    // A NUL among the others, each escaped once and none of the escapes again.
    const QString mixed = QStringLiteral("\\") + QChar(0) + QStringLiteral("'\r\u00e9") + QChar(0);
    // Six characters become eleven, since all but the accented letter gain a backslash. Escaping
    // backslashes after the others would double the ones just added.
    EXPECT_EQ(MySQLMan::escapeSingleQuotes(mixed), QStringLiteral("\\\\\\0\\'\\r\u00e9\\0"));
    // Null stays null and does not turn into an empty string.
    EXPECT_TRUE(MySQLMan::escapeSingleQuotes(QString()).isNull());
}

TEST_F(SQLTextTest, StatementFromDictionary)
{
    // QVariantMap iterates in key order, not in the order written here, which makes the column
    // order predictable.
    const QVariantMap fields = {{"name", "O'Hara"}, {"se`q", "1"}};
    EXPECT_EQ(MySQLMan::generateInsertQueryForDatabaseTable(fields, "db.people"),
              "INSERT INTO db.people ( `name`,`se``q` ) VALUES ( 'O\\'Hara','1' );");
    EXPECT_EQ(MySQLMan::generateInsertQueryForDatabaseTableUsingSingleQuotesAroundValues(
                  {{"a", "1"}, {"b", "NULL"}}, "db.t", false),
              "INSERT INTO db.t ( `a`,`b` ) VALUES ( 1,NULL );");
}

TEST_F(SQLTextTest, LifetimeCountStartsAtOneAndIsStored)
{
    const QString storePath = m_dir.filePath(QStringLiteral("defaults.ini"));
    // The key must be absent at first, so that the 1 below comes from counting up from nothing.
    EXPECT_FALSE(UserDefaults::standardUserDefaults()
                     .objectForKey(QUILPrefKeyMySQLQueryLifetimeCount)
                     .isValid());
    MySQLMan::incrementMySQLQueryLifetimeCount();
    // Read through a new UserDefaults object on the same path, not the shared one, to show that
    // the count has reached the store.
    EXPECT_EQ(UserDefaults(storePath).integerForKey(QUILPrefKeyMySQLQueryLifetimeCount), 1);
    MySQLMan::incrementMySQLQueryLifetimeCount();
    EXPECT_EQ(UserDefaults(storePath).integerForKey(QUILPrefKeyMySQLQueryLifetimeCount), 2);
}

TEST_F(SQLTextTest, ArgumentsPlaceholderAnswersNothing)
{
    EXPECT_FALSE(MySQLMan::mysqlArgsToArray({{"user", "me"}}).isValid());
}

TEST_F(SQLTextTest, SelfTestPasses)
{
    MySQLMan man;
    EXPECT_NO_THROW(man.testMySQLMan());
    // The whole list is compared, so an extra line, a missing one or a change in the order of the
    // self-tests fails here.
    EXPECT_EQ(m_console,
              (QStringList{"MySQLMan:testMySQLMan:testConvert2DArrayToSQLInsertsTwo:PASSED",
                           "MySQLMan:testMySQLMan:testConvert2DArrayToSQLInsertsOne:PASSED",
                           "MySQLMan:testSuite:testSQLFieldNamesFromArray:Two Tests (multiple "
                           "fields + single field):PASSED",
                           "MySQLMan:testSuite:Generate Insert Query:PASS"}));
}

} // namespace
