/*
 * Stores, reads, changes and deletes passwords, identified by kind, service (or server) and
 * account. Every operation goes through secretStore(), which gives either a store set by the
 * caller or the libsecret one. Changing and deleting first look the item up and then pass the
 * found item back to the store. Store status codes end here: callers get a bool, a string or an
 * optional, and details go to the console. A self-test at the end runs the whole cycle on items of
 * its own.
 */
#include "toolkit/keychain/Locksmith.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/keychain/LibsecretSecretStore.h"
#include "toolkit/keychain/SecretStore.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QStringDecoder>

const QString Locksmith::SearchAPIKeyService = QStringLiteral("Quillmere Google Search API");

namespace {

// Null selects the libsecret store. The pointer is only borrowed and never deleted here.
SecretStore* g_store = nullptr;

// The longest generic password, in bytes, that is still read back.
constexpr qsizetype kGenericPasswordLimit = 254;
// Attribute values of this many UTF-8 bytes or more are left out of listings and info maps.
constexpr qsizetype kAttributeLimit = 1024;

// The stored bytes up to the first zero byte, decoded strictly as UTF-8.
std::optional<QString> passwordFromBytes(const QByteArray& bytes)
{
    qsizetype zero = bytes.indexOf('\0');
    QByteArray text = zero >= 0 ? bytes.left(zero) : bytes;
    // Stateless makes a multi-byte sequence cut off at the end count as an error, where a stateful
    // decoder would wait for the rest.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Must be stored as a QString before hasError() is asked: decode() returns a lazy object that
    // does its work on conversion.
    QString result = decoder.decode(text);
    if (decoder.hasError())
        return std::nullopt;
    // An empty password becomes an empty but non-null string, because the getters return a null
    // string for "no password".
    return result.isNull() ? QStringLiteral("") : result;
}

KeychainItem::Kind kindOf(bool generic)
{
    return generic ? KeychainItem::Kind::Generic : KeychainItem::Kind::Internet;
}

int GetPasswordFromKeychain(KeychainItem::Kind kind, const QString& service, const QString& account,
                            KeychainItem* item)
{
    return Locksmith::secretStore()->findItem(kind, service, account, item);
}

int ChangePasswordOnKeychain(const QString& newPassword, const KeychainItem& item)
{
    // Failures are logged here and the status still goes back, so a caller that logs too leaves
    // two console lines for one failure.
    int status = Locksmith::secretStore()->changePassword(item, newPassword.toUtf8());
    if (status == SecretStore::NoSuchAttribute)
        Console::log("Locksmith", "ChangePasswordOnKeychain", Console::Error,
                     cocoaFormat(QStringLiteral("NO SUCH ATTRIBUTE (%d)"), {status}));
    else if (status != SecretStore::Success)
        Console::log("Locksmith", "ChangePasswordOnKeychain", Console::Error,
                     cocoaFormat(QStringLiteral("status:%d"), {status}));
    return status;
}

KeychainItem genericItem(const QString& password, const QString& account, const QString& service,
                         const QString& label)
{
    KeychainItem item;
    item.kind = KeychainItem::Kind::Generic;
    item.password = password.toUtf8();
    item.account = account;
    item.service = service;
    item.label = label;
    return item;
}

KeychainItem internetItem(const QString& password, const QString& account, const QString& server,
                          const QString& label, const QString& path, quint32 protocol, qint32 port)
{
    // The server travels in the service field, so lookups work the same way for both kinds.
    KeychainItem item = genericItem(password, account, server, label);
    item.kind = KeychainItem::Kind::Internet;
    item.path = path;
    item.protocol = protocol;
    item.port = port;
    return item;
}

// The self-test's own creators: no empty-password test, no duplicate handling.
void addPassword(const KeychainItem& item, const char* name)
{
    int status = Locksmith::secretStore()->addItem(item);
    if (status == SecretStore::Success)
        Console::log("Locksmith", QString::fromLatin1(name) + QStringLiteral("()"),
                     QStringLiteral("SUCCESS!!!"));
    else
        Console::log("Locksmith", QString::fromLatin1(name) + QStringLiteral("()"), Console::Error,
                     cocoaFormat(QStringLiteral("%d"), {status}));
}

QString modificationDateText(const QDateTime& date)
{
    // 5 March 2024, 14:07:09 UTC gives "20240305140709Z"; an invalid date gives a null string.
    return date.isValid() ? date.toUTC().toString(QStringLiteral("yyyyMMddHHmmss'Z'")) : QString();
}

void showList(const QList<std::pair<quint32, QByteArray>>& attributes)
{
    int index = 0;
    for (const auto& [code, value] : attributes) {
        if (value.size() >= kAttributeLimit)
            Console::logRaw(cocoaFormat(QStringLiteral("attribute %d is more than 1K"), {index}));
        else
            Console::logRaw(cocoaFormat(
                QStringLiteral("%d '%@' = \"%@\""),
                {index, Locksmith::fourByteCodeString(code), QString::fromUtf8(value)}));
        // Counts oversized attributes too, so the printed numbers match positions in the list.
        ++index;
    }
}

constexpr quint32 fourCharCode(const char (&text)[5])
{
    // Puts the first character in the highest byte: "acct" gives 0x61636374, which
    // fourByteCodeString turns back. The step through quint8 keeps a character above 0x7f from
    // being sign-extended over the others, and the array size of 5 admits only four characters
    // plus the terminator.
    return (quint32(quint8(text[0])) << 24) | (quint32(quint8(text[1])) << 16)
        | (quint32(quint8(text[2])) << 8) | quint32(quint8(text[3]));
}

// Lists account, description, label and modification date; never the password.
void dumpItem(const KeychainItem& item)
{
    Console::logRaw(QStringLiteral(""));
    showList({{fourCharCode("acct"), item.account.toUtf8()},
              {fourCharCode("desc"), QByteArray()},
              {fourCharCode("labl"), item.label.toUtf8()},
              {fourCharCode("mdat"), modificationDateText(item.modified).toUtf8()}});
}

// One round of the self-test on one item: create or change, find again, list, delete.
void exerciseItem(const KeychainItem& item, const QString& changedPassword, const char* adder)
{
    const bool generic = item.kind == KeychainItem::Kind::Generic;
    const QString kindName = generic ? QStringLiteral("generic") : QStringLiteral("internet");
    KeychainItem found;
    int status = GetPasswordFromKeychain(item.kind, item.service, item.account, &found);
    // A missing item is created. One left by an earlier, interrupted round is changed instead, so
    // the test can start from either state.
    if (status == SecretStore::ItemNotFound) {
        addPassword(item, adder);
    } else if (status == SecretStore::Success) {
        if (generic)
            dumpItem(found);
        // An empty password is only reported, not changed; the round still goes on to find and
        // delete the item.
        if (found.password.isEmpty()) {
            Console::log("Locksmith", "locksmithTestSuite",
                         cocoaFormat(QStringLiteral("%@ item %@ on %@ has an empty password"),
                                     {kindName, item.account, item.service}));
        } else {
            bool changed = ChangePasswordOnKeychain(changedPassword, found) == SecretStore::Success;
            Console::log(
                "Locksmith", "locksmithTestSuite",
                cocoaFormat(
                    QStringLiteral("changing the %@ item's password %@"),
                    {kindName, changed ? QStringLiteral("worked") : QStringLiteral("FAILED")}));
        }
    } else {
        // Any other status means the store itself did not answer properly, so nothing further is
        // tried.
        Console::log("Locksmith", "locksmithTestSuite", Console::Error,
                     cocoaFormat(QStringLiteral("looking up %@ on %@:%d"),
                                 {item.account, item.service, status}));
        return;
    }

    // Reads the item back to prove that the add or change arrived. It also fills found, which is
    // still blank when the item was just added.
    status = GetPasswordFromKeychain(item.kind, item.service, item.account, &found);
    if (status != SecretStore::Success) {
        Console::log("Locksmith", "locksmithTestSuite", Console::Error,
                     cocoaFormat(QStringLiteral("second lookup of %@ on %@ failed:%d"),
                                 {item.account, item.service, status}));
        return;
    }
    Console::log("Locksmith", "locksmithTestSuite",
                 cocoaFormat(QStringLiteral("found the %@ item %@ on %@"),
                             {kindName, found.account, found.service}));
    dumpItem(found);
    // Nothing of the test stays behind in the user's keyring.
    bool deleted =
        Locksmith::deleteKeychainItemAccountIsGeneric(item.service, item.account, generic);
    Console::log(
        "Locksmith", "locksmithTestSuite",
        cocoaFormat(QStringLiteral("deleting the %@ item %@"),
                    {kindName, deleted ? QStringLiteral("worked") : QStringLiteral("FAILED")}));
}

} // namespace

SecretStore* Locksmith::secretStore()
{
    // Built on the first call and kept until the program ends. Callers ask for the store each
    // time, so one set later takes effect with the next operation.
    static LibsecretSecretStore secretService;
    return g_store ? g_store : &secretService;
}

void Locksmith::setSecretStore(SecretStore* store)
{
    // The store must stay alive for as long as it is set; passing null goes back to libsecret.
    g_store = store;
}

QString Locksmith::serverAccount(const QString& user, const QString& host, const QString& port)
{
    // Percent-encodes the separators inside a part, so that different parts cannot join into the
    // same account. The percent sign is itself reserved: user "a@b" becomes "a%40b", while a user
    // really named "a%40b" becomes "a%2540b".
    const auto encoded = [](const QString& part, const QString& reserved) {
        QString out;
        for (const QChar c : part) {
            if (reserved.contains(c))
                out += QLatin1Char('%')
                    + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
            else
                out += c;
        }
        return out;
    };
    // Host names do not depend on letter case.
    const QString server = host.isEmpty() ? QStringLiteral("localhost") : host.toLower();
    QString account = encoded(user, QStringLiteral("%@")) + QLatin1Char('@')
        + encoded(server, QStringLiteral("%@:"));
    // Without a port there is no trailing colon, so a missing port and a given one make different
    // accounts.
    if (!port.isEmpty())
        account += QLatin1Char(':') + port;
    return account;
}

QString Locksmith::fourByteCodeString(quint32 code)
{
    QByteArray bytes;
    // Highest byte first; Latin-1 maps each byte to one character, so the result has four
    // characters for any code.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((code >> shift) & 0xff));
    return QString::fromLatin1(bytes);
}

bool Locksmith::createNewGenericKeychainItemAccountServiceLabel(const QString& password,
                                                                const QString& account,
                                                                const QString& service,
                                                                const QString& label)
{
    if (password.isEmpty())
        return false;
    // A duplicate counts as a failure here and the stored password stays, unlike with internet
    // items, where it is replaced.
    int status = secretStore()->addItem(genericItem(password, account, service, label));
    if (status != SecretStore::Success) {
        Console::log("Locksmith", "createNewGenericKeychainItem()", Console::Error,
                     cocoaFormat(QStringLiteral("%d"), {status}));
        return false;
    }
    return true;
}

bool Locksmith::createNewInternetKeychainItemAccountServerLabelPathProtocolPort(
    const QString& password, const QString& account, const QString& server, const QString& label,
    const QString& path, quint32 protocol, qint32 port)
{
    if (password.isEmpty())
        return false;
    int status = secretStore()->addItem(
        internetItem(password, account, server, label, path, protocol, port));
    // For an item that already exists, adding turns into a password change. The new label, path,
    // protocol and port are not passed on in that case.
    if (status == SecretStore::DuplicateItem) {
        if (changeInternetKeychainPasswordAccountNewPassword(server, account, password))
            return true;
        Console::log(
            "Locksmith", "createNewInternetKeychainItem", Console::Error,
            cocoaFormat(
                QStringLiteral(
                    "This is a Duplicate Keychain Item (%@ on %@) and couldn't change it..."),
                {account, server}));
        return false;
    }
    if (status != SecretStore::Success) {
        Console::log("Locksmith", "createNewInternetKeychainItem", Console::Error,
                     cocoaFormat(QStringLiteral("%d"), {status}));
        return false;
    }
    return true;
}

QString Locksmith::getGenericPasswordForServerAccount(const QString& service,
                                                      const QString& account)
{
    if (service.isEmpty() || account.isEmpty())
        return {};
    KeychainItem item;
    int status = GetPasswordFromKeychain(KeychainItem::Kind::Generic, service, account, &item);
    // A missing item is an ordinary answer and is not logged. The null string returned is the same
    // as for a failure, so the caller cannot tell the two apart.
    if (status == SecretStore::ItemNotFound)
        return {};
    if (status != SecretStore::Success) {
        Console::log("Locksmith", "getGenericPasswordForServer", Console::Error,
                     cocoaFormat(QStringLiteral("%d"), {status}));
        return {};
    }
    const auto cannotMake = [] {
        Console::log("Locksmith", "getGenericPasswordForServer", Console::Error,
                     QStringLiteral("error making NSString from supplied password"));
    };
    // Null means the store delivered no password at all; an empty but non-null array passes and
    // reads as an empty string.
    if (item.password.isNull()) {
        Console::log("Locksmith", "getGenericPasswordForServer", Console::Error,
                     QStringLiteral("itsPW was nil."));
        cannotMake();
        return {};
    }
    // Counts bytes, not characters, and includes anything after a zero byte: 254 bytes pass, 255
    // are refused. 127 two-byte characters just fit.
    if (item.password.size() > kGenericPasswordLimit) {
        Console::log("Locksmith", "getGenericPasswordForServer", Console::Error,
                     QStringLiteral("Password length > 255 (?)"));
        cannotMake();
        return {};
    }
    std::optional<QString> password = passwordFromBytes(item.password);
    if (!password) {
        cannotMake();
        return {};
    }
    return *password;
}

QString Locksmith::getInternetPasswordForServerAccount(const QString& server,
                                                       const QString& account)
{
    if (server.isEmpty() || account.isEmpty())
        return {};
    KeychainItem item;
    int status = GetPasswordFromKeychain(KeychainItem::Kind::Internet, server, account, &item);
    if (status == SecretStore::ItemNotFound)
        return {};
    if (status != SecretStore::Success) {
        Console::log("Locksmith", "getInternetPasswordForServer", Console::Error,
                     cocoaFormat(QStringLiteral("%d"), {status}));
        return {};
    }
    // There is no null or length test for internet items: a null password reads as an empty string
    // and long ones are returned whole.
    std::optional<QString> password = passwordFromBytes(item.password);
    if (!password) {
        Console::log("Locksmith", "getInternetPasswordForServer", Console::Error,
                     QStringLiteral("the stored password is not valid UTF-8 text"));
        return {};
    }
    return *password;
}

namespace {

// The common body of both public change methods; the kind selects the item, the method name in the
// log and the wording of the refusal.
bool changePassword(KeychainItem::Kind kind, const QString& service, const QString& account,
                    const QString& newPassword)
{
    const bool generic = kind == KeychainItem::Kind::Generic;
    const QString method = generic ? QStringLiteral("changeGenericKeychainPassword")
                                   : QStringLiteral("changeInternetKeychainPassword");
    // Tested before service and account, so an empty password is refused without touching the
    // store. This refusal goes out through LogMessageSender, whereas the failures below go to the
    // console.
    if (newPassword.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            generic ? QStringLiteral("Sorry, Quillmere won't set a zero-length password.")
                    : QStringLiteral("Sorry, Quillmere won't set a zero-length password, use "
                                     "Keychain Access in Applications > Utilities instead."),
            LogPriority::Quiet);
        return false;
    }
    if (service.isEmpty() || account.isEmpty()) {
        Console::log("Locksmith", method, Console::Error,
                     QStringLiteral("must specify server and account."));
        return false;
    }
    KeychainItem item;
    // The store changes a found item, not a name, so the lookup has to come first. A missing item
    // is an error here, unlike in the getters.
    int status = GetPasswordFromKeychain(kind, service, account, &item);
    if (status != SecretStore::Success) {
        Console::log("Locksmith", method, Console::Error,
                     cocoaFormat(QStringLiteral("%@ returned:%d"),
                                 {generic ? QStringLiteral("GetGenericPasswordFromKeychain")
                                          : QStringLiteral("GetInternetPasswordFromKeychain"),
                                  status}));
        return false;
    }
    status = ChangePasswordOnKeychain(newPassword, item);
    if (status != SecretStore::Success) {
        Console::log("Locksmith", method, Console::Error,
                     cocoaFormat(QStringLiteral("ChangePasswordOnKeychain returned:%d"), {status}));
        return false;
    }
    return true;
}

} // namespace

bool Locksmith::changeGenericKeychainPasswordAccountNewPassword(const QString& service,
                                                                const QString& account,
                                                                const QString& newPassword)
{
    return changePassword(KeychainItem::Kind::Generic, service, account, newPassword);
}

bool Locksmith::changeInternetKeychainPasswordAccountNewPassword(const QString& server,
                                                                 const QString& account,
                                                                 const QString& newPassword)
{
    return changePassword(KeychainItem::Kind::Internet, server, account, newPassword);
}

bool Locksmith::deleteKeychainItemAccountIsGeneric(const QString& service, const QString& account,
                                                   bool isGeneric)
{
    if (service.isEmpty() || account.isEmpty()) {
        Console::log("Locksmith", "deleteKeychainItem", Console::Error,
                     QStringLiteral("MUST specify both Server and Account to be Deleted."));
        return false;
    }
    KeychainItem item;
    // Fetches the item because deleteItem wants the found one. Deleting something that does not
    // exist is logged and returns false.
    int status = GetPasswordFromKeychain(kindOf(isGeneric), service, account, &item);
    if (status != SecretStore::Success) {
        Console::log("Locksmith", "deleteKeychainItem", Console::Error,
                     cocoaFormat(QStringLiteral("GetPasswordFromKeychain:%d"), {status}));
        return false;
    }
    status = secretStore()->deleteItem(item);
    if (status != SecretStore::Success) {
        Console::log("Locksmith", "deleteKeychainItem", Console::Error,
                     cocoaFormat(QStringLiteral("SecKeychainItemDelete:%d"), {status}));
        return false;
    }
    return true;
}

std::optional<QVariantMap> Locksmith::getKeychainInfoForServerAccountGeneric(const QString& service,
                                                                             const QString& account,
                                                                             bool generic)
{
    if (service.isEmpty() || account.isEmpty())
        return std::nullopt;
    KeychainItem item;
    int status = GetPasswordFromKeychain(kindOf(generic), service, account, &item);
    if (status == SecretStore::ItemNotFound) {
        Console::log("Locksmith", "getKeychainInfoForServer", Console::Error,
                     QStringLiteral("Item Not Found!"));
        return std::nullopt;
    }
    if (status != SecretStore::Success) {
        Console::log("Locksmith", "getKeychainInfoForServer", Console::Error,
                     cocoaFormat(QStringLiteral("%d"), {status}));
        return std::nullopt;
    }
    QVariantMap info;
    // Items here carry no description; it reads as empty, as on an item that never had one.
    const std::pair<const char*, QString> attributes[] = {
        {"desc", QStringLiteral("")},
        {"labl", item.label},
        {"mdat", modificationDateText(item.modified)},
    };
    for (const auto& [code, value] : attributes) {
        // The limit applies to the UTF-8 form: 1023 bytes are kept, while 512 two-byte characters
        // make 1024 and the key is left out. Callers must be ready for a missing "labl".
        QByteArray bytes = value.toUtf8();
        if (bytes.size() < kAttributeLimit)
            info.insert(QString::fromLatin1(code), value.isNull() ? QStringLiteral("") : value);
    }
    // The "password" key is present in every returned map; bytes that are not valid UTF-8 give a
    // null string there, and an empty password gives an empty one.
    info.insert(QStringLiteral("password"), passwordFromBytes(item.password).value_or(QString()));
    return info;
}

void Locksmith::locksmithTestSuite()
{
    // Names of its own, so no item of the user's is ever touched.
    const QString server = QStringLiteral("locksmith-self-test.quillmere.invalid");
    const QString service = QStringLiteral("Quillmere Locksmith Self-Test");
    const QString account = QStringLiteral("quillmere-self-test");
    // Both rounds run against whichever store is current, so a test that must stay off the user's
    // keyring has to call setSecretStore first.
    exerciseItem(internetItem(QStringLiteral("first-test-secret"), account, server, server,
                              QStringLiteral(""), ProtocolHTTP, 443),
                 QStringLiteral("second-test-secret"), "addInternetPassword");
    exerciseItem(genericItem(QStringLiteral("third-test-secret"), account, service, service),
                 QStringLiteral("fourth-test-secret"), "addGenericPassword");
}
