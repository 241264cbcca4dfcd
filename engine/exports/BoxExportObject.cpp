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

// How a settings key maps onto a field and when an incoming value is applied.
struct ExportField
{
    enum Kind {
        Text,          // string through its setter
        Number,        // number object, integer value
        FlagIfFilled,  // "YES"/"NO", applied only when a non-empty string
        Flag,          // "YES"/"NO", true exactly for "YES"
        Password       // always written empty; a non-empty value goes to the keychain
    };
    const char* key;
    Kind kind;
    QString BoxExportObject::*text = nullptr;
    qint32 BoxExportObject::*number = nullptr;
    bool BoxExportObject::*flag = nullptr;
};

} // namespace

struct ExportFieldTable
{
    using F = ExportField;
    using B = BoxExportObject;

    static const QList<ExportField>& files()
    {
        static const QList<ExportField> table = {
            {"exportPathStr", F::Text, &B::m_exportPathStr},
            {"exportNameMethod", F::Number, nullptr, &B::m_exportNameMethod},
            {"exportNameStr", F::Text, &B::m_exportNameStr},
            {"exportModMethod", F::Number, nullptr, &B::m_exportModMethod},
            {"exportModStr", F::Text, &B::m_exportModStr},
            {"exportExtensionStr", F::Text, &B::m_exportExtensionStr},
            {"exportReturnMethod", F::Number, nullptr, &B::m_exportReturnMethod},
            {"exportEncodingMethod", F::Number, nullptr, &B::m_exportEncodingMethod},
            {"exportOverwriteOK", F::FlagIfFilled, nullptr, nullptr, &B::m_exportOverwriteOK},
            {"exportShouldAppend", F::FlagIfFilled, nullptr, nullptr, &B::m_exportShouldAppend},
            {"exportPrependInfo", F::FlagIfFilled, nullptr, nullptr, &B::m_exportPrependInfo},
            {"exportFileOutputMethod", F::Number, nullptr, &B::m_exportFileOutputMethod},
        };
        return table;
    }

    // In the order they are applied: the user before the password filed under it.
    static const QList<ExportField>& mysql()
    {
        static const QList<ExportField> table = {
            {"exportMySQLHost", F::Text, &B::m_exportMySQLHost},
            {"exportMySQLPort", F::Text, &B::m_exportMySQLPort},
            {"exportMySQLSocket", F::Text, &B::m_exportMySQLSocket},
            {"exportMySQLBatchSize", F::Number, nullptr, &B::m_exportMySQLBatchSize},
            {"exportMySQLUser", F::Text, &B::m_exportMySQLUser},
            {"exportMySQLPassword", F::Password},
            {"exportMySQLDB", F::Text, &B::m_exportMySQLDB},
            {"exportMySQLTable", F::Text, &B::m_exportMySQLTable},
            {"exportMySQLIncludeURL", F::Flag, nullptr, nullptr, &B::m_exportMySQLIncludeURL},
            {"exportMySQLIncludeURLField", F::Text, &B::m_exportMySQLIncludeURLField},
            {"exportMySQLIncludeProcPath", F::Flag, nullptr, nullptr, &B::m_exportMySQLIncludeProcPath},
            {"exportMySQLIncludeProcPathField", F::Text, &B::m_exportMySQLIncludeProcPathField},
            {"exportMySQLEntryMethod", F::Number, nullptr, &B::m_exportMySQLEntryMethod},
            {"exportMySQLSingleDelimMethod", F::Number, nullptr, &B::m_exportMySQLSingleDelimMethod},
            {"exportMySQLMultipleMismatchMethod", F::Number, nullptr, &B::m_exportMySQLMultipleMismatchMethod},
        };
        return table;
    }

    static void write(const B& box, const QList<ExportField>& table, QVariantMap& out)
    {
        for (const ExportField& f : table) {
            const QString key = QString::fromLatin1(f.key);
            switch (f.kind) {
            case F::Text: {
                const QString v = box.*f.text;
                out.insert(key, v.isNull() ? QStringLiteral("") : v);
                break;
            }
            case F::Number: out.insert(key, qint32(box.*f.number)); break;
            case F::FlagIfFilled:
            case F::Flag: out.insert(key, BoxBaseObj::yesNoFromBool(box.*f.flag)); break;
            case F::Password: out.insert(key, QStringLiteral("")); break;
            }
        }
    }

    static void apply(B& box, const QList<ExportField>& table, const QVariantMap& in)
    {
        for (const ExportField& f : table) {
            const QString key = QString::fromLatin1(f.key);
            if (!in.contains(key))
                continue;
            const QVariant v = in.value(key);
            switch (f.kind) {
            case F::Text:
                if (f.text == &B::m_exportExtensionStr)
                    box.setExportExtensionStr(v.toString());
                else
                    box.*f.text = v.toString();
                break;
            case F::Number: box.*f.number = qint32(v.toInt()); break;
            case F::FlagIfFilled:
                if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
                    box.*f.flag = v.toString() == QLatin1String("YES");
                break;
            case F::Flag: box.*f.flag = BoxBaseObj::boolFromYesNo(v); break;
            case F::Password: box.setExportMySQLPassword(v.toString()); break;
            }
        }
    }
};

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
    : m_exportPathStr(QStringLiteral("")),
      m_exportNameStr(QStringLiteral("")),
      m_exportModStr(QStringLiteral("")),
      m_exportExtensionStr(QStringLiteral(".txt")),
      m_exportReturnMethod(1),
      m_exportFileOutputMethod(1),
      m_exportFileOutputLifetimeCount(storedLifetimeCount()),
      m_exportMySQLHost(QStringLiteral("")),
      m_exportMySQLPort(QStringLiteral("")),
      m_exportMySQLSocket(QStringLiteral("")),
      m_exportMySQLUser(QStringLiteral("")),
      m_exportMySQLBatchSize(1),
      m_exportMySQLDB(QStringLiteral("")),
      m_exportMySQLTable(QStringLiteral("")),
      m_exportMySQLIncludeURLField(QStringLiteral("")),
      m_exportMySQLIncludeProcPathField(QStringLiteral("")),
      m_exportMySQLSingleDelimMethod(2),
      m_exportAppleScript(QStringLiteral(""))
{
    initialize();
    initPostgresExportSettings();
    initQUILExportSettings();
}

BoxExportObject::BoxExportObject(Uninitialized)
    : BoxBaseObj(BoxBaseObj::Uninitialized{})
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

void BoxExportObject::logLine(const QString& format, const QVariantList& args, int priority) const
{
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(format, args), priority);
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
    const QString stored = Locksmith::getGenericPasswordForServerAccount(kMySQLService, mysqlAccount());
    return stored.isNull() ? QStringLiteral("") : stored;
}

void BoxExportObject::setExportMySQLPassword(const QString& password)
{
    if (password.isEmpty())
        return;
    if (m_exportMySQLUser.isEmpty()) {
        Console::logLine(QStringLiteral("BoxExportObject:setExportMySQLPassword:WARNING:Need a user name to lookup a password."));
        return;
    }
    const QString stored = Locksmith::getGenericPasswordForServerAccount(kMySQLService, mysqlAccount());
    if (stored.isNull()) {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, mysqlAccount(), kMySQLService, QStringLiteral("Quillmere MySQL Account")))
            LogMessageSender::sendLogMessageWithPriority(QStringLiteral("Created Keychain entry for MySQL Account."), 2);
        else
            Console::logLine(QStringLiteral("BoxExportObject:setExportMySQLPassword:ERROR:Failed to create MySQL account entry on Keychain."));
        return;
    }
    if (stored == password)
        return;
    Locksmith::changeGenericKeychainPasswordAccountNewPassword(kMySQLService, mysqlAccount(), password);
}

QString BoxExportObject::exportPostgresPassword() const
{
    const QString user = m_exportPostgresSettings.value(kUser).toString();
    if (user.isEmpty())
        return QStringLiteral("");
    const QString stored = Locksmith::getGenericPasswordForServerAccount(kPostgresService, postgresAccount());
    return stored.isNull() ? QStringLiteral("") : stored;
}

void BoxExportObject::setExportPostgresPassword(const QString& password)
{
    const QString user = m_exportPostgresSettings.value(kUser).toString();
    if (user.isEmpty())
        return;
    const QString stored = Locksmith::getGenericPasswordForServerAccount(kPostgresService, postgresAccount());
    if (password.isEmpty()) {
        if (stored.isEmpty())
            return;
        if (Locksmith::deleteKeychainItemAccountIsGeneric(kPostgresService, postgresAccount(), true))
            logLine(QStringLiteral("Deleted Postgres Keychain password for %@ "), {user}, 4);
        else
            logLine(QStringLiteral("Unable to delete previous Postgres Keychain password for %@ "), {user}, 5);
        return;
    }
    if (stored.isNull()) {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, postgresAccount(), kPostgresService, QStringLiteral("Quillmere Postgres Account")))
            LogMessageSender::sendLogMessageWithPriority(QStringLiteral("Created Keychain entry for Postgres Account."), 2);
        else
            LogMessageSender::sendLogMessageWithPriority(QStringLiteral("Unable to create Keychain entry for Postgres Account."), 5);
        return;
    }
    if (stored == password)
        return;
    if (!Locksmith::changeGenericKeychainPasswordAccountNewPassword(kPostgresService, postgresAccount(), password))
        logLine(QStringLiteral("Export Object (%@):Unable to change Keychain password for account %@"), {title(), user}, 5);
}

// ---- Subtypes and settings ----

std::optional<QVariantList> BoxExportObject::validTypesArray() const
{
    QVariantList types{WCKExportObjTypeKeyFile, WCKExportObjTypeKeyMySQL};
    const QVariant postgres = UserDefaults::standardUserDefaults().objectForKey(QUILPrefKeyPostgresPluginAvailable);
    if (postgres.typeId() == QMetaType::QString && postgres.toString() == QLatin1String("YES"))
        types << QUILExportObjTypeKeyPostgres;
    types << QUILExportObjTypeKeyAppleScript << QUILExportObjTypeKeyStdOut;
    return types;
}

std::optional<QVariantMap> BoxExportObject::settings() const
{
    QVariantMap out = baseSettings(true, false);
    const QString kind = subtype();
    if (kind == WCKExportObjTypeKeyFile) {
        ExportFieldTable::write(*this, ExportFieldTable::files(), out);
    } else if (kind == WCKExportObjTypeKeyMySQL) {
        ExportFieldTable::write(*this, ExportFieldTable::mysql(), out);
        const QVariant quote = m_QUILExportObjectSettings.value(QUILExportObjSettingsKeyMySQLQuoteValues);
        const bool no = quote.typeId() == QMetaType::QString && quote.toString() == QLatin1String("NO");
        out.insert(QUILExportObjSettingsKeyMySQLQuoteValues, no ? QStringLiteral("NO") : QStringLiteral("YES"));
    } else if (kind == QUILExportObjTypeKeyAppleScript) {
        out.insert(QStringLiteral("exportAppleScript"),
                   m_exportAppleScript.isNull() ? QStringLiteral("") : m_exportAppleScript);
    } else if (kind == QUILExportObjTypeKeyPostgres) {
        QVariantMap postgres = m_exportPostgresSettings;
        postgres.remove(kPassword);
        out.insert(QStringLiteral("exportPostgresSettings"), postgres);
    } else if (kind == QUILExportObjTypeKeyStdOut) {
        out.insert(QUILExportObjSettingsKeyStdOutBuffer,
                   m_QUILExportObjectSettings.value(QUILExportObjSettingsKeyStdOutBuffer));
    } else {
        Console::logLine(cocoaFormat(QStringLiteral("BoxExportObject:settings:ERROR:Unknown Export Object Subtype:%@ (returning nil)"), {kind}));
        return std::nullopt;
    }
    return out;
}

void BoxExportObject::configureFromSettings(const QVariantMap& in)
{
    configureBaseFromSettings(in, true, false);
    const QString kind = subtype();
    if (kind == WCKExportObjTypeKeyFile) {
        ExportFieldTable::apply(*this, ExportFieldTable::files(), in);
    } else if (kind == WCKExportObjTypeKeyMySQL) {
        ExportFieldTable::apply(*this, ExportFieldTable::mysql(), in);
        if (in.contains(QUILExportObjSettingsKeyMySQLQuoteValues))
            m_QUILExportObjectSettings.insert(QUILExportObjSettingsKeyMySQLQuoteValues,
                                              in.value(QUILExportObjSettingsKeyMySQLQuoteValues));
        else
            Console::logLine(cocoaFormat(QStringLiteral("Export Object %@:configureFromSettings:ERROR:QUILExportObjSettingsKeyMySQLQuoteValues was nil"), {title()}));
    } else if (kind == QUILExportObjTypeKeyAppleScript) {
        if (in.contains(QStringLiteral("exportAppleScript")))
            setExportAppleScript(in.value(QStringLiteral("exportAppleScript")).toString());
    } else if (kind == QUILExportObjTypeKeyPostgres) {
        if (!in.contains(QStringLiteral("exportPostgresSettings"))) {
            Console::logLine(QStringLiteral("BoxExportObject:configureFromSettings:ERROR:incomingPostgresSettings was nil"));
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
            Console::logLine(cocoaFormat(QStringLiteral("Export Object (%@):configureFromSettings:DEBUG:QUILExportObjTypeKeyPostgres:no user specified."), {title()}));
        }
        incoming.remove(kPassword);
        setExportPostgresSettings(incoming);
    } else if (kind == QUILExportObjTypeKeyStdOut) {
        if (in.contains(QUILExportObjSettingsKeyStdOutBuffer))
            m_QUILExportObjectSettings.insert(QUILExportObjSettingsKeyStdOutBuffer,
                                              in.value(QUILExportObjSettingsKeyStdOutBuffer));
        else
            Console::logLine(cocoaFormat(QStringLiteral("Export Object %@:configureFromSettings:ERROR:QUILExportObjSettingsKeyStdOutBuffer was nil"), {title()}));
    } else {
        Console::logLine(cocoaFormat(QStringLiteral("BoxExportObject:configureFromSettings:ERROR:Unknown self subtype:%@"), {kind}));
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
    coder.encodeObject(m_exportPathStr);
    coder.encodeInt(m_exportNameMethod);
    coder.encodeObject(m_exportNameStr);
    coder.encodeInt(m_exportModMethod);
    coder.encodeObject(m_exportModStr);
    coder.encodeObject(m_exportExtensionStr);
    coder.encodeInt(m_exportReturnMethod);
    coder.encodeInt(m_exportEncodingMethod);
    coder.encodeBool(m_exportOverwriteOK);
    if (version >= 1) {
        coder.encodeObject(m_exportMySQLHost);
        coder.encodeObject(m_exportMySQLPort);
        coder.encodeObject(m_exportMySQLSocket);
        coder.encodeObject(m_exportMySQLUser);
        coder.encodeObject(QStringLiteral(""));   // the password stays in the keychain
        coder.encodeObject(m_exportMySQLDB);
        coder.encodeObject(m_exportMySQLTable);
        coder.encodeBool(m_exportMySQLIncludeURL);
        coder.encodeObject(m_exportMySQLIncludeURLField);
        coder.encodeBool(m_exportMySQLIncludeProcPath);
        coder.encodeObject(m_exportMySQLIncludeProcPathField);
        coder.encodeInt(m_exportMySQLEntryMethod);
        coder.encodeInt(m_exportMySQLSingleDelimMethod);
        coder.encodeInt(m_exportMySQLMultipleMismatchMethod);
    }
    if (version >= 2) {
        coder.encodeInt(m_exportFileOutputMethod);
        // The count is the installation's: never written below what is stored already, so
        // archiving a box that read an older value cannot move it backwards.
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setIntegerForKey(qMax(m_exportFileOutputLifetimeCount, storedLifetimeCount()),
                                  WKLPrefKeyExportFileLifetimeCount);
    }
    if (version >= 3) {
        coder.encodeBool(m_exportShouldAppend);
        coder.encodeBool(m_exportPrependInfo);
    }
    if (version >= 4)
        coder.encodeObject(m_exportAppleScript);
    if (version >= 5)
        coder.encodeInt(m_exportMySQLBatchSize);
    if (version >= 6) {
        QVariantMap postgres = m_exportPostgresSettings;
        postgres.remove(kPassword);
        coder.encodeObject(postgres, Archiver::Mutability::Mutable);
        coder.encodeObject(m_QUILExportObjectSettings);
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
    m_exportPathStr = coder.decodeString();
    m_exportNameMethod = coder.decodeInt();
    m_exportNameStr = coder.decodeString();
    m_exportModMethod = coder.decodeInt();
    m_exportModStr = coder.decodeString();
    setExportExtensionStr(coder.decodeString());
    m_exportReturnMethod = coder.decodeInt();
    m_exportEncodingMethod = coder.decodeInt();
    m_exportOverwriteOK = coder.decodeBool();
    if (v >= 1) {
        m_exportMySQLHost = coder.decodeString();
        m_exportMySQLPort = coder.decodeString();
        m_exportMySQLSocket = coder.decodeString();
        m_exportMySQLUser = coder.decodeString();
        coder.decodeObject();   // the password's place; the keychain keeps it
        m_exportMySQLDB = coder.decodeString();
        m_exportMySQLTable = coder.decodeString();
        m_exportMySQLIncludeURL = coder.decodeBool();
        m_exportMySQLIncludeURLField = coder.decodeString();
        m_exportMySQLIncludeProcPath = coder.decodeBool();
        m_exportMySQLIncludeProcPathField = coder.decodeString();
        m_exportMySQLEntryMethod = coder.decodeInt();
        m_exportMySQLSingleDelimMethod = coder.decodeInt();
        m_exportMySQLMultipleMismatchMethod = coder.decodeInt();
    }
    if (v >= 2) {
        m_exportFileOutputMethod = coder.decodeInt();
        m_exportFileOutputLifetimeCount = storedLifetimeCount();
    }
    if (v >= 3) {
        m_exportShouldAppend = coder.decodeBool();
        m_exportPrependInfo = coder.decodeBool();
    }
    if (v >= 4)
        m_exportAppleScript = coder.decodeString();
    if (v >= 5)
        m_exportMySQLBatchSize = coder.decodeInt();
    QVariant postgres, options;
    if (v >= 6) {
        postgres = coder.decodeObject();
        options = coder.decodeObject();
    }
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
