/*
 * Runs Locksmith's create, read, change, describe and delete calls against a secret store chosen
 * by the test parameter. SetUp installs the store through a static setter, so it is shared by the
 * whole process and has to be taken out again after each test. Items are found by service or
 * server plus account, and the fixture deletes its own before and after a test so that leftovers
 * cannot change a result. Failures are checked by return value and by the exact console text. The
 * last tests need no keyring: they cover code strings, account names and a module that cannot be
 * loaded.
 */
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/LibsecretSecretStore.h"
#include "toolkit/keychain/Locksmith.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "toolkit/modules/ModuleLoader.h"

#include <gtest/gtest.h>

namespace {

// removeTestItems deletes whatever is stored under these names, in a real keyring too, so they
// must never match an entry somebody uses.
const QString kService = QStringLiteral("Quillmere Test Service");
const QString kServer = QStringLiteral("keychain-test.quillmere.invalid");
const QString kAccount = QStringLiteral("tester");

// Every case runs against the in-memory store and, in the test session, the real keyring.
class LocksmithTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        if (GetParam()) {
            if (qEnvironmentVariableIsEmpty("QUILL_TEST_KEYRING"))
                GTEST_SKIP() << "no test keyring (run under scripts/with-test-services)";
            Locksmith::setSecretStore(&m_secretService);
        } else {
            Locksmith::setSecretStore(&m_memory);
        }
        removeTestItems();
    }
    void TearDown() override
    {
        // Deleting goes through the installed store, so it has to come before the store is taken
        // out. Taking it out is needed because both stores are members of the fixture and are
        // destroyed with it, which would leave Locksmith with a dangling pointer.
        removeTestItems();
        Locksmith::setSecretStore(nullptr);
    }
    static void removeTestItems()
    {
        // Captures what the deletes print, since each loop ends on one that fails.
        ConsoleCapture quiet;
        for (const QString& account : {kAccount, QStringLiteral("other")}) {
            // A call deletes a single item, and several can match the same server and account when
            // their port or path differs, so the loop goes on until nothing is left.
            while (Locksmith::deleteKeychainItemAccountIsGeneric(kService, account, true)) { }
            while (Locksmith::deleteKeychainItemAccountIsGeneric(kServer, account, false)) { }
        }
    }
    static bool createGeneric(const QString& password, const QString& account = kAccount)
    {
        return Locksmith::createNewGenericKeychainItemAccountServiceLabel(
            password, account, kService, QStringLiteral("Label"));
    }
    // Port and path are parameters because items that differ in them are stored side by side,
    // while a second create with the same ones replaces the password.
    static bool createInternet(const QString& password, qint32 port = 0,
                               const QString& path = QStringLiteral("/x"))
    {
        return Locksmith::createNewInternetKeychainItemAccountServerLabelPathProtocolPort(
            password, kAccount, kServer, QStringLiteral("Net Label"), path, Locksmith::ProtocolHTTP,
            port);
    }

    InMemorySecretStore m_memory;
    LibsecretSecretStore m_secretService;
};

} // namespace

TEST_P(LocksmithTest, PasswordsReadBackExactly)
{
    struct Case
    {
        const char* name;
        QString password;
        bool generic;
        bool readable;
    };
    // The length limit belongs to generic passwords: 254 bytes can be read back and 255 cannot,
    // although storing them succeeds. An internet password of 6000 bytes passes.
    const Case cases[] = {
        {"generic 254 bytes", QString(254, QLatin1Char('a')), true, true},
        {"generic 255 bytes", QString(255, QLatin1Char('a')), true, false},
        {"generic non-ASCII", QString::fromUtf8("pässwörd ✓ 密码"), true, true},
        {"internet several kilobytes", QString(6000, QLatin1Char('k')), false, true},
        {"internet non-ASCII", QString::fromUtf8("ünïcødé"), false, true},
    };
    for (const Case& c : cases) {
        // The generic cases share one service and account, and a second generic create is refused,
        // so the previous item has to go first.
        removeTestItems();
        ConsoleCapture console;
        ASSERT_TRUE(c.generic ? createGeneric(c.password) : createInternet(c.password)) << c.name;
        QString read = c.generic
            ? Locksmith::getGenericPasswordForServerAccount(kService, kAccount)
            : Locksmith::getInternetPasswordForServerAccount(kServer, kAccount);
        if (c.readable) {
            EXPECT_EQ(read, c.password) << c.name;
        } else {
            EXPECT_TRUE(read.isNull()) << c.name;
            EXPECT_TRUE(console.contains(QStringLiteral(
                "Locksmith:getGenericPasswordForServer:ERROR:Password length > 255 (?)")));
        }
        // Searches for the first 20 characters, or the whole password when it is shorter, so that
        // even a shortened password in a console line fails the test.
        for (const QString& line : console.lines())
            EXPECT_FALSE(line.contains(c.password.left(20))) << c.name;
    }
}

// The stored bytes keep the zero; what is read is the text before it, by every reader.
TEST_P(LocksmithTest, APasswordHoldingAZeroByteReadsBackCutAtTheZero)
{
    // The explicit length is needed; without it fromUtf8 would stop at the zero byte and the
    // password would be a plain "abc".
    const QString withZero = QString::fromUtf8("abc\0def", 7);
    const QString cut = QStringLiteral("abc");
    ASSERT_TRUE(createGeneric(withZero));
    ASSERT_TRUE(createInternet(withZero));
    EXPECT_EQ(Locksmith::getGenericPasswordForServerAccount(kService, kAccount), cut);
    EXPECT_EQ(Locksmith::getInternetPasswordForServerAccount(kServer, kAccount), cut);
    const std::optional<QVariantMap> info =
        Locksmith::getKeychainInfoForServerAccountGeneric(kService, kAccount, true);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value(QStringLiteral("password")), QVariant(cut));

    ASSERT_TRUE(Locksmith::changeGenericKeychainPasswordAccountNewPassword(
        kService, kAccount, QString::fromUtf8("x\0yz", 4)));
    // This password has five characters and so is not refused as empty, although nothing stands
    // before its zero byte and it reads back as an empty text.
    ASSERT_TRUE(Locksmith::changeInternetKeychainPasswordAccountNewPassword(
        kServer, kAccount, QString::fromUtf8("\0lost", 5)));
    EXPECT_EQ(Locksmith::getGenericPasswordForServerAccount(kService, kAccount),
              QStringLiteral("x"));
    const QString internet = Locksmith::getInternetPasswordForServerAccount(kServer, kAccount);
    // Null means that no password could be read, while empty is a real result. The comparison
    // below cannot tell them apart, because a null QString equals an empty one.
    EXPECT_FALSE(internet.isNull());
    EXPECT_EQ(internet, QStringLiteral(""));
}

// Goes through null and empty strings in the password, the account and the service or server.
// Reads answer with a null string, the description with no value and the others with false.
TEST_P(LocksmithTest, EmptyInputsNeverReachTheStore)
{
    ConsoleCapture console;
    EXPECT_FALSE(createGeneric(QString()));
    EXPECT_FALSE(createInternet(QStringLiteral("")));
    EXPECT_TRUE(Locksmith::getGenericPasswordForServerAccount(kService, QString()).isNull());
    EXPECT_TRUE(Locksmith::getInternetPasswordForServerAccount(QString(), kAccount).isNull());
    EXPECT_FALSE(Locksmith::getKeychainInfoForServerAccountGeneric(kService, QString(), true));
    EXPECT_FALSE(Locksmith::deleteKeychainItemAccountIsGeneric(QString(), kAccount, true));
    EXPECT_TRUE(console.contains(QStringLiteral(
        "Locksmith:deleteKeychainItem:ERROR:MUST specify both Server and Account to be Deleted.")));
    // Not found on a read is silent: callers use it to choose between create and change.
    console.clear();
    // Nothing was created successfully in this test, so the null result also shows that the
    // refused creates above left no generic item behind.
    EXPECT_TRUE(Locksmith::getGenericPasswordForServerAccount(kService, kAccount).isNull());
    EXPECT_TRUE(console.lines().isEmpty());
}

// The two kinds differ on purpose: a second generic create fails with status -25299 and keeps the
// first password, whereas a second internet create succeeds and replaces it.
TEST_P(LocksmithTest, CreatingTwice)
{
    ConsoleCapture console;
    ASSERT_TRUE(createGeneric(QStringLiteral("first")));
    EXPECT_FALSE(createGeneric(QStringLiteral("second")));
    EXPECT_TRUE(
        console.contains(QStringLiteral("Locksmith:createNewGenericKeychainItem():ERROR:-25299")));
    EXPECT_EQ(Locksmith::getGenericPasswordForServerAccount(kService, kAccount),
              QStringLiteral("first"));

    ASSERT_TRUE(createInternet(QStringLiteral("first")));
    EXPECT_TRUE(createInternet(QStringLiteral("second")));
    EXPECT_EQ(Locksmith::getInternetPasswordForServerAccount(kServer, kAccount),
              QStringLiteral("second"));
}

TEST_P(LocksmithTest, ChangingPasswords)
{
    ASSERT_TRUE(createGeneric(QStringLiteral("old")));
    ASSERT_TRUE(createInternet(QStringLiteral("old")));
    struct Case
    {
        const char* name;
        bool generic;
        QString newPassword;
        bool changed;
        QString refusal;
    };
    // The refused cases must come first, because they expect the password still to be "old" and
    // the later cases overwrite it. The two kinds also have different refusal texts.
    const Case cases[] = {
        {"generic empty", true, QStringLiteral(""), false,
         QStringLiteral("Sorry, Quillmere won't set a zero-length password.")},
        {"internet empty", false, QString(), false,
         QStringLiteral("Sorry, Quillmere won't set a zero-length password, use Keychain Access "
                        "in Applications > Utilities instead.")},
        {"generic", true, QStringLiteral("new generic"), true, {}},
        {"internet", false, QStringLiteral("new internet"), true, {}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        bool changed = c.generic
            ? Locksmith::changeGenericKeychainPasswordAccountNewPassword(kService, kAccount,
                                                                         c.newPassword)
            : Locksmith::changeInternetKeychainPasswordAccountNewPassword(kServer, kAccount,
                                                                          c.newPassword);
        EXPECT_EQ(changed, c.changed) << c.name;
        QString now = c.generic ? Locksmith::getGenericPasswordForServerAccount(kService, kAccount)
                                : Locksmith::getInternetPasswordForServerAccount(kServer, kAccount);
        EXPECT_EQ(now, c.changed ? c.newPassword : QStringLiteral("old")) << c.name;
        if (!c.refusal.isNull()) {
            // The whole log is compared, so a refusal must write exactly one line, with priority
            // 4. Successful cases have a null refusal and skip this check.
            const QList<LogCapture::Line> expected{{4, c.refusal}};
            EXPECT_EQ(log.prioritisedLines(), expected) << c.name;
        }
    }
    ConsoleCapture console;
    // Changing never creates: no item exists for this account, so the call fails with -25300.
    EXPECT_FALSE(Locksmith::changeGenericKeychainPasswordAccountNewPassword(
        kService, QStringLiteral("other"), QStringLiteral("x")));
    EXPECT_TRUE(console.contains(QStringLiteral("Locksmith:changeGenericKeychainPassword:ERROR:"
                                                "GetGenericPasswordFromKeychain returned:-25300")));
}

TEST_P(LocksmithTest, InternetLookupIgnoresPathPortAndProtocol)
{
    ASSERT_TRUE(createInternet(QStringLiteral("on 80"), 80, QStringLiteral("/a")));
    ASSERT_TRUE(createInternet(QStringLiteral("on 8080"), 8080, QStringLiteral("/b")));
    QString found = Locksmith::getInternetPasswordForServerAccount(kServer, kAccount);
    // Both items match the server and account, and which one a store returns first is not fixed,
    // so either password is accepted.
    EXPECT_TRUE(found == QStringLiteral("on 80") || found == QStringLiteral("on 8080"));
    // Kinds stay apart: a generic lookup does not see the internet items.
    EXPECT_TRUE(Locksmith::getGenericPasswordForServerAccount(kServer, kAccount).isNull());
    // Each delete removes one of the two items. Both must succeed before the lookup finds nothing.
    EXPECT_TRUE(Locksmith::deleteKeychainItemAccountIsGeneric(kServer, kAccount, false));
    EXPECT_TRUE(Locksmith::deleteKeychainItemAccountIsGeneric(kServer, kAccount, false));
    EXPECT_TRUE(Locksmith::getInternetPasswordForServerAccount(kServer, kAccount).isNull());
}

TEST_P(LocksmithTest, DescribingAnItem)
{
    ConsoleCapture console;
    // Unlike reading a password, which stays silent when nothing is found, asking for a
    // description reports the missing item on the console.
    EXPECT_FALSE(Locksmith::getKeychainInfoForServerAccountGeneric(kService, kAccount, true));
    EXPECT_TRUE(console.contains(
        QStringLiteral("Locksmith:getKeychainInfoForServer:ERROR:Item Not Found!")));

    ASSERT_TRUE(createGeneric(QStringLiteral("secret")));
    std::optional<QVariantMap> info =
        Locksmith::getKeychainInfoForServerAccountGeneric(kService, kAccount, true);
    ASSERT_TRUE(info);
    // The create call takes a label but no description, so the description is present and empty.
    EXPECT_EQ(info->value(QStringLiteral("desc")), QVariant(QStringLiteral("")));
    EXPECT_EQ(info->value(QStringLiteral("labl")), QVariant(QStringLiteral("Label")));
    EXPECT_EQ(info->value(QStringLiteral("password")), QVariant(QStringLiteral("secret")));
    // The quotes in the format make Z a literal character. Only the form of the time is checked,
    // not its value.
    EXPECT_TRUE(QDateTime::fromString(info->value(QStringLiteral("mdat")).toString(),
                                      QStringLiteral("yyyyMMddHHmmss'Z'"))
                    .isValid());
}

TEST_P(LocksmithTest, SelfTestLeavesNothingBehindAndShowsNoPassword)
{
    ConsoleCapture console;
    Locksmith::locksmithTestSuite();
    // The second run would meet anything the first left behind; a leftover generic item, for
    // example, would make the new create fail as a duplicate.
    Locksmith::locksmithTestSuite();
    const QString text = console.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Locksmith:addInternetPassword():SUCCESS!!!")));
    EXPECT_TRUE(text.contains(QStringLiteral("Locksmith:addGenericPassword():SUCCESS!!!")));
    EXPECT_FALSE(text.contains(QStringLiteral("FAILED")));
    EXPECT_FALSE(text.contains(QStringLiteral("-secret")));
    // These names have to stay equal to the ones the self-test stores under, because a lookup with
    // any other name would give null as well and prove nothing.
    EXPECT_TRUE(Locksmith::getInternetPasswordForServerAccount(
                    QStringLiteral("locksmith-self-test.quillmere.invalid"),
                    QStringLiteral("quillmere-self-test"))
                    .isNull());
    EXPECT_TRUE(
        Locksmith::getGenericPasswordForServerAccount(
            QStringLiteral("Quillmere Locksmith Self-Test"), QStringLiteral("quillmere-self-test"))
            .isNull());
}

TEST(LocksmithCodes, FourByteCodeString)
{
    // The bytes are read from the highest down: 0x64, 0x65, 0x73 and 0x63 are d, e, s and c.
    EXPECT_EQ(Locksmith::fourByteCodeString(0x64657363), QStringLiteral("desc"));
    EXPECT_EQ(Locksmith::fourByteCodeString(Locksmith::ProtocolHTTP), QStringLiteral("http"));
}

// The account name has to identify user, host and port together. Host names ignore case and an
// empty host means localhost, but a given port and an empty one stay different.
TEST(LocksmithCodes, ServerAccountsAgreeExactlyForTheSameUserAndServer)
{
    struct Case
    {
        QStringList one, two; // user, host, port
        bool same;
    };
    // Plain joining would spell both sides of the first two separator cases alike, as "a@b@c" and
    // "a@h:1". The last case covers the escape itself: if only the @ were replaced by %40, the
    // user "a%40b" would look like "a@b", so the percent sign must be kept apart too.
    const Case cases[] = {
        {{"root", "db.internal", ""}, {"root", "db.internal", ""}, true},
        {{"root", "db.internal", ""}, {"root", "DB.Internal", ""}, true},
        {{"root", "", ""}, {"root", "localhost", ""}, true},
        {{"root", "db.internal", ""}, {"root", "evil.example", ""}, false},
        {{"root", "db.internal", ""}, {"admin", "db.internal", ""}, false},
        {{"root", "db.internal", "3306"}, {"root", "db.internal", "3307"}, false},
        {{"root", "db.internal", "3306"}, {"root", "db.internal", ""}, false},
        // Separators inside a part must not let another user and server spell the account.
        {{"a@b", "c", ""}, {"a", "b@c", ""}, false},
        {{"a", "h:1", ""}, {"a", "h", "1"}, false},
        {{"a%40b", "c", ""}, {"a@b", "c", ""}, false},
    };
    for (const Case& c : cases) {
        const QString one = Locksmith::serverAccount(c.one[0], c.one[1], c.one[2]);
        const QString two = Locksmith::serverAccount(c.two[0], c.two[1], c.two[2]);
        EXPECT_EQ(one == two, c.same) << one.toStdString() << " / " << two.toStdString();
        EXPECT_NE(one, c.one[0]) << "an account of the user name alone";
    }
    EXPECT_EQ(Locksmith::serverAccount("root", "db.internal", "3306"), "root@db.internal:3306");
    EXPECT_EQ(Locksmith::serverAccount("root", "", ""), "root@localhost");
}

// The parameter is the one SetUp reads: false selects the in-memory store and true the keyring.
// The names replace the default numeric suffixes and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Stores, LocksmithTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SecretService")
                                               : std::string("InMemory");
                         });

// Without the keychain module every call takes its ordinary failure path, reported once.
TEST(LocksmithWithoutModule, EveryCallFailsAsAnUnavailableKeyring)
{
    TempDir noModules;
    // Set before the store is made, so that whenever the store looks for its module it finds an
    // empty directory.
    ModuleLoader::setModuleDirectory(noModules.path());
    LibsecretSecretStore secretService;
    Locksmith::setSecretStore(&secretService);
    ConsoleCapture console;
    LogCapture log;

    const bool created = Locksmith::createNewGenericKeychainItemAccountServiceLabel(
        QStringLiteral("secret"), kAccount, kService, QStringLiteral("Label"));
    const QString read = Locksmith::getInternetPasswordForServerAccount(kServer, kAccount);
    const bool deleted = Locksmith::deleteKeychainItemAccountIsGeneric(kService, kAccount, true);

    // The results are kept in variables so that the shared state can be restored before anything
    // is checked. A failing ASSERT returns at once and would otherwise leave Locksmith pointing at
    // a destroyed local store and later tests without their modules.
    Locksmith::setSecretStore(nullptr);
    ModuleLoader::setModuleDirectory(QStringLiteral(QUILL_MODULE_DIR));
    EXPECT_FALSE(created);
    EXPECT_TRUE(read.isNull());
    EXPECT_FALSE(deleted);
    EXPECT_EQ(console.lines(),
              (QStringList{"Locksmith:createNewGenericKeychainItem():ERROR:-25291",
                           "Locksmith:getInternetPasswordForServer:ERROR:-25291",
                           "Locksmith:deleteKeychainItem:ERROR:GetPasswordFromKeychain:-25291"}));
    // Three calls failed, each with its own console line and the same status -25291, but the
    // reason is logged just once.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().text.startsWith("The keychain module cannot be used: "));
}
