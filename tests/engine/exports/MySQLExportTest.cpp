/*
 * Checks MySQL exports from the values fed to an export box, through the statements and arguments
 * the mysql client is started with, to the rows a server stores. Boxes made by upstream(), or
 * results delivered to the export box, supply the values; MySQLExportWorker turns them into INSERT
 * statements and starts the client named in the preferences. With FakeClient that client is a
 * recording script and the tests read its runs back; the later tests start the real client and
 * look at the log and the tables. Preferences and environment variables are shared by the whole
 * process, so PrivateDefaults comes before FakeClient, and a test changes the client's settings
 * after FakeClient is built.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include "engine/exports/workers/MySQLExportWorker.h"
#include "tests/engine/exports/ExportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FakeMySQLServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryLimitedRun.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMySQLServer.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/text/TextTable.h"

namespace {

// A stand-in client: each run records its arguments (NUL-separated), its standard input,
// and the option file's mode and text; it prints FAKE_MYSQL_OUTPUT when set and ends with
// the status FAKE_MYSQL_STATUS (0 when unset).
const char* kFakeClient = R"(#!/bin/sh
rec="$FAKE_MYSQL_RECORD"
n=$(ls "$rec" | wc -l)
dir="$rec/run$n"
mkdir "$dir"
stdin=yes
for a in "$@"; do
  printf '%s\0' "$a" >> "$dir/args"
  case "$a" in
    --defaults-extra-file=*) f="${a#--defaults-extra-file=}"; stat -L -c %a "$f" > "$dir/mode"; cat "$f" > "$dir/optfile"; printf '%s' "$f" > "$dir/optpath";;
    -e) stdin=no;;
  esac
done
if [ "$stdin" = yes ]; then cat > "$dir/stdin"; fi
printf '%s' "$FAKE_MYSQL_OUTPUT"
exit "${FAKE_MYSQL_STATUS:-0}"
)";

// One start of the client, filled by FakeClient::runs() from the files of one run folder. A file
// the script did not write leaves its field null, which is how a missing input is told from an
// empty one.
struct ClientRun
{
    // In the order given, starting after the program name. Empty arguments are dropped when the
    // record is split, so a position here matches the command line only while no argument is
    // empty.
    QStringList args;
    QByteArray stdinText; // null when the statement went as an argument
    // The permission digits as stat prints them, such as 600; null when no option file was passed.
    QByteArray mode;
    QByteArray optionFile;
    // The path as the client was given it. The script copies the file's mode and text while it
    // runs, because the path need not lead anywhere once the export has ended.
    QString optionPath;
};

// Puts the recording script in place of the mysql client for as long as the object lives. It works
// through the standard preferences and the process environment, so two of these at once would
// overwrite each other's settings.
class FakeClient
{
public:
    FakeClient()
    {
        m_client = m_dir.writeFile("bin/mysql", QByteArray(kFakeClient));
        // The worker refuses a client it cannot run, so without the execute bit no export would
        // get as far as the script.
        QFile::setPermissions(
            m_client, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The folder must hold nothing but run folders: the script names the next one by counting
        // the entries, so the first run is run0, the second run1. Anything else in it would leave
        // a gap in the numbering.
        m_record = m_dir.makeFolder("record");
        // The script learns where to record through the environment it inherits, since its
        // arguments are the very thing being tested.
        qputenv("FAKE_MYSQL_RECORD", m_record.toUtf8());
        // With both unset the script prints nothing and ends with status 0, which the export takes
        // as success. A test that wants a failure sets them after this constructor has run.
        qunsetenv("FAKE_MYSQL_OUTPUT");
        qunsetenv("FAKE_MYSQL_STATUS");
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObjectForKey(m_client, QUILPrefKeyMySQLClientLocation);
        d.setObjectForKey(QStringLiteral("YES"), WKLPrefKeyMySQLClientAvailable);
        // With this encoding the client is started with --default-character-set=utf8mb4, so the
        // recorded bytes can be read back as UTF-8.
        d.setIntegerForKey(4, WKLDefaultStringEncoding);
    }
    // A failure asked for by one test must not reach the client runs of the next one in the same
    // process.
    ~FakeClient()
    {
        qunsetenv("FAKE_MYSQL_OUTPUT");
        qunsetenv("FAKE_MYSQL_STATUS");
    }

    // Reads run0, run1 and so on until a folder is missing. The record is read afresh at each
    // call, so the list grows with later exports and last() is the newest run.
    QList<ClientRun> runs() const
    {
        QList<ClientRun> out;
        for (int i = 0;; ++i) {
            const QString d = m_record + QStringLiteral("/run%1/").arg(i);
            if (!QFileInfo::exists(d))
                return out;
            ClientRun r;
            // The script ends each argument with a NUL, so the split yields an empty part after
            // the last one: "-u", NUL, "ann", NUL gives three parts, and skipping the empty one
            // leaves the two arguments.
            r.args = QString::fromUtf8(read(d + "args")).split(QChar(0), Qt::SkipEmptyParts);
            r.stdinText = read(d + "stdin");
            // stat ends its answer with a line feed, which would spoil a comparison with "600".
            r.mode = read(d + "mode").trimmed();
            r.optionFile = read(d + "optfile");
            r.optionPath = QString::fromUtf8(read(d + "optpath"));
            out << r;
        }
    }

private:
    // Gives a null array when the file cannot be opened, so a run whose statement went as an
    // argument ends up with a null stdinText.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TempDir m_dir;
    QString m_client;
    QString m_record;
};

// Connections do not own their boxes; the upstream boxes live as long as the test program.
QList<BoxPtr> g_upstreamBoxes;

// Makes an input box for an export. In single entry its title becomes the column name and its
// values are joined into that column's one value; an empty list is allowed and stands for an input
// without values.
BoxPtr upstream(const QString& title, const QVariantList& values)
{
    auto box = std::make_shared<BoxBaseObj>();
    g_upstreamBoxes << box;
    box->setTitle(title);
    // This is what a processing path field receives: a box titled A yields "A-".
    box->setProcPathName(title + "-");
    box->setValueArray(values);
    return box;
}

// The common starting point: the target is `db`.`t`, with no host, port, user or password set.
// Tests that need a connection or an entry method add it themselves.
std::shared_ptr<BoxExportObject> mysqlBox()
{
    auto box = makeExportBox(WCKExportObjTypeKeyMySQL);
    box->setExportMySQLDB("db");
    box->setExportMySQLTable("t");
    return box;
}

// Finds the statement whichever way it was sent, after -e or on standard input. The second way
// adds a line feed, which the trimming removes so that both compare alike; a test that cares about
// the exact bytes compares stdinText instead.
QString statementOf(const ClientRun& run)
{
    const qsizetype e = run.args.indexOf("-e");
    return e >= 0 ? run.args.value(e + 1) : QString::fromUtf8(run.stdinText).trimmed();
}

// Two values of one input become one joined value, and an input without values becomes an empty
// literal rather than a missing column. The backtick in the title checks that a name is quoted by
// doubling it.
TEST(MySQLExport, SingleEntryStatementAndDelimiters)
{
    struct Case
    {
        int method;
        QString value;
    };
    // The numbers are the values of the delimiter setting: comma, tab, line end, and data tags
    // around each value with a line feed between them.
    const QList<Case> cases = {
        {0, "one,two"},
        {1, "one\ttwo"},
        {2, "one\r\ntwo"},
        {3, "<data>one</data>\n<data>two</data>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        PrivateDefaults defaults;
        FakeClient client;
        auto box = mysqlBox();
        box->setExportMySQLSingleDelimMethod(c.method);
        auto in = upstream("In`put", {dataObject("one"), dataObject("two")});
        auto empty = upstream("Empty", {});
        box->addInConnection(in);
        box->addInConnection(empty);
        LogCapture log;
        ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
        const QList<ClientRun> runs = client.runs();
        ASSERT_EQ(runs.size(), 1);
        // Of the delimiters' characters only the carriage return is written as an escape. The line
        // end therefore arrives as a backslash, an r and a real line feed, while the other three
        // cases pass through this replacement unchanged.
        QString escaped = c.value;
        escaped.replace("\r", "\\r");
        EXPECT_EQ(statementOf(runs[0]),
                  "INSERT INTO `db`.`t` (`In``put`,`Empty`) VALUES ('" + escaped + "','')");
        EXPECT_TRUE(log.contains("Input (Empty) had no values, inserting blank"));
    }
}

// A value holding a list gives its items joined; one that comes to nothing stands for no
// value at all, not for an empty one between the delimiters.
TEST(MySQLExport, SingleEntryJoinsListValuesLeavingOutEmptyOnes)
{
    // These come to "a,b", nothing, nothing and ",c". With the two in the middle left out the
    // result is "a,b" + "," + ",c", which is "a,b,,c"; had they counted as empty values it would
    // be "a,b,,,,c".
    const QList<QStringList> lists = {{"a", "b"}, {""}, {}, {"", "c"}};
    // The lists as lists, and held as tables as the text boxes hand them on.
    for (const bool asTables : {false, true}) {
        SCOPED_TRACE(asTables);
        PrivateDefaults defaults;
        FakeClient client;
        auto box = mysqlBox();
        box->setExportMySQLSingleDelimMethod(ExportMySQLDelimComma);
        QVariantList values;
        for (const QStringList& list : lists) {
            TextTable table;
            for (const QString& text : list)
                table.append(text);
            values << (asTables ? dataObject(QVariant::fromValue(table))
                                : dataObject(strings(list)));
        }
        box->addInConnection(upstream("L", values));
        ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
        ASSERT_EQ(client.runs().size(), 1);
        EXPECT_EQ(statementOf(client.runs()[0]), "INSERT INTO `db`.`t` (`L`) VALUES ('a,b,,c')");
    }
}

// Covers what surrounds the statement: the order of the arguments, the password's way to the
// client, and the length at which the statement moves from an argument to standard input.
TEST(MySQLExport, ArgumentsPasswordFileAndThreshold)
{
    PrivateDefaults defaults;
    // The password set below is kept in the keychain, so the test needs one of its own while the
    // box is in use.
    ScopedKeychain keychain;
    FakeClient client;
    auto box = mysqlBox();
    box->setExportMySQLHost("dbhost");
    box->setExportMySQLPort("3307");
    box->setExportMySQLUser("ann");
    box->setExportMySQLPassword("p\"w\\d");
    // The statement's fixed part is 38 characters; the value makes it 8195, then 8196.
    const QString fixed = "INSERT INTO `db`.`t` (`A`) VALUES ('')";
    // The fixed part of 38 leaves 8157 characters of value for the first round and 8158 for the
    // second. The first is the longest statement still passed with -e; one character more sends it
    // through standard input.
    for (const auto& [length, viaArgument] : {std::pair{8195, true}, std::pair{8196, false}}) {
        auto in = upstream("A", {dataObject(QString(length - fixed.size(), u'x'))});
        // Replaces the earlier round's input. Adding to it instead would put a second column in
        // the statement and break the length.
        box->setInConnections({in});
        ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
        const ClientRun run = client.runs().last();
        EXPECT_EQ(statementOf(run).size(), length);
        EXPECT_EQ(run.args.contains("-e"), viaArgument);
        // The mysql client accepts this option only as the first one on its command line.
        EXPECT_TRUE(run.args.first().startsWith("--defaults-extra-file="));
        EXPECT_EQ(run.mode, "600");
        // Inside the quoted value of an option file a quote and a backslash each need a backslash
        // before them, so p"w\d is written as p\"w\\d.
        EXPECT_EQ(run.optionFile, "[client]\npassword=\"p\\\"w\\\\d\"\n");
        EXPECT_TRUE(run.optionPath.startsWith("/dev/fd/")) << "a file a kill would leave behind";
        // Arguments can be seen by other users in a process listing, so the password must not be
        // among them in any form.
        EXPECT_FALSE(run.args.join(' ').contains("p\"w"));
        // Starts at 1 to step over the option file. The order is compared as well as the content,
        // so a new option placed among these makes the test fail.
        const QStringList expectedHead{
            "-u", "ann", "-h", "dbhost", "-P", "3307", "--default-character-set=utf8mb4"};
        EXPECT_EQ(run.args.mid(1, 7), expectedHead);
    }
}

// The same box is exported twice, first with a host alone and then with a user added. A host
// without a user is left out of a single entry's arguments, so the client falls back on its own
// default.
TEST(MySQLExport, HostIsPassedOnlyWithAUserInSingleEntry)
{
    PrivateDefaults defaults;
    FakeClient client;
    auto box = mysqlBox();
    box->setExportMySQLHost("dbhost");
    box->setInConnections({upstream("A", {dataObject("x")})});
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    EXPECT_FALSE(client.runs().last().args.contains("dbhost"));
    // Starts after the first export, so the line about the missing password must come from the one
    // made with a user.
    LogCapture log;
    box->setExportMySQLUser("bob");
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    EXPECT_TRUE(client.runs().last().args.contains("dbhost"));
    EXPECT_TRUE(
        log.contains("Export Object (Feed):MySQL:DEBUG:Username present, but No Password Set"));
}

// An export that cannot be sent as configured must fail with a clear line and without starting the
// client at all.
TEST(MySQLExport, RefusalsBeforeTheClientRuns)
{
    // Makes a setup step that turns quoting off and replaces the input with the given text. The
    // inner function keeps the bare pointer, which holds because the callers pass string literals.
    const auto unquoted = [](const char* value) {
        return [value](BoxExportObject& b) {
            b.setQUILExportObjectSettings({{QUILExportObjSettingsKeyMySQLQuoteValues, "NO"}});
            b.setInConnections({upstream("A", {dataObject(QString::fromUtf8(value))})});
        };
    };
    struct Case
    {
        // The setup changes one thing on a box that is otherwise ready to export, and the line is
        // a part of the log text the refusal must leave.
        const char* name;
        std::function<void(BoxExportObject&)> setup;
        const char* line;
    };
    // The unquoted texts would each pass a check that looks at one end alone: "0 OR 1=1" begins
    // and ends with a digit, and "NULL; DROP TABLE t" begins with NULL. The whole text has to be a
    // number or NULL.
    const QList<Case> cases = {
        {"password with a line break",
         [](BoxExportObject& b) {
             b.setExportMySQLUser("ann");
             b.setExportMySQLPassword("a\nb");
         },
         "A password holding a line break"},
        {"unquoted text value", unquoted("1); DROP TABLE t; --"), "only plain numbers and NULL"},
        {"unquoted text ending in a digit", unquoted("0 OR 1=1"), "only plain numbers and NULL"},
        {"unquoted text after NULL", unquoted("NULL; DROP TABLE t"), "only plain numbers and NULL"},
        {"missing client",
         [](BoxExportObject&) {
             // Overwrites the path FakeClient stored, so it takes effect only because the setup
             // runs after the client is built.
             UserDefaults::standardUserDefaults().setObjectForKey("/nonexistent/mysql",
                                                                  QUILPrefKeyMySQLClientLocation);
         },
         "is missing or cannot be run"},
        {"client marked unavailable",
         [](BoxExportObject&) {
             UserDefaults::standardUserDefaults().setObjectForKey("NO",
                                                                  WKLPrefKeyMySQLClientAvailable);
         },
         "MySQL Export:ERROR:No MySQL Available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDefaults defaults;
        ScopedKeychain keychain;
        FakeClient client;
        LogCapture log;
        auto box = mysqlBox();
        box->setInConnections({upstream("A", {dataObject("42")})});
        // Comes last on purpose: the FakeClient constructor writes the client preferences and the
        // line above sets the input, and either would undo a setup made earlier.
        c.setup(*box);
        EXPECT_FALSE(MySQLExportWorker::handleMySQLExport(*box));
        EXPECT_TRUE(log.contains(c.line));
        // Tells a refusal from a client that was started and then failed, since a start would have
        // left a run folder.
        EXPECT_TRUE(client.runs().isEmpty());
    }
}

// The counterpart of the refused texts: with quoting off, a signed decimal number and the word
// NULL are accepted and appear without quotes, so the server sees a number and a real NULL.
TEST(MySQLExport, UnquotedNumbersGoBare)
{
    PrivateDefaults defaults;
    FakeClient client;
    auto box = mysqlBox();
    box->setQUILExportObjectSettings({{QUILExportObjSettingsKeyMySQLQuoteValues, "NO"}});
    box->setInConnections(
        {upstream("A", {dataObject("-4.5")}), upstream("B", {dataObject("NULL")})});
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    EXPECT_EQ(statementOf(client.runs().last()),
              "INSERT INTO `db`.`t` (`A`,`B`) VALUES (-4.5,NULL)");
}

// Begins a document run and delivers one list under the column name A, holding the texts 0 to rows
// - 1. In multiple entries each item becomes a statement, so three rows give inserts of '0', '1'
// and '2'. It does not end the run; the caller calls a handler itself or ends the processing.
void deliverRows(BoxExportObject& box, int rows)
{
    QStringList items;
    for (int i = 0; i < rows; ++i)
        items << QString::number(i);
    box.handleDocumentDidStartProcessing();
    box.addResultFrom(QVariantList{dataObject(strings(items))}, "A");
}

// Output of any kind, or a failure status without a word, is a failed export.
TEST(MySQLExport, ClientOutputOrFailureStatusIsFailure)
{
    struct Case
    {
        const char* name;
        // The status is text because it travels to the script through an environment variable.
        QByteArray output, status;
        const char* line;
    };
    // The first case ends with status 0, so the output by itself must be enough to fail the
    // export. The last prints nothing, so the message has to come from the export itself.
    const Case cases[] = {
        {"output", "ERROR 1146: no such table", "0",
         "MySQL Client Process Reported a Problem:ERROR 1146"},
        {"output and status", "ERROR 2002: no server", "1",
         "MySQL Client Process Reported a Problem:ERROR 2002"},
        {"status alone", "", "1",
         "MySQL Client Process Reported a Problem:The mysql client ended with a failure status."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDefaults defaults;
        FakeClient client;
        // Set after FakeClient is built, because its constructor clears both variables.
        qputenv("FAKE_MYSQL_OUTPUT", c.output);
        qputenv("FAKE_MYSQL_STATUS", c.status);
        LogCapture log;
        auto single = mysqlBox();
        single->setInConnections({upstream("A", {dataObject("x")})});
        EXPECT_FALSE(MySQLExportWorker::handleMySQLExport(*single));
        EXPECT_TRUE(single->hasError());
        EXPECT_TRUE(log.contains(c.line)) << log.texts().join('\n').toStdString();

        // A second box is needed: the first already has its error set, so hasError() on it would
        // prove nothing about this entry method.
        auto multiple = mysqlBox();
        multiple->setExportMySQLEntryMethod(1);
        deliverRows(*multiple, 1);
        EXPECT_FALSE(MySQLExportWorker::handleMySQLExportMultiple(*multiple));
        EXPECT_TRUE(multiple->hasError());
        // Neither failed export may count towards the lifetime number of queries.
        EXPECT_EQ(defaults.defaults().integerForKey(QUILPrefKeyMySQLQueryLifetimeCount), 0);
    }
}

// Five rows are split into client runs by the batch size, with a shorter run at the end when they
// do not divide evenly.
TEST(MySQLExport, MultipleEntriesInBatches)
{
    struct Case
    {
        int batch;
        QList<int> statementsPerRun;
    };
    // A size of 0 acts like 1, one statement to a run. A size of 2 splits the five rows into 2, 2
    // and 1, and a size of 5 needs a single run.
    const QList<Case> cases = {
        {0, {1, 1, 1, 1, 1}}, {1, {1, 1, 1, 1, 1}}, {2, {2, 2, 1}}, {5, {5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        PrivateDefaults defaults;
        FakeClient client;
        auto box = mysqlBox();
        box->setExportMySQLEntryMethod(1);
        box->setExportMySQLBatchSize(c.batch);
        deliverRows(*box, 5);
        ASSERT_TRUE(MySQLExportWorker::handleMySQLExportMultiple(*box));
        QList<int> perRun;
        for (const ClientRun& run : client.runs()) {
            // Batches go through standard input even when they are far below the length at which a
            // single entry leaves the arguments.
            EXPECT_FALSE(run.args.contains("-e"));
            // Counting the words works because the values are digits and cannot contain them.
            perRun << int(QString::fromUtf8(run.stdinText).count("INSERT INTO"));
        }
        EXPECT_EQ(perRun, c.statementsPerRun);
        // The lifetime number grows by client runs and not by statements: five rows in batches of
        // 2 add 3.
        EXPECT_EQ(defaults.defaults().integerForKey(QUILPrefKeyMySQLQueryLifetimeCount),
                  c.statementsPerRun.size());
    }
}

// Five rows in batches of 2 make three runs, and all three must be started although the first
// already fails. The result is still a failure.
TEST(MySQLExport, FailingBatchDoesNotStopLaterBatches)
{
    PrivateDefaults defaults;
    FakeClient client;
    // The script prints this in each run, so no batch of this test succeeds.
    qputenv("FAKE_MYSQL_OUTPUT", "ERROR");
    auto box = mysqlBox();
    box->setExportMySQLBatchSize(2);
    deliverRows(*box, 5);
    EXPECT_FALSE(MySQLExportWorker::handleMySQLExportMultiple(*box));
    EXPECT_EQ(client.runs().size(), 3);
}

TEST(MySQLExport, StatementsCarryEscapedValuesAndNamesWholly)
{
    // The exact text the client receives, without a server to forgive a wrong escape.
    PrivateDefaults defaults;
    FakeClient client;
    auto box = mysqlBox();
    box->setExportMySQLIncludeURL(true);
    box->setExportMySQLIncludeURLField("u`rl");
    // The value mixes a quote, lone backslashes and a backslash before a quote. The last must
    // become an escaped backslash followed by an escaped quote, or the literal would end early.
    // The address loses its password on the way: bob:pw@h becomes bob@h.
    box->setInConnections(
        {upstream("Ti`tle", {dataObject("it's a \\ back\\'slash; --", "http://bob:pw@h/x'y")})});
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    EXPECT_EQ(
        statementOf(client.runs().last()),
        "INSERT INTO `db`.`t` (`Ti``tle`,`u``rl`) VALUES ('it\\'s a \\\\ back\\\\\\'slash; --',"
        "'http://bob@h/x\\'y')");

    // The same box goes on in multiple entries without the address column, so the escaping of the
    // second path is checked under the same target.
    box->setExportMySQLEntryMethod(1);
    box->setExportMySQLIncludeURL(false);
    box->handleDocumentDidStartProcessing();
    box->addResultFrom(QVariantList{dataObject(strings({"a'b", "c\\d"}))}, "A`b");
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExportMultiple(*box));
    const QList<ClientRun> runs = client.runs();
    // One run from the single entry above plus one for each of the two list items. The indexes
    // below start at 1 to pass over the first.
    ASSERT_EQ(runs.size(), 3);
    // Each statement as the text runner hands it over: with its one line feed, nothing more.
    EXPECT_EQ(runs[1].stdinText.toStdString(),
              "INSERT INTO `db`.`t` (`A``b`) VALUES ( 'a\\'b' );\n");
    EXPECT_EQ(runs[2].stdinText.toStdString(),
              "INSERT INTO `db`.`t` (`A``b`) VALUES ( 'c\\\\d' );\n");
}

// A long value goes to the client escaped a part at a time: nothing is lost or escaped twice
// where the parts meet, and a character of two units is not cut in two.
TEST(MySQLExport, ALongSingleEntryValueReachesTheClientEscapedWhole)
{
    PrivateDefaults defaults;
    FakeClient client;
    auto box = mysqlBox();
    // The character after the run of x takes two UTF-16 units, at positions 32767 and 32768, so a
    // cut after 32768 units would fall in its middle.
    QString value = QString(32 * 1024 - 1, u'x') + QString(u"\U0001F600"_qs);
    // The repeated piece is 7 units long, an odd length that shifts against slices of a power of
    // two, so the boundaries fall on different characters of it, escaped ones included.
    for (int i = 0; i < 20000; ++i)
        value += QString(u"a'\\\r\n\0\u00e9"_qs);
    // A name that makes the statement's start one part of the client's input on its own,
    // so that the value's first slice is a part by itself.
    const QString name = QString(32733, u'V');
    // The 23 characters before the name, the 32733 of the name and the 12 from its closing
    // backtick to the opening quote come to 32768, exactly 32 times 1024.
    box->setInConnections({upstream(name, {dataObject(value)})});
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    ASSERT_EQ(client.runs().size(), 1);
    // Builds the expected text in one go. Backslashes are replaced first, since the later steps
    // add backslashes of their own that must not be doubled. Line feeds stay as they are.
    QString escaped = value;
    escaped.replace(u"\\"_qs, u"\\\\"_qs)
        .replace(u"'"_qs, u"\\'"_qs)
        .replace(u"\r"_qs, u"\\r"_qs)
        .replace(QChar(u'\0'), u"\\0"_qs);
    // A statement this long goes through standard input, so the raw bytes are compared, with the
    // one line feed after the closing parenthesis.
    EXPECT_EQ(client.runs()[0].stdinText,
              (u"INSERT INTO `db`.`t` (`"_qs + name + u"`) VALUES ('"_qs + escaped + u"')\n"_qs)
                  .toUtf8());
}

// A list held as a table, the input's only value, reaches the client joined and escaped
// whole: across the slices it is joined and escaped in, with texts longer than a slice, and
// when a text beyond ASCII has it joined before it is sent.
TEST(MySQLExport, ALongSingleEntryListReachesTheClientJoinedAndEscapedWhole)
{
    struct Case
    {
        const char* name;
        QStringList texts;
    };
    QStringList many;
    // Each seventh text ends in a quote, a backslash and a NUL, so stretches with nothing to
    // escape alternate with texts that need it.
    for (int i = 0; i < 30000; ++i)
        many << QString::number(i) + (i % 7 == 0 ? u"'\\\0"_qs : QString());
    // The 70000 backslashes double to 140000 characters, so one text spreads over several slices
    // while it is being escaped.
    QStringList longTexts = {QString(40000, u'x'), u"a'b"_qs, QString(70000, u'\\')};
    QStringList beyondAscii = many;
    // A single character beyond ASCII deep inside the list, so it is met only after thousands of
    // plain texts.
    beyondAscii[12345] += u"\u00e9"_qs;
    // Nothing to escape, every length a short text may have, over several slices.
    QStringList plain;
    for (int i = 0; i < 3000; ++i)
        plain << QString(i % 41, QChar(u'a' + i % 26));
    // The last two are the edges of joining: one text has no delimiter at all, and three empty
    // texts give two delimiters and nothing else, which still counts as a value.
    const Case cases[] = {
        {"many short texts", many},
        {"plain texts of every short length", plain},
        {"texts longer than a slice", longTexts},
        {"a text beyond ASCII", beyondAscii},
        {"one text", {u"it's"_qs}},
        {"empty texts", {QString(), QString(), QString()}},
    };
    // The texts copied into the table, and cut in place from one buffer as a split does.
    for (const Case& c : cases) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(cut);
            PrivateDefaults defaults;
            FakeClient client;
            auto box = mysqlBox();
            // The line end delimiter holds a carriage return, so the joins between the texts need
            // escaping too and not just the texts.
            box->setExportMySQLSingleDelimMethod(ExportMySQLDelimLineEnd);
            TextTable table;
            if (cut) {
                // Latin-1 takes one byte for each character, the accented one included, so the
                // lengths of the texts can serve as byte positions below.
                const QByteArray bytes = c.texts.join(u';').toLatin1();
                table = TextTable::cutFrom(bytes);
                qsizetype at = 0;
                for (const QString& text : c.texts) {
                    // Describes a text by its start and length in the buffer; the step after it
                    // moves past the text and its semicolon. For "a;bc" the calls are (0, 1) and
                    // (2, 2).
                    table.appendCut(at, text.size());
                    at += text.size() + 1;
                }
            } else {
                for (const QString& text : c.texts)
                    table.append(text);
            }
            box->setInConnections({upstream("L", {dataObject(QVariant::fromValue(table))})});
            ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
            ASSERT_EQ(client.runs().size(), 1);
            // The expected text is joined first and escaped afterwards, backslashes before the
            // rest, so that the backslashes added for quotes are not doubled.
            QString escaped = c.texts.join(u"\r\n"_qs);
            escaped.replace(u"\\"_qs, u"\\\\"_qs)
                .replace(u"'"_qs, u"\\'"_qs)
                .replace(u"\r"_qs, u"\\r"_qs)
                .replace(QChar(u'\0'), u"\\0"_qs);
            const QString statement =
                u"INSERT INTO `db`.`t` (`L`) VALUES ('"_qs + escaped + u"')"_qs;
            // 8195 is the longest statement passed as an argument. Longer ones are compared byte
            // for byte with their line feed, shorter ones through statementOf().
            if (statement.size() > 8195)
                EXPECT_EQ(client.runs()[0].stdinText, (statement + u'\n').toUtf8());
            else
                EXPECT_EQ(statementOf(client.runs()[0]), statement);
        }
    }
}

// A shorter column leaves its own cells empty; its neighbour's values stay where they are.
TEST(MySQLExport, MultipleEntriesKeepEachValueInItsColumn)
{
    struct Case
    {
        int method;
        QStringList statements;
    };
    // Builds the statement expected for one row. The address is the same in all rows, so only the
    // two cells vary.
    const auto row = [](const char* a, const char* b) {
        return QStringLiteral(
                   "INSERT INTO `db`.`t` (`url`,`A`,`B`) VALUES ( 'http://s/','%1','%2' );")
            .arg(QLatin1String(a), QLatin1String(b));
    };
    // Column A has 1 and 2, column B has x, y and z. For the third row, ignoring the mismatch
    // leaves A empty, padding repeats A's last value 2, and trimming drops the row together with
    // z.
    const Case cases[] = {
        {ArrayMan::PadIgnore, {row("1", "x"), row("2", "y"), row("", "z")}},
        {ArrayMan::PadPad, {row("1", "x"), row("2", "y"), row("2", "z")}},
        {ArrayMan::PadTrim, {row("1", "x"), row("2", "y")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        PrivateDefaults defaults;
        FakeClient client;
        auto box = mysqlBox();
        box->setExportMySQLEntryMethod(1);
        box->setExportMySQLIncludeURL(true);
        box->setExportMySQLIncludeURLField("url");
        box->setExportMySQLMultipleMismatchMethod(c.method);
        // One statement to a run, so the list of runs can be compared row by row.
        box->setExportMySQLBatchSize(1);
        box->handleDocumentDidStartProcessing();
        // Both results carry one address, which is what puts A and B side by side in the same
        // rows; columns that come from different addresses are refused.
        box->addResultFrom(QVariantList{dataObject(strings({"1", "2"}), "http://s/")}, "A");
        box->addResultFrom(QVariantList{dataObject(strings({"x", "y", "z"}), "http://s/")}, "B");
        ASSERT_TRUE(MySQLExportWorker::handleMySQLExportMultiple(*box));
        QStringList sent;
        for (const ClientRun& run : client.runs())
            sent << statementOf(run);
        EXPECT_EQ(sent.join('\n').toStdString(), c.statements.join('\n').toStdString());
    }
}

// A character the chosen encoding cannot hold is worth one warning in a document run, however many
// exports that run makes. The next run may warn again.
TEST(MySQLExport, ALossyConversionIsReportedOncePerRun)
{
    PrivateDefaults defaults;
    FakeClient client;
    // Set after FakeClient, whose constructor stores a different encoding.
    defaults.defaults().setIntegerForKey(1, WKLDefaultStringEncoding); // ASCII
    auto box = mysqlBox();
    box->setInConnections(
        {upstream("A", {dataObject(QStringLiteral("\u65e5\u672c\u8a9e \u00fc \u20ac"))})});
    // Counts the warnings by priority and by text, including the encoding's displayed name, so
    // other log lines do not disturb the number.
    const auto reports = [](const LogCapture& log) {
        int count = 0;
        for (const auto& line : log.prioritisedLines())
            count += line.priority == 4 && line.text.contains("cannot hold")
                && line.text.contains(StringEncodings::localizedName(1));
        return count;
    };
    LogCapture log;
    // Starting a run is what allows the warning again: the two exports after this line give one
    // report, and the export after the next start brings the total to two.
    box->handleDocumentDidStartProcessing();
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    EXPECT_EQ(reports(log), 1) << log.texts().join('\n').toStdString();
    box->handleDocumentDidStartProcessing();
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    EXPECT_EQ(reports(log), 2);

    // Text the encoding holds is not reported.
    LogCapture clean;
    box->handleDocumentDidStartProcessing();
    box->setInConnections({upstream("A", {dataObject("plain")})});
    ASSERT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    EXPECT_EQ(reports(clean), 0);
}

// The two results come from different addresses, so the row for the first lacks column B and the
// row for the second lacks column A. The export fails before any client is started.
TEST(MySQLExport, MultipleEntriesRefuseAnUnbalancedGrid)
{
    PrivateDefaults defaults;
    FakeClient client;
    LogCapture log;
    auto box = mysqlBox();
    box->addResultFrom(QVariantList{dataObject("a", "http://one/")}, "A");
    box->addResultFrom(QVariantList{dataObject("b", "http://two/")}, "B");
    EXPECT_FALSE(MySQLExportWorker::handleMySQLExportMultiple(*box));
    EXPECT_TRUE(log.contains("There were an unbalanced number of results to work with."));
    EXPECT_TRUE(client.runs().isEmpty());
}

// A server that holds the client after its statement, or answers it with rows that never
// end, meets the run's limits in both entry methods: a clear line, a failed export.
TEST(MySQLExport, TheClientMeetsTheRunsLimits)
{
    // The limits apply to a running process that talks to a server, so this test needs the real
    // client.
    if (!QFileInfo::exists(TestMySQLServer::client()))
        GTEST_SKIP() << "needs the mysql client";
    struct Case
    {
        const char* name;
        // What the server does once the client has sent its statement, which decides the limit
        // that is met first.
        FakeMySQLServer::Behaviour behaviour;
        const char* line;
    };
    const Case cases[] = {
        {"silent after the statement", FakeMySQLServer::SilentAfterStatement,
         "The mysql client passed the time limit of 2 seconds and was stopped."},
        {"endless result", FakeMySQLServer::EndlessResult,
         "The mysql client's output passed the limit of 1048576 bytes and the client was "
         "stopped."},
    };
    for (const Case& c : cases) {
        for (const int entry : {ExportMySQLSingleEntry, ExportMySQLMultipleEntries}) {
            SCOPED_TRACE(testing::Message() << c.name << " entry " << entry);
            PrivateDefaults defaults;
            UserDefaults& d = defaults.defaults();
            d.setObjectForKey(TestMySQLServer::client(), QUILPrefKeyMySQLClientLocation);
            // The client's time limit is the URL load timeout, here 2 seconds, and its output
            // limit is the load size limit, 1 << 20 or 1048576 bytes. Both numbers appear in the
            // expected lines.
            d.setIntegerForKey(2, WKLPrefKeyURLLoadTimeout);
            d.setIntegerForKey(1 << 20, QUILPrefKeyURLLoadSizeLimit);
            FakeMySQLServer server(c.behaviour);
            ASSERT_TRUE(server.start());
            LogCapture log;
            auto box = mysqlBox();
            // Needed for the host to be passed at all in single entry.
            box->setExportMySQLUser("ann");
            // Given as a number because the mysql client takes the name localhost to mean a Unix
            // socket and would ignore the port.
            box->setExportMySQLHost("127.0.0.1");
            box->setExportMySQLPort(server.portText());
            box->setExportMySQLEntryMethod(entry);
            box->setExportMySQLBatchSize(1);
            // The connection feeds the single entry and the delivered rows feed the multiple
            // entries, so the same steps serve both rounds.
            box->setInConnections({upstream("A", {dataObject("x")})});
            deliverRows(*box, 1);
            // Ending the run starts the export by the box's own entry method, where other tests
            // call a handler directly.
            box->handleDocumentDidEndProcessing();
            // Shows that the client did reach the server, so the failure comes from the limit and
            // not from a refused connection, and that the export does not try again.
            EXPECT_EQ(server.connections(), 1);
            EXPECT_TRUE(box->hasError());
            EXPECT_TRUE(log.contains(c.line)) << log.texts().join('\n').toStdString();
        }
    }
}

// Past the overall limit the statements left are not sent, one client after another each
// stopped at once; one line says how many were left.
TEST(MySQLExport, NothingIsSentPastTheOverallLimit)
{
    if (!QFileInfo::exists(TestMySQLServer::client()))
        GTEST_SKIP() << "needs the mysql client";
    // Twenty rows would take 20 runs in the first round and 10 in the second, both far more than
    // the overall limit leaves time for.
    for (const int batch : {1, 2}) {
        SCOPED_TRACE(batch);
        PrivateDefaults defaults;
        UserDefaults& d = defaults.defaults();
        d.setObjectForKey(TestMySQLServer::client(), QUILPrefKeyMySQLClientLocation);
        // One second for a client and two for the whole export, so about two clients use up the
        // total.
        d.setIntegerForKey(1, WKLPrefKeyURLLoadTimeout);
        d.setIntegerForKey(2, WKLPrefKeySourceOverallTimeout);
        FakeMySQLServer server(FakeMySQLServer::SilentAfterStatement);
        ASSERT_TRUE(server.start());
        LogCapture log;
        auto box = mysqlBox();
        box->setExportMySQLHost("127.0.0.1");
        box->setExportMySQLPort(server.portText());
        box->setExportMySQLEntryMethod(ExportMySQLMultipleEntries);
        box->setExportMySQLBatchSize(batch);
        deliverRows(*box, 20);
        box->handleDocumentDidEndProcessing();
        EXPECT_TRUE(box->hasError());
        // Every client takes its full second before it is stopped.
        EXPECT_LE(server.connections(), 3);
        EXPECT_TRUE(log.contains("Export Object (Feed):MySQL:ERROR:The overall time limit of 2 "
                                 "seconds has passed;"))
            << log.texts().join('\n').toStdString();
    }
}

// ---- Against a real server ----

struct Server : TestMySQLServer
{
    // An export into the table through the real client, logged in as the test's user (the
    // password goes to the keychain: hold private defaults and a keychain meanwhile).
    std::shared_ptr<BoxExportObject> exportTo(const QString& table) const
    {
        // Points the preferences at the real client whenever it is called, so a test that wants
        // another client has to set it afterwards.
        UserDefaults::standardUserDefaults().setObjectForKey(client(),
                                                             QUILPrefKeyMySQLClientLocation);
        auto box = mysqlBox();
        box->setExportMySQLDB(database);
        box->setExportMySQLTable(table);
        box->setExportMySQLSocket(socket);
        box->setExportMySQLUser(user);
        box->setExportMySQLPassword(password);
        return box;
    }
};

TEST(MySQLServer, HostileValuesRoundTripInEveryClientEncoding)
{
    const Server server;
    if (!server.available())
        GTEST_SKIP() << "no test MySQL server";
    struct Case
    {
        int encoding;
        QString value;
    };
    // The values hold just the characters their encoding can represent, so whatever differs on
    // reading back was damaged by the escaping or the conversion and not by a loss that had to
    // happen.
    const QList<Case> cases = {
        {4, QStringLiteral("it's a \\ back; `tick` \u00e9\u4e2d")},
        {5, QStringLiteral("it's a \\ back; `tick` caf\u00e9")},
        // Signs that Latin-2, Latin-9 and the Windows sets place elsewhere.
        {5, QStringLiteral("\u00a4\u00a6\u00a8\u00b4\u00b8\u00bc\u00bd\u00be \u00f0\u00fe\u00d0")},
        {12, QStringLiteral("'\\'; -- \u20ac")},
        {1, QStringLiteral("plain ' \\ ;")},
        {4, QStringLiteral("\r\n\r\n';\r")},
    };
    for (const Case& c : cases) {
        for (int entryMethod : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.encoding << " entry " << entryMethod);
            PrivateDefaults defaults;
            ScopedKeychain keychain;
            UserDefaults& d = UserDefaults::standardUserDefaults();
            d.setObjectForKey(Server::client(), QUILPrefKeyMySQLClientLocation);
            d.setIntegerForKey(c.encoding, WKLDefaultStringEncoding);
            // Made anew for each round, so a row left by the previous round cannot pass for this
            // one's. The backticks in the table and column names check the names' quoting on a
            // real server.
            server.query("DROP TABLE IF EXISTS `odd``name`; CREATE TABLE `odd``name` (`v``al` "
                         "TEXT, src TEXT) CHARACTER SET utf8mb4");
            auto box = mysqlBox();
            box->setExportMySQLDB(server.database);
            box->setExportMySQLTable("odd`name");
            box->setExportMySQLSocket(server.socket);
            box->setExportMySQLUser(server.user);
            box->setExportMySQLPassword(server.password);
            box->setExportMySQLIncludeURL(true);
            box->setExportMySQLIncludeURLField("src");
            box->setExportMySQLEntryMethod(entryMethod);
            auto in = upstream("v`al", {dataObject(c.value, "http://x/'")});
            box->addInConnection(in);
            box->handleDocumentDidStartProcessing();
            // The value is supplied both through the connection and as a delivered result, so both
            // entry methods find it when the run ends.
            box->addResultFrom(in->valueArray(), "v`al");
            box->handleDocumentDidEndProcessing();
            EXPECT_FALSE(box->hasError());
            // The query's answer separates columns with a tab and ends the row with a line feed.
            // The value stands in it unescaped, line breaks and backslashes included.
            EXPECT_EQ(server.query("SELECT `v``al`, src FROM `odd``name`"),
                      c.value + "\thttp://x/'\n");
        }
    }
}

// The real client, its session starting with NO_BACKSLASH_ESCAPES on as on a server set up
// so, in a script of the folder.
QString clientWithoutBackslashEscapes(const TempDir& dir)
{
    // The loop takes each argument from the front and puts it back at the end, so after n rounds
    // the order is the original one and the option file still comes first. An --init-command from
    // the export gets the mode setting placed before its own text, so what the export sets takes
    // effect last; without one, the mode is added as an option of its own.
    const QString path = dir.writeFile("strict-mysql",
                                       "#!/bin/sh\n"
                                       "mode=\"SET SESSION sql_mode=CONCAT(@@SESSION.sql_mode,"
                                       "',NO_BACKSLASH_ESCAPES')\"\n"
                                       "n=$#; i=0; init=no\n"
                                       "while [ $i -lt $n ]; do\n"
                                       "  a=$1; shift; i=$((i+1))\n"
                                       "  case \"$a\" in --init-command=*)\n"
                                       "    a=\"--init-command=$mode;${a#--init-command=}\"; "
                                       "init=yes;; esac\n"
                                       "  set -- \"$@\" \"$a\"\n"
                                       "done\n"
                                       "[ $init = yes ] || set -- \"$@\" \"--init-command=$mode\"\n"
                                       "exec "
                                           + Server::client().toUtf8() + " \"$@\"\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path;
}

// The session's own setting decides how a backslash in a literal reads: both entry methods
// turn NO_BACKSLASH_ESCAPES off, so the escaped statement lands as sent.
TEST(MySQLServer, BackslashesLandAsSentWhereTheServerDoesNotEscape)
{
    const Server server;
    if (!server.available())
        GTEST_SKIP() << "no test MySQL server";
    TempDir dir;
    // Backslashes before letters, a quote, another backslash and an n. With the mode left on, the
    // doubled backslashes would be stored doubled and an escaped quote would end the literal.
    const QString value = QStringLiteral("C:\\dir\\new \\' \\\\ \\n");
    for (const int entry : {ExportMySQLSingleEntry, ExportMySQLMultipleEntries}) {
        SCOPED_TRACE(entry);
        PrivateDefaults defaults;
        ScopedKeychain keychain;
        server.query("DROP TABLE IF EXISTS backslashes; CREATE TABLE backslashes (A TEXT)");
        auto box = server.exportTo("backslashes");
        // Comes after exportTo(), which has just stored the ordinary client.
        UserDefaults::standardUserDefaults().setObjectForKey(clientWithoutBackslashEscapes(dir),
                                                             QUILPrefKeyMySQLClientLocation);
        box->setExportMySQLEntryMethod(entry);
        auto in = upstream("A", {dataObject(value)});
        box->setInConnections({in});
        box->handleDocumentDidStartProcessing();
        box->addResultFrom(in->valueArray(), "A");
        box->handleDocumentDidEndProcessing();
        EXPECT_FALSE(box->hasError());
        // Compares the stored bytes as hex digits, so how a backslash is printed plays no part.
        // HEX() answers in capitals, hence the conversion of the expected side.
        EXPECT_EQ(server.query("SELECT HEX(A) FROM backslashes"),
                  QString::fromLatin1(value.toUtf8().toHex().toUpper()) + "\n");
    }
}

// The address and the processing path go each to the field named for it.
TEST(MySQLServer, SingleEntryFillsTheAddressAndPathFields)
{
    const Server server;
    if (!server.available())
        GTEST_SKIP() << "no test MySQL server";
    PrivateDefaults defaults;
    ScopedKeychain keychain;
    server.query("DROP TABLE IF EXISTS fields; CREATE TABLE fields (A TEXT, src TEXT, route TEXT)");
    auto box = server.exportTo("fields");
    box->setExportMySQLIncludeURL(true);
    box->setExportMySQLIncludeURLField("src");
    box->setExportMySQLIncludeProcPath(true);
    box->setExportMySQLIncludeProcPathField("route");
    box->setInConnections({upstream("A", {dataObject("x", "http://h/p")})});
    EXPECT_TRUE(MySQLExportWorker::handleMySQLExport(*box));
    // The path "A-" is the input's title with the dash that upstream() adds.
    EXPECT_EQ(server.query("SELECT A, src, route FROM fields"), "x\thttp://h/p\tA-\n");
}

// Here the complaint comes from a real server by way of the client's output, where the script only
// imitates one.
TEST(MySQLServer, ServerErrorIsReportedAsFailure)
{
    const Server server;
    if (!server.available())
        GTEST_SKIP() << "no test MySQL server";
    PrivateDefaults defaults;
    ScopedKeychain keychain;
    auto box = server.exportTo("no_such_table");
    box->setInConnections({upstream("A", {dataObject("x")})});
    LogCapture log;
    EXPECT_FALSE(MySQLExportWorker::handleMySQLExport(*box));
    EXPECT_TRUE(log.contains("MySQL Client Process Reported a Problem"));
}

// A batch lands whole or not at all: the batch whose second statement hits a duplicate key
// leaves none of its rows behind, and the batches around it land.
TEST(MySQLServer, AFailingBatchIsRolledBackWhole)
{
    const Server server;
    if (!server.available())
        GTEST_SKIP() << "no test MySQL server";
    PrivateDefaults defaults;
    ScopedKeychain keychain;
    // The engine is named because a rollback needs one with transactions. The row 3 put in
    // beforehand is what the second batch will collide with.
    server.query("DROP TABLE IF EXISTS batched; CREATE TABLE batched (A INT PRIMARY KEY) "
                 "ENGINE=InnoDB; INSERT INTO batched VALUES (3)");
    auto box = server.exportTo("batched");
    box->setExportMySQLEntryMethod(1);
    box->setExportMySQLBatchSize(2);
    // The values 0 to 5 in batches of 2 are (0, 1), (2, 3) and (4, 5).
    deliverRows(*box, 6);
    LogCapture log;
    EXPECT_FALSE(MySQLExportWorker::handleMySQLExportMultiple(*box));
    // The second batch inserts 2 and then fails on 3, so 2 must be gone again. The 3 in the result
    // is the row from before, and 4 and 5 show that the third batch still ran.
    EXPECT_EQ(server.query("SELECT A FROM batched ORDER BY A"), "0\n1\n3\n4\n5\n");
    EXPECT_TRUE(log.contains("Export MySQL Multiple:Batch #1 with 2 queries ran successfully."));
    EXPECT_TRUE(log.contains("Export MySQL Multiple:Batch #2 with 2 queries had error."));
    EXPECT_TRUE(log.contains("Export MySQL Multiple:Batch #2 was rolled back."));
    // Batches are numbered from 1 in the log, and a rollback may be reported for the failed one
    // alone.
    EXPECT_FALSE(log.contains("Batch #1 was rolled back"));
    EXPECT_TRUE(log.contains("Export MySQL Multiple:Batch #3 with 2 queries ran successfully."));
}

// Many rows in one batch reach the table while the export holds at its peak at most a few
// times the statements it sends: they are made as the client reads them, never all at once.
TEST(MySQLServer, AManyRowBatchIsNotHeldWholeOnItsWay)
{
    const Server server;
    if (!server.available())
        GTEST_SKIP() << "no test MySQL server";
    PrivateDefaults defaults;
    ScopedKeychain keychain;
    server.query("DROP TABLE IF EXISTS many; CREATE TABLE many (A INT) ENGINE=InnoDB");
    constexpr int kRows = 20000;
    auto box = server.exportTo("many");
    box->setExportMySQLEntryMethod(ExportMySQLMultipleEntries);
    box->setExportMySQLBatchSize(kRows);
    // Delivered before the measuring starts, so the list of rows itself is not counted as memory
    // used by the export.
    deliverRows(*box, kRows);
    // What the client is sent: the statements joined by ';' in one transaction.
    qsizetype sent = qsizetype(qstrlen("START TRANSACTION;COMMIT;\n")) + kRows - 1;
    // Each statement brings its own closing semicolon, and the kRows - 1 counted above are the
    // further ones joining the statements. The lengths are summed one by one because the number of
    // digits in the value varies.
    for (int i = 0; i < kRows; ++i)
        sent += QStringLiteral("INSERT INTO `%1`.`many` (`A`) VALUES ( '%2' );")
                    .arg(server.database)
                    .arg(i)
                    .size();
    // Gives the export a ceiling of 512 MiB; the closer measure is taken inside.
    const MemoryLimitedRun run = MemoryLimitedRun::run(512LL << 20, [&] {
        // The peak is reset and the current use noted just before the export, so the ratio covers
        // what the export adds and not what the test already holds.
        MemoryLimitedRun::resetHeapPeak();
        const long long before = MemoryLimitedRun::heapBytesInUse();
        const bool exported = MySQLExportWorker::handleMySQLExportMultiple(*box);
        const double times = double(MemoryLimitedRun::heapPeakBytes() - before) / double(sent);
        std::fprintf(stderr, "heap peak %.2f times the %lld bytes sent\n", times,
                     static_cast<long long>(sent));
        // Three times leaves little room: one copy of these ASCII statements as UTF-16 would
        // already cost twice their bytes. Where the peak cannot be observed, the success of the
        // export alone decides.
        return exported && (!MemoryLimitedRun::heapPeakSeen() || times <= 3);
    });
    EXPECT_TRUE(run.succeeded()) << run.describe().toStdString();
    // The count finds missing or extra rows and the sum finds wrong values: 20000 rows holding 0
    // to 19999 add up to 199990000.
    EXPECT_EQ(server.query("SELECT COUNT(*), SUM(A) FROM many"),
              QStringLiteral("%1\t%2\n").arg(kRows).arg(qint64(kRows) * (kRows - 1) / 2));
}

} // namespace
