/*
 * Checks the three routes by which an export box sends results out: SQL INSERT text handed to a
 * plug-in, AppleScript with input texts put in, and bytes on standard output. In-process tests
 * build a box, feed it with addResultFrom, deliver or upstream boxes, then compare the built text,
 * the box's error flag and the captured log or console lines. For standard output the executable
 * starts itself again, and environment variables switch on the otherwise skipped StdOutChild test.
 * Markers on the child's standard error tell the parent how far it got and whether the box failed.
 */
#include <QCoreApplication>
#include <QObject>
#include <QProcess>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/exports/workers/AppleScriptExportWorker.h"
#include "engine/exports/workers/PostgresExportWorker.h"
#include "tests/engine/exports/ExportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FakeAppController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// The shared fake controller, offering the plug-in (when given) as the Postgres plug-in.
class ScopedController
{
public:
    // A null plug-in leaves the controller in place with nothing registered, which is the state
    // MissingPluginFails needs.
    explicit ScopedController(QObject* plugin)
    {
        if (plugin)
            m_controller.addPlugin(QStringLiteral("QUILPostgresPlugin"), plugin);
    }

private:
    FakeAppController m_controller;
};

// The settings are edited in a local map, so they reach the box only through the setter at the
// end.
std::shared_ptr<BoxExportObject> postgresBox(const QVariantMap& extra)
{
    auto box = makeExportBox(QUILExportObjTypeKeyPostgres);
    QVariantMap settings = box->exportPostgresSettings();
    settings.insert("table", "public.items");
    settings.insert("user", "pg");
    // The extra entries go in last because inserting under an existing key replaces its value, so
    // a case can override the table, the user or a default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        settings.insert(it.key(), it.value());
    box->setExportPostgresSettings(settings);
    return box;
}

TEST(PostgresExport, StatementsQuoteValuesAndListOnlyInputsWithAValue)
{
    struct Case
    {
        const char* name;
        QVariantMap settings;
        QString expected;
    };
    // Each input is a column and each item position a row, so two inputs of two items give two
    // statements. Quotes are doubled inside their own kind: it's becomes 'it''s' as a value, and
    // u"rl becomes "u""rl" as a column name. With shouldSingleQuote off, these text values give an
    // empty query.
    const QList<Case> cases = {
        {"quoted, apostrophe doubled",
         {},
         "INSERT INTO \"public\".\"items\" (\"A\",\"B\") VALUES ('it''s','b1');\n"
         "INSERT INTO \"public\".\"items\" (\"A\",\"B\") VALUES ('two','b2');\n"},
        {"with the URL",
         {{"includeURL", 1}, {"urlField", "u\"rl"}},
         "INSERT INTO \"public\".\"items\" (\"u\"\"rl\",\"A\",\"B\") VALUES "
         "('http://one/','it''s','b1');\n"
         "INSERT INTO \"public\".\"items\" (\"u\"\"rl\",\"A\",\"B\") VALUES "
         "('http://two/','two','b2');\n"},
        {"unquoted text refused", {{"shouldSingleQuote", 0}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = postgresBox(c.settings);
        box->addResultFrom(
            QVariantList{dataObject("it's", "http://one/"), dataObject("two", "http://two/")}, "A");
        box->addResultFrom(
            QVariantList{dataObject("b1", "http://one/"), dataObject("b2", "http://two/")}, "B");
        // The builder is called directly with the box's settings, so this test needs neither a
        // controller nor a plug-in.
        EXPECT_EQ(PostgresExportWorker::buildInsertQueryFromResultsUsingSettings(
                      *box, box->exportPostgresSettings()),
                  c.expected);
    }
}

TEST(PostgresExport, UnbalancedGridGivesNoStatement)
{
    LogCapture log;
    auto box = postgresBox({});
    // Input A has two items and B only one, so the second row would lack a B value. The whole
    // query comes back empty, not just the incomplete row.
    box->addResultFrom(
        QVariantList{dataObject("a", "http://one/"), dataObject("a2", "http://one/")}, "A");
    box->addResultFrom(QVariantList{dataObject("b", "http://one/")}, "B");
    EXPECT_EQ(PostgresExportWorker::buildInsertQueryFromResultsUsingSettings(
                  *box, box->exportPostgresSettings()),
              "");
    EXPECT_TRUE(log.contains("Postgres:VAZ:Inputs have mismatched numbers of items."));
}

TEST(PostgresExport, PluginAnswers)
{
    struct Case
    {
        // An empty string from the plug-in means success, a non-empty string is the error text to
        // log, and an invalid QVariant is a failure with nothing after the log prefix.
        QVariant answer;
        bool ok;
        const char* line;
    };
    const QList<Case> cases = {
        {QStringLiteral(""), true, "Export Object (Feed):Postgres:Export Query SUCCESS!"},
        {QStringLiteral("relation does not exist"), false,
         "Export Object (Feed):Postgres:relation does not exist"},
        {QVariant(), false, "Export Object (Feed):Postgres:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScopedKeychain keychain;
        FakePlugin plugin;
        plugin.answer = c.answer;
        // The controller is given a raw pointer to the plug-in on the stack. Locals are destroyed
        // in reverse order, so the plug-in must be declared before the controller to outlive it.
        ScopedController controller(&plugin);
        LogCapture log;
        auto box = postgresBox({});
        box->setExportPostgresPassword("never-sent");
        box->handleDocumentDidStartProcessing();
        deliver(*box, "A", {dataObject("x")});
        box->handleDocumentDidEndProcessing();
        EXPECT_EQ(box->hasError(), !c.ok);
        EXPECT_TRUE(log.contains(c.line));
        // This has to be an ASSERT, since first() below may not be called on an empty list.
        ASSERT_EQ(plugin.requests.size(), 1);
        const QVariantMap request = plugin.requests.first();
        EXPECT_EQ(request.value("insertQuery"),
                  "INSERT INTO \"public\".\"items\" (\"A\") VALUES ('x');\n");
        EXPECT_EQ(request.value("user"), "pg");
        EXPECT_FALSE(request.contains("password"));
        // The password set above must show up neither as a request key nor anywhere in the joined
        // log text.
        EXPECT_FALSE(log.texts().join(' ').contains("never-sent"));
    }
}

TEST(PostgresExport, MissingPluginFails)
{
    ScopedController controller(nullptr);
    LogCapture log;
    auto box = postgresBox({});
    deliver(*box, "A", {dataObject("x")});
    box->handleDocumentDidEndProcessing();
    EXPECT_TRUE(box->hasError());
    EXPECT_TRUE(log.contains("Export Object (Feed):No Postgres Plugin Found."));
}

TEST(OutputExport, TextOfDataObjects)
{
    PrivateDefaults defaults;
    defaults.defaults().setIntegerForKey(4, "WKL Pref Key Default String Encoding");
    ConsoleCapture console;
    // A list of strings becomes one text with <br> between the items.
    EXPECT_EQ(BoxExportObject::formatBDObj(dataObject(strings({"a", "b", "c"}))), "a<br>b<br>c");
    EXPECT_EQ(BoxExportObject::formatBDObj(dataObject(QByteArray("caf\xc3\xa9"))), "caf\u00e9");
    // Checked before the undecodable bytes go in, so it shows that the two good conversions wrote
    // nothing to the console.
    EXPECT_TRUE(console.lines().isEmpty());
    EXPECT_EQ(BoxExportObject::formatBDObj(dataObject(QByteArray("\xff\xfe\xc3"))), "");
    EXPECT_TRUE(console.contains("Unable to convert Raw Data into ASCII String"));
    EXPECT_TRUE(console.contains("BoxExportObject:formatBDObj:ERROR:Can Convert To:"));
    // A bare string is not unwrapped: it gives an empty text and a different message from the one
    // for undecodable bytes.
    EXPECT_EQ(BoxExportObject::formatBDObj(QStringLiteral("not a data object")), "");
    EXPECT_TRUE(console.contains("Export Object:formatBDObj:ERROR:inBDO is not Box Data Object!"));
}

// Raw bytes read as any page is, whatever the default encoding: the charset they declare,
// else UTF-8 when they are valid UTF-8, else the default encoding.
TEST(OutputExport, RawBytesAreDecodedAsAPageIs)
{
    // The first two cases give the same reading of the bytes c3 a9 under different defaults, since
    // they are valid UTF-8. In the third the declared ISO-8859-1 wins over that, so the same two
    // bytes become two characters.
    const struct
    {
        int defaultEncoding;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {1, "c=\xc3\xa9", QStringLiteral("c=\u00e9")},
        {5, "c=\xc3\xa9 \xe6\x97\xa5", QStringLiteral("c=\u00e9 \u65e5")},
        {1, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xc3\xa9</a>",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\u00c3\u00a9</a>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        PrivateDefaults defaults;
        defaults.defaults().setIntegerForKey(c.defaultEncoding,
                                             "WKL Pref Key Default String Encoding");
        EXPECT_EQ(BoxExportObject::formatBDObj(dataObject(c.bytes)), c.text);
    }
}

BoxPtr upstreamBox(const QString& title, const QVariantList& values)
{
    auto box = std::make_shared<BoxBaseObj>();
    box->setTitle(title);
    box->setValueArray(values);
    return box;
}

TEST(OutputExport, AppleScriptTitlesBecomeQuotedTexts)
{
    struct Case
    {
        const char* name;
        QString script;
        QList<std::pair<QString, QString>> inputs;
        QString expected;
    };
    // In the last case A turns into "B" with its quotes, and that B stays as it is, while the B
    // written in the script turns into "b". Replacing one title after another over the whole text
    // would change the first one too.
    const QList<Case> cases = {
        {"case-insensitive, escaped",
         "say FEED & feed",
         {{"Feed", "a \"q\" \\ b"}},
         "say \"a \\\"q\\\" \\\\ b\" & \"a \\\"q\\\" \\\\ b\""},
        {"line feeds removed", "set x to Feed", {{"Feed", "one\ntwo"}}, "set x to \"onetwo\""},
        {"no mention runs unchanged", "beep", {{"Feed", "x"}}, "beep"},
        {"put-in text is not searched again",
         "A then B",
         {{"A", "B"}, {"B", "b"}},
         "\"B\" then \"b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = makeExportBox(QUILExportObjTypeKeyAppleScript);
        box->setExportAppleScript(c.script);
        // Holds a reference to every upstream box until the script has been built, so the result
        // does not depend on whether the connection keeps one.
        QList<BoxPtr> keep;
        for (const auto& [title, text] : c.inputs) {
            keep << upstreamBox(title, {dataObject(text)});
            box->addInConnection(keep.last());
        }
        EXPECT_EQ(AppleScriptExportWorker::appleScriptWithInputs(*box), c.expected);
    }
}

TEST(OutputExport, AppleScriptFailsWithoutAScriptService)
{
    LogCapture log;
    auto box = makeExportBox(QUILExportObjTypeKeyAppleScript);
    box->setExportAppleScript("beep");
    deliver(*box, "A", {dataObject("x")});
    box->handleDocumentDidEndProcessing();
    EXPECT_TRUE(log.contains("Export Object (Feed):AppleScript returned error:AppleScript Error"));
    EXPECT_TRUE(box->hasError());
}

// ---- Standard output, captured from a child: this test executable run with a mode ----

// In the child: one run of a Standard Out box, with the buffer option and a marker written
// to standard error after each delivery, so the parent can tell when bytes were written.
TEST(StdOutChild, Run)
{
    // The variable does two jobs: being set turns the test on, and its value, YES or NO, is the
    // buffer option given to the box.
    const QByteArray mode = qgetenv("QUILL_STDOUT_CHILD");
    if (mode.isEmpty())
        GTEST_SKIP() << "only run as a child";
    auto box = makeExportBox(QUILExportObjTypeKeyStdOut);
    box->setQUILExportObjectSettings(
        {{QUILExportObjSettingsKeyStdOutBuffer, QString::fromLatin1(mode)}});
    if (qEnvironmentVariableIsSet("QUILL_STDOUT_CHILD_CLOSED")) {
        // Standard output becomes a pipe whose reader has gone.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // With the only read end closed, a write to the pipe fails with EPIPE and raises SIGPIPE,
        // which ends a process that leaves the signal at its default.
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
    }
    box->handleDocumentDidStartProcessing();
    deliver(*box, "A", {dataObject("one"), dataObject("two"), dataObject("three")});
    // Sits between the two deliveries, so bytes of A found before it were written at once and
    // bytes found after it were held back.
    fprintf(stderr, "[pass]");
    fflush(stderr);
    deliver(*box, "B", {dataObject(QStringLiteral("caf\u00e9"))});
    box->handleDocumentDidEndProcessing();
    // Prints [end0] for a clean run and [end1] for a box with an error; no marker at all means the
    // child never got here.
    fprintf(stderr, "[end%d]", int(box->hasError()));
    fflush(stderr);
}

QByteArray runChild(const QByteArray& mode, QByteArray* err, bool closeOutput = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILL_STDOUT_CHILD", QString::fromLatin1(mode));
    // Turns off leak detection in the child, so that a leak report can't mix with the markers or
    // change how it exits.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    if (closeOutput)
        child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=StdOutChild.Run", "--gtest_brief=1", "--gtest_print_time=0"});
    child.waitForFinished(60000);
    *err = child.readAllStandardError();
    return child.readAllStandardOutput();
}

// What the child wrote before its "[pass]" marker, by comparing with a second child that
// interleaves standard output with standard error in one stream.
QByteArray mergedRun(const QByteArray& mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILL_STDOUT_CHILD", QString::fromLatin1(mode));
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    // Both streams share one channel here, so the order of the bytes shows the order in which they
    // were written.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=StdOutChild.Run"});
    child.waitForFinished(60000);
    return child.readAll();
}

TEST(StdOutExport, BufferedAndUnbufferedWriteTheSameBytesAtDifferentTimes)
{
    for (const char* mode : {"YES", "NO"}) {
        SCOPED_TRACE(mode);
        QByteArray err;
        const QByteArray out = runChild(mode, &err);
        // Only the export writes to standard output: the test runner's own report is
        // asked to stay brief, and anything else there would show here.
        EXPECT_TRUE(out.contains("onetwothreecafe") || out.contains("onetwothreecaf?"))
            << out.toStdString();
        EXPECT_TRUE(err.contains("[end0]")) << err.toStdString();
        const QByteArray merged = mergedRun(mode);
        const qsizetype pass = merged.indexOf("[pass]");
        const qsizetype first = merged.indexOf("onetwothree");
        // indexOf gives -1 for missing text, and -1 would count as coming first in the comparison
        // below, so both positions are checked beforehand.
        ASSERT_GE(pass, 0);
        ASSERT_GE(first, 0);
        // One comparison covers both modes: with NO the text must come before the marker, with YES
        // it must not.
        EXPECT_EQ(first < pass, QByteArray(mode) == "NO") << merged.toStdString();
    }
}

TEST(StdOutExport, ClosedOutputIsAFailureNotACrash)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILL_STDOUT_CHILD", "NO");
    env.insert("QUILL_STDOUT_CHILD_CLOSED", "1");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=StdOutChild.Run", "--gtest_brief=1"});
    child.waitForFinished(60000);
    // A child killed by a signal would report CrashExit, so this separates a failed write from a
    // process that died of it.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    const QByteArray err = child.readAllStandardError();
    EXPECT_TRUE(err.contains("[end1]")) << err.toStdString();
}

} // namespace
