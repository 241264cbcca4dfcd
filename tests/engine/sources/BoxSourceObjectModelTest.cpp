/*
 * Checks how a box source moves through settings dictionaries and archives, where its passwords
 * go, and which subtypes it offers. Many tests walk settingsTable() instead of naming fields, so a
 * row added there is covered by the round trips. Settings enter through configureFromSettings and
 * leave through settings(); archives go through Archiver and Unarchiver. Passwords stay out of
 * both forms and are found again through the secret store behind Locksmith, which the fixture
 * replaces with one in memory. State is therefore shared between boxes: one can read a password
 * that another saved.
 */
#include "engine/sources/BoxSourceObject.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "engine/SettingsTable.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FakeAppController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

using Source = std::shared_ptr<BoxSourceObject>;
using Field = BoxSourceObject::Field;

// The title matters to callers: the default "S1" is quoted in expected log lines, and "ascii"
// changes the subtype that settings() writes.
Source makeSource(const QString& subtype, const QString& title = "S1")
{
    auto box = std::make_shared<BoxSourceObject>();
    box->setType(WCKObjTypeKeySource);
    box->setSubtype(subtype);
    box->setTitle(title);
    return box;
}

// A value of the field's type that no default has, different for each field.
QVariant distinctValue(const Field& field, int seed)
{
    const QString key = QString::fromLatin1(field.key);
    // The table holds pointers to members of different types, and the visitor picks a value by the
    // member's type; declval only names that type and creates no box. Flags travel as the string
    // "YES". With seed 7 an int becomes 1007 and a float 7.25; the quarter is exact in binary, so
    // values can later be compared without a tolerance. The last branch handles colours, which
    // travel as archived bytes.
    return std::visit(
        [&](auto member) -> QVariant {
            using T = std::decay_t<decltype(std::declval<BoxSourceObject>().*member)>;
            if constexpr (std::is_same_v<T, QString>)
                return key + "-value";
            else if constexpr (std::is_same_v<T, bool>)
                return QStringLiteral("YES");
            else if constexpr (std::is_same_v<T, int>)
                return 1000 + seed;
            else if constexpr (std::is_same_v<T, float>)
                return float(seed) + 0.25f;
            else if constexpr (std::is_same_v<T, QVariantList>)
                return QVariantList{key, "second"};
            else if constexpr (std::is_same_v<T, QVariantMap>)
                return QVariantMap{{"k", key}};
            else
                return Archiver::archivedDataWithRootObject(
                    QVariant::fromValue(ColorValue::fromRgb(10, 20, seed % 255)));
        },
        field.field);
}

// Every non-secret field of the subtype set to a distinct value through the settings path.
QVariantMap distinctSettings(const QString& subtype)
{
    QVariantMap dict{{"title", "Named"},
                     {"type", WCKObjTypeKeySource},
                     {"subtype", subtype},
                     {"baseSettingsDict", QVariantMap{{"extra", "1"}}}};
    // The seed counts every row, including those skipped, so a field gets the same number
    // whichever subtype is asked for. Numbers also stay apart when the settings of several
    // subtypes are applied to one box, as the archive test does.
    int seed = 0;
    for (const Field& field : BoxSourceObject::settingsTable()) {
        ++seed;
        // A row may have no subtype, so that is tested before it is dereferenced. Secret rows are
        // left out because applying one would write to the secret store.
        if (field.subtype && *field.subtype == subtype && field.form != SettingsTable::Form::Secret)
            dict.insert(QString::fromLatin1(field.key), distinctValue(field, seed));
    }
    // Inserting under an existing key replaces its value, so this map takes the place of any
    // generic one the loop made for the key.
    if (subtype == QUILSourceObjTypeKeyPostgres)
        dict.insert("sourcePostgresSettings", QVariantMap{{"user", "pg"}, {"db", "d"}});
    return dict;
}

class SourceModel : public ::testing::Test
{
protected:
    // Locksmith holds a pointer to the fixture's store. TearDown runs before the members are
    // destroyed, so the pointer is withdrawn while the store still exists.
    void SetUp() override { Locksmith::setSecretStore(&store); }
    void TearDown() override { Locksmith::setSecretStore(nullptr); }
    PrivateDefaults defaults;
    InMemorySecretStore store;
    LogCapture log;
    ConsoleCapture console;
};

TEST_F(SourceModel, NewBoxHasTheDocumentedValues)
{
    BoxSourceObject box;
    EXPECT_EQ(box.urlgenReplaceRangeString(), "{0, 0}");
    EXPECT_EQ(box.dirlistFileTypesMethod(), 1);
    EXPECT_EQ(box.dirlistAllowedFileTypes(), "txt, csv, htm, html");
    EXPECT_EQ(box.googleMaxResults(), 10);
    EXPECT_TRUE(box.googleFilter());
    EXPECT_FALSE(box.googleSafeSearch());
    EXPECT_EQ(box.googleResultType(), 1);
    EXPECT_EQ(box.expertURLMethod(), "GET");
    EXPECT_TRUE(box.srcUNIXCommandForceASCII());
    EXPECT_TRUE(box.mysqlReturnArray());
    EXPECT_TRUE(box.sourceCURLShouldFollow());
    EXPECT_FALSE(box.sourceCURLUserAgent().isEmpty());
    // The table's trailing spaces are part of its 25 characters, so trimming the string would
    // break it.
    EXPECT_EQ(box.eggASCIIConversionTable().size(), 25);
    EXPECT_TRUE(box.eggASCIIConversionTable().endsWith("   "));
    EXPECT_FLOAT_EQ(box.eggASCIIFontSize(), 9.0f);
    EXPECT_FLOAT_EQ(box.eggASCIILeading(), 9.0f);
    EXPECT_FLOAT_EQ(box.eggASCIIScrunch(), 0.5f);
    EXPECT_EQ(box.eggASCIIColumnWidth(), 120);
    EXPECT_TRUE(box.eggASCIIColorOutput());
    EXPECT_EQ(box.eggASCIIBackgroundColor(), ColorValue::fromRgb(255, 255, 255));
    EXPECT_FALSE(box.urlValue().isNull());
    EXPECT_TRUE(box.urlArray().isEmpty());
    EXPECT_TRUE(box.pendingLoads().isEmpty());
}

TEST_F(SourceModel, SettingsRoundTripEverySubtype)
{
    for (const QString& subtype : BoxSourceObject::subtypesWithSettings()) {
        SCOPED_TRACE(subtype.toStdString());
        // Both boxes start as URL lists, and the copy with another title, so the subtype and title
        // checked below can only have come from the dictionary.
        const Source original = makeSource(WCKSourceObjTypeKeyURLList);
        original->configureFromSettings(distinctSettings(subtype));
        ASSERT_EQ(original->subtype(), subtype);
        const QVariantMap written = *original->settings();
        const Source copy = makeSource(WCKSourceObjTypeKeyURLList, "other");
        copy->configureFromSettings(written);
        EXPECT_EQ(copy->title(), "Named");
        EXPECT_EQ(copy->subtype(), subtype);
        EXPECT_EQ(copy->baseSettingsDict(), (QVariantMap{{"extra", "1"}}));
        // Equal dictionaries alone would not show a field that settings() fails to write, so the
        // fields are also compared one by one through the table.
        EXPECT_EQ(*copy->settings(), written);
        for (const Field& field : BoxSourceObject::settingsTable()) {
            if (field.subtype && *field.subtype == subtype) {
                EXPECT_EQ(SettingsTable::settingsValue(*copy, field),
                          SettingsTable::settingsValue(*original, field))
                    << field.key;
            }
        }
        // The dictionary carries the four common keys and the subtype's own, nothing else.
        QStringList expected = BoxSourceObject::settingsKeysForSubtype(subtype);
        expected << "title"
                 << "type"
                 << "subtype"
                 << "baseSettingsDict";
        // QVariantMap returns its keys in ascending order, so the expected list has to be sorted
        // before the two can be compared.
        expected.sort();
        EXPECT_EQ(written.keys(), expected);
    }
}

TEST_F(SourceModel, SettingsValuesKeepTheirForms)
{
    for (const QString& subtype : BoxSourceObject::subtypesWithSettings()) {
        const Source box = makeSource(subtype);
        const QVariantMap written = *box->settings();
        for (const Field& field : BoxSourceObject::settingsTable()) {
            // Rows marked Special are skipped along with those of other subtypes, so the type
            // mapping below is claimed only for the remaining rows.
            if (!field.subtype || *field.subtype != subtype
                || field.apply == SettingsTable::Apply::Special)
                continue;
            const QVariant value = written.value(QString::fromLatin1(field.key));
            // std::visit needs the same return type from each branch, hence the casts to int.
            // Strings and flags share one answer because flags are written as text, while numbers
            // keep their own types and colours become byte arrays.
            const int expected = std::visit(
                [](auto member) {
                    using T = std::decay_t<decltype(std::declval<BoxSourceObject>().*member)>;
                    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool>)
                        return int(QMetaType::QString);
                    else if constexpr (std::is_same_v<T, int>)
                        return int(QMetaType::Int);
                    else if constexpr (std::is_same_v<T, float>)
                        return int(QMetaType::Float);
                    else if constexpr (std::is_same_v<T, QVariantList>)
                        return int(QMetaType::QVariantList);
                    else if constexpr (std::is_same_v<T, QVariantMap>)
                        return int(QMetaType::QVariantMap);
                    else
                        return int(QMetaType::QByteArray);
                },
                field.field);
            EXPECT_EQ(value.typeId(), expected) << field.key;
        }
    }
    const QVariantMap dir = *makeSource(WCKSourceObjTypeKeyDirectory)->settings();
    // A flag that is off is written as "NO" rather than left out.
    EXPECT_EQ(dir.value("dirlistSearchSubfolders"), QVariant("NO"));
}

TEST_F(SourceModel, ApplyRulesOfSingleKeys)
{
    struct Case
    {
        const char* name;
        QString subtype;
        QVariantMap entries;
        // Receives the box after the settings were applied and says whether the rule holds.
        std::function<bool(const BoxSourceObject&)> holds;
    };
    // Each case gives only the entries of interest; the loop below adds title, type and subtype.
    // What a missing key does depends on the field: some are reset, others keep the value the box
    // had.
    const QList<Case> cases = {
        {"generator with only the base URL",
         WCKSourceObjTypeKeyURLGenerator,
         {{"urlgenBaseURLField", "http://x/"}},
         [](const BoxSourceObject& b) {
             // The absent keys overwrite: the method becomes 0, the flag goes off and the start
             // field becomes null.
             return b.urlgenMethod() == 0 && !b.urlgenShouldPad() && b.urlgenStartField().isNull()
                 && b.urlgenBaseURLField() == "http://x/";
         }},
        {"directory without subfolder flag or types",
         WCKSourceObjTypeKeyDirectory,
         {},
         [](const BoxSourceObject& b) {
             // The absent flag reads as off, but the absent type list keeps the value set before.
             return !b.dirlistSearchSubfolders() && b.dirlistAllowedFileTypes() == "keep, me";
         }},
        {"mysql with empty host",
         WCKSourceObjTypeKeyMySQL,
         {{"mysqlHost", ""}},
         [](const BoxSourceObject& b) {
             // An empty host is ignored, so the old one remains. The absent flag does go off,
             // although a new box has it on.
             return b.mysqlHost() == "old-host" && !b.mysqlReturnArray();
         }},
        {"ascii zero size and width",
         WCKObjTypeKeyASCIIArt,
         {{"eggASCIIFontSize", 0.0f}, {"eggASCIIColumnWidth", 0}, {"eggASCIIKerning", 0.0f}},
         [](const BoxSourceObject& b) {
             // Zero is refused for the size and the width, which stay at the 9 and 120 of a new
             // box, while the kerning ends up as the zero it was given.
             return b.eggASCIIFontSize() == 9.0f && b.eggASCIIColumnWidth() == 120
                 && b.eggASCIIKerning() == 0.0f;
         }},
        {"ascii numbers as strings",
         WCKObjTypeKeyASCIIArt,
         {{"eggASCIIFontSize", "12.5"}, {"eggASCIIColumnWidth", "80"}},
         [](const BoxSourceObject& b) {
             return b.eggASCIIFontSize() == 12.5f && b.eggASCIIColumnWidth() == 80;
         }},
        {"url list without urlArray keeps it",
         WCKSourceObjTypeKeyURLList,
         {},
         [](const BoxSourceObject& b) { return b.urlArray() == QVariantList{"http://kept/"}; }},
        {"url list with empty list empties it",
         WCKSourceObjTypeKeyURLList,
         {{"urlArray", QVariantList{}}},
         [](const BoxSourceObject& b) { return b.urlArray().isEmpty(); }},
        {"url list with a non-list keeps it",
         WCKSourceObjTypeKeyURLList,
         {{"urlArray", 5}},
         [](const BoxSourceObject& b) { return b.urlArray() == QVariantList{"http://kept/"}; }},
        {"yes-no flag needs exactly YES",
         WCKSourceObjTypeKeyUNIXCommand,
         {{"srcUNIXCommandForceASCII", "yes"}},
         [](const BoxSourceObject& b) { return !b.srcUNIXCommandForceASCII(); }},
        {"other subtypes' keys are ignored",
         QUILSourceObjTypeKeyStaticText,
         {{"sourceStaticText", "t"}, {"urlArray", QVariantList{}}},
         [](const BoxSourceObject& b) {
             // The empty urlArray would clear the list under the URL list subtype, as an earlier
             // case shows. Under static text it has no effect.
             return b.sourceStaticText() == "t" && b.urlArray() == QVariantList{"http://kept/"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each case, given values that differ from the defaults, so that a kept
        // value can be told from a reset one.
        BoxSourceObject box;
        box.setDirlistAllowedFileTypes("keep, me");
        box.setMysqlHost("old-host");
        box.setUrlArray({"http://kept/"});
        QVariantMap dict = c.entries;
        dict.insert("title", "T");
        dict.insert("type", WCKObjTypeKeySource);
        dict.insert("subtype", c.subtype);
        box.configureFromSettings(dict);
        EXPECT_TRUE(c.holds(box));
    }
}

TEST_F(SourceModel, MissingNestedDictionariesAreReported)
{
    BoxSourceObject box;
    box.setSourceSOAPSettings({{"endpoint", "e"}});
    // The dictionary names a subtype but lacks its nested map. The map set before has to survive,
    // and the gap is reported on the console.
    box.configureFromSettings({{"subtype", QUILSourceObjTypeKeySOAP}});
    EXPECT_EQ(box.sourceSOAPSettings().value("endpoint"), "e");
    EXPECT_TRUE(
        console.contains("QUILSourceObjTypeKeySOAP:Failed to get SOAP Settings Dictionary"));
    box.setSourcePostgresSettings({{"user", "u"}});
    box.configureFromSettings({{"subtype", QUILSourceObjTypeKeyPostgres}});
    EXPECT_EQ(box.sourcePostgresSettings().value("user"), "u");
    EXPECT_TRUE(
        console.contains("BoxSourceObject:configureFromSettings:ERROR:sourcePostgresSettings NIL"));
    box.configureFromSettings({{"subtype", WCKSourceObjTypeKeyURLList}});
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments. A line matches only if both its number and its whole text are
    // equal.
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{0, "Source Object:WARNING:Expected setting for urlArray was nil"})));
}

TEST_F(SourceModel, AsciiTitleWritesTheAsciiGroup)
{
    // The box is set up as a URL list, yet its title makes settings() write the ASCII art subtype
    // and that subtype's keys.
    const Source box = makeSource(WCKSourceObjTypeKeyURLList, "ascii");
    const QVariantMap written = *box->settings();
    EXPECT_EQ(written.value("subtype"), WCKObjTypeKeyASCIIArt);
    EXPECT_TRUE(written.contains("eggASCIIConversionTable"));
    const Source copy = makeSource(WCKSourceObjTypeKeyURLList);
    copy->configureFromSettings(written);
    // Renaming the copy shows that the subtype was stored when the dictionary was applied and no
    // longer hangs on the title.
    copy->setTitle("renamed");
    EXPECT_EQ(copy->subtype(), WCKObjTypeKeyASCIIArt);
}

TEST_F(SourceModel, UnknownSubtypeKeepsTheCommonKeysAndLogs)
{
    const Source box = makeSource("NoSuchPlugin");
    const QVariantMap written = *box->settings();
    // The four entries are title, type, subtype and baseSettingsDict. Writing and reading an
    // unknown subtype each log their own message, with numbers 5 and 1.
    EXPECT_EQ(written.size(), 4);
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{5,
                          "Source Object (S1):Unable to find subtype NoSuchPlugin, perhaps a "
                          "needed plugin is not installed?"})));
    box->configureFromSettings(written);
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{1,
                          "Warning: Source Object (S1) unable to configure settings for subtype "
                          "NoSuchPlugin. (Perhaps a plugin is missing?)"})));
}

// ---- Secrets ----

TEST_F(SourceModel, SecretsNeverTravelAndStayInTheKeyring)
{
    const Source box = makeSource(WCKSourceObjTypeKeyMySQL);
    box->configureFromSettings({{"title", "db"},
                                {"type", WCKObjTypeKeySource},
                                {"subtype", WCKSourceObjTypeKeyMySQL},
                                {"mysqlUser", "ann"},
                                {"mysqlHost", "db1"},
                                {"mysqlPassword", "s3cret"}});
    EXPECT_EQ(box->mysqlPassword(), "s3cret");
    const QVariantMap written = *box->settings();
    // The key is still written, but with an empty value, so a dictionary that is passed on doesn't
    // carry the password.
    EXPECT_EQ(written.value("mysqlPassword"), QVariant(""));
    // Applying the dictionary again (an empty password) changes nothing.
    const Source copy = makeSource(WCKSourceObjTypeKeyMySQL);
    // The copy was never given the password. It finds it in the store because the dictionary
    // brought the same user and host, and the empty password in it did not overwrite the stored
    // one.
    copy->configureFromSettings(written);
    EXPECT_EQ(copy->mysqlPassword(), "s3cret");
    // The same user on another server does not receive it.
    QVariantMap elsewhere = written;
    // The host is part of what identifies the stored item. Nothing is stored for ann on db2, so
    // the same copy that could read the password a moment ago now gets an empty string.
    elsewhere.insert("mysqlHost", "db2");
    copy->configureFromSettings(elsewhere);
    EXPECT_EQ(copy->mysqlPassword(), "");
    // Both captured outputs are searched, as the box reports through the log as well as the
    // console.
    for (const QString& line : log.texts() + console.lines())
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
}

TEST_F(SourceModel, MysqlPasswordSetterRules)
{
    BoxSourceObject box;
    box.setMysqlPassword("x"); // no user: nothing stored
    EXPECT_TRUE(store.items().isEmpty());
    box.setMysqlUser("bob");
    // With a user set but nothing stored yet, an empty password neither creates an item nor logs a
    // line.
    box.setMysqlPassword("");
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
    box.setMysqlPassword("one");
    EXPECT_EQ(box.mysqlPassword(), "one");
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{2, "Created Keychain Item for MySQL Account bob."})));
    box.setMysqlPassword("two");
    EXPECT_EQ(box.mysqlPassword(), "two");
    // The second password replaced the first within the same item instead of adding another.
    EXPECT_EQ(store.items().size(), 1);
}

TEST_F(SourceModel, CurlPasswordNeedsAQualifiedUrl)
{
    BoxSourceObject box;
    box.setTitle("c");
    box.setSourceCURLUser("u");
    // Without a scheme the URL is not fully qualified, so no item can be made for it. The password
    // still reads back from this box while the store stays empty, which means the box itself holds
    // it.
    box.setSourceCURLURL("www.example.com/x");
    box.setSourceCURLPassword("pw");
    EXPECT_EQ(box.sourceCURLPassword(), "pw");
    EXPECT_TRUE(store.items().isEmpty());
    // Stops the test here when nothing was logged, because calling last() on an empty list is not
    // allowed.
    ASSERT_FALSE(log.prioritisedLines().isEmpty());
    EXPECT_EQ(log.prioritisedLines().last().priority, 4);
    EXPECT_TRUE(log.prioritisedLines().last().text.startsWith(
        "Source Object (c):CURL:Failed to Create Internet Keychain Item, please check that URL "
        "entered is fully qualified"));
    BoxSourceObject good;
    good.setSourceCURLUser("u");
    good.setSourceCURLURL("http://files.example.com:8080/data");
    good.setSourceCURLPassword("pw2");
    BoxSourceObject reader;
    reader.setSourceCURLUser("u");
    // The reader's URL differs from the saved one only in its path and still finds the password,
    // so the path is not part of the lookup.
    reader.setSourceCURLURL("http://files.example.com:8080/other");
    EXPECT_EQ(reader.sourceCURLPassword(), "pw2");
}

TEST_F(SourceModel, GoogleKeyComesFromTheKeyring)
{
    BoxSourceObject box;
    box.setGoogleKey("KEY1");
    // The key belongs to no user or host, so a box that has been told nothing still finds it.
    BoxSourceObject other;
    EXPECT_EQ(other.googleKey(), "KEY1");
    EXPECT_EQ((*makeSource(WCKSourceObjTypeKeyGoogleSearch)->settings()).value("googleKey"),
              QVariant(""));
    // An empty key is ignored and leaves the stored one in place, whereas an empty Postgres
    // password deletes its item.
    other.setGoogleKey("");
    EXPECT_EQ(box.googleKey(), "KEY1");
}

TEST_F(SourceModel, PostgresPasswordFromSettingsAndDeletion)
{
    const Source box = makeSource(QUILSourceObjTypeKeyPostgres);
    // The password arrives inside the nested map. It is moved to the store and taken out of the
    // map, so neither the getter nor settings() shows it there.
    box->configureFromSettings(
        {{"subtype", QUILSourceObjTypeKeyPostgres},
         {"sourcePostgresSettings",
          QVariantMap{{"user", "pg"}, {"host", "h"}, {"password", "pgpw"}}}});
    EXPECT_EQ(box->sourcePostgresPassword(), "pgpw");
    EXPECT_FALSE(box->sourcePostgresSettings().contains("password"));
    EXPECT_EQ(box->sourcePostgresSettings().value("user"), "pg");
    EXPECT_FALSE((*box->settings()).value("sourcePostgresSettings").toMap().contains("password"));
    // A map without a password says nothing about it, so the stored one stays.
    box->configureFromSettings(
        {{"subtype", QUILSourceObjTypeKeyPostgres},
         {"sourcePostgresSettings", QVariantMap{{"user", "pg"}, {"host", "h"}}}});
    EXPECT_EQ(box->sourcePostgresPassword(), "pgpw");
    // Without a user there is no account to store the password under. It is reported and dropped,
    // and the store still holds just the first item.
    box->configureFromSettings({{"subtype", QUILSourceObjTypeKeyPostgres},
                                {"sourcePostgresSettings", QVariantMap{{"password", "lost"}}}});
    EXPECT_TRUE(console.contains("QUILSourceObjTypeKeyPostgres:no user specified"));
    EXPECT_EQ(store.items().size(), 1);
    // The map applied just before named neither user nor host, and both are needed to find the
    // item that is to be deleted.
    box->setSourcePostgresSettings({{"user", "pg"}, {"host", "h"}});
    log.clear();
    box->setSourcePostgresPassword("");
    EXPECT_EQ(box->sourcePostgresPassword(), "");
    EXPECT_TRUE(
        log.lines().contains((LogCapture::Line{4, "Deleted Postgres Keychain password for pg "})));
}

// A plain TEST, so the fixture's in-memory store is not installed. It touches the session keyring
// and therefore runs only when the environment variable is set.
TEST(SourceKeyring, PasswordsReachTheRealKeyring)
{
    if (qEnvironmentVariableIsEmpty("QUILL_TEST_KEYRING"))
        GTEST_SKIP() << "set QUILL_TEST_KEYRING to use the session keyring";
    PrivateDefaults defaults;
    Locksmith::setSecretStore(nullptr);
    // The process number in the user name keeps parallel runs from sharing an item and makes a
    // clash with an existing account unlikely.
    const QString user = QStringLiteral("quill-test-%1").arg(QCoreApplication::applicationPid());
    BoxSourceObject writer;
    writer.setMysqlUser(user);
    writer.setMysqlHost("keyring.test");
    writer.setMysqlPassword("ring-pw");
    BoxSourceObject reader;
    reader.configureFromSettings(*writer.settings());
    reader.setSubtype(WCKSourceObjTypeKeyMySQL);
    reader.configureFromSettings({{"subtype", WCKSourceObjTypeKeyMySQL},
                                  {"mysqlUser", user},
                                  {"mysqlHost", "keyring.test"}});
    // EXPECT lets the test carry on after a mismatch, so the item is still deleted below. The
    // account is named as user@host.
    EXPECT_EQ(reader.mysqlPassword(), "ring-pw");
    EXPECT_TRUE(
        Locksmith::deleteKeychainItemAccountIsGeneric("MySQL", user + "@keyring.test", true));
}

// ---- Subtype menu ----

TEST_F(SourceModel, ValidTypesFollowTheControllerAndDefaults)
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    // The sender is shared by the whole process, so an object saved by an earlier test could
    // otherwise influence the first list.
    sender->setSavedDocUpdateNoteObj(nullptr);
    const Source box = makeSource(WCKSourceObjTypeKeyURLList);
    QVariantList types = *box->validTypesArray();
    ASSERT_EQ(types.size(), 13);
    EXPECT_EQ(types.first(), WCKSourceObjTypeKeyURLList);
    EXPECT_EQ(types.last(), QUILSourceObjTypeKeyYubNub);
    EXPECT_FALSE(types.contains(WCKSourceObjTypeKeyExpertURL));

    FakeAppController controller; // the log sender hands it out from here on
    FakePlugin plugin;
    plugin.viewTypes = {"Source"};
    controller.mysql = true;
    controller.addPlugin("FakePlugin", &plugin);
    defaults.defaults().setObjectForKey("YES", QUILPrefKeyPostgresPluginAvailable);
    types = *box->validTypesArray();
    // The 13 types from before plus MySQL, Postgres and the plug-in. The controller switches on
    // MySQL, a stored default switches on Postgres, and the plug-in counts through its "Source"
    // view type. The two databases go right after the directory entry, the plug-in at the end.
    ASSERT_EQ(types.size(), 16);
    EXPECT_EQ(types.indexOf(WCKSourceObjTypeKeyMySQL),
              types.indexOf(WCKSourceObjTypeKeyDirectory) + 1);
    EXPECT_EQ(types.indexOf(QUILSourceObjTypeKeyPostgres),
              types.indexOf(WCKSourceObjTypeKeyMySQL) + 1);
    EXPECT_EQ(types.last(), "FakePlugin");
    // A plug-in's subtype is known: its settings are the four common keys, with no log line.
    box->setSubtype("FakePlugin");
    log.clear();
    EXPECT_EQ(box->settings()->size(), 4);
    EXPECT_TRUE(log.prioritisedLines().isEmpty());
    // The sender outlives the controller and plug-in declared in this test, so its saved object is
    // cleared again.
    sender->setSavedDocUpdateNoteObj(nullptr);

    const Source ascii = makeSource(WCKSourceObjTypeKeyURLList, "ascii");
    // The title rule applies here too: a box titled "ascii" gets the ASCII art subtype at the head
    // of its list.
    EXPECT_EQ(ascii->validTypesArray()->first(), WCKObjTypeKeyASCIIArt);
}

TEST_F(SourceModel, StringFoundInUrlsIgnoresCase)
{
    BoxSourceObject box;
    box.setUrlArray({"http://example.com/news"});
    EXPECT_TRUE(box.stringFoundInURLs("NEWS"));
    EXPECT_TRUE(console.contains(
        "BoxSourceObject:stringFoundInURLs:DEBUG:FOUND in http://example.com/news"));
    EXPECT_FALSE(box.stringFoundInURLs("sports"));
    // The generator's base URL is searched as well as the list. The same word was not found one
    // step earlier, so the match can only come from this field.
    box.setUrlgenBaseURLField("http://gen/SPORTS");
    EXPECT_TRUE(box.stringFoundInURLs("sports"));
}

TEST_F(SourceModel, CompatibilityAndNilSetters)
{
    BoxSourceObject box;
    box.setURLListFilePath("/tmp/list.txt");
    EXPECT_EQ(box.urlListFilePath(), "/tmp/list.txt");
    EXPECT_TRUE(console.contains(
        "BoxSourceObject:INFO:COMPAT:setURLListFilePath, wrapper for setUrlListFilePath"));
    // A null string is ignored, so the list of a new box stays.
    box.setDirlistAllowedFileTypes(QString());
    EXPECT_EQ(box.dirlistAllowedFileTypes(), "txt, csv, htm, html");
}

// ---- Archive ----

Source roundTrip(const Source& box, int version)
{
    // The archive is written under the requested version, and the current one is put back before
    // reading. The reader must then take the version from the data, and later tests find the
    // registry unchanged. The cast gives null if the data doesn't yield a box source.
    ArchiveClassRegistry::setVersion("BoxSourceObject", version);
    const QByteArray data = Archiver::archivedDataWithRootObject(QVariant::fromValue(BoxPtr(box)));
    ArchiveClassRegistry::setVersion("BoxSourceObject", BoxSourceObject::ClassVersion);
    return std::dynamic_pointer_cast<BoxSourceObject>(
        Unarchiver::unarchiveArchivableObjectWithData(data));
}

TEST_F(SourceModel, ArchiveReadsEachGroupOnlyFromItsVersion)
{
    // Every field with a distinct value, whatever its subtype.
    const Source box = makeSource(WCKSourceObjTypeKeyURLList);
    // Each pass sets only the fields of its own subtype, so the groups add up in one box. Each
    // pass also changes the subtype, which is why it is set again after the loop.
    for (const QString& subtype : BoxSourceObject::subtypesWithSettings())
        box->configureFromSettings(distinctSettings(subtype));
    box->setUrlValue("single");
    box->setSubtype(WCKSourceObjTypeKeyCURL);
    // Built without the usual defaults, this box shows what a field holds when the archive is too
    // old to contain it.
    const BoxSourceObject untouched{BoxBaseObj::Uninitialized{}};
    for (int version = 0; version <= BoxSourceObject::ClassVersion; ++version) {
        SCOPED_TRACE(version);
        const Source back = roundTrip(box, version);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->title(), "Named");
        EXPECT_EQ(back->subtype(), WCKSourceObjTypeKeyCURL);
        for (const Field& field : BoxSourceObject::settingsTable()) {
            if (field.form == SettingsTable::Form::Secret)
                continue;
            // A field introduced in version 3, for example, must come back from archives of
            // version 3 and later, and hold the uninitialized value in those of 0 to 2.
            const QVariant expected = field.version <= version
                ? SettingsTable::settingsValue(*box, field)
                : SettingsTable::settingsValue(untouched, field);
            EXPECT_EQ(SettingsTable::settingsValue(*back, field), expected) << field.key;
        }
    }
    const Source oldest = roundTrip(box, 0);
    // A new box would have 10 here and a list of file types below. Reading an old archive doesn't
    // fill in those defaults.
    EXPECT_EQ(oldest->googleMaxResults(), 0);
    EXPECT_TRUE(oldest->dirlistAllowedFileTypes().isNull());
}

TEST_F(SourceModel, ArchiveWritesSecretsAsEmptyStrings)
{
    const Source box = makeSource(WCKSourceObjTypeKeyMySQL);
    box->setMysqlUser("ann");
    box->setMysqlPassword("dbpw");
    box->setGoogleKey("gkey");
    box->setSourceCURLUser("cu");
    box->setSourceCURLURL("http://curl.example.com/");
    box->setSourceCURLPassword("curlpw");
    const QByteArray data = Archiver::archivedDataWithRootObject(QVariant::fromValue(BoxPtr(box)));
    // The raw bytes are searched, so a password would be noticed in whichever field it had been
    // written.
    for (const char* secret : {"dbpw", "gkey", "curlpw"})
        EXPECT_FALSE(data.contains(secret)) << secret;
    const Source back = std::dynamic_pointer_cast<BoxSourceObject>(
        Unarchiver::unarchiveArchivableObjectWithData(data));
    ASSERT_TRUE(back);
    // The passwords come from the store, found through the user, host and URL that the archive did
    // carry.
    EXPECT_EQ(back->mysqlPassword(), "dbpw");
    EXPECT_EQ(back->googleKey(), "gkey");
    EXPECT_EQ(back->sourceCURLPassword(), "curlpw");
}

// A box written as an older version did: the MySQL password in the file itself.
class LegacySource : public BoxSourceObject
{
public:
    QString filePassword;
    // Values are written without names, so the reader depends on their order: first those of the
    // base class, then one for each row in table order. Leaving out a row would shift all that
    // follow, which is why secret rows still write a string.
    void encodeWithCoder(Archiver& coder) const override
    {
        BoxBaseObj::encodeWithCoder(coder);
        for (const Field& field : settingsTable()) {
            if (field.form == SettingsTable::Form::Secret) {
                // The row of the MySQL password is recognised by its setter. Other secrets are
                // written as empty strings.
                coder.encodeObject(field.setter == &BoxSourceObject::setMysqlPassword
                                       ? filePassword
                                       : QString(""));
                continue;
            }
            // Flags, ints and floats have their own encode calls, and the rest are written as
            // objects. A colour is written as an empty byte array, which keeps its place in the
            // order.
            std::visit(
                [&](auto member) {
                    using T = std::decay_t<decltype(this->*member)>;
                    if constexpr (std::is_same_v<T, bool>)
                        coder.encodeBool(this->*member);
                    else if constexpr (std::is_same_v<T, int>)
                        coder.encodeInt(this->*member);
                    else if constexpr (std::is_same_v<T, float>)
                        coder.encodeFloat(this->*member);
                    else if constexpr (std::is_same_v<T, ColorValue>)
                        coder.encodeObject(QVariant(QByteArray()));
                    else
                        coder.encodeObject(QVariant::fromValue(this->*member));
                },
                field.field);
        }
    }
};

TEST_F(SourceModel, PasswordInAnOldFileIsMovedOnlyWhenNoneIsStored)
{
    auto legacy = std::make_shared<LegacySource>();
    legacy->setType(WCKObjTypeKeySource);
    legacy->setSubtype(WCKSourceObjTypeKeyMySQL);
    legacy->setMysqlUser("old");
    legacy->setMysqlHost("h");
    legacy->filePassword = "fromfile";
    // Captures the box by reference and encodes it anew on each call, so a changed filePassword
    // goes into the next archive.
    auto read = [&] {
        const QByteArray data =
            Archiver::archivedDataWithRootObject(QVariant::fromValue(BoxPtr(legacy)));
        return std::dynamic_pointer_cast<BoxSourceObject>(
            Unarchiver::unarchiveArchivableObjectWithData(data));
    };
    Source back = read();
    ASSERT_TRUE(back);
    // Nothing was stored for this user and host, so reading the archive moved its password into
    // the store.
    EXPECT_EQ(back->mysqlPassword(), "fromfile");
    EXPECT_TRUE(console.contains(
        "BoxSourceObject:initWithCoder:coder decoding MySQL Password (should be in Keychain)"));
    // A second file with another password never changes the stored one.
    legacy->filePassword = "intruder";
    back = read();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mysqlPassword(), "fromfile");
    // The count shows that the second password was not stored beside the first either.
    EXPECT_EQ(store.items().size(), 1);
}

} // namespace
