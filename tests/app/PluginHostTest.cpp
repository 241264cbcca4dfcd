/*
 * Assembles folders of small test bundles, points PluginHost at them and compares what a load and
 * an unload leave behind: registered instances, bundle records, console, log and splash lines, and
 * the libraries still mapped into the process. The plug-in path is static state of PluginHost and
 * has to be set before handleLoadPlugins runs. The bundles report the calls they get in a journal
 * that outlives a single test, so it is cleared before each test and again before the unload is
 * measured. The expected lists are exact and ordered, so a line added, lost or moved in the host
 * fails a test.
 */
#include "app/launch/PluginHost.h"

#include "toolkit/foundation/PreferenceKeys.h"

#include "tests/app/TestBundles.h"
#include "tests/support/DiagnosticLines.h"
#include "tests/support/PrivateDefaults.h"

#include <QPointer>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

// The hosts are locals of the test bodies, so they are gone before TearDown resets the path and
// before the folder and the defaults below are destroyed.
class PluginHostTest : public ::testing::Test
{
protected:
    void SetUp() override { TestBundles::clearJournal(); }
    // The path is static: left alone, it would still name this test's folder when the next test
    // starts.
    void TearDown() override { PluginHost::setBuiltInPlugInsPath(QString()); }

    // The returned folder is what the tests build their expected paths and messages from.
    QString useBundles(const QStringList& names)
    {
        const QString folder = TestBundles::assemblePluginFolder(m_dir, names);
        PluginHost::setBuiltInPlugInsPath(folder);
        return folder;
    }
    static bool isLoaded(const QString& library)
    {
        // RTLD_NOLOAD maps nothing: it gives a handle only when the library is already in the
        // process. That handle counts as one more reference, so it is closed at once; otherwise
        // the question itself would keep the library loaded and the checks after unloading would
        // fail.
        void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    }

    TempDir m_dir;
    PrivateDefaults m_store;
};

TEST_F(PluginHostTest, GoodBundlesLoadWhileBrokenOnesAreLoggedAndSkipped)
{
    // Thirteen bundles, of which Good and Second load. The names are in alphabetical order and the
    // expected lines below follow it, so a new bundle has to be added at its place in each list.
    const QString folder =
        useBundles({"BadLibrary", "Good", "InitOnceNil", "MissingLibrary", "NilInstance", "NoInfo",
                    "NoPrincipal", "NotAClass", "NotAdopting", "RefusesInit", "Second",
                    "UnknownClass", "WrongVersion"});
    DiagnosticLines lines;
    QStringList splash;
    PluginHost host;
    host.handleLoadPlugins([&splash](const QString& line) { splash << line; });

    EXPECT_EQ(host.pluginNames(), (QStringList{"QUILTestPlugin", "QUILSecondTestPlugin"}));
    const QString error = QStringLiteral("AppController:handleLoadPlugins:ERROR:Plugin %1 ");
    // BadLibrary and MissingLibrary have no line here, as their failure shows in the log alone.
    // NoPrincipal gives the line about the nil name and UnknownClass the one about NoSuchClass.
    EXPECT_EQ(
        lines.console,
        (QStringList{
            error.arg("InitOnceNilPlugin") + "couldn't initialize plugin class",
            error.arg("NilInstancePlugin") + "is nil",
            "AppController:handleLoadPlugins:ERROR loading plugin:" + folder + "/NoInfo.plugin",
            "pluginName was nil...",
            error.arg("NotAClassPlugin") + "isn't NSObject",
            error.arg("NotAdoptingPlugin") + "didn't conform to protocol",
            error.arg("RefusesInitPlugin") + "couldn't initialize plugin class",
            "Class from string NoSuchClass was nil.",
            error.arg("WrongVersionPlugin") + "didn't conform to protocol",
        }));
    const QString incompatible =
        QStringLiteral("5:Error loading plug-in: %1 (incompatible version?)");
    // NoInfo, NoPrincipal and UnknownClass have no line in this list; the console lines above are
    // their only trace.
    EXPECT_EQ(lines.log,
              (QStringList{
                  "5:Plugin did not load:org.quillmere.test.BadLibrary",
                  "4:Loaded Plugin: QUILTestPlugin",
                  incompatible.arg("InitOnceNilPlugin"),
                  "5:Plugin did not load:org.quillmere.test.MissingLibrary",
                  incompatible.arg("NilInstancePlugin"),
                  incompatible.arg("NotAClassPlugin"),
                  incompatible.arg("NotAdoptingPlugin"),
                  incompatible.arg("RefusesInitPlugin"),
                  "4:Loaded Plugin: QUILSecondTestPlugin",
                  incompatible.arg("WrongVersionPlugin"),
                  "2:Loaded 2 plugins",
              }));
    EXPECT_EQ(splash,
              (QStringList{"Loaded Plugin: QUILTestPlugin", "Loaded Plugin: QUILSecondTestPlugin",
                           "Loaded 2 Plugins"}));
    // One record per bundle whose library opened: a refused one keeps the line it was logged
    // with.
    QStringList running;
    // Collected in bundle order, so the refusals can be compared with the console lines as a list.
    QStringList refusals;
    for (const PluginHost::Plugin& plugin : host.bundles()) {
        if (plugin.state == PluginHost::Plugin::State::Running)
            running << plugin.name;
        else
            refusals << plugin.error;
    }
    EXPECT_EQ(running, host.pluginNames());
    QStringList opened = lines.console;
    // The line of NoInfo is dropped because no library was opened for it and so no record exists.
    // Nine console lines less this one leave eight refusals, beside the two running plug-ins.
    opened.removeIf([](const QString& line) {
        return line.startsWith("AppController:handleLoadPlugins:ERROR loading plugin:");
    });
    EXPECT_EQ(refusals, opened);

    // A class that does not declare the protocol is never asked to initialise; one whose
    // instance is nil is asked a second time to name the failure.
    const QStringList journal = TestBundles::journal();
    EXPECT_FALSE(journal.join('\n').contains("WrongVersionPlugin"));
    EXPECT_EQ(journal.filter("InitOnceNilPlugin:initialize").size(), 2);
    EXPECT_EQ(journal.filter("NilInstancePlugin:initialize").size(), 2);
    EXPECT_EQ(journal.filter("NotAdoptingPlugin:").size(), 2);
    EXPECT_TRUE(journal.contains("QUILTestPlugin:initialize:Good.plugin"));

    QObject* good = host.pluginWithName("QUILTestPlugin");
    ASSERT_NE(good, nullptr);
    QUILPlugin_Protocol* protocol = qobject_cast<QUILPlugin_Protocol*>(good);
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->doPlugin({{"name", "x"}}).toString(), "plug-in text for x");
    EXPECT_EQ(host.plugins(), (QList<QObject*>{good, host.pluginWithName("QUILSecondTestPlugin")}));
    // A refused plug-in is as unreachable by its name as one that was never there.
    EXPECT_EQ(host.pluginWithName("NotAdoptingPlugin"), nullptr);
    EXPECT_EQ(host.pluginWithName("NeverRegistered"), nullptr);
    EXPECT_EQ(m_store.defaults().stringForKey(QUILPrefKeyPostgresPluginAvailable), "NO");

    // Unloading terminates only the registered classes, which release their instances, and
    // closes every library the host opened.
    const QStringList libraries = {
        folder + "/Good.plugin/Contents/Linux/libquil_test_plugin.so",
        folder + "/NotAdopting.plugin/Contents/Linux/libquil_test_plugin.so",
        folder + "/NoPrincipal.plugin/Contents/Linux/libquil_test_plugin.so"};
    // Two of these three bundles were refused, yet their libraries stay open until the unload.
    for (const QString& library : libraries)
        EXPECT_TRUE(isLoaded(library)) << library.toStdString();
    // A QPointer turns null when its object is destroyed. The plain pointers good and protocol
    // dangle after the unload and must not be used below it.
    QPointer<QObject> instance = good;
    TestBundles::clearJournal();
    host.handleUnloadPlugins();
    EXPECT_EQ(TestBundles::journal(),
              (QStringList{"QUILTestPlugin:terminate", "QUILSecondTestPlugin:terminate"}));
    EXPECT_TRUE(instance.isNull());
    EXPECT_TRUE(host.plugins().isEmpty());
    EXPECT_EQ(host.pluginWithName("QUILTestPlugin"), nullptr);
    for (const PluginHost::Plugin& plugin : host.bundles())
        EXPECT_NE(plugin.state, PluginHost::Plugin::State::Running) << plugin.name.toStdString();
    for (const QString& library : libraries)
        EXPECT_FALSE(isLoaded(library)) << library.toStdString();
    // Unloading twice (the controller's end after the terminate request) does nothing more.
    host.handleUnloadPlugins();
    EXPECT_TRUE(TestBundles::journal().size() == 2);
}

TEST_F(PluginHostTest, FolderCountsAndThePostgresFlag)
{
    // The splash field is compared with the last line alone, the total; the lines before it are
    // not checked here.
    struct Case
    {
        const char* name;
        bool folder;
        QStringList bundles;
        QStringList console;
        QStringList log;
        QString splash;
        QString postgres;
    };
    // A missing folder is told on the console and an empty one in the log, while the splash reads
    // the same for both. The database plug-in comes last: the defaults are shared by the cases, so
    // its YES cannot be what an earlier case reads.
    const Case cases[] = {
        {"no folder",
         false,
         {},
         {"AppController:handleLoadPlugins:NO folderPath"},
         {},
         "No Plugins Loaded",
         "NO"},
        {"empty folder", true, {}, {}, {"2:No plugins to load."}, "No Plugins Loaded", "NO"},
        {"one plug-in",
         true,
         {"Good"},
         {},
         {"4:Loaded Plugin: QUILTestPlugin", "2:Loaded 1 plugin"},
         "Loaded 1 Plugin",
         "NO"},
        {"the database plug-in",
         true,
         {"Postgres"},
         {},
         {"4:Loaded Plugin: QUILPostgresPlugin", "2:Loaded 1 plugin"},
         "Loaded 1 Plugin",
         "YES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder)
            useBundles(c.bundles);
        else
            PluginHost::setBuiltInPlugInsPath(m_dir.filePath("absent"));
        DiagnosticLines lines;
        QStringList splash;
        PluginHost host;
        host.handleLoadPlugins([&splash](const QString& line) { splash << line; });
        EXPECT_EQ(lines.console, c.console);
        EXPECT_EQ(lines.log, c.log);
        // Stops here on an empty list, because last() needs at least one element.
        ASSERT_FALSE(splash.isEmpty());
        EXPECT_EQ(splash.last(), c.splash);
        EXPECT_EQ(m_store.defaults().stringForKey(QUILPrefKeyPostgresPluginAvailable), c.postgres);
        // The next case assembles its bundles in the same folder. Without this, Good would still
        // lie beside Postgres and the count would be 2 instead of 1.
        QDir(m_dir.filePath("PlugIns")).removeRecursively();
    }
}

// Three steps up from Contents/Linux lead to the plug-in folder, and the rest of the name leads
// back to the library of this same bundle. The file exists and is loadable, so the refusal comes
// from the name and not from a missing file.
TEST_F(PluginHostTest, LibraryNamedOutsideTheBundleIsNotLoaded)
{
    const QString folder = useBundles({"Good"});
    const QString plist = folder + "/Good.plugin/Contents/Info.plist";
    QFile file(plist);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray info = file.readAll();
    file.close();
    // An executable name that climbs out of the bundle to a real library.
    info.replace("<string>libquil_test_plugin.so</string>",
                 "<string>../../../Good.plugin/Contents/Linux/libquil_test_plugin.so</string>");
    // If the text to replace were not found, info would be unchanged, Good would load and the
    // check for an empty plug-in list would fail, so a changed plist template cannot slip by.
    m_dir.writeFile("PlugIns/Good.plugin/Contents/Info.plist", info);
    DiagnosticLines lines;
    PluginHost host;
    host.handleLoadPlugins();
    EXPECT_TRUE(host.plugins().isEmpty());
    EXPECT_TRUE(lines.log.contains("5:Plugin did not load:org.quillmere.test.Good"));
}

} // namespace
