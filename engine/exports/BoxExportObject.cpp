#include "engine/exports/BoxExportObject.h"

#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/logging/LogLines.h"

namespace {

const QString kMySQLService = QStringLiteral("MySQL");
const QString kPostgresService = QStringLiteral("Postgres");
const QString kUser = QStringLiteral("user");
const QString kPassword = QStringLiteral("password");
const QString kHost = QStringLiteral("host");
const QString kPort = QStringLiteral("port");

const bool kRegistered = (BoxExportObject::initialize(), true);

qint64 storedLifetimeCount()
{
    return UserDefaults::standardUserDefaults().integerForKey(WKLPrefKeyExportFileLifetimeCount);
}

// A text row's value, through the row's setter when it has one.
void storeText(BoxExportObject& box, const BoxExportObject::Field& row, QString& field,
               const QString& text)
{
    if (row.setter)
        (box.*row.setter)(text);
    else
        field = text;
}

} // namespace

// The settings table, in archive order.
const QList<BoxExportObject::Field>& BoxExportObject::settingsTable()
{
    using B = BoxExportObject;
    using F = SettingsTable::Form;
    using A = SettingsTable::Apply;
    const QString* files = &WCKExportObjTypeKeyFile;
    const QString* mysql = &WCKExportObjTypeKeyMySQL;
    static const QList<Field> table = {
        {"exportPathStr", &B::m_exportPathStr, F::Text, A::Present, files, 0},
        {"exportNameMethod", &B::m_exportNameMethod, F::Number, A::Present, files, 0},
        {"exportNameStr", &B::m_exportNameStr, F::Text, A::Present, files, 0},
        {"exportModMethod", &B::m_exportModMethod, F::Number, A::Present, files, 0},
        {"exportModStr", &B::m_exportModStr, F::Text, A::Present, files, 0},
        {"exportExtensionStr", &B::m_exportExtensionStr, F::Text, A::Present, files, 0,
         &B::setExportExtensionStr},
        {"exportReturnMethod", &B::m_exportReturnMethod, F::Number, A::Present, files, 0},
        {"exportEncodingMethod", &B::m_exportEncodingMethod, F::Number, A::Present, files, 0},
        {"exportOverwriteOK", &B::m_exportOverwriteOK, F::YesNo, A::NonEmpty, files, 0},
        {"exportMySQLHost", &B::m_exportMySQLHost, F::Text, A::Present, mysql, 1},
        {"exportMySQLPort", &B::m_exportMySQLPort, F::Text, A::Present, mysql, 1},
        {"exportMySQLSocket", &B::m_exportMySQLSocket, F::Text, A::Present, mysql, 1},
        {"exportMySQLUser", &B::m_exportMySQLUser, F::Text, A::Present, mysql, 1},
        // The password is filed in the keyring under the user (and the host and port) above,
        // so it comes after them; its row names the user's field.
        {"exportMySQLPassword", &B::m_exportMySQLUser, F::Secret, A::Present, mysql, 1,
         &B::setExportMySQLPassword},
        {"exportMySQLDB", &B::m_exportMySQLDB, F::Text, A::Present, mysql, 1},
        {"exportMySQLTable", &B::m_exportMySQLTable, F::Text, A::Present, mysql, 1},
        {"exportMySQLIncludeURL", &B::m_exportMySQLIncludeURL, F::YesNo, A::Present, mysql, 1},
        {"exportMySQLIncludeURLField", &B::m_exportMySQLIncludeURLField, F::Text, A::Present, mysql,
         1},
        {"exportMySQLIncludeProcPath", &B::m_exportMySQLIncludeProcPath, F::YesNo, A::Present,
         mysql, 1},
        {"exportMySQLIncludeProcPathField", &B::m_exportMySQLIncludeProcPathField, F::Text,
         A::Present, mysql, 1},
        {"exportMySQLEntryMethod", &B::m_exportMySQLEntryMethod, F::Number, A::Present, mysql, 1},
        {"exportMySQLSingleDelimMethod", &B::m_exportMySQLSingleDelimMethod, F::Number, A::Present,
         mysql, 1},
        {"exportMySQLMultipleMismatchMethod", &B::m_exportMySQLMultipleMismatchMethod, F::Number,
         A::Present, mysql, 1},
        {"exportFileOutputMethod", &B::m_exportFileOutputMethod, F::Number, A::Present, files, 2},
        {"exportShouldAppend", &B::m_exportShouldAppend, F::YesNo, A::NonEmpty, files, 3},
        {"exportPrependInfo", &B::m_exportPrependInfo, F::YesNo, A::NonEmpty, files, 3},
        {"exportAppleScript", &B::m_exportAppleScript, F::Text, A::Present,
         &QUILExportObjTypeKeyAppleScript, 4},
        {"exportMySQLBatchSize", &B::m_exportMySQLBatchSize, F::Number, A::Present, mysql, 5},
        {"exportPostgresSettings", &B::m_exportPostgresSettings, F::Dictionary, A::Special,
         &QUILExportObjTypeKeyPostgres, 6},
        // The option dictionary travels in settings only as the keys the MySQL and standard
        // output subtypes read from it.
        {"QUILExportObjectSettings", &B::m_QUILExportObjectSettings, F::Dictionary, A::Special,
         nullptr, 6},
    };
    return table;
}

QVariant BoxExportObject::settingsValue(const Field& row) const
{
    if (row.form == SettingsTable::Form::Secret)
        return QStringLiteral("");
    return std::visit(
        [&](auto member) -> QVariant {
            using T = std::decay_t<decltype(this->*member)>;
            const T& value = this->*member;
            if constexpr (std::is_same_v<T, QString>)
                return value.isNull() ? QStringLiteral("") : value;
            else if constexpr (std::is_same_v<T, bool>)
                return BoxBaseObj::yesNoFromBool(value);
            else if constexpr (std::is_same_v<T, qint32>)
                return qint32(value);
            else
                return value;
        },
        row.field);
}

void BoxExportObject::applySetting(const Field& row, const QVariantMap& in)
{
    const QString key = row.keyString();
    if (!in.contains(key) || row.apply == SettingsTable::Apply::Special)
        return;
    const QVariant v = in.value(key);
    if (row.form == SettingsTable::Form::Secret) {
        (this->*row.setter)(v.toString());
        return;
    }
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(this->*member)>;
            T& field = this->*member;
            if constexpr (std::is_same_v<T, QString>) {
                storeText(*this, row, field, v.toString());
            } else if constexpr (std::is_same_v<T, qint32>) {
                field = qint32(v.toInt());
            } else if constexpr (std::is_same_v<T, bool>) {
                if (row.apply == SettingsTable::Apply::NonEmpty) {
                    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
                        field = v.toString() == QLatin1String("YES");
                } else {
                    field = BoxBaseObj::boolFromYesNo(v);
                }
            }
        },
        row.field);
}

void BoxExportObject::initialize()
{
    static const bool done = [] {
        BoxBaseObj::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxExportObject");
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
            return BoxPtr(new BoxExportObject(Uninitialized{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
        return true;
    }();
    Q_UNUSED(done);
    Q_UNUSED(kRegistered);
}

BoxExportObject::BoxExportObject()
    : m_exportPathStr(QStringLiteral("")), m_exportNameStr(QStringLiteral("")),
      m_exportModStr(QStringLiteral("")), m_exportExtensionStr(QStringLiteral(".txt")),
      m_exportReturnMethod(ExportReturnLF), m_exportFileOutputMethod(ExportFileCombined),
      m_exportFileOutputLifetimeCount(storedLifetimeCount()), m_exportMySQLHost(QStringLiteral("")),
      m_exportMySQLPort(QStringLiteral("")), m_exportMySQLSocket(QStringLiteral("")),
      m_exportMySQLUser(QStringLiteral("")), m_exportMySQLBatchSize(1),
      m_exportMySQLDB(QStringLiteral("")), m_exportMySQLTable(QStringLiteral("")),
      m_exportMySQLIncludeURLField(QStringLiteral("")),
      m_exportMySQLIncludeProcPathField(QStringLiteral("")),
      m_exportMySQLSingleDelimMethod(ExportMySQLDelimLineEnd),
      m_exportAppleScript(QStringLiteral(""))
{
    initialize();
    initPostgresExportSettings();
    initQUILExportSettings();
}

BoxExportObject::BoxExportObject(Uninitialized) : BoxBaseObj(BoxBaseObj::Uninitialized{})
{
    initialize();
}

BoxExportObject::~BoxExportObject() = default;

void BoxExportObject::initPostgresExportSettings()
{
    m_exportPostgresSettings = {
        {QStringLiteral("shouldSingleQuote"), 1},
        {QStringLiteral("entryMethod"), QStringLiteral("Multiple Entry, Handle Mismatches by")},
        {QStringLiteral("mutlipleEntryMismatchMethod"), QStringLiteral("Ignoring")},
    };
}

void BoxExportObject::initQUILExportSettings()
{
    m_QUILExportObjectSettings = {
        {QUILExportObjSettingsKeyMySQLQuoteValues, QStringLiteral("YES")},
        {QUILExportObjSettingsKeyStdOutBuffer, QStringLiteral("YES")},
    };
}

void BoxExportObject::setExportExtensionStr(const QString& v)
{
    m_exportExtensionStr = v == QLatin1String("(none)") ? QStringLiteral("") : v;
}

void BoxExportObject::setExportPostgresSettings(const QVariantMap& v)
{
    m_exportPostgresSettings = v;
    m_exportPostgresSettings.remove(kPassword);
}

// ---- Passwords ----

QString BoxExportObject::mysqlAccount() const
{
    return Locksmith::serverAccount(m_exportMySQLUser, m_exportMySQLHost, m_exportMySQLPort);
}

QString BoxExportObject::postgresAccount() const
{
    return Locksmith::serverAccount(m_exportPostgresSettings.value(kUser).toString(),
                                    m_exportPostgresSettings.value(kHost).toString(),
                                    m_exportPostgresSettings.value(kPort).toString());
}

QString BoxExportObject::exportMySQLPassword() const
{
    if (m_exportMySQLUser.isEmpty())
        return QStringLiteral("");
    const QString stored =
        Locksmith::getGenericPasswordForServerAccount(kMySQLService, mysqlAccount());
    return stored.isNull() ? QStringLiteral("") : stored;
}

void BoxExportObject::setExportMySQLPassword(const QString& password)
{
    if (password.isEmpty())
        return;
    if (m_exportMySQLUser.isEmpty()) {
        Console::logLine(QStringLiteral("BoxExportObject:setExportMySQLPassword:WARNING:Need a "
                                        "user name to lookup a password."));
        return;
    }
    const QString stored =
        Locksmith::getGenericPasswordForServerAccount(kMySQLService, mysqlAccount());
    if (stored.isNull()) {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, mysqlAccount(), kMySQLService, QStringLiteral("Quillmere MySQL Account")))
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Created Keychain entry for MySQL Account."), 2);
        else
            Console::logLine(QStringLiteral("BoxExportObject:setExportMySQLPassword:ERROR:Failed "
                                            "to create MySQL account entry on Keychain."));
        return;
    }
    if (stored == password)
        return;
    Locksmith::changeGenericKeychainPasswordAccountNewPassword(kMySQLService, mysqlAccount(),
                                                               password);
}

QString BoxExportObject::exportPostgresPassword() const
{
    const QString user = m_exportPostgresSettings.value(kUser).toString();
    if (user.isEmpty())
        return QStringLiteral("");
    const QString stored =
        Locksmith::getGenericPasswordForServerAccount(kPostgresService, postgresAccount());
    return stored.isNull() ? QStringLiteral("") : stored;
}

void BoxExportObject::setExportPostgresPassword(const QString& password)
{
    const QString user = m_exportPostgresSettings.value(kUser).toString();
    if (user.isEmpty())
        return;
    const QString stored =
        Locksmith::getGenericPasswordForServerAccount(kPostgresService, postgresAccount());
    if (password.isEmpty()) {
        if (stored.isEmpty())
            return;
        if (Locksmith::deleteKeychainItemAccountIsGeneric(kPostgresService, postgresAccount(),
                                                          true))
            LogLines::post(QStringLiteral("Deleted Postgres Keychain password for %@ "), {user}, 4);
        else
            LogLines::post(
                QStringLiteral("Unable to delete previous Postgres Keychain password for %@ "),
                {user}, 5);
        return;
    }
    if (stored.isNull()) {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, postgresAccount(), kPostgresService,
                QStringLiteral("Quillmere Postgres Account")))
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Created Keychain entry for Postgres Account."), 2);
        else
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Unable to create Keychain entry for Postgres Account."), 5);
        return;
    }
    if (stored == password)
        return;
    if (!Locksmith::changeGenericKeychainPasswordAccountNewPassword(kPostgresService,
                                                                    postgresAccount(), password))
        LogLines::post(
            QStringLiteral("Export Object (%@):Unable to change Keychain password for account %@"),
            {title(), user}, 5);
}

// ---- Subtypes and settings ----

std::optional<QVariantList> BoxExportObject::validTypesArray() const
{
    QVariantList types{WCKExportObjTypeKeyFile, WCKExportObjTypeKeyMySQL};
    const QVariant postgres =
        UserDefaults::standardUserDefaults().objectForKey(QUILPrefKeyPostgresPluginAvailable);
    if (postgres.typeId() == QMetaType::QString && postgres.toString() == QLatin1String("YES"))
        types << QUILExportObjTypeKeyPostgres;
    types << QUILExportObjTypeKeyAppleScript << QUILExportObjTypeKeyStdOut;
    return types;
}

std::optional<QVariantMap> BoxExportObject::settings() const
{
    QVariantMap out = baseSettings(true, false);
    const QString kind = subtype();
    const QStringList known = {WCKExportObjTypeKeyFile, WCKExportObjTypeKeyMySQL,
                               QUILExportObjTypeKeyPostgres, QUILExportObjTypeKeyAppleScript,
                               QUILExportObjTypeKeyStdOut};
    if (!known.contains(kind)) {
        Console::logLine(cocoaFormat(
            QStringLiteral(
                "BoxExportObject:settings:ERROR:Unknown Export Object Subtype:%@ (returning nil)"),
            {kind}));
        return std::nullopt;
    }
    for (const Field& row : settingsTable()) {
        if (row.inSubtype(kind) && row.apply != SettingsTable::Apply::Special)
            out.insert(row.keyString(), settingsValue(row));
    }
    if (kind == WCKExportObjTypeKeyMySQL) {
        const QVariant quote =
            m_QUILExportObjectSettings.value(QUILExportObjSettingsKeyMySQLQuoteValues);
        const bool no =
            quote.typeId() == QMetaType::QString && quote.toString() == QLatin1String("NO");
        out.insert(QUILExportObjSettingsKeyMySQLQuoteValues,
                   no ? QStringLiteral("NO") : QStringLiteral("YES"));
    } else if (kind == QUILExportObjTypeKeyPostgres) {
        QVariantMap postgres = m_exportPostgresSettings;
        postgres.remove(kPassword);
        out.insert(QStringLiteral("exportPostgresSettings"), postgres);
    } else if (kind == QUILExportObjTypeKeyStdOut) {
        out.insert(QUILExportObjSettingsKeyStdOutBuffer,
                   m_QUILExportObjectSettings.value(QUILExportObjSettingsKeyStdOutBuffer));
    }
    return out;
}

void BoxExportObject::configureFromSettings(const QVariantMap& in)
{
    configureBaseFromSettings(in, true, false);
    const QString kind = subtype();
    for (const Field& row : settingsTable()) {
        if (row.inSubtype(kind))
            applySetting(row, in);
    }
    if (kind == WCKExportObjTypeKeyFile || kind == QUILExportObjTypeKeyAppleScript) {
        // Their rows are all they have.
    } else if (kind == WCKExportObjTypeKeyMySQL) {
        if (in.contains(QUILExportObjSettingsKeyMySQLQuoteValues))
            m_QUILExportObjectSettings.insert(QUILExportObjSettingsKeyMySQLQuoteValues,
                                              in.value(QUILExportObjSettingsKeyMySQLQuoteValues));
        else
            Console::logLine(
                cocoaFormat(QStringLiteral("Export Object "
                                           "%@:configureFromSettings:ERROR:"
                                           "QUILExportObjSettingsKeyMySQLQuoteValues was nil"),
                            {title()}));
    } else if (kind == QUILExportObjTypeKeyPostgres) {
        if (!in.contains(QStringLiteral("exportPostgresSettings"))) {
            Console::logLine(QStringLiteral(
                "BoxExportObject:configureFromSettings:ERROR:incomingPostgresSettings was nil"));
            return;
        }
        QVariantMap incoming = in.value(QStringLiteral("exportPostgresSettings")).toMap();
        if (incoming.contains(kUser)) {
            // The new user and server first: the password is filed under them.
            for (const QString& name : {kUser, kHost, kPort}) {
                if (incoming.contains(name))
                    m_exportPostgresSettings.insert(name, incoming.value(name));
                else
                    m_exportPostgresSettings.remove(name);
            }
            const QVariant password = incoming.value(kPassword);
            if (password.typeId() == QMetaType::QString && !password.toString().isEmpty())
                setExportPostgresPassword(password.toString());
        } else {
            Console::logLine(
                cocoaFormat(QStringLiteral("Export Object "
                                           "(%@):configureFromSettings:DEBUG:"
                                           "QUILExportObjTypeKeyPostgres:no user specified."),
                            {title()}));
        }
        incoming.remove(kPassword);
        setExportPostgresSettings(incoming);
    } else if (kind == QUILExportObjTypeKeyStdOut) {
        if (in.contains(QUILExportObjSettingsKeyStdOutBuffer))
            m_QUILExportObjectSettings.insert(QUILExportObjSettingsKeyStdOutBuffer,
                                              in.value(QUILExportObjSettingsKeyStdOutBuffer));
        else
            Console::logLine(cocoaFormat(
                QStringLiteral(
                    "Export Object "
                    "%@:configureFromSettings:ERROR:QUILExportObjSettingsKeyStdOutBuffer was nil"),
                {title()}));
    } else {
        Console::logLine(cocoaFormat(
            QStringLiteral("BoxExportObject:configureFromSettings:ERROR:Unknown self subtype:%@"),
            {kind}));
    }
}

// ---- Archive ----

void BoxExportObject::encodeWithCoder(Archiver& coder) const
{
    BoxBaseObj::encodeWithCoder(coder);
    const int version = ArchiveClassRegistry::version(QStringLiteral("BoxExportObject"));
    if (version < 0) {
        Console::logLine(QStringLiteral("BoxExportObject:encodeWithCoder:ERROR:version < 0"));
        return;
    }
    for (const Field& row : settingsTable()) {
        if (version < row.version)
            break;
        if (row.form == SettingsTable::Form::Secret) {
            coder.encodeObject(QStringLiteral("")); // the password stays in the keychain
            continue;
        }
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(this->*member)>;
                const T& value = this->*member;
                if constexpr (std::is_same_v<T, QString>) {
                    coder.encodeObject(value);
                } else if constexpr (std::is_same_v<T, qint32>) {
                    coder.encodeInt(value);
                } else if constexpr (std::is_same_v<T, bool>) {
                    coder.encodeBool(value);
                } else if (member == &BoxExportObject::m_exportPostgresSettings) {
                    QVariantMap postgres = value;
                    postgres.remove(kPassword);
                    coder.encodeObject(postgres, Archiver::Mutability::Mutable);
                } else {
                    coder.encodeObject(value);
                }
            },
            row.field);
    }
    if (version >= 2) {
        // The count is the installation's: never written below what is stored already, so
        // archiving a box that read an older value cannot move it backwards.
        UserDefaults::standardUserDefaults().raiseIntegerForKeyTo(
            m_exportFileOutputLifetimeCount, WKLPrefKeyExportFileLifetimeCount);
    }
}

bool BoxExportObject::decodeWithCoder(Unarchiver& coder, int version)
{
    if (!BoxBaseObj::decodeWithCoder(coder, version))
        return false;
    const int v = coder.versionForClassName(QStringLiteral("BoxExportObject"));
    if (v < 0) {
        Console::logLine(QStringLiteral("BoxExportObject:initWithCoder:ERROR:Version < 0"));
        return !coder.failed();
    }
    QVariant postgres, options;
    for (const Field& row : settingsTable()) {
        if (v < row.version)
            break;
        if (row.form == SettingsTable::Form::Secret) {
            coder.decodeObject(); // the password's place; the keychain keeps it
            continue;
        }
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(this->*member)>;
                T& field = this->*member;
                if constexpr (std::is_same_v<T, QString>) {
                    storeText(*this, row, field, coder.decodeString());
                } else if constexpr (std::is_same_v<T, qint32>) {
                    field = coder.decodeInt();
                } else if constexpr (std::is_same_v<T, bool>) {
                    field = coder.decodeBool();
                } else if (member == &BoxExportObject::m_exportPostgresSettings) {
                    postgres = coder.decodeObject();
                } else {
                    options = coder.decodeObject();
                }
            },
            row.field);
    }
    if (v >= 2)
        m_exportFileOutputLifetimeCount = storedLifetimeCount();
    if (postgres.isValid() && postgres.canConvert<QVariantMap>())
        setExportPostgresSettings(postgres.toMap());
    else
        initPostgresExportSettings();
    if (options.isValid() && options.canConvert<QVariantMap>())
        m_QUILExportObjectSettings = options.toMap();
    else
        initQUILExportSettings();
    return !coder.failed();
}
