/*
 * Tests an export box along the routes its state takes: the archive, the settings map written for
 * each subtype, and the keychain for database passwords. filledBox() supplies values away from the
 * defaults, which are then written, read back and compared. The file lifetime count travels
 * through the user defaults instead of the archive, and passwords are found by user, host and
 * port, so tests that depend on either set up PrivateDefaults or ScopedKeychain before they build
 * a box. Two archive tests also change the class version in a shared registry and must put it back
 * before reading.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/SettingsTable.h"
#include "tests/engine/exports/ExportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

// A box with every archived field away from its default.
std::shared_ptr<BoxExportObject> filledBox()
{
    auto box = makeExportBox(WCKExportObjTypeKeyMySQL, QStringLiteral("Everything"));
    box->setExportPathStr(QStringLiteral("~/out"));
    box->setExportNameMethod(2);
    box->setExportNameStr(QStringLiteral("name"));
    box->setExportModMethod(1);
    box->setExportModStr(QStringLiteral("_mod"));
    box->setExportExtensionStr(QStringLiteral(".csv"));
    box->setExportReturnMethod(2);
    box->setExportEncodingMethod(3);
    box->setExportOverwriteOK(true);
    box->setExportShouldAppend(true);
    box->setExportPrependInfo(true);
    // Zero is the unusual value here, since a new box starts at 1.
    box->setExportFileOutputMethod(0);
    box->setExportMySQLHost(QStringLiteral("db.local"));
    box->setExportMySQLPort(QStringLiteral("3307"));
    box->setExportMySQLSocket(QStringLiteral("/tmp/s"));
    // Together with the host and port above, this user forms the account a MySQL password is filed
    // under. Changing any of the three on a box makes it look for a different keychain item.
    box->setExportMySQLUser(QStringLiteral("ann"));
    box->setExportMySQLBatchSize(5);
    box->setExportMySQLDB(QStringLiteral("shop"));
    box->setExportMySQLTable(QStringLiteral("items"));
    box->setExportMySQLIncludeURL(true);
    box->setExportMySQLIncludeURLField(QStringLiteral("url"));
    box->setExportMySQLIncludeProcPath(true);
    box->setExportMySQLIncludeProcPathField(QStringLiteral("path"));
    box->setExportMySQLEntryMethod(1);
    box->setExportMySQLSingleDelimMethod(3);
    box->setExportMySQLMultipleMismatchMethod(2);
    box->setExportAppleScript(QStringLiteral("display dialog Feed"));
    // Read, extended and written back, so the map given to the setter holds the default entries as
    // well as the new table.
    QVariantMap postgres = box->exportPostgresSettings();
    postgres.insert(QStringLiteral("table"), QStringLiteral("t"));
    box->setExportPostgresSettings(postgres);
    // Both options are YES in a new box, so NO is what shows that they were carried over.
    box->setQUILExportObjectSettings(
        {{QUILExportObjSettingsKeyMySQLQuoteValues, QStringLiteral("NO")},
         {QUILExportObjSettingsKeyStdOutBuffer, QStringLiteral("NO")}});
    return box;
}

// Every archived field, as text, so two boxes compare in one assertion.
QStringList archivedFields(const BoxExportObject& b)
{
    // Title, password, lifetime count and the two dictionaries are not in this list, so tests
    // check them separately. QString treats null and empty as equal in a comparison, so this list
    // cannot tell one from the other. A new archived field has to be added here and in filledBox()
    // to be covered.
    return {b.exportPathStr(),
            QString::number(b.exportNameMethod()),
            b.exportNameStr(),
            QString::number(b.exportModMethod()),
            b.exportModStr(),
            b.exportExtensionStr(),
            QString::number(b.exportReturnMethod()),
            QString::number(b.exportEncodingMethod()),
            QString::number(b.exportOverwriteOK()),
            QString::number(b.exportShouldAppend()),
            QString::number(b.exportPrependInfo()),
            QString::number(b.exportFileOutputMethod()),
            b.exportMySQLHost(),
            b.exportMySQLPort(),
            b.exportMySQLSocket(),
            b.exportMySQLUser(),
            QString::number(b.exportMySQLBatchSize()),
            b.exportMySQLDB(),
            b.exportMySQLTable(),
            QString::number(b.exportMySQLIncludeURL()),
            b.exportMySQLIncludeURLField(),
            QString::number(b.exportMySQLIncludeProcPath()),
            b.exportMySQLIncludeProcPathField(),
            QString::number(b.exportMySQLEntryMethod()),
            QString::number(b.exportMySQLSingleDelimMethod()),
            QString::number(b.exportMySQLMultipleMismatchMethod()),
            b.exportAppleScript()};
}

TEST(ExportModel, NewBoxHasTheDocumentedDefaults)
{
    PrivateDefaults defaults;
    // Must come before the box is built, because the constructor reads the count from the
    // defaults. The 41 expected below can then have come from nowhere else.
    defaults.defaults().setIntegerForKey(41, WKLPrefKeyExportFileLifetimeCount);
    BoxExportObject box;
    EXPECT_EQ(box.exportExtensionStr(), ".txt");
    EXPECT_EQ(box.exportReturnMethod(), 1);
    EXPECT_EQ(box.exportFileOutputMethod(), 1);
    EXPECT_EQ(box.exportMySQLBatchSize(), 1);
    EXPECT_EQ(box.exportMySQLSingleDelimMethod(), 2);
    EXPECT_EQ(box.exportFileOutputLifetimeCount(), 41);
    EXPECT_FALSE(box.exportOverwriteOK() || box.exportShouldAppend() || box.exportPrependInfo()
                 || box.exportMySQLIncludeURL() || box.exportMySQLIncludeProcPath());
    EXPECT_TRUE(box.exportPathStr().isEmpty() && !box.exportPathStr().isNull());
    // The whole map is compared, so an additional key fails as well as a missing one. Keys are
    // matched exactly as spelt.
    EXPECT_EQ(box.exportPostgresSettings(),
              (QVariantMap{{"shouldSingleQuote", 1},
                           {"entryMethod", "Multiple Entry, Handle Mismatches by"},
                           {"mutlipleEntryMismatchMethod", "Ignoring"}}));
    EXPECT_EQ(box.QUILExportObjectSettings(),
              (QVariantMap{{QUILExportObjSettingsKeyMySQLQuoteValues, "YES"},
                           {QUILExportObjSettingsKeyStdOutBuffer, "YES"}}));
    EXPECT_EQ(box.curResult(), nullptr);
    EXPECT_EQ(box.resultsMan(), nullptr);
}

TEST(ExportModel, ExtensionNoneIsStoredEmpty)
{
    BoxExportObject box;
    // The setter turns the text "(none)" into an empty extension. Other values are kept as given,
    // with their leading dot.
    box.setExportExtensionStr(QStringLiteral("(none)"));
    EXPECT_EQ(box.exportExtensionStr(), "");
    box.setExportExtensionStr(QStringLiteral(".rdf"));
    EXPECT_EQ(box.exportExtensionStr(), ".rdf");
}

TEST(ExportModel, ArchiveRoundTripKeepsEveryFieldAndReadsTheCountFromDefaults)
{
    // Both fixtures precede filledBox(): the constructor already reads the defaults, and the
    // password set below goes to the keychain.
    PrivateDefaults defaults;
    ScopedKeychain keychain;
    auto box = filledBox();
    box->setExportMySQLPassword(QStringLiteral("secret"));
    box->setExportFileOutputLifetimeCount(7);
    const QByteArray bytes = Archiver::archivedDataWithRootObject(box);
    // Archiving has a side effect: the box's count of 7 is stored in the defaults.
    EXPECT_EQ(defaults.defaults().integerForKey(WKLPrefKeyExportFileLifetimeCount), 7);
    EXPECT_FALSE(bytes.contains("secret"));

    // Changed between writing and reading to tell the two sources apart. A count of 7 afterwards
    // would have come from the archive, while 12 comes from the defaults at the time of reading.
    defaults.defaults().setIntegerForKey(12, WKLPrefKeyExportFileLifetimeCount);
    auto back = std::dynamic_pointer_cast<BoxExportObject>(
        Unarchiver::unarchiveArchivableObjectWithData(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(archivedFields(*back), archivedFields(*box));
    EXPECT_EQ(back->exportPostgresSettings(), box->exportPostgresSettings());
    EXPECT_EQ(back->QUILExportObjectSettings(), box->QUILExportObjectSettings());
    EXPECT_EQ(back->exportFileOutputLifetimeCount(), 12);
    EXPECT_EQ(back->title(), "Everything");
    EXPECT_EQ(back->exportMySQLPassword(), "secret"); // from the keychain, not the archive
}

TEST(ExportModel, ArchivingNeverLowersTheStoredCount)
{
    PrivateDefaults defaults;
    BoxExportObject oldBox; // read the count when it was 0
    defaults.defaults().setIntegerForKey(30, WKLPrefKeyExportFileLifetimeCount);
    // The box lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // usual deleter would try to free stack memory when the pointer goes away.
    Archiver::archivedDataWithRootObject(
        std::shared_ptr<ArchivableObject>(&oldBox, [](ArchivableObject*) {}));
    // The box holds 0 and the defaults hold 30, so the larger number stays. In the round trip
    // above the box's 7 was the larger one and was stored.
    EXPECT_EQ(defaults.defaults().integerForKey(WKLPrefKeyExportFileLifetimeCount), 30);
}

TEST(ExportModel, OldArchiveLeavesLaterFieldsZeroAndGetsBothDictionaries)
{
    PrivateDefaults defaults;
    auto box = filledBox();
    // Makes the archiver write the box as a class of version 2, which leaves out fields that came
    // later.
    ArchiveClassRegistry::setVersion(QStringLiteral("BoxExportObject"), 2);
    const QByteArray bytes = Archiver::archivedDataWithRootObject(box);
    // Put back before reading, so the current class meets an older archive. The registry is
    // shared, so a leftover 2 would also affect later tests.
    ArchiveClassRegistry::setVersion(QStringLiteral("BoxExportObject"),
                                     BoxExportObject::ClassVersion);
    auto back = std::dynamic_pointer_cast<BoxExportObject>(
        Unarchiver::unarchiveArchivableObjectWithData(bytes));
    ASSERT_NE(back, nullptr);
    // filledBox() set this flag to true, so false means the archive held nothing for it.
    EXPECT_FALSE(back->exportShouldAppend());
    EXPECT_FALSE(back->exportPrependInfo());
    EXPECT_TRUE(back->exportAppleScript().isNull());
    // This is 0 and not the 1 of a new box, because an object made for reading does not get the
    // ordinary starting values.
    EXPECT_EQ(back->exportMySQLBatchSize(), 0);
    // Version 2 does reach the table name, so it comes back as written.
    EXPECT_EQ(back->exportMySQLTable(), "items");
    EXPECT_EQ(back->exportFileOutputMethod(), 0);
    // The dictionaries are the exception to the zero rule: when the archive lacks them, the reader
    // fills in a new box's defaults. The "table" entry from filledBox() is therefore gone.
    EXPECT_EQ(back->exportPostgresSettings(), BoxExportObject().exportPostgresSettings());
    EXPECT_EQ(back->QUILExportObjectSettings(), BoxExportObject().QUILExportObjectSettings());
}

// Every row of the settings table, at every archive version: a row the version reaches comes
// back as written, a later one keeps the archive reader's starting value. The two option
// dictionaries, which fall back to their defaults, are checked just above.
TEST(ExportModel, ArchiveAtEveryVersionHoldsTheRowsItReaches)
{
    PrivateDefaults defaults;
    auto box = filledBox();
    // The tag selects the constructor that skips the ordinary defaults. This box supplies the
    // expected value for rows that an archive version does not reach, such as a batch size of 0
    // where a new box has 1.
    const BoxExportObject untouched{BoxBaseObj::Uninitialized{}};
    for (int version = 0; version <= BoxExportObject::ClassVersion; ++version) {
        SCOPED_TRACE(version);
        ArchiveClassRegistry::setVersion(QStringLiteral("BoxExportObject"), version);
        const QByteArray bytes = Archiver::archivedDataWithRootObject(box);
        // Just the write happens under the old version. Reading is done by the class at its
        // current version in each pass.
        ArchiveClassRegistry::setVersion(QStringLiteral("BoxExportObject"),
                                         BoxExportObject::ClassVersion);
        auto back = std::dynamic_pointer_cast<BoxExportObject>(
            Unarchiver::unarchiveArchivableObjectWithData(bytes));
        // A failure here leaves the whole test, not just this pass. The registry is already
        // restored by then, so later tests are not affected.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->title(), "Everything");
        for (const BoxExportObject::Field& row : BoxExportObject::settingsTable()) {
            // The option entries are only views of the option dictionary in the settings.
            if (row.form == SettingsTable::Form::Dictionary
                || row.version == SettingsTable::NotArchived)
                continue;
            // A row of version 3, for example, is expected at its starting value in passes 0 to 2
            // and as written from pass 3 on.
            const QVariant expected = row.version <= version
                ? SettingsTable::settingsValue(*box, row)
                : SettingsTable::settingsValue(untouched, row);
            EXPECT_EQ(SettingsTable::settingsValue(*back, row), expected) << row.key;
        }
    }
}

TEST(ExportModel, MySQLPasswordLivesInTheSharedKeychainItem)
{
    ScopedKeychain keychain;
    ConsoleCapture console;
    BoxExportObject one, two;
    // Without a user there is no account to file the password under, so the setter writes a
    // console message and stores nothing.
    one.setExportMySQLPassword(QStringLiteral("ignored")); // no user yet
    EXPECT_TRUE(console.contains("Need a user name to lookup a password."));
    EXPECT_TRUE(keychain.store().items().isEmpty());

    one.setExportMySQLUser(QStringLiteral("ann"));
    two.setExportMySQLUser(QStringLiteral("ann"));
    // A null password with no item present must not create an empty item.
    one.setExportMySQLPassword(QString());
    EXPECT_TRUE(keychain.store().items().isEmpty());
    one.setExportMySQLPassword(QStringLiteral("first"));
    // The boxes share no object, but their user, host and port are the same, so both reach one
    // keychain item. The getter reads that item and not a copy kept in the box.
    EXPECT_EQ(two.exportMySQLPassword(), "first");
    two.setExportMySQLPassword(QStringLiteral("second"));
    EXPECT_EQ(one.exportMySQLPassword(), "second");
    // The second password replaced the content of the item; it did not add another beside it.
    EXPECT_EQ(keychain.store().items().size(), 1);
}

TEST(ExportModel, DatabasePasswordsAreBoundToTheirServer)
{
    // Each kind: point the box at a user and server, set or read its password.
    struct Kind
    {
        const char* service;
        // Arguments after the box are user, host and port, in that order. They have the same type,
        // so a mix-up would still compile.
        std::function<void(BoxExportObject&, const QString&, const QString&, const QString&)> aim;
        std::function<QString(const BoxExportObject&)> get;
        std::function<void(BoxExportObject&, const QString&)> set;
    };
    const Kind kinds[] = {
        {"MySQL",
         [](BoxExportObject& b, const QString& user, const QString& host, const QString& port) {
             b.setExportMySQLUser(user);
             b.setExportMySQLHost(host);
             b.setExportMySQLPort(port);
         },
         [](const BoxExportObject& b) { return b.exportMySQLPassword(); },
         [](BoxExportObject& b, const QString& p) { b.setExportMySQLPassword(p); }},
        {"Postgres",
         [](BoxExportObject& b, const QString& user, const QString& host, const QString& port) {
             // Postgres takes the three from its settings map, where MySQL has a setter for each.
             b.setExportPostgresSettings({{"user", user}, {"host", host}, {"port", port}});
         },
         [](const BoxExportObject& b) { return b.exportPostgresPassword(); },
         [](BoxExportObject& b, const QString& p) { b.setExportPostgresPassword(p); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.service);
        // Made anew for each kind, so items from the MySQL pass cannot answer a Postgres lookup.
        ScopedKeychain keychain;
        BoxExportObject owner;
        kind.aim(owner, "root", "db.internal", "");
        kind.set(owner, "s3cret");
        // Filed under the account every source and export box of this server uses.
        EXPECT_EQ(Locksmith::getGenericPasswordForServerAccount(
                      kind.service, Locksmith::serverAccount("root", "db.internal", "")),
                  "s3cret");

        BoxExportObject other;
        // A second box with the same user, host and port finds the password, so nothing depends on
        // the box that stored it.
        kind.aim(other, "root", "db.internal", "");
        EXPECT_EQ(kind.get(other), "s3cret");
        // Just the host differs, and the answer is empty. The user name alone is not enough to get
        // the password of another server.
        kind.aim(other, "root", "evil.example", "");
        EXPECT_EQ(kind.get(other), "");
        // An empty port and "5999" are different accounts, and neither falls back to the other.
        kind.aim(other, "root", "db.internal", "5999");
        EXPECT_EQ(kind.get(other), "");
        kind.set(other, "other"); // a second server gets an item of its own
        // Back at the first server, its password must be unchanged by the write for port 5999.
        kind.aim(other, "root", "db.internal", "");
        EXPECT_EQ(kind.get(other), "s3cret");

        // An item filed under the user name alone is handed to no server.
        ASSERT_TRUE(Locksmith::createNewGenericKeychainItemAccountServiceLabel(
            "old", "ann", kind.service, "old item"));
        // Tries no host, a host that has an item for another user, and a host with the same text
        // as the user name.
        for (const char* host : {"", "db.internal", "ann"}) {
            kind.aim(other, "ann", host, "");
            EXPECT_EQ(kind.get(other), "") << host;
        }
    }
}

TEST(ExportModel, PostgresPasswordSetterSkipsTheSamePasswordAndDeletesOnEmpty)
{
    ScopedKeychain keychain;
    BoxExportObject box;
    // The map setter takes a "password" entry out, so a later read of the settings cannot return
    // it.
    box.setExportPostgresSettings({{"user", "pg"}, {"password", "leak"}});
    EXPECT_FALSE(box.exportPostgresSettings().contains("password"));
    box.setExportPostgresPassword(QStringLiteral("pw"));
    EXPECT_EQ(box.exportPostgresPassword(), "pw");
    // Starts after the first store, so it sees just the repeated call below.
    LogCapture log;
    // The stored password is already "pw", so the setter has nothing to do and logs nothing.
    box.setExportPostgresPassword(QStringLiteral("pw"));
    EXPECT_TRUE(log.lines().isEmpty());
    // A null password deletes the item. The getter then returns an empty text, as it does for an
    // account that has no item.
    box.setExportPostgresPassword(QString());
    EXPECT_TRUE(log.contains("Deleted Postgres Keychain password for pg "));
    EXPECT_EQ(box.exportPostgresPassword(), "");
}

TEST(ExportSettings, ValidTypesFollowThePostgresDefault)
{
    PrivateDefaults defaults;
    // Order counts in this comparison: when Postgres is offered it stands third, between MySQL and
    // AppleScript.
    const QVariantList without{"Files Export", "MySQL Export", "AppleScript Export",
                               "Standard Out"};
    const QVariantList with{"Files Export", "MySQL Export", "Postgres Export", "AppleScript Export",
                            "Standard Out"};
    // The invalid QVariant stands for a default that was never stored, which must give the same
    // list as "NO".
    for (const auto& [value, expected] :
         {std::pair{QVariant(), without}, std::pair{QVariant("NO"), without},
          std::pair{QVariant("YES"), with}}) {
        defaults.defaults().setObjectForKey(value, QUILPrefKeyPostgresPluginAvailable);
        // Removes the key so that this pass runs with no entry at all, not with a stored empty
        // value.
        if (!value.isValid())
            defaults.defaults().removeObjectForKey(QUILPrefKeyPostgresPluginAvailable);
        // The box is built after the default has changed, so it cannot hold an answer from an
        // earlier pass.
        EXPECT_EQ(BoxExportObject().validTypesArray(), expected) << value.toString().toStdString();
    }
}

// Each subtype writes the common keys and its own only.
struct SubtypeKeysCase
{
    QString subtype;
    // Keys beyond the three common ones. Their order does not matter, because the test sorts the
    // combined list.
    QStringList keys;
};

TEST(ExportSettings, EachSubtypeWritesItsOwnKeys)
{
    const QStringList common{"subtype", "title", "type"};
    // The MySQL list includes the password key although no password is written out: the key is
    // present with an empty value, which a later test checks.
    const QList<SubtypeKeysCase> cases = {
        {WCKExportObjTypeKeyFile,
         {"exportEncodingMethod", "exportExtensionStr", "exportFileOutputMethod", "exportModMethod",
          "exportModStr", "exportNameMethod", "exportNameStr", "exportOverwriteOK", "exportPathStr",
          "exportPrependInfo", "exportReturnMethod", "exportShouldAppend"}},
        {WCKExportObjTypeKeyMySQL,
         {"QUIL Export Object MySQL Quote Values Setting", "exportMySQLBatchSize", "exportMySQLDB",
          "exportMySQLEntryMethod", "exportMySQLHost", "exportMySQLIncludeProcPath",
          "exportMySQLIncludeProcPathField", "exportMySQLIncludeURL", "exportMySQLIncludeURLField",
          "exportMySQLMultipleMismatchMethod", "exportMySQLPassword", "exportMySQLPort",
          "exportMySQLSingleDelimMethod", "exportMySQLSocket", "exportMySQLTable",
          "exportMySQLUser"}},
        {QUILExportObjTypeKeyAppleScript, {"exportAppleScript"}},
        {QUILExportObjTypeKeyPostgres, {"exportPostgresSettings"}},
        {QUILExportObjTypeKeyStdOut, {"QUIL Export Object StdOut Buffer Setting"}},
    };
    for (const SubtypeKeysCase& c : cases) {
        const auto settings = makeExportBox(c.subtype)->settings();
        // Stops here if there is no map, since the optional is dereferenced below.
        ASSERT_TRUE(settings.has_value()) << c.subtype.toStdString();
        QStringList expected = common + c.keys;
        // A QVariantMap returns its keys in ascending order, so the expected list must be sorted
        // too. Capitals come before small letters: for standard output the "QUIL ..." key comes
        // first, then subtype, title and type.
        expected.sort();
        EXPECT_EQ(settings->keys(), expected) << c.subtype.toStdString();
    }
}

TEST(ExportSettings, NewFilesBoxWritesItsDefaults)
{
    // Dereferenced without a check, which relies on Files being a subtype that settings() knows.
    const auto s = *makeExportBox(WCKExportObjTypeKeyFile)->settings();
    EXPECT_EQ(s.value("exportExtensionStr"), ".txt");
    EXPECT_EQ(s.value("exportReturnMethod"), 1);
    EXPECT_EQ(s.value("exportFileOutputMethod"), 1);
    EXPECT_EQ(s.value("exportEncodingMethod"), 0);
    // Flags are written as the texts "YES" and "NO", while the method fields above are plain
    // numbers.
    for (const char* key : {"exportOverwriteOK", "exportShouldAppend", "exportPrependInfo"})
        EXPECT_EQ(s.value(key), "NO") << key;
}

TEST(ExportSettings, RoundTripThroughSettingsForEverySubtype)
{
    ScopedKeychain keychain;
    for (const QString& subtype :
         {WCKExportObjTypeKeyFile, WCKExportObjTypeKeyMySQL, QUILExportObjTypeKeyAppleScript,
          QUILExportObjTypeKeyPostgres, QUILExportObjTypeKeyStdOut}) {
        // Fields of the other subtypes are filled as well, so the map must pick out those of the
        // current one.
        auto source = filledBox();
        source->setSubtype(subtype);
        BoxExportObject target;
        // The target was given no subtype, so it has to take that from the map. Otherwise its own
        // settings() below would choose a different set of keys.
        target.configureFromSettings(*source->settings());
        // Compares maps, not boxes: fields that this subtype does not write may still differ
        // between the two.
        EXPECT_EQ(target.settings(), source->settings()) << subtype.toStdString();
    }
}

TEST(ExportSettings, QuotingOptionIsNoOnlyForExactlyNo)
{
    auto box = makeExportBox(WCKExportObjTypeKeyMySQL);
    for (const auto& [stored, written] :
         {std::pair{"NO", "YES"}, std::pair{"no", "YES"}, std::pair{"", "YES"}}) {
        // Case matters when this is read: "no" is written out as YES, and so is an empty text.
        box->setQUILExportObjectSettings(
            {{QUILExportObjSettingsKeyMySQLQuoteValues, QString::fromLatin1(stored)}});
        const char* expected = QString::fromLatin1(stored) == "NO" ? "NO" : written;
        EXPECT_EQ(box->settings()->value(QUILExportObjSettingsKeyMySQLQuoteValues), expected)
            << stored;
    }
}

TEST(ExportSettings, FlagsOfFilesApplyOnlyWhenFilled)
{
    struct Case
    {
        QVariant value;
        bool before;
        bool after;
    };
    // Each row gives the incoming value, the flag before and the flag after. An empty text leaves
    // a true flag alone. Lower-case "yes" does count as filled but is not "YES", so it clears the
    // flag.
    const QList<Case> cases = {
        {"", true, true}, {"yes", true, false}, {"YES", false, true}, {"NO", true, false}};
    for (const Case& c : cases) {
        auto box = makeExportBox(WCKExportObjTypeKeyFile);
        // For the filled values the flag starts opposite to the expected result, so a call that
        // did nothing would fail.
        box->setExportOverwriteOK(c.before);
        box->configureFromSettings({{"title", "T"},
                                    {"type", "Export"},
                                    {"subtype", WCKExportObjTypeKeyFile},
                                    {"exportOverwriteOK", c.value}});
        EXPECT_EQ(box->exportOverwriteOK(), c.after) << c.value.toString().toStdString();
    }
}

TEST(ExportSettings, PasswordsNeverTravelInSettingsButIncomingOnesReachTheKeychain)
{
    ScopedKeychain keychain;
    auto mysql = makeExportBox(WCKExportObjTypeKeyMySQL);
    mysql->setExportMySQLUser(QStringLiteral("ann"));
    mysql->setExportMySQLPassword(QStringLiteral("s3"));
    const QVariantMap s = *mysql->settings();
    // The key stays in the map with an empty value, so the password itself does not leave the
    // keychain.
    EXPECT_EQ(s.value("exportMySQLPassword"), "");
    auto other = makeExportBox(WCKExportObjTypeKeyMySQL);
    // The map brings the user "ann" and an empty password. That empty value must not reach the
    // keychain as a deletion, as a null given to the setter would, or the next check would find
    // nothing.
    other->configureFromSettings(s);
    EXPECT_EQ(other->exportMySQLPassword(), "s3");

    auto pg = makeExportBox(QUILExportObjTypeKeyPostgres);
    // The password is filed under the user from the same map. With no host or port given, the
    // account is made from "new" and two empty texts.
    pg->configureFromSettings(
        {{"subtype", QUILExportObjTypeKeyPostgres},
         {"exportPostgresSettings", QVariantMap{{"user", "new"}, {"password", "pw"}}}});
    EXPECT_EQ(Locksmith::getGenericPasswordForServerAccount(
                  "Postgres", Locksmith::serverAccount("new", "", "")),
              "pw");
    const QVariantMap written = pg->settings()->value("exportPostgresSettings").toMap();
    EXPECT_FALSE(written.contains("password"));
    // The box is configured from its own output, which has no password entry. A missing entry
    // leaves the stored password in place.
    pg->configureFromSettings(*pg->settings());
    EXPECT_EQ(pg->exportPostgresPassword(), "pw");
}

TEST(ExportSettings, UnknownSubtypeAndMissingTitle)
{
    ConsoleCapture console;
    // A box can be made with an unknown subtype. It is settings() that refuses it, with an empty
    // optional and an error line that names the subtype.
    auto box = makeExportBox(QStringLiteral("Report"));
    EXPECT_FALSE(box->settings().has_value());
    EXPECT_TRUE(console.contains(
        "BoxExportObject:settings:ERROR:Unknown Export Object Subtype:Report (returning nil)"));
    // There is no "title" key in this map, and the title ends up null, not merely empty.
    box->configureFromSettings({{"subtype", WCKExportObjTypeKeyFile}});
    EXPECT_TRUE(box->title().isNull());
}

} // namespace
