/*
 * Keeps an export box's configuration and carries it between three forms: live fields, a settings
 * dictionary and an archive. One static table of rows drives settings(), configureFromSettings(),
 * encodeWithCoder() and decodeWithCoder(), so the four share one description of each field.
 * Database passwords stay out of the fields: the setters write them to the Keychain under an
 * account built from user, host and port, so those must be in place before a password is read or
 * set. The lifetime file count is shared through the user defaults, where archiving can raise it
 * and decoding reads it back.
 */
#include "engine/exports/BoxExportObject.h"

#include "engine/BoxTypeKeys.h"
#include "engine/SettingsTable.h"
#include "engine/exports/ExportRegistry.h"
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

// Runs the class registration during static initialization, so the factory is known before the
// first box is constructed.
const bool kRegistered = (BoxExportObject::initialize(), true);

// Reads the preference anew on each call, because another box may have raised it since.
qint64 storedLifetimeCount()
{
    return UserDefaults::standardUserDefaults().integerForKey(WKLPrefKeyExportFileLifetimeCount);
}

} // namespace

// The settings table: the common rows and each subtype's group (ExportSettings.cpp).
const QList<BoxExportObject::Field>& BoxExportObject::settingsTable()
{
    using B = BoxExportObject;
    using F = SettingsTable::Form;
    using A = SettingsTable::Apply;
    using Hooks = SettingsTable::Hooks<B>;
    // Static because the row below keeps a pointer to it for as long as the table lives. The
    // finish hook separates two cases: an archived dictionary, even an empty one, is taken as it
    // is, while a missing or unconvertible value brings back the default options.
    static const Hooks options{
        .encode = [](const B& box,
                     Archiver& coder) { coder.encodeObject(box.m_QUILExportObjectSettings); },
        .decode = [](B&, Unarchiver& coder) { return coder.decodeObject(); },
        .finish =
            [](B& box, const QVariant& decoded) {
                if (decoded.isValid() && decoded.canConvert<QVariantMap>())
                    box.m_QUILExportObjectSettings = decoded.toMap();
                else
                    box.initQUILExportSettings();
            }};
    // Built once, on the first call, and shared by the boxes. Rows hold member pointers and hooks
    // rather than values, so nothing in the table belongs to a particular box.
    static const QList<Field> table = SettingsTable::inArchiveOrder<Field>(
        {
            {"QUILExportObjectSettings", &B::m_QUILExportObjectSettings, F::Dictionary, A::Special,
             6, 29, nullptr, nullptr, &options},
        },
        SubtypeRegistry::settingsGroups(ExportRegistry::subtypes()));
    return table;
}

void BoxExportObject::initialize()
{
    // The static local makes repeated calls cheap: both constructors and the namespace constant
    // call this, but the registration runs once. The base class goes first because this entry
    // names it as its superclass.
    static const bool done = [] {
        BoxBaseObj::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxExportObject");
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
        // Decoding starts from the Uninitialized constructor, which skips the defaults and the
        // preference read that a new box gets.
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

// Strings start empty rather than null, and the batch size starts at 1 in place of the header's 0.
// Fields not listed here keep their in-class initializers.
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

// Leaves strings null, numbers at zero and both dictionaries empty; decodeWithCoder() is expected
// to fill them.
BoxExportObject::BoxExportObject(Uninitialized) : BoxBaseObj(BoxBaseObj::Uninitialized{})
{
    initialize();
}

BoxExportObject::~BoxExportObject() = default;

void BoxExportObject::initPostgresExportSettings()
{
    // No "user" is among the defaults, so a new box has no Postgres account and
    // exportPostgresPassword() returns an empty string without a Keychain lookup.
    m_exportPostgresSettings = {
        {QStringLiteral("shouldSingleQuote"), 1},
        {QStringLiteral("entryMethod"), QStringLiteral("Multiple Entry, Handle Mismatches by")},
        {QStringLiteral("mutlipleEntryMismatchMethod"), QStringLiteral("Ignoring")},
    };
}

// Serves new boxes and also the decode hook, when an archive holds no usable option dictionary.
// The values are the strings "YES", not booleans.
void BoxExportObject::initQUILExportSettings()
{
    m_QUILExportObjectSettings = {
        {QUILExportObjSettingsKeyMySQLQuoteValues, QStringLiteral("YES")},
        {QUILExportObjSettingsKeyStdOutBuffer, QStringLiteral("YES")},
    };
}

void BoxExportObject::setExportExtensionStr(const QString& v)
{
    // Other text is kept exactly as given, with no dot added: "csv" stays "csv" and ".csv" stays
    // ".csv".
    m_exportExtensionStr = v == QLatin1String("(none)") ? QStringLiteral("") : v;
}

// Replaces the whole dictionary, so a key missing from the new one is lost. Losing or changing
// "user", "host" or "port" also changes which Keychain item the password methods address.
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

// An empty result can mean no user, no Keychain item or an empty stored password; callers can't
// tell these apart.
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
    // An empty password leaves an existing item alone. The Postgres setter differs: there, empty
    // means delete.
    if (password.isEmpty())
        return;
    if (m_exportMySQLUser.isEmpty()) {
        Console::log("BoxExportObject", "setExportMySQLPassword", Console::Warning,
                     QStringLiteral("Need a user name to lookup a password."));
        return;
    }
    const QString stored =
        Locksmith::getGenericPasswordForServerAccount(kMySQLService, mysqlAccount());
    // A null result is taken as "no item yet" and leads to creation. An empty but non-null one
    // goes on to the comparison and change below.
    if (stored.isNull()) {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, mysqlAccount(), kMySQLService, QStringLiteral("Quillmere MySQL Account")))
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Created Keychain entry for MySQL Account."), LogPriority::Info);
        else
            Console::log("BoxExportObject", "setExportMySQLPassword", Console::Error,
                         QStringLiteral("Failed to create MySQL account entry on Keychain."));
        return;
    }
    // Avoids a Keychain write when nothing would change.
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
    // Empty asks for removal. The isEmpty() test also covers a null result, so with no item, or
    // one with an empty password, there is nothing to delete and nothing is logged.
    if (password.isEmpty()) {
        if (stored.isEmpty())
            return;
        if (Locksmith::deleteKeychainItemAccountIsGeneric(kPostgresService, postgresAccount(),
                                                          true))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Deleted Postgres Keychain password for %@ "), {user}),
                LogPriority::Quiet);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Unable to delete previous Postgres Keychain password for %@ "),
                    {user}),
                LogPriority::Error);
        return;
    }
    if (stored.isNull()) {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, postgresAccount(), kPostgresService,
                QStringLiteral("Quillmere Postgres Account")))
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Created Keychain entry for Postgres Account."), LogPriority::Info);
        else
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Unable to create Keychain entry for Postgres Account."),
                LogPriority::Error);
        return;
    }
    if (stored == password)
        return;
    // Reached only when an item exists and its password differs from the new one.
    if (!Locksmith::changeGenericKeychainPasswordAccountNewPassword(kPostgresService,
                                                                    postgresAccount(), password))
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral(
                            "Export Object (%@):Unable to change Keychain password for account %@"),
                        {title(), user}),
            LogPriority::Error);
}

// ---- Subtypes and settings ----

QStringList BoxExportObject::subtypesWithSettings()
{
    return SubtypeRegistry::keysWithSettings(ExportRegistry::subtypes());
}

std::optional<QVariantList> BoxExportObject::validTypesArray() const
{
    // The predicate answers true for one condition, the Postgres plug-in being available, and asks
    // again on each call, so the answer is not cached here.
    return SubtypeRegistry::offered(ExportRegistry::subtypes(), [](SubtypeRegistry::Offered when) {
        return when == SubtypeRegistry::Offered::WithPostgresPlugin
            && SubtypeRegistry::postgresPluginAvailable();
    });
}

std::optional<QVariantMap> BoxExportObject::settings() const
{
    // The two flags match those in configureFromSettings(), so the base part is written and read
    // under the same choices.
    QVariantMap out = baseSettings(true, false);
    const QString kind = subtype();
    // An unknown subtype discards the base settings already gathered: the caller gets nullopt, not
    // a partial dictionary.
    if (!subtypesWithSettings().contains(kind)) {
        Console::log("BoxExportObject", "settings", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown Export Object Subtype:%@ (returning nil)"),
                                 {kind}));
        return std::nullopt;
    }
    SettingsTable::writeSubtype(*this, settingsTable(), kind, out);
    return out;
}

void BoxExportObject::applyOption(const QVariantMap& in, const QString& key, const char* name)
{
    // A missing key keeps the option's current value. A key that is present is stored whatever its
    // value, even a null one.
    if (in.contains(key))
        m_QUILExportObjectSettings.insert(key, in.value(key));
    else
        Console::log(cocoaFormat(QStringLiteral("Export Object %@"), {title()}),
                     "configureFromSettings", Console::Error,
                     cocoaFormat(QStringLiteral("%@ was nil"), {QString::fromLatin1(name)}));
}

void BoxExportObject::applyPostgresSettings(const QVariantMap& in)
{
    if (!in.contains(QStringLiteral("exportPostgresSettings"))) {
        Console::log("BoxExportObject", "configureFromSettings", Console::Error,
                     QStringLiteral("incomingPostgresSettings was nil"));
        return;
    }
    QVariantMap incoming = in.value(QStringLiteral("exportPostgresSettings")).toMap();
    if (incoming.contains(kUser)) {
        // The account parts are updated before the password is stored, since postgresAccount()
        // reads them from the member. Absent parts are removed so that old ones can't leak into
        // the new account: with "a", "db1" and "5432" stored and only user "b" incoming, the
        // account is built from "b" with no host or port.
        for (const QString& name : {kUser, kHost, kPort}) {
            if (incoming.contains(name))
                m_exportPostgresSettings.insert(name, incoming.value(name));
            else
                m_exportPostgresSettings.remove(name);
        }
        const QVariant password = incoming.value(kPassword);
        // An empty password is not passed on, because setExportPostgresPassword() would take it as
        // a request to delete the item.
        if (password.typeId() == QMetaType::QString && !password.toString().isEmpty())
            setExportPostgresPassword(password.toString());
    } else {
        Console::log(cocoaFormat(QStringLiteral("Export Object (%@)"), {title()}),
                     "configureFromSettings", Console::Debug,
                     QStringLiteral("QUILExportObjTypeKeyPostgres:no user specified."));
    }
    incoming.remove(kPassword);
    // Runs without a user too, so an incoming dictionary lacking "user" still replaces the stored
    // one.
    setExportPostgresSettings(incoming);
}

void BoxExportObject::configureFromSettings(const QVariantMap& in)
{
    // The base part comes first and the subtype is read afterwards, so a subtype set by that step
    // selects the rows applied below. If the subtype is unknown, the base changes remain.
    configureBaseFromSettings(in, true, false);
    const QString kind = subtype();
    if (!subtypesWithSettings().contains(kind)) {
        Console::log("BoxExportObject", "configureFromSettings", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown self subtype:%@"), {kind}));
        return;
    }
    SettingsTable::applyGroup(*this, settingsTable(), kind,
                              SubtypeRegistry::settingsOf(ExportRegistry::subtypes(), kind), in);
}

// ---- Archive ----

void BoxExportObject::encodeWithCoder(Archiver& coder) const
{
    // The base class writes first, and decodeWithCoder() reads in the same order.
    BoxBaseObj::encodeWithCoder(coder);
    const int version = ArchiveClassRegistry::version(QStringLiteral("BoxExportObject"));
    if (version < 0) {
        Console::log("BoxExportObject", "encodeWithCoder", Console::Error,
                     QStringLiteral("version < 0"));
        return;
    }
    SettingsTable::encodeAll(coder, *this, settingsTable(), version);
    // Archiving therefore has an effect outside the archive. With 15 stored, a box holding 12
    // leaves it at 15, while one holding 18 raises it to 18.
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
    // The rows are read by the version recorded for this class, not by the parameter, which goes
    // to the base class.
    const int v = coder.versionForClassName(QStringLiteral("BoxExportObject"));
    if (v < 0) {
        Console::log("BoxExportObject", "initWithCoder", Console::Error,
                     QStringLiteral("Version < 0"));
        return !coder.failed();
    }
    if (!SettingsTable::decodeAll(coder, *this, settingsTable(), v))
        return false;
    // The preference overrides whatever the box held: if it has reached 20 since the box was
    // archived, the box continues from 20.
    if (v >= 2)
        m_exportFileOutputLifetimeCount = storedLifetimeCount();
    return true;
}
