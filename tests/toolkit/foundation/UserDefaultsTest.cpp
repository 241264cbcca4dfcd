#include "toolkit/foundation/MakerWebServer.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/UserDefaults.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Values of every form the store must hand back unchanged after a relaunch, typed.
TEST(UserDefaults, ValuesKeepTheirTypeAcrossALaunch)
{
    struct Case
    {
        const char* key;
        QVariant value;
        QMetaType::Type type;
    };
    const QVariantMap nested{{"numbers", QVariantList{1, 2.5, true}},
                             {"flag", QStringLiteral("YES")},
                             {"inner", QVariantMap{{"deep", QVariantList{QVariantMap{{"x", 7}}}}}}};
    const Case cases[] = {
        {"integer", QVariant(qint64(14)), QMetaType::LongLong},
        {"real", QVariant(64.0), QMetaType::Double},
        {"fraction", QVariant(0.25), QMetaType::Double},
        {"boolean", QVariant(true), QMetaType::Bool},
        {"yes text", QVariant(QStringLiteral("YES")), QMetaType::QString},
        {"number text", QVariant(QStringLiteral("12")), QMetaType::QString},
        {"empty text", QVariant(QStringLiteral("")), QMetaType::QString},
        {"line feed", QVariant(QStringLiteral("\n")), QMetaType::QString},
        {"list", QVariant(QVariantList{QStringLiteral("a"), 3, QVariantList{false}}),
         QMetaType::QVariantList},
        {"empty list", QVariant(QVariantList()), QMetaType::QVariantList},
        {"dictionary", QVariant(nested), QMetaType::QVariantMap},
        {"empty dictionary", QVariant(QVariantMap()), QMetaType::QVariantMap},
        {"date", QVariant(QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC)),
         QMetaType::QDateTime},
        {"data", QVariant(QByteArray("\x00\x01\xff", 3)), QMetaType::QByteArray},
        {"key/with slash", QVariant(QStringLiteral("slash")), QMetaType::QString},
    };
    PrivateDefaults store(false);
    for (const Case& c : cases)
        store.defaults().setObjectForKey(c.value, QString::fromUtf8(c.key));
    store.relaunch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QVariant back = store.defaults().objectForKey(QString::fromUtf8(c.key));
        EXPECT_EQ(back.typeId(), int(c.type));
        EXPECT_EQ(back, c.value);
    }
    // Nested numbers are not turned into strings either.
    const QVariantMap dict = store.defaults().dictionaryForKey("dictionary");
    EXPECT_EQ(dict.value("numbers").toList().at(1).typeId(), int(QMetaType::Double));
    EXPECT_EQ(dict.value("numbers").toList().at(2).typeId(), int(QMetaType::Bool));
}

TEST(UserDefaults, TypedGettersReadEachForm)
{
    PrivateDefaults store(false);
    UserDefaults& d = store.defaults();
    d.setObjectForKey(QStringLiteral("YES"), "yes");
    d.setObjectForKey(QStringLiteral("NO"), "no");
    d.setObjectForKey(QStringLiteral("maybe"), "other");
    d.setBoolForKey(true, "true");
    d.setBoolForKey(false, "false");
    d.setIntegerForKey(3, "three");
    d.setDoubleForKey(2.75, "real");
    d.setObjectForKey(QVariantList{1}, "list");

    struct Case
    {
        const char* key;
        bool asBool;
        qint64 asInteger;
        QString asString;
    };
    const Case cases[] = {
        {"yes", true, 0, "YES"},   {"no", false, 0, "NO"},        {"other", false, 0, "maybe"},
        {"true", true, 1, "true"}, {"false", false, 0, "false"},  {"three", true, 3, "3"},
        {"real", true, 2, "2.75"}, {"list", false, 0, QString()}, {"missing", false, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(d.boolForKey(c.key), c.asBool);
        EXPECT_EQ(d.integerForKey(c.key), c.asInteger);
        EXPECT_EQ(d.stringForKey(c.key), c.asString);
    }
    EXPECT_TRUE(d.stringForKey("missing").isNull());
    EXPECT_FALSE(d.objectForKey("missing").isValid());
    EXPECT_EQ(d.arrayForKey("yes"), QVariantList());
    EXPECT_EQ(d.dictionaryForKey("list"), QVariantMap());
    EXPECT_DOUBLE_EQ(d.doubleForKey("real"), 2.75);

    // Storing nothing removes the value.
    d.setObjectForKey(QVariant(), "three");
    EXPECT_FALSE(d.hasStoredValue("three"));
}

TEST(UserDefaults, FreshStoreReadsTheRegisteredValues)
{
    PrivateDefaults store;
    UserDefaults& d = store.defaults();
    EXPECT_EQ(d.objectForKey(WKLPrefKeyObjectBoxSize), QVariant(64.0));
    EXPECT_EQ(d.objectForKey(WKLPrefKeyObjectBoxSize).typeId(), int(QMetaType::Double));
    EXPECT_EQ(d.stringForKey(WKLPrefKeyRunTestsAtStartup), "NO");
    EXPECT_FALSE(d.boolForKey(WKLPrefKeyRunTestsAtStartup));
    EXPECT_EQ(d.stringForKey(QUILPrefKeyDefaultDelimiter), "\n");
    EXPECT_EQ(d.stringForKey(WKLPrefKeyPreviewTmpFilePath),
              store.supportPath() + "/QuillmereTemp.html");
    // Registration is held in memory only.
    EXPECT_TRUE(d.storedKeys().isEmpty());
    // Keys the program writes at run time are not registered.
    EXPECT_FALSE(d.objectForKey(WKLNumberOfLaunches).isValid());
    EXPECT_FALSE(d.objectForKey(WKLPrefKeyInlineErrorMessages).isValid());
}

TEST(UserDefaults, StoredValueWinsAndSurvivesLaunchesAndRegistration)
{
    PrivateDefaults store;
    store.defaults().setDoubleForKey(80.0, WKLPrefKeyObjectBoxSize);
    store.defaults().setObjectForKey(QStringLiteral("YES"), WKLPrefKeyRunTestsAtStartup);
    EXPECT_EQ(store.defaults().doubleForKey(WKLPrefKeyObjectBoxSize), 80.0);
    store.relaunch(); // registers the table again
    EXPECT_EQ(store.defaults().objectForKey(WKLPrefKeyObjectBoxSize), QVariant(80.0));
    EXPECT_EQ(store.defaults().stringForKey(WKLPrefKeyRunTestsAtStartup), "YES");
    store.defaults().registerDefaults({{WKLPrefKeyObjectBoxSize, 10.0}});
    EXPECT_EQ(store.defaults().doubleForKey(WKLPrefKeyObjectBoxSize), 80.0);
    // Removing the stored value uncovers the registered one.
    store.defaults().removeObjectForKey(WKLPrefKeyObjectBoxSize);
    EXPECT_EQ(store.defaults().doubleForKey(WKLPrefKeyObjectBoxSize), 10.0);
}

TEST(UserDefaults, ResetDropsTheRegistrationButKeepsStoredValues)
{
    PrivateDefaults store;
    store.defaults().setObjectForKey(QStringLiteral("Menlo"), WKLPrefKeyObjectTitleFontName);
    UserDefaults::resetStandardUserDefaults();
    UserDefaults& d = UserDefaults::standardUserDefaults();
    EXPECT_EQ(d.stringForKey(WKLPrefKeyObjectTitleFontName), "Menlo");
    EXPECT_FALSE(d.objectForKey(WKLPrefKeyObjectBoxSize).isValid());
    EXPECT_FALSE(d.objectForKey(QUILPrefKeyDefaultDelimiter).isValid());
    // The canvas divides by the box size: it falls back to the registered size.
    EXPECT_EQ(objectBoxSize(d), 64.0);
}

TEST(UserDefaults, BoxSizeFallsBackWhenUnusable)
{
    struct Case
    {
        const char* name;
        QVariant stored;
        double expected;
    };
    const Case cases[] = {
        {"nothing", QVariant(), 64.0},
        {"a real", QVariant(72.5), 72.5},
        {"an integer", QVariant(qint64(48)), 48.0},
        {"a number text", QVariant(QStringLiteral("40")), 40.0},
        {"zero", QVariant(0.0), 64.0},
        {"negative", QVariant(-5.0), 64.0},
        {"not a number", QVariant(QStringLiteral("big")), 64.0},
        {"a list", QVariant(QVariantList{12}), 64.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateDefaults store(false);
        store.defaults().setObjectForKey(c.stored, WKLPrefKeyObjectBoxSize);
        EXPECT_EQ(objectBoxSize(store.defaults()), c.expected);
    }
}

// A run updates a counter on every page: the changes are read back at once but written
// together, once, after the event loop has been idle for the delay.
TEST(UserDefaults, ChangesAreSavedTogetherAfterAMoment)
{
    PrivateDefaults store(false);
    UserDefaults& d = store.defaults();
    d.registerDefaults({{"gone", QStringLiteral("registered")}});
    d.setObjectForKey(QStringLiteral("stored"), "gone");
    d.synchronize();

    for (qint64 i = 1; i <= 200; ++i)
        d.setIntegerForKey(d.integerForKey("counter") + 1, "counter");
    d.removeObjectForKey("gone");
    EXPECT_EQ(d.integerForKey("counter"), 200);
    EXPECT_EQ(d.stringForKey("gone"), "registered");
    EXPECT_FALSE(d.hasStoredValue("gone"));
    EXPECT_EQ(d.storedKeys(), QStringList{"counter"});
    // Nothing reached the store yet: another reader still sees the old state.
    EXPECT_FALSE(UserDefaults(store.storePath()).objectForKey("counter").isValid());

    QEventLoop loop;
    QTimer::singleShot(1500, &loop, &QEventLoop::quit);
    loop.exec();
    UserDefaults reader(store.storePath());
    EXPECT_EQ(reader.integerForKey("counter"), 200);
    EXPECT_FALSE(reader.hasStoredValue("gone"));
}

TEST(UserDefaults, UnreadableStoreReadsAsEmpty)
{
    TempDir dir;
    const QString broken = dir.writeFile("broken.store", QByteArray("\xff\x00garbage", 9));
    // Beyond any real store (64 MiB), without the disk for it.
    const QString huge = dir.writeFile("huge.store", QByteArray());
    ASSERT_TRUE(QFile::resize(huge, (qint64(64) << 20) + 1));
    for (const QString& path : {broken, huge}) {
        SCOPED_TRACE(path.toStdString());
        ConsoleCapture console;
        UserDefaults d(path);
        EXPECT_FALSE(d.objectForKey("anything").isValid());
        EXPECT_TRUE(console.contains("UserDefaults:readTypedStore:ERROR:"));
    }
}

// Processes that share one store, as runs sharing a home do: each adds to a count and keeps
// a key of its own, saving after every step.
TEST(UserDefaults, ProcessesSharingAStoreLoseNoChange)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.store"));
    {
        UserDefaults first(path);
        first.setObjectForKey(QStringLiteral("kept"), "before");
    }
    constexpr int Children = 8;
    constexpr int Steps = 5;
    std::vector<pid_t> children;
    for (int child = 0; child < Children; ++child) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            UserDefaults d(path);
            d.holdSaves();
            for (int step = 1; step <= Steps; ++step) {
                d.incrementIntegerForKey("counter");
                d.setIntegerForKey(step, QStringLiteral("child-%1").arg(child));
                d.releaseSaves();
                d.holdSaves();
            }
            d.releaseSaves();
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const UserDefaults reader(path);
    EXPECT_EQ(reader.integerForKey("counter"), Children * Steps);
    EXPECT_EQ(reader.stringForKey("before"), "kept");
    for (int child = 0; child < Children; ++child)
        EXPECT_EQ(reader.integerForKey(QStringLiteral("child-%1").arg(child)), Steps) << child;
}

// Two sessions that read the store at the same moment, then save one after the other: the
// second applies its own changes to what the first wrote.
TEST(UserDefaults, ASaveAppliesOnlyItsOwnChangesToTheStoreOnDisk)
{
    struct Case
    {
        const char* name;
        std::function<void(UserDefaults&)> first, second;
        std::function<void(const UserDefaults&)> check;
    };
    const std::vector<Case> cases = {
        {"steps add up", [](UserDefaults& d) { d.incrementIntegerForKey("n", 3); },
         [](UserDefaults& d) { d.incrementIntegerForKey("n", 2); },
         [](const UserDefaults& d) { EXPECT_EQ(d.integerForKey("n"), 15); }},
        {"an untouched key keeps the other's value",
         [](UserDefaults& d) { d.setObjectForKey(QStringLiteral("new"), "k"); },
         [](UserDefaults& d) { d.setObjectForKey(QStringLiteral("other"), "z"); },
         [](const UserDefaults& d) {
             EXPECT_EQ(d.stringForKey("k"), "new");
             EXPECT_EQ(d.stringForKey("z"), "other");
         }},
        {"a floor never lowers a higher count",
         [](UserDefaults& d) { d.incrementIntegerForKey("n", 20); },
         [](UserDefaults& d) { d.raiseIntegerForKeyTo(12, "n"); },
         [](const UserDefaults& d) { EXPECT_EQ(d.integerForKey("n"), 30); }},
        {"a step after a floor counts from the floor",
         [](UserDefaults& d) { d.removeObjectForKey("k"); },
         [](UserDefaults& d) {
             d.raiseIntegerForKeyTo(40, "n");
             d.incrementIntegerForKey("n", 2);
         },
         [](const UserDefaults& d) {
             EXPECT_EQ(d.integerForKey("n"), 42);
             EXPECT_FALSE(d.hasStoredValue("k"));
         }},
        {"a removal wins over the other's count",
         [](UserDefaults& d) { d.incrementIntegerForKey("n"); },
         [](UserDefaults& d) { d.removeObjectForKey("n"); },
         [](const UserDefaults& d) { EXPECT_FALSE(d.hasStoredValue("n")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.store"));
        {
            UserDefaults seed(path);
            seed.setIntegerForKey(10, "n");
            seed.setObjectForKey(QStringLiteral("old"), "k");
        }
        UserDefaults first(path);
        UserDefaults second(path);
        c.first(first);
        c.second(second);
        first.synchronize();
        second.synchronize();
        c.check(UserDefaults(path));
        // The second session now reads what both wrote.
        c.check(second);
    }
}

TEST(UserDefaults, HeldSavesAndUnchangedValuesWriteNothing)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("held.store"));
    const auto inode = [&path] {
        struct stat info
        { };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
    };
    UserDefaults d(path);
    d.holdSaves();
    d.setObjectForKey(QStringLiteral("value"), "key");
    d.synchronize();
    EXPECT_FALSE(UserDefaults(path).objectForKey("key").isValid());
    d.releaseSaves();
    EXPECT_EQ(UserDefaults(path).stringForKey("key"), "value");

    const auto written = inode();
    ASSERT_NE(written, 0u);
    d.setObjectForKey(QStringLiteral("value"), "key");
    d.synchronize();
    EXPECT_EQ(inode(), written); // the same value again: the file is not replaced
    d.setObjectForKey(QStringLiteral("changed"), "key");
    d.synchronize();
    EXPECT_NE(inode(), written);
}

TEST(PreferenceKeys, EveryRegisteredKeyHasItsValue)
{
    struct Case
    {
        const QString& constant;
        const char* key;
        QVariant value;
    };
    const QString support = QStringLiteral("/home/u/.local/share/Quillmere");
    const Case cases[] = {
        {WKLPrefKeyToolbarPresets, "Toolbar Presets", QVariantMap()},
        {WKLPrefKeyShowAllConnections, "Show All Connections", "YES"},
        {WKLPrefKeyObjectBoxSize, "Pref Key Box Size", 64.0},
        {WKLPrefKeyObjectTitleFontName, "Font Name", "Helvetica"},
        {WKLPrefKeyObjectTitleFontSize, "Font Size", 14},
        {QUILPrefKeyDefaultSound, "Pref Key Default Sound", "Glass"},
        {QUILPrefKeyShouldUseSound, "Pref Key Use Sound", "YES"},
        {WKLPrefKeyObjectBoxIconSet, "Pref Key Box Icon Set", 2},
        {WKLPrefKeyGoogleKey, "Pref Key Google Key", ""},
        {WKLPrefKeyGoogleQueriesMax, "Pref Key Google Queries Max", 25},
        {WKLPrefKeyGoogleQueries, "Pref Key Google Queries", QVariantList()},
        {WKLPrefKeySourceOverallTimeout, "Pref Key Source Overall Timeout", 600},
        {WKLPrefKeyURLLoadTimeout, "Pref Key URL Load Timeout", 180},
        {QUILPrefKeyURLLoadSizeLimit, "QUIL Pref Key URL Load Size Limit", 536870912LL},
        {QUILPrefKeyDocumentSizeLimit, "QUIL Pref Key Document Size Limit", 268435456LL},
        {QUILPrefKeyDelayBetweenURLLoads, "Pref Key Delay Between URL Loads", 0.0},
        {WKLPrefKeyPreviewTmpFilePath, "Pref Key Preview Temp File Path",
         support + "/QuillmereTemp.html"},
        {WKLPrefKeyPreviewBrowserName, "Pref Key Preview Browser Name", "Safari"},
        {WKLPrefKeyGoogleQueriesDailyCount, "Pref Key Google Queries Daily Count", 0},
        {WKLPrefKeyNewUntitledAtStartup, "WKL Pref Key New Untitled At Startup", "YES"},
        {WKLPrefKeyShowHintsAtStartup, "WKL Pref Key Show Hints At Startup", "YES"},
        {WKLPrefKeyRunTestsAtStartup, "WKL Pref Key Run Tests At Startup", "NO"},
        {WKLPrefKeyShowLogWindowAtStartup, "WKL Pref Key Show Log Window At Startup", "YES"},
        {WKLDefaultStringEncoding, "WKL Pref Key Default String Encoding", 1},
        {QUILPrefKeyDefaultDelimiter, "QUIL Pref Key Default Delimiter", "\n"},
        {QUILPrefKeyShouldLogToFile, "QUIL Pref Key Should Log To File", "NO"},
        {QUILPrefKeyLogFilePath, "QUIL Pref Key Log File Path", defaultLogFolderPath()},
        {QUILPrefKeyPostgresPluginAvailable, "QUIL Pref Key Postgres Client Available", "NO"},
        {QUILPrefKeyWebCommandParserURL, "QUIL Pref Key Web Command Parser URL",
         "http://yubnub.org/parser/parse"},
        {QUILPrefKeyWebCommandServiceName, "QUIL Pref Key Web Command Service Name", "YubNub"},
        {QUILPrefKeyMakerWebServerURL, "QUIL Pref Key Maker Web Server URL", ""},
    };
    const QVariantMap table = applicationDefaults(support);
    EXPECT_EQ(table.size(), qsizetype(std::size(cases)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.constant, QString::fromUtf8(c.key));
        ASSERT_TRUE(table.contains(c.constant));
        EXPECT_EQ(table.value(c.constant), c.value);
        EXPECT_EQ(table.value(c.constant).typeId(), c.value.typeId());
    }
    // Without a support folder the preview path cannot be formed.
    EXPECT_FALSE(applicationDefaults(QString()).contains(WKLPrefKeyPreviewTmpFilePath));
}

TEST(PreferenceKeys, SoundDependsOnTheWholeToolkitVersion)
{
    EXPECT_EQ(defaultSoundForToolkitVersion(662.9), "Temple");
    EXPECT_EQ(defaultSoundForToolkitVersion(663.0), "Glass");
    EXPECT_EQ(defaultSoundForToolkitVersion(663.7), "Glass");
}

TEST(PreferenceKeys, LogFolderIsTheStateFolder)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const bool hadSaved = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/var/tmp/state");
    EXPECT_EQ(defaultLogFolderPath(), "/var/tmp/state/Quillmere/");
    qputenv("XDG_STATE_HOME", "relative/not/allowed");
    EXPECT_EQ(defaultLogFolderPath(), QDir::homePath() + "/.local/state/Quillmere/");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(defaultLogFolderPath(), QDir::homePath() + "/.local/state/Quillmere/");
    if (hadSaved)
        qputenv("XDG_STATE_HOME", saved);
}

} // namespace
