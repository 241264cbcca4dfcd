/*
 * Tests the command line inside the test process, without starting a child. Argument lists go to
 * CommandLineRun::parse for the grammar, and documents go through CommandLineRun::execute, whose
 * printed lines are collected by a callback and whose optional status is compared. Most documents
 * are built from RecordingBox objects that are linked, written to a temporary folder and read back
 * by the run. Their journal and process hook are shared by all such boxes, so they have to be
 * reset between runs. The final test sends one document through AppController and HeadlessLaunch
 * and expects the same services from both.
 */
#include "app/desktop/AppController.h"
#include "app/launch/CommandLineRun.h"
#include "app/launch/HeadlessLaunch.h"

#include "document/DocumentFile.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/Reachability.h"

#include "tests/app/TestBundles.h"
#include "tests/support/DiagnosticLines.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/InvalidDocuments.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using Action = CommandLineRun::Action;

TEST(CommandLineRun, ArgumentGrammar)
{
    struct Case
    {
        QStringList arguments; // after the program's path
        Action action;
        QString path;
        bool debug;
    };
    // A refused or help request carries neither path nor debug flag, even when the arguments named
    // a document. A lone "-d" is still an ordinary launch, only with debugging switched on.
    const Case cases[] = {
        {{}, Action::OrdinaryLaunch, {}, false},
        {{"-psn_0_1234"}, Action::OrdinaryLaunch, {}, false},
        {{"-d"}, Action::OrdinaryLaunch, {}, true},
        {{"-f", "doc.quill", "-r"}, Action::Run, "doc.quill", false},
        {{"-r", "-f", "doc.quill"}, Action::Run, "doc.quill", false},
        {{"-f", "doc.quill", "-r", "-d"}, Action::Run, "doc.quill", true},
        {{"-f", "doc.quill", "-r", "-x"}, Action::IncorrectArguments, {}, false},
        {{"-r", "doc.quill", "-f"}, Action::IncorrectArguments, {}, false},
        {{"-f", "doc.quill"}, Action::IncorrectArguments, {}, false},
        {{"-x", "-y", "-z"}, Action::IncorrectArguments, {}, false},
        {{"-f", "doc.quill", "-r", "-h"}, Action::Help, {}, false},
        {{"--help"}, Action::Help, {}, false},
    };
    for (const Case& c : cases) {
        // parse expects the program's name in front, as in a real argument list. Without it the
        // first argument would be taken for the name.
        const CommandLineRun::Request request =
            CommandLineRun::parse(QStringList{"Quillmere"} + c.arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.action, c.action) << shown;
        EXPECT_EQ(request.path, c.path) << shown;
        EXPECT_EQ(request.debug, c.debug) << shown;
    }
}

TEST(CommandLineRun, SearchGrammar)
{
    struct Case
    {
        QStringList arguments;
        Action action;
        QString term;
        QString path;
    };
    // Unlike a refused run, a refused search keeps what was read up to then: "--search Lisbon"
    // still reports the term, and the row with one argument too many reports both term and path.
    const Case cases[] = {
        {{"--search", "Lisbon", "doc.quill"}, Action::Search, "Lisbon", "doc.quill"},
        // The term is taken as it stands, even when it looks like an option.
        {{"--search", "-h", "doc.quill"}, Action::Search, "-h", "doc.quill"},
        {{"--search", "two words", "doc.quill"}, Action::Search, "two words", "doc.quill"},
        {{"--search", "Lisbon"}, Action::IncorrectArguments, "Lisbon", {}},
        {{"--search", "a", "doc.quill", "more"}, Action::IncorrectArguments, "a", "doc.quill"},
    };
    for (const Case& c : cases) {
        const QStringList arguments = QStringList{"Quillmere"} + c.arguments;
        const CommandLineRun::Request request = CommandLineRun::parse(arguments);
        const std::string shown = c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.action, c.action) << shown;
        EXPECT_EQ(request.term, c.term) << shown;
        EXPECT_EQ(request.path, c.path) << shown;
        // A search is a window launch: the command line answers nothing itself.
        const std::optional<int> status = CommandLineRun::execute(arguments, [](const QString&) {});
        // An empty status means that the caller has to go on and open the window. The refused rows
        // do get a status, so the two outcomes cannot be confused. No file called doc.quill is
        // needed for either.
        EXPECT_EQ(status.has_value(), c.action != Action::Search) << shown;
    }
}

class CommandLineRunFile : public ::testing::Test
{
protected:
    // The state of RecordingBox is static and would otherwise carry over from one test to the
    // next.
    void SetUp() override { RecordingBox::startTest(); }
    // The hook may hold references to local variables of the test that set it, so it must not
    // outlive that test.
    void TearDown() override { RecordingBox::onAnyProcess() = nullptr; }

    QString write(const QString& name, const BoxList& boxes) const
    {
        // The run makes boxes of its own from these bytes. The tests therefore learn what happened
        // from the shared journal, not from the objects they built.
        return m_dir.writeFile(name, DocumentFile::dataOfBoxes(boxes));
    }
    // Puts the program's name in front and drops the lines of the call before, so m_printed shows
    // the latest call only.
    int execute(const QStringList& arguments)
    {
        m_printed.clear();
        const std::optional<int> status =
            CommandLineRun::execute(QStringList{"Quillmere"} + arguments,
                                    [this](const QString& line) { m_printed << line; });
        // Turns "no status" into -1, a value that none of the expected statuses has, so an
        // unanswered command line fails the comparison.
        return status.value_or(-1);
    }

    TempDir m_dir;
    QStringList m_printed;
};

TEST_F(CommandLineRunFile, FilesThatAreNoDocumentAreRefusedWithStatusTwo)
{
    for (const InvalidDocument& c : invalidDocuments()) {
        const QString path = m_dir.writeFile(QStringLiteral("bad.quill"), c.data);
        EXPECT_EQ(execute({"-f", path, "-r"}), CommandLineRun::Refused) << c.name;
        // Exactly one line for each refusal, which also makes the first() below valid.
        ASSERT_EQ(m_printed.size(), 1) << c.name;
        EXPECT_TRUE(
            m_printed.first().startsWith("Sorry, " + path + " is not a Quillmere document: "))
            << m_printed.first().toStdString();
    }
    EXPECT_EQ(execute({"-f", m_dir.filePath("absent.quill"), "-r"}), CommandLineRun::Refused);
    EXPECT_EQ(m_printed,
              QStringList{"Sorry, requested file not found: " + m_dir.filePath("absent.quill")});
    // A folder exists but is no file, and is refused like an absent document. Its message is not
    // compared, and the next call clears it.
    EXPECT_EQ(execute({"-f", m_dir.path(), "-r"}), CommandLineRun::Refused);
    EXPECT_EQ(execute({"-r", "x", "-f"}), CommandLineRun::Refused);
    EXPECT_EQ(m_printed,
              QStringList{
                  "Sorry, Incorrect Arguments (Please See Documentation):(Quillmere, -r, x, -f)"});
}

TEST_F(CommandLineRunFile, ACycleIsRefusedBeforeAnyBoxRuns)
{
    // The links run from S to A to B and back to A. S is not part of the loop, so the refusal has
    // to come from following the links onward, and A is the box the message names.
    auto source = RecordingBox::make("S", "Source");
    auto a = RecordingBox::make("A", "Processor");
    auto b = RecordingBox::make("B", "Processor");
    RecordingBox::connect(source, a);
    RecordingBox::connect(a, b);
    RecordingBox::connect(b, a);
    const QString path = write("loop.quill", {source, a, b});
    EXPECT_EQ(execute({"-f", path, "-r"}), CommandLineRun::Refused);
    EXPECT_EQ(
        m_printed,
        QStringList{"Sorry, the connections of " + path + " loop back to \"A\"; nothing was run."});
    // Not even a start message was sent. The check for loops comes before the boxes are told
    // anything, including S, which could have run.
    EXPECT_TRUE(RecordingBox::journal().isEmpty());
}

TEST_F(CommandLineRunFile, RunVisitsTheGraphAndAnswersItsStatus)
{
    // S feeds P, R and Rep, and P feeds E. Lone has no links, and Off is linked to R but disabled.
    auto s = RecordingBox::make("S", "Source");
    auto p = RecordingBox::make("P", "Processor");
    auto e = RecordingBox::make("E", "Export");
    auto r = RecordingBox::make("R", "Results");
    auto rep = RecordingBox::make("Rep", "Report");
    auto lone = RecordingBox::make("Lone", "Source");
    auto off = RecordingBox::make("Off", "Source");
    // Off still counts among the 7 objects and gets its start message, but the run never processes
    // it and prints no "Processing Source" line for it, as it does for Lone.
    off->setIsEnabled(false);
    RecordingBox::connect(s, p);
    RecordingBox::connect(p, e);
    RecordingBox::connect(s, r);
    RecordingBox::connect(s, rep);
    RecordingBox::connect(off, r);
    // The order of this list is the order of the start messages in the journal below.
    const QString path = write("doc.quill", {s, p, e, r, rep, lone, off});

    EXPECT_EQ(execute({"-f", path, "-r", "-d"}), CommandLineRun::Completed);
    // Results boxes get the source's title; the unconnected and the disabled source pass
    // nothing and end no pass; report boxes hear the end right after their loaded message.
    EXPECT_EQ(RecordingBox::journal(),
              (QStringList{"S:start", "P:start", "E:start", "R:start", "Rep:start", "Lone:start",
                           "Off:start", "S:process ", "P:process S-", "E:add P=S", "R:add S=S",
                           "R:process S-", "Rep:add S=S", "Rep:process S-", "R:pass", "Rep:loaded",
                           "Rep:end", "R:end", "E:end"}));
    // The byte count is read from the file because the size of the archive is not a fixed number.
    // The list is compared as a whole, so an extra debug line fails as well.
    EXPECT_EQ(m_printed,
              (QStringList{"Command Line Mode:Debug:Got " + QString::number(QFileInfo(path).size())
                               + " bytes of data from specified file, found 7 objects.",
                           "Command Line Mode:Debug:Processing 7 objects",
                           "Command Line Mode:Debug:Processing Source:S",
                           "Command Line Mode:Debug:NO Pending Loads",
                           "Command Line Mode:Debug:Calling Processor:S",
                           "Command Line Mode:Debug:Calling Source:S",
                           "Command Line Mode:Debug:Calling Report:S",
                           "Command Line Mode:Debug:Telling Results Pass Finished:S",
                           "Command Line Mode:Debug:Processing Source:Lone",
                           "Command Line Mode:Debug:Document Done:Success:YES - Done.",
                           "Completed processing " + path}));

    // A box that fails makes the status 1; the run still goes through every box.
    RecordingBox::journal().clear();
    // The failing box is picked by its title, since the boxes of the run are read from the file
    // and the test holds no pointer to them.
    RecordingBox::onAnyProcess() = [](RecordingBox& box) {
        if (box.title() == "P")
            box.setHasError(true);
    };
    EXPECT_EQ(execute({"-f", path, "-r"}), CommandLineRun::Errors);
    EXPECT_EQ(m_printed, QStringList{"There were errors during processing of " + path});
    // E:end is the last entry of a full journal, so finding it shows that the run went on to its
    // end after the failure in P. The journal was cleared before this run, so it cannot be an old
    // entry.
    EXPECT_TRUE(RecordingBox::journal().contains("E:end"));
}

// What a run learned is not written over a document saved by someone else meanwhile.
TEST_F(CommandLineRunFile, DocumentChangedOnDiskKeepsItsVersion)
{
    HttpTestServer server;
    ASSERT_TRUE(server.start());
    server.addRoute("/watch", HttpResponse::text(200, "page"));
    // A real source box, since only one of this kind learns something from its load that the run
    // will want to write back into the document.
    auto watch = std::make_shared<BoxSourceObject>();
    watch->setType(QStringLiteral("Source"));
    watch->setSubtype(QUILSourceObjTypeKeyLoadIfChanged);
    watch->setTitle(QStringLiteral("Watch"));
    watch->setSourceLoadIfChangedSettings({{"url", server.url("/watch")}});
    auto e = RecordingBox::make("E", "Export");
    RecordingBox::connect(watch, e);
    const QString path = write("watch.quill", {watch, e});
    // Another valid document with one box less, so its bytes differ from those the run has read.
    const QByteArray theirs = DocumentFile::dataOfBoxes({e});
    // The third argument is called with the run's boxes, after the document was read and before
    // anything is written back. Replacing the file at that moment plays the part of someone else
    // saving it. The fixture's own execute has no such argument.
    const std::optional<int> status = CommandLineRun::execute(
        {"Quillmere", "-f", path, "-r"}, [this](const QString& line) { m_printed << line; },
        [&](const BoxList&) { m_dir.writeFile("watch.quill", theirs); });
    // Failing to keep what was learned is reported but does not turn the run into a failed one.
    EXPECT_EQ(status, CommandLineRun::Completed);
    EXPECT_TRUE(m_printed.contains("Sorry, what Load If Changed learned was not kept in " + path
                                   + ": the document changed on disk since this run read it."))
        << m_printed.join('\n').toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so any write by the run, even one that merges both versions, would
    // be noticed.
    EXPECT_EQ(file.readAll(), theirs);
}

// The services a box reaches through the log sender's relay, as seen from inside a run.
struct SeenServices
{
    // Set once a box has got hold of the services. It separates a box that never reached them from
    // services that gave empty answers; the other fields start out empty so that each has to be
    // filled.
    bool asked = false;
    QVariant pluginAnswer;
    bool mysqlClient = false;
    QStringList userAgents;
    QStringList tags;
};

TEST_F(CommandLineRunFile, HeadlessRunHasTheServicesOfAWindowRun)
{
    // The window half answers a run whose document needs the desktop, the command-line half
    // every other: both start up alike and give the run the same services.
    using Launch = std::function<std::optional<int>(const QStringList&)>;
    const struct
    {
        const char* name;
        Launch launch;
    } launches[] = {
        {"window half",
         [](const QStringList& arguments) {
             // The window half is driven by hand in the order of a real start: initialize before
             // the controller is made, and applicationShouldTerminate after the run, as no event
             // loop does it here. HeadlessLaunch::answer covers all these steps in one call.
             AppController::initialize();
             AppController controller;
             const std::optional<int> status = controller.examineCommandLine(arguments);
             controller.applicationShouldTerminate();
             return status;
         }},
        {"command-line half",
         [](const QStringList& arguments) { return HeadlessLaunch::answer(arguments); }},
    };
    for (const auto& launch : launches) {
        SCOPED_TRACE(launch.name);
        // This and the settings after it hold for the whole process and are put back after the
        // launch. No ASSERT may stand in between, because it would leave the test before they are
        // restored.
        QStandardPaths::setTestModeEnabled(true);
        // A new store for each round, so both halves greet with "Session #1".
        PrivateDefaults store;
        TestBundles::clearJournal();
        PluginHost::setBuiltInPlugInsPath(TestBundles::assemblePluginFolder(m_dir, {"Good"}));
        const QString client = m_dir.writeFile("bin/mysql", QByteArray("#!/bin/sh\n"));
        QFile::setPermissions(client, QFile::ReadOwner | QFile::ExeOwner);
        // The socket path names a file that is never made, so a positive answer has to come from
        // the executable script written just above.
        AppController::setMySQLProbePaths(m_dir.filePath("no.sock"), {client});
        // A host name that needs no outside network, so that the start-up line can say YES on a
        // machine that is offline.
        setConnectivityTestHost("localhost");

        // A real plug-in source box beside a box that asks for every service itself.
        auto plugInSource = std::make_shared<BoxSourceObject>();
        plugInSource->setTitle("History");
        plugInSource->setType("Source");
        plugInSource->setSubtype("QUILTestPlugin");
        // The settings are filed under the plug-in's name, the same as the subtype. The name
        // "headless" comes back in the delivered text, which shows that this box's own settings
        // reached the plug-in.
        plugInSource->setBaseSettingsDict({{"QUILTestPlugin", QVariantMap{{"name", "headless"}}}});
        auto source = RecordingBox::make("S", "Source");
        auto results = RecordingBox::make("R", "Results");
        RecordingBox::connect(plugInSource, results);
        RecordingBox::connect(source, results);
        const QString path = write("services.quill", {plugInSource, source, results});
        SeenServices seen;
        QStringList delivered;
        // Called for the RecordingBox objects only, not for the plug-in source. The results box
        // notes what was delivered to it, and the box S asks for the services.
        RecordingBox::onAnyProcess() = [&seen, &delivered](RecordingBox& box) {
            if (box.type() == "Results") {
                // Items that are no BoxDataObj are skipped, so what S hands over leaves nothing in
                // the list and only the plug-in's text is kept.
                for (const QVariant& item : box.received.last().toList())
                    if (const auto data = BoxDataObj::fromVariant(item))
                        delivered << data->stringValue();
                return;
            }
            LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
            sender->sendDocUpdateNote();
            AppControllerServices* services = sender->appController();
            if (!services)
                return;
            seen.asked = true;
            // If the plug-in is missing, the cast gives null and the answer stays empty, which the
            // comparison after the run reports without a crash here.
            if (auto* plugin =
                    qobject_cast<QUILPlugin_Protocol*>(services->pluginWithName("QUILTestPlugin")))
                seen.pluginAnswer = plugin->doPlugin({{"name", box.title()}});
            seen.mysqlClient = services->mysqlClientAvailable();
            seen.userAgents = services->userAgents().keys();
            seen.tags = services->listOfTagsToRemove();
        };

        // Made right before the launch, so that the first line it collects is the first line of
        // the start-up.
        DiagnosticLines lines;
        const std::optional<int> status = launch.launch({"Quillmere", "-f", path, "-r"});
        // The hook refers to seen and delivered, which end with this round, so it is taken away as
        // soon as the run is over.
        RecordingBox::onAnyProcess() = {};
        PluginHost::setBuiltInPlugInsPath(QString());
        AppController::setMySQLProbePaths(
            QStringLiteral("/run/mysqld/mysqld.sock"),
            {QStringLiteral("/usr/bin/mysql"), QStringLiteral("/usr/bin/mariadb")});
        QStandardPaths::setTestModeEnabled(false);

        EXPECT_EQ(status, std::optional<int>(CommandLineRun::Completed));
        EXPECT_TRUE(lines.console.contains("Completed processing " + path));
        // The answers below mean something only if the box was reached, so the test stops here
        // when it was not.
        ASSERT_TRUE(seen.asked);
        EXPECT_EQ(seen.pluginAnswer.toString(), "plug-in text for S");
        EXPECT_EQ(delivered, QStringList{"plug-in text for headless"});
        EXPECT_TRUE(seen.mysqlClient);
        EXPECT_TRUE(seen.userAgents.contains("Quillmere"));
        EXPECT_FALSE(seen.tags.isEmpty());
        EXPECT_NE(seen.tags, QStringList{"Error loading tag list file!"});
        // The start-up lines come first, in their order.
        ASSERT_GE(lines.log.size(), 3);
        // Compared by position and not by search, because the order of the start-up lines is part
        // of what both halves have to share.
        EXPECT_TRUE(
            lines.log[0].startsWith("0:AppController:testOSVersion:DEBUG:isJaguarOrNewer:"));
        EXPECT_EQ(lines.log[1], "1:Welcome back to Quillmere (Session #1)");
        EXPECT_EQ(lines.log[2],
                  "2:"
                      + StringTable::localizedString("LogInfoConnectedToNet").replace("%@", "YES"));
        // The plug-ins are unloaded at the end, and the run counts as an orderly quit.
        EXPECT_TRUE(
            lines.log.contains("4:Thanks for using Quillmere! This was session: 1\n\n\n\n"));
        // Equal counts mean that the launch was matched by a proper end. A half that left out its
        // closing steps would be one short.
        EXPECT_EQ(store.defaults().objectForKey(WKLNumberOfTerminates).toLongLong(),
                  store.defaults().objectForKey(WKLNumberOfLaunches).toLongLong());
        EXPECT_TRUE(TestBundles::journal().contains("QUILTestPlugin:terminate"));
    }
}

} // namespace
