/*
 * Runs the source workers for MySQL, Postgres, plug-ins, AppleScript and ASCII art against one
 * shared box and checks what each run leaves in it. A test puts settings into the box, starts a
 * worker, then reads the outcome from the box's value array, its error flag and the captured log
 * and console lines. MySQL is driven in three ways: by a shell script posing as the client, by the
 * real client against a test server, and by the real client against a fake server that stalls or
 * floods. Box settings and preferences outlive a reset between cases, so a case has to set
 * whatever it depends on. The last test archives a fully configured box per subtype and compares
 * the restored one with it.
 */
#include "engine/sources/BoxSourceObject.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include "engine/sources/workers/ASCIIArtSourceWorker.h"
#include "engine/sources/workers/AppleScriptSourceWorker.h"
#include "engine/sources/workers/MySQLSourceWorker.h"
#include "engine/sources/workers/PluginSourceWorker.h"
#include "engine/sources/workers/PostgresSourceWorker.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FakeAppController.h"
#include "tests/support/FakeMySQLServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMySQLServer.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/gui/InstallDesktopHooks.h"
#include "toolkit/markup/DesktopHooks.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"

namespace {

// Tests that need this program skip themselves when it is not executable, so a machine without it
// still gets a passing run of the script-based tests.
const QString kRealClient = QStringLiteral("/usr/bin/mariadb");

// Shared state for the tests. Table-driven tests reuse the one box and the one set of captures for
// all their cases and call reset() at the top of each round.
class DatabaseSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Secrets go to the in-memory store from here on, so this must come before a test sets or
        // reads a password. TearDown takes the pointer back while the store member is still alive,
        // because googletest calls TearDown before it destroys the fixture.
        Locksmith::setSecretStore(&store);
        box.setType(WCKObjTypeKeySource);
        // The title turns up in the expected log lines as "Source Object (Src):" and as the source
        // URL of plug-in and AppleScript results, so changing it breaks those expectations.
        box.setTitle("Src");
    }
    void TearDown() override { Locksmith::setSecretStore(nullptr); }

    std::shared_ptr<BoxDataObj> only() const
    {
        // EXPECT rather than ASSERT, since the ASSERT macros can only be used in functions that
        // return void. An empty array gives null, which is why callers check the pointer with
        // ASSERT_TRUE before using it; with several values the test fails but the first is still
        // returned.
        EXPECT_EQ(box.valueArray().size(), 1);
        return box.valueArray().isEmpty() ? nullptr
                                          : BoxDataObj::fromVariant(box.valueArray().first());
    }
    void reset()
    {
        // Clears only results: the error flag, the delivered values and both captures. User, host,
        // password, query and preferences keep the values of the previous case.
        box.setHasError(false);
        box.valueArray().clear();
        log.clear();
        console.clear();
    }
    // A stand-in for the mysql client, made the client the source runs.
    void useClient(const QByteArray& body)
    {
        // The path is kept in the member because a test later compares it with the source URL of
        // the result.
        client = dir.writeFile("client.sh", "#!/bin/sh\n" + body);
        // The script is started as a program, so it needs the execute bit for its owner besides
        // read and write.
        QFile(client).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        defaults.defaults().setObjectForKey(client, QUILPrefKeyMySQLClientLocation);
    }

    // The real client, run against the server of scripts/with-test-services; false without.
    bool useTheTestServer()
    {
        // Returns a flag instead of skipping here, because GTEST_SKIP only leaves the function it
        // stands in; the test body has to do the skipping. The preference is left untouched when
        // the answer is false.
        if (!server.available() || !QFileInfo(kRealClient).isExecutable())
            return false;
        defaults.defaults().setObjectForKey(kRealClient, QUILPrefKeyMySQLClientLocation);
        return true;
    }

    // Members are built in this order and destroyed in reverse, so the preferences exist before
    // the box and the captures and go away after them.
    PrivateDefaults defaults;
    const TestMySQLServer server;
    InMemorySecretStore store;
    TempDir dir;
    LogCapture log;
    ConsoleCapture console;
    BoxSourceObject box;
    QString client;
};

// ---- MySQL Query ----

TEST_F(DatabaseSources, MySQLArgumentsAndThePasswordOnlyInTheOptionFile)
{
    // The script passes the option file to the real client with --print-defaults, so the password
    // is judged by the client's own parser and not by a guess at its quoting rules.
    if (!QFileInfo(kRealClient).isExecutable())
        GTEST_SKIP() << "the mysql client reads the option file back";
    // Prints each argument; for the option file its mode and what the real client reads from it.
    useClient("for a in \"$@\"; do\n"
              "  case \"$a\" in\n"
              "    --defaults-extra-file=*) f=\"${a#--defaults-extra-file=}\"\n"
              "      echo \"$f\" > \""
              + dir.filePath("optionfile").toUtf8()
              + "\"\n"
                "      echo \"[option file $(stat -L -c %a \"$f\")]\"\n"
                "      "
              + kRealClient.toUtf8()
              + " --defaults-file=\"$f\" --print-defaults | tail -n +2;;\n"
                "    *) echo \"[$a]\";;\n"
                "  esac\n"
                "done\n");
    struct Case
    {
        const char* name;
        QString password, host, port, socket;
        QString expected;
    };
    // Holds a double quote, backslashes, a space, a comment sign, a semicolon, line feeds and a
    // tab, plus text that looks like a section header and a host option. It must come back as one
    // password value; a quoting mistake would cut it short or turn its last line into a separate
    // option.
    const QString awkward = "p\"w\\ x#y;\n[client]\nhost=evil\t\\";
    // The argument order is part of the expectation. With a password the option file comes first,
    // readable and writable by its owner only; stat -L follows the link so that the mode is that
    // of the file itself. In the second case an empty password, host, port and socket each drop
    // their flag altogether, rather than passing it with an empty value.
    const Case cases[] = {
        {"everything", awkward, "db.local", "3307", "/tmp/my.sock",
         "[option file 600]\n--password=" + awkward
             + " \n[-u]\n[ann]\n[-h]\n[db.local]\n[-P]\n[3307]\n"
               "[-S]\n[/tmp/my.sock]\n[-e]\n[SELECT 'a b';]\n[-n]\n"
               "[--default-character-set=utf8mb4]\n[--connect-timeout=180]\n[--quick]\n"},
        {"no password, no server", "", "", "", "",
         "[-u]\n[ann]\n[-e]\n[SELECT 'a b';]\n[-n]\n[--default-character-set=utf8mb4]\n"
         "[--connect-timeout=180]\n[--quick]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // Removed so that the path read back further down was written by this case.
        QFile::remove(dir.filePath("optionfile"));
        box.setMysqlUser("ann");
        box.setMysqlHost(c.host);
        box.setMysqlPort(c.port);
        box.setMysqlSocket(c.socket);
        if (!c.password.isEmpty())
            box.setMysqlPassword(c.password);
        // A password is set only when the case has one, so the second case depends on the box
        // reporting none for its own settings although the first case stored one. This stops the
        // test if that precondition does not hold.
        ASSERT_EQ(box.mysqlPassword(), c.password);
        box.setMysqlQuery("SELECT 'a b';");
        box.setMysqlReturnArray(false);
        MySQLSourceWorker().start(box);
        const auto object = only();
        ASSERT_TRUE(object);
        EXPECT_EQ(object->boxDataObject().toString(), c.expected);
        EXPECT_EQ(object->boxSourceURL(), client);
        EXPECT_FALSE(box.hasError());
        const bool warned =
            log.lines().contains(LogCapture::Line{4, "Warning: No password set for MySQL query!"});
        // The warning is expected exactly when there is no password, and the missing password
        // alone does not mark the box as failed.
        EXPECT_EQ(warned, c.password.isEmpty());
        if (!c.password.isEmpty()) {
            // The script wrote the path with echo, which ends it with a line feed; trimmed() takes
            // that off.
            const QString optionFile = QString::fromUtf8(dir.readFile("optionfile")).trimmed();
            ASSERT_FALSE(optionFile.isEmpty());
            EXPECT_TRUE(optionFile.startsWith("/dev/fd/")) << "a file a kill would leave behind";
        }
    }
}

// The same client output is read twice, first split into rows and cells, then as one untouched
// text.
TEST_F(DatabaseSources, MySQLOutputAsTextOrRows)
{
    // The backslashes are doubled so that the shell's printf, not the C++ compiler, turns them
    // into tabs and line feeds. The third line has two tabs in a row, which makes an empty middle
    // cell.
    useClient("printf 'a\\tb\\tc\\n1\\t2\\t3\\n4\\t\\t6\\n'\n");
    box.setMysqlQuery("SELECT 1");
    box.setMysqlReturnArray(true);
    MySQLSourceWorker().start(box);
    auto object = only();
    ASSERT_TRUE(object);
    const QVariantList rows{QVariantList{"a", "b", "c"}, QVariantList{"1", "2", "3"},
                            QVariantList{"4", "", "6"}};
    EXPECT_EQ(object->boxDataObject().toList(), rows);

    reset();
    box.setMysqlReturnArray(false);
    MySQLSourceWorker().start(box);
    object = only();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->boxDataObject().toString(), "a\tb\tc\n1\t2\t3\n4\t\t6\n");
}

// Each case must end with the error flag set, no value delivered and the client script not
// started.
TEST_F(DatabaseSources, MySQLFailuresSetErrorAndNeverRunARefusedClient)
{
    // The script creates this file as its first act, so its absence shows that the client did not
    // run.
    const QString ran = dir.filePath("ran");
    useClient("touch \"" + ran.toUtf8() + "\"\necho ok\n");
    struct Case
    {
        const char* name;
        QString query, user, host, socket, clientPath;
        const char* fragment;
        // Tells where the message is expected: true for the console capture, false for the log.
        bool console;
    };
    const QString absent = dir.filePath("no-client");
    // The first two cases fail for want of a query or a client. In the other three a user, host or
    // socket starts with a dash, which the client could read as an option of its own, so the
    // worker has to refuse the value before starting anything.
    const Case cases[] = {
        {"empty query", "", "ann", "", "", client,
         "BoxSourceObject:doSubprocessMySQLQuery:ERROR/WARNING:No MySQL Query entered", true},
        {"no client", "SELECT 1", "ann", "", "", absent,
         "BoxSourceObject:doSubprocessMySQLQuery:ERROR/WARNING:MySQL task result NIL", true},
        {"user as option", "SELECT 1", "--init-command=DROP DATABASE x", "", "", client,
         "Source Object (Src):MySQL:ERROR:The user \"--init-command=DROP DATABASE x\" begins with "
         "\"-\"",
         false},
        {"host as option", "SELECT 1", "ann", "-e", "", client, "The host \"-e\" begins with \"-\"",
         false},
        {"socket as option", "SELECT 1", "ann", "", "--pager=sh", client,
         "The socket \"--pager=sh\" begins with \"-\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        QFile::remove(ran);
        // Set again per case, because the "no client" case points the preference at a path that
        // does not exist and reset() would leave it there.
        defaults.defaults().setObjectForKey(c.clientPath, QUILPrefKeyMySQLClientLocation);
        box.setMysqlQuery(c.query);
        box.setMysqlUser(c.user);
        box.setMysqlHost(c.host);
        box.setMysqlSocket(c.socket);
        MySQLSourceWorker().start(box);
        EXPECT_TRUE(box.hasError());
        EXPECT_TRUE(box.valueArray().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(ran));
        EXPECT_TRUE(c.console ? console.contains(c.fragment) : log.contains(c.fragment));
    }
}

// The server that scripts/with-test-services starts.
TEST_F(DatabaseSources, MySQLQueriesTheServer)
{
    if (!useTheTestServer())
        GTEST_SKIP() << "no test server (run under scripts/with-test-services)";
    const QString user = server.user;
    struct Case
    {
        const char* name;
        QString host, port, socket;
    };
    // Each case fills in only one route, TCP host and port or the socket, and leaves the other
    // empty so that its flags are not passed.
    const Case cases[] = {
        {"tcp", qEnvironmentVariable("QUILL_TEST_MYSQL_HOST"),
         qEnvironmentVariable("QUILL_TEST_MYSQL_PORT"), ""},
        {"socket", "", "", qEnvironmentVariable("QUILL_TEST_MYSQL_SOCKET")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        box.setMysqlUser(user);
        box.setMysqlHost(c.host);
        box.setMysqlPort(c.port);
        box.setMysqlSocket(c.socket);
        box.setMysqlPassword(qEnvironmentVariable("QUILL_TEST_MYSQL_PASSWORD"));
        // The columns cover a number, a text and a NULL. All of them arrive as strings: 1 as "1"
        // and NULL as the word NULL, since the batch output is plain text.
        box.setMysqlQuery("SELECT 1 AS n, 'x' AS t, NULL AS z UNION ALL SELECT 2, 'y', 'w'");
        box.setMysqlReturnArray(true);
        MySQLSourceWorker().start(box);
        const auto object = only();
        ASSERT_TRUE(object);
        // A header line and two rows, each ended by a line feed: three rows.
        const QVariantList rows{QVariantList{"n", "t", "z"}, QVariantList{"1", "x", "NULL"},
                                QVariantList{"2", "y", "w"}};
        EXPECT_EQ(object->boxDataObject().toList(), rows);
        EXPECT_FALSE(box.hasError());
    }
}

// A query that finds no rows is an answer, not a failure: a SELECT gives its header line
// alone, and a statement without a result set makes the client write nothing at all, which
// is handed on as no rows or as an empty text.
TEST_F(DatabaseSources, MySQLEmptyResultsAreAnswers)
{
    if (!useTheTestServer())
        GTEST_SKIP() << "no test server (run under scripts/with-test-services)";
    // An empty reply from the helper means that the statements succeeded, so a failed setup ends
    // the test here and not in a confusing comparison later.
    ASSERT_EQ(server.query("DROP TABLE IF EXISTS nothing_here; CREATE TABLE nothing_here (v TEXT)"),
              "");
    // Qualified with the database name, because the box is given no default database.
    const QString table = server.database + ".nothing_here";
    struct Case
    {
        const char* name;
        QString query;
        bool rows;
        QVariant expected;
    };
    // Both statements run in both forms. For the SELECT the header alone becomes one row holding
    // "v", or the text "v" with its line feed; for the DELETE there is no header either, so the
    // list has no rows and the text has no characters.
    const Case cases[] = {
        {"empty table as rows", "SELECT v FROM " + table, true, QVariantList{QVariantList{"v"}}},
        {"empty table as text", "SELECT v FROM " + table, false, QString("v\n")},
        {"no result set as rows", "DELETE FROM " + table, true, QVariantList()},
        {"no result set as text", "DELETE FROM " + table, false, QString("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        box.setMysqlUser(server.user);
        box.setMysqlSocket(server.socket);
        box.setMysqlPassword(server.password);
        box.setMysqlQuery(c.query);
        box.setMysqlReturnArray(c.rows);
        MySQLSourceWorker().start(box);
        EXPECT_FALSE(box.hasError()) << log.texts().join('\n').toStdString();
        // This message belongs to a client that could not be run; a client that ran and wrote
        // nothing must not be reported the same way.
        EXPECT_FALSE(console.contains("MySQL task result NIL"));
        const auto object = only();
        ASSERT_TRUE(object);
        const QVariant payload = object->boxDataObject();
        // The type is checked apart from the value, so that an empty list and an empty text cannot
        // stand in for each other unnoticed.
        EXPECT_EQ(payload.typeId(), c.expected.typeId());
        EXPECT_EQ(payload, c.expected);
        if (!c.rows) {
            // QString treats a null and an empty string as equal, so the comparison above would
            // accept a null one; this tells them apart.
            EXPECT_FALSE(payload.toString().isNull());
        }
    }
}

// The client's batch form escapes a backslash, a line feed, a tab and a NUL in a value;
// each value arrives as the table holds it, in rows and cells and as text.
TEST_F(DatabaseSources, MySQLValuesArriveAsStored)
{
    if (!useTheTestServer())
        GTEST_SKIP() << "no test server (run under scripts/with-test-services)";
    // The fifth value holds a real backslash followed by the letter n. Undoing the escapes in the
    // wrong order would turn it into a line feed, and the same goes for the \n inside the path of
    // the first value.
    const QStringList values = {"C:\\dir\\new",  "two\nlines",
                                "tab\there",     QString("nul") + QChar(0) + "end",
                                "\\n stays \\t", "plain"};
    QString inserts;
    for (const QString& value : values) {
        QString literal = value;
        // Backslashes are doubled first. The other way round, the backslash written for the NUL
        // would itself be doubled and the table would hold a backslash and a zero. Line feeds and
        // tabs can stand in the SQL literal as they are, and no value contains a single quote.
        literal.replace("\\", "\\\\").replace(QChar(0), "\\0");
        inserts += ",('" + literal + "')";
    }
    // Each value was added with a leading comma, so mid(1) drops the first one. The counter column
    // numbers the rows in insertion order, which the ORDER BY below relies on.
    ASSERT_EQ(server.query("DROP TABLE IF EXISTS stored; CREATE TABLE stored (id INT "
                           "AUTO_INCREMENT PRIMARY KEY, v TEXT) CHARACTER SET utf8mb4; "
                           "INSERT INTO stored (v) VALUES "
                           + inserts.mid(1)),
              "");
    box.setMysqlUser(server.user);
    box.setMysqlSocket(server.socket);
    box.setMysqlPassword(server.password);
    // The constant second column shows that a tab or line feed inside a value does not shift the
    // cells after it: "tab", tab, "here" must stay in cell one with "x" in cell two.
    box.setMysqlQuery("SELECT v, 'x' FROM " + server.database + ".stored ORDER BY id");
    QVariantList rows{QVariantList{"v", "x"}};
    QString text = "v\tx\n";
    for (const QString& value : values) {
        rows << QVariant(QVariantList{value, "x"});
        // In the text form a stored tab looks just like the tab between columns, so this form
        // keeps the values but cannot be split back into cells reliably. The row form can, because
        // it is split before the escapes are undone.
        text += value + "\tx\n";
    }
    for (const bool asRows : {true, false}) {
        SCOPED_TRACE(asRows ? "rows" : "text");
        reset();
        box.setMysqlReturnArray(asRows);
        MySQLSourceWorker().start(box);
        const auto object = only();
        ASSERT_TRUE(object);
        EXPECT_FALSE(box.hasError());
        if (asRows)
            EXPECT_EQ(object->boxDataObject().toList(), rows);
        else
            EXPECT_EQ(object->boxDataObject().toString(), text);
    }
}

// A client that ends with a failure status (the server refused the statement, or there is
// no server) delivers no result and marks the box; with inline error messages on, its
// complaint still travels as the data.
TEST_F(DatabaseSources, MySQLClientFailuresMarkTheBox)
{
    if (!useTheTestServer())
        GTEST_SKIP() << "no test server (run under scripts/with-test-services)";
    const QString user = server.user;
    struct Case
    {
        const char* name;
        QString socket, query, complaint;
    };
    // Two statements the server rejects and one socket path in the temporary directory where
    // nothing listens. Only the error number is compared, as the wording after it may differ
    // between servers.
    const Case cases[] = {
        {"syntax", server.socket, "SELEC 1", "ERROR 1064"},
        {"missing table", server.socket, "SELECT * FROM " + server.database + ".no_such_table",
         "ERROR 1146"},
        {"no server", dir.filePath("no-server.sock"), "SELECT 1", "ERROR 2002"},
    };
    for (const Case& c : cases) {
        for (const bool inline_ : {false, true}) {
            for (const bool rows : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << (inline_ ? " inline" : "") << (rows ? " rows" : " text"));
                reset();
                // Set on each of the twelve rounds, three cases by two by two, because reset()
                // does not restore preferences.
                defaults.defaults().setBoolForKey(inline_, WKLPrefKeyInlineErrorMessages);
                box.setMysqlUser(user);
                box.setMysqlSocket(c.socket);
                box.setMysqlPassword(server.password);
                box.setMysqlQuery(c.query);
                box.setMysqlReturnArray(rows);
                MySQLSourceWorker().start(box);
                // Expected with inline messages on as well: delivering the complaint as data does
                // not turn the failure into a success.
                EXPECT_TRUE(box.hasError());
                EXPECT_TRUE(log.contains("Source Object (Src):MySQL:ERROR:")
                            && log.contains(c.complaint))
                    << log.texts().join('\n').toStdString();
                if (!inline_) {
                    EXPECT_TRUE(box.valueArray().isEmpty());
                    continue;
                }
                const auto complaint = only();
                ASSERT_TRUE(complaint);
                const QVariant data = complaint->boxDataObject();
                // The complaint may arrive as a text or as rows. The unused form converts to
                // nothing, so adding both gives one searchable string; joining the cells with tabs
                // restores a complaint that was split at them.
                QString text = data.toString();
                for (const QVariant& row : data.toList())
                    text += row.toStringList().join(u'\t') + u'\n';
                EXPECT_TRUE(text.contains(c.complaint)) << text.toStdString();
            }
        }
    }
}

// A server that holds the client, or streams a result without end, meets the run's limits:
// the client is stopped with a clear line, the box is marked, nothing is delivered.
TEST_F(DatabaseSources, MySQLClientMeetsTheRunsLimits)
{
    // Only the client program is needed, as the server is a fake one started by the test itself.
    if (!QFileInfo(kRealClient).isExecutable())
        GTEST_SKIP() << "needs the mysql client";
    defaults.defaults().setObjectForKey(kRealClient, QUILPrefKeyMySQLClientLocation);
    struct Case
    {
        const char* name;
        FakeMySQLServer::Behaviour behaviour;
        // The time limits in seconds for one load and for the whole source run.
        int perLoad, overall;
        QStringList lines; // any one of them
    };
    // Before the login the client's own connect time-out and the run's time limit, both of
    // the same length, race to end it.
    const QStringList handshake{"ERROR 2013",
                                "The mysql client passed the time limit of 2 seconds"};
    // The limit under test is 2 seconds and the other 600, so the message shows which one ended
    // the run. In the last case both are 600, which leaves the output size as the only limit that
    // can be reached in good time.
    const Case cases[] = {
        {"silent at the handshake", FakeMySQLServer::SilentAtHandshake, 2, 600, handshake},
        {"silent after the login", FakeMySQLServer::SilentAfterLogin, 2, 600, handshake},
        {"silent after the statement",
         FakeMySQLServer::SilentAfterStatement,
         2,
         600,
         {"The mysql client passed the time limit of 2 seconds and was stopped."}},
        {"overall limit first",
         FakeMySQLServer::SilentAfterStatement,
         600,
         2,
         {"The mysql client passed the overall time limit of 2 seconds and was stopped."}},
        {"endless result",
         FakeMySQLServer::EndlessResult,
         600,
         600,
         {"The mysql client's output passed the limit of 1048576 bytes and the client was "
          "stopped."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // A new server for each case, hiding the fixture's member of the same name inside the
        // loop.
        FakeMySQLServer server(c.behaviour);
        ASSERT_TRUE(server.start());
        defaults.defaults().setIntegerForKey(c.perLoad, WKLPrefKeyURLLoadTimeout);
        defaults.defaults().setIntegerForKey(c.overall, WKLPrefKeySourceOverallTimeout);
        // 1 << 20 is 1048576, the number quoted in the expected message of the endless result;
        // change both together.
        defaults.defaults().setIntegerForKey(1 << 20, QUILPrefKeyURLLoadSizeLimit);
        box.setMysqlUser("ann");
        // A numeric host makes the client connect over TCP. With the name localhost it would go
        // for its Unix socket and miss the fake server.
        box.setMysqlHost("127.0.0.1");
        box.setMysqlPort(server.portText());
        box.setMysqlQuery("SELECT v FROM t");
        MySQLSourceWorker().start(box);
        // Shows that the client really reached the server and that the worker did not try again
        // after stopping it.
        EXPECT_EQ(server.connections(), 1);
        EXPECT_TRUE(box.hasError());
        EXPECT_TRUE(box.valueArray().isEmpty());
        const QString said = log.texts().join('\n');
        EXPECT_TRUE(said.contains("Source Object (Src):MySQL:ERROR:")
                    && std::any_of(c.lines.begin(), c.lines.end(),
                                   [&](const QString& line) { return said.contains(line); }))
            << said.toStdString();
    }
}

// ---- Postgres Query and plug-in sources ----

TEST_F(DatabaseSources, PostgresHandsItsSettingsToThePlugin)
{
    // The worker is given no plug-in directly; it finds one by the registered name through the
    // controller, so the controller must exist before start().
    FakeAppController controller;
    FakePlugin plugin;
    controller.addPlugin("QUILPostgresPlugin", &plugin);
    const QVariantList table{QVariantList{"id", "name"}, QVariantList{"1", "ann"}};
    plugin.answer = table;
    const QVariantMap settings{{"user", "pg"}, {"host", "127.0.0.1"}, {"query", "SELECT 1"}};
    box.setSourcePostgresSettings(settings);
    PostgresSourceWorker().start(box);
    // An assertion that ends the test, because first() on an empty list is not allowed. The
    // settings must reach the plug-in unchanged and in a single request.
    ASSERT_EQ(plugin.requests.size(), 1);
    EXPECT_EQ(plugin.requests.first(), settings);
    const auto object = only();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->boxDataObject().toList(), table);
    EXPECT_EQ(object->boxSourceURL(), "Postgres Query");
    EXPECT_EQ(object->boxDataType(), 1);
    EXPECT_FALSE(box.hasError());
}

// A missing controller and a missing plug-in give the same console line; a plug-in that answers
// with an invalid QVariant gives a different one, and that also counts as a failure.
TEST_F(DatabaseSources, PostgresWithoutPluginOrAnswerSetsError)
{
    struct Case
    {
        const char* name;
        bool controller, plugin;
        const char* line;
    };
    const Case cases[] = {
        {"no controller", false, false,
         "BoxSourceObject:doSubprocessPostgresSource:ERROR:QUILExportObjTypeKeyPostgres:NO PLUGIN"},
        {"no plug-in", true, false,
         "BoxSourceObject:doSubprocessPostgresSource:ERROR:QUILExportObjTypeKeyPostgres:NO PLUGIN"},
        {"nil answer", true, true,
         "BoxSourceObject:doSubprocessPostgresSource:DEBUG:QUILExportObjTypeKeyPostgres:result was "
         "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // An optional lets a case run with no controller at all, and the one a case creates is
        // gone before the next case starts.
        std::optional<FakeAppController> controller;
        FakePlugin plugin;
        if (c.controller)
            controller.emplace();
        // A case with a plug-in must also ask for the controller, since an empty optional may not
        // be dereferenced.
        if (c.plugin)
            controller->addPlugin("QUILPostgresPlugin", &plugin);
        PostgresSourceWorker().start(box);
        EXPECT_TRUE(box.hasError());
        EXPECT_TRUE(box.valueArray().isEmpty());
        EXPECT_TRUE(console.lines().contains(c.line));
    }
}

// The base settings hold one entry per plug-in name, and the box's subtype selects the entry that
// is sent. Here the plug-in is handed to the worker directly, so no controller is involved.
TEST_F(DatabaseSources, PluginGetsItsOwnSettingsAndItsAnswerIsPassedOn)
{
    FakePlugin plugin;
    struct Case
    {
        const char* name;
        QVariantMap base;
        QVariant answer;
        QVariantMap expectedRequest;
    };
    const QVariantMap own{{"path", "/history"}};
    // In the second case the settings belong only to another plug-in: the request is still made,
    // but with an empty map. Its empty text counts as a valid answer of 0 bytes, while "history
    // text" is logged as 12.
    const Case cases[] = {
        {"own settings",
         {{"HistoryPlugin", own}, {"Other", QVariantMap{{"x", 1}}}},
         QString("history text"),
         own},
        {"no settings", {{"Other", own}}, QString(""), {}},
    };
    box.setSubtype("HistoryPlugin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The plug-in is shared by the cases and reset() does not know it, so its recorded
        // requests are cleared by hand to keep the count at one.
        plugin.requests.clear();
        plugin.answer = c.answer;
        box.setBaseSettingsDict(c.base);
        PluginSourceWorker(&plugin).start(box);
        ASSERT_EQ(plugin.requests.size(), 1);
        EXPECT_EQ(plugin.requests.first(), c.expectedRequest);
        const auto object = only();
        ASSERT_TRUE(object);
        EXPECT_EQ(object->boxDataObject(), c.answer);
        EXPECT_EQ(object->boxSourceURL(), "Src");
        EXPECT_FALSE(box.hasError());
        EXPECT_TRUE(log.lines().contains(LogCapture::Line{
            1,
            QString("Source Object (Src):Plugin HistoryPlugin returned %1 bytes of data.")
                .arg(c.answer.toString().size())}));
    }

    reset();
    // An invalid QVariant, unlike the empty text above, means no result: the box is marked and
    // nothing is delivered.
    plugin.answer = QVariant();
    PluginSourceWorker(&plugin).start(box);
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(box.valueArray().isEmpty());
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        5, "Source Object (Src):Plugin:ERROR:Plugin HistoryPlugin result was nil."}));
}

// Goes through process() instead of a worker, so it covers the step the other tests bypass:
// choosing the plug-in whose registered name equals the box's subtype.
TEST_F(DatabaseSources, RunFindsThePluginOfTheSubtype)
{
    FakeAppController controller;
    FakePlugin plugin;
    plugin.answer = QString("from plug-in");
    controller.addPlugin("HistoryPlugin", &plugin);
    box.setSubtype("HistoryPlugin");
    box.process();
    const auto object = only();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->boxDataObject().toString(), "from plug-in");
    EXPECT_FALSE(box.hasError());
}

// ---- AppleScript ----

TEST_F(DatabaseSources, AppleScriptErrorTextIsPassedOnAndMarksTheBox)
{
    box.setSourceAppleScript("get word 4 of \"The quick brown fox jumps\"");
    AppleScriptSourceWorker().start(box);
    // The error text is delivered as the value while the box is also marked. Unlike the MySQL
    // failures, this happens without the test turning on inline error messages.
    const auto object = only();
    ASSERT_TRUE(object);
    const QString text = object->boxDataObject().toString();
    EXPECT_TRUE(text.startsWith("AppleScript Error (")) << text.toStdString();
    EXPECT_EQ(object->boxSourceURL(), "Src");
    EXPECT_TRUE(box.hasError());
    // Only the opening words of the message are fixed above; whatever follows them must be
    // repeated in full in the log line.
    EXPECT_TRUE(
        log.lines().contains(LogCapture::Line{5, "Source Object (Src):AppleScript:ERROR:" + text}));
}

// ---- ASCII art ----

TEST_F(DatabaseSources, EasterEggDrawsTheImageWithTheBoxSettings)
{
    // Provides the image renderer that the worker draws with. The fixture does not undo the
    // installation, so a drawing test has to install the hooks itself and not count on what an
    // earlier test left.
    installDesktopHooks();
    // Left half white, right half black, twice as wide as high.
    QImage image(4, 2, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled with black before the left half is
    // painted white.
    image.fill(Qt::black);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            image.setPixelColor(x, y, Qt::white);
    const QString path = dir.filePath("art.png");
    ASSERT_TRUE(image.save(path));
    const QString url = QUrl::fromLocalFile(path).toString();
    box.setEggASCIISourceURLString(url);
    // The table runs from dark to light: black pixels become "#" and white ones "-".
    box.setEggASCIIConversionTable("#-");
    // Four columns for an image four pixels wide, with a scrunch of 1, give one character per
    // pixel and so two lines of four.
    box.setEggASCIIColumnWidth(4);
    box.setEggASCIIScrunch(1.0f);
    box.setEggASCIIKerning(1.5f);
    box.setEggASCIILeading(7.0f);
    // With colour output off the characters are plain black whatever the pixels are, which is what
    // the NSColor check below expects.
    box.setEggASCIIColorOutput(false);
    box.setEggASCIIBackgroundColor(ColorValue::fromRgb(10, 20, 30));
    ASCIIArtSourceWorker().start(box);
    const auto object = only();
    ASSERT_TRUE(object);
    ASSERT_TRUE(object->boxDataObject().canConvert<StyledText>());
    const StyledText art = object->boxDataObject().value<StyledText>();
    EXPECT_EQ(art.string(), "--##\n--##\n");
    ASSERT_FALSE(art.runs().isEmpty());
    const QVariantMap attributes = art.runs().first().attributes;
    EXPECT_EQ(attributes.value("NSColor").value<ColorValue>(), ColorValue::fromRgb(0, 0, 0));
    EXPECT_EQ(attributes.value("NSBackgroundColor").value<ColorValue>(),
              ColorValue::fromRgb(10, 20, 30));
    EXPECT_DOUBLE_EQ(attributes.value("NSKern").toDouble(), 1.5);
    // The leading is not an attribute of its own but sits inside the paragraph style as the
    // maximum line height.
    EXPECT_DOUBLE_EQ(
        attributes.value("NSParagraphStyle").toMap().value("maximumLineHeight").toDouble(), 7.0);
    EXPECT_EQ(object->boxSourceURL(), url);
    EXPECT_FALSE(box.hasError());
    EXPECT_TRUE(
        log.lines().contains(LogCapture::Line{1, "Source Object:Easter Egg:Start subprocess..."}));
    // Ten characters are two lines of four plus a line feed each.
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        1, "Source Object:Easter Egg:Finish subprocess, result is 10 characters."}));
}

// The hooks are installed so that the missing image is the only possible cause. The log still
// reports a finished run, with 0 characters, and the failure shows in the console line and the
// error flag.
TEST_F(DatabaseSources, EasterEggWithoutImageSetsError)
{
    installDesktopHooks();
    box.setEggASCIISourceURLString(QUrl::fromLocalFile(dir.filePath("missing.png")).toString());
    ASCIIArtSourceWorker().start(box);
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(box.valueArray().isEmpty());
    EXPECT_TRUE(
        console.lines().contains("BoxSourceObject:doSubprocessEasterEgg:ERROR:result == NIL"));
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        1, "Source Object:Easter Egg:Finish subprocess, result is 0 characters."}));
}

// A command-line run without the desktop side cannot draw: the box fails with a clear line.
TEST_F(DatabaseSources, EasterEggWithoutTheImageRendererSetsError)
{
    // Replaces the hooks with an empty set. The image is real and readable, so the absent renderer
    // is the only reason left to fail; the other drawing tests install the hooks again for
    // themselves.
    DesktopHooks::install({});
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(dir.filePath("art.png")));
    box.setEggASCIISourceURLString(QUrl::fromLocalFile(dir.filePath("art.png")).toString());
    ASCIIArtSourceWorker().start(box);
    EXPECT_TRUE(box.hasError());
    EXPECT_TRUE(box.valueArray().isEmpty());
    EXPECT_TRUE(console.lines().contains("BoxSourceObject:doSubprocessEasterEgg:ERROR:no image "
                                         "renderer is installed (the desktop program has one)"));
}

// ---- Archive ----

TEST_F(DatabaseSources, EachSubtypeRoundTripsThroughTheArchive)
{
    FakeAppController controller;
    FakePlugin plugin;
    controller.addPlugin("HistoryPlugin", &plugin);
    // Fills in the settings of all the source kinds whatever the subtype is, so each round
    // compares the whole set and not just the part its subtype uses.
    const auto configure = [](BoxSourceObject& b, const QString& subtype) {
        b.setSubtype(subtype);
        b.setBaseSettingsDict({{"HistoryPlugin", QVariantMap{{"path", "/h"}, {"limit", 3}}}});
        b.setMysqlUser("ann");
        b.setMysqlHost("db.local");
        b.setMysqlPort("3307");
        b.setMysqlSocket("/tmp/s");
        b.setMysqlQuery("SELECT 'it''s'");
        b.setMysqlReturnArray(false);
        b.setMysqlPassword("secret-pw");
        b.setSourcePostgresSettings({{"user", "pg"}, {"database", "d"}, {"port", 5433}});
        b.setSourceAppleScript("display dialog \"hi\"");
        b.setEggASCIISourceURLString("file:///tmp/a.png");
        b.setEggASCIIConversionTable("@#. ");
        b.setEggASCIIFontName("DejaVu Sans Mono");
        // The fractional values used here, such as 11.5, -0.5 and 0.75, are exact in binary, so
        // converting between float and double cannot spoil the comparison.
        b.setEggASCIIFontSize(11.5f);
        b.setEggASCIIKerning(-0.5f);
        b.setEggASCIILeading(8.25f);
        b.setEggASCIIColumnWidth(64);
        b.setEggASCIIScrunch(0.75f);
        b.setEggASCIIColorOutput(false);
        b.setEggASCIIBackgroundColor(ColorValue::fromRgb(1, 2, 3));
    };
    for (const QString& subtype :
         {WCKSourceObjTypeKeyMySQL, QUILSourceObjTypeKeyPostgres, QUILSourceObjTypeKeyAppleScript,
          WCKObjTypeKeyASCIIArt, QString("HistoryPlugin")}) {
        SCOPED_TRACE(subtype.toStdString());
        auto original = std::make_shared<BoxSourceObject>();
        original->setType(WCKObjTypeKeySource);
        original->setTitle("Src");
        configure(*original, subtype);
        const QByteArray data =
            Archiver::archivedDataWithRootObject(QVariant::fromValue(BoxPtr(original)));
        // The password must not be readable in the archived bytes, and yet the restored box has to
        // report it, as the last check of the round shows.
        EXPECT_FALSE(data.contains("secret-pw"));
        // The cast gives null if the archive comes back as another class, and the assertion below
        // then ends the test before the pointer is used.
        const auto back = std::dynamic_pointer_cast<BoxSourceObject>(
            Unarchiver::unarchiveArchivableObjectWithData(data));
        ASSERT_TRUE(back);
        const QVariantMap before = *original->settings();
        const QVariantMap after = *back->settings();
        EXPECT_EQ(after, before);
        // QVariant compares numbers by value, so an integer that came back as a floating-point
        // number would pass the check above. Comparing the type of each top-level entry catches
        // that; values nested inside maps are not covered by it.
        for (auto it = before.begin(); it != before.end(); ++it)
            EXPECT_EQ(after.value(it.key()).typeId(), it.value().typeId())
                << it.key().toStdString();
        EXPECT_EQ(back->mysqlPassword(), "secret-pw");
    }
}

} // namespace
