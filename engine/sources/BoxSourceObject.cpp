/*
 * Holds the settings of one source box and carries them between its members, settings maps and
 * archives. One table of fields serves settings(), configureFromSettings(), encoding and decoding,
 * and the current subtype selects the group that a settings map covers. A subtype outside the
 * table is looked up as a plugin, which leaves just the base settings to handle here. Passwords
 * and the search key take another path: their getters ask the keychain before any member, and
 * their setters write to it under an account made from user and server, so those have to be set
 * before the password.
 */
#include "engine/sources/BoxSourceObject.h"

#include <QMetaObject>
#include <QUrl>

#include "engine/SettingsTable.h"
#include "engine/sources/BoxSourceDataObject.h"
#include "engine/sources/SourceRegistry.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/plugins/QUILPluginProtocol.h"
#include "toolkit/scripting/NSObjectClassTests.h"

namespace {

const QString kClass = QStringLiteral("BoxSourceObject");
const QString kDefaultAllowedTypes = QStringLiteral("txt, csv, htm, html");
const QString kProductAccount = QStringLiteral("Quillmere");

// Runs the registration at start-up, so a box can be decoded from an archive before one has been
// constructed in the ordinary way.
const bool registeredAtStart = (BoxSourceObject::initialize(), true);

AppControllerServices* appController()
{
    return LogMessageSender::sharedLogMessageSender()->appController();
}

// Null covers both a missing application controller and a name the controller cannot match; the
// callers treat the two alike, as a subtype nobody provides.
QObject* pluginNamed(const QString& name)
{
    AppControllerServices* controller = appController();
    return controller ? controller->pluginWithName(name) : nullptr;
}

} // namespace

void BoxSourceObject::initialize()
{
    // The static runs the lambda once, however many constructors call this. The base class goes
    // first because the entry below names it as superclass.
    static const bool done = [] {
        BoxBaseObj::initialize();
        BoxSourceDataObject::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxSourceObject");
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
            // The factory skips the defaults of the ordinary constructor, since decodeWithCoder()
            // is what fills such an object.
            return BoxPtr(new BoxSourceObject(Uninitialized{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
        return true;
    }();
    Q_UNUSED(done);
    Q_UNUSED(registeredAtStart);
}

BoxSourceObject::BoxSourceObject() : BoxBaseObj()
{
    initialize();
    // Empty and not null: code further down tells the two apart, for example stringFoundInURLs(),
    // which skips null text, and setDirlistAllowedFileTypes(), which ignores it. The fields share
    // one string until one of them is changed.
    const QString empty = QStringLiteral("");
    m_urlValue = empty;
    m_urlData = empty;
    m_urlListFilePath = empty;
    m_urlgenBaseURLField = empty;
    m_urlgenReplaceRangeString = QStringLiteral("{0, 0}");
    m_urlgenStartField = empty;
    m_urlgenEndField = empty;
    m_urlgenFilePath = empty;
    m_dirlistPathStr = empty;
    m_dirlistFileTypesMethod = DirlistAllowedFileTypesOnly;
    m_dirlistAllowedFileTypes = kDefaultAllowedTypes;
    m_googleKey = empty;
    // The count belongs to the user's preferences, not to the box; this is a copy of the total at
    // the time of construction.
    m_googleQueryLifetimeCount = int(
        UserDefaults::standardUserDefaults().integerForKey(WKLPrefKeyGoogleQueriesLifetimeCount));
    m_googleQuery = empty;
    m_googleMaxResults = 10;
    m_googleFilter = true;
    m_googleRestrict = empty;
    m_googleLanguage = empty;
    m_googleResultType = 1;
    m_expertURLString = empty;
    m_expertURLMethod = QStringLiteral("GET");
    m_srcUNIXCommandPath = empty;
    m_srcUNIXCommandForceASCII = true;
    m_mysqlUser = empty;
    m_mysqlPassword = empty;
    m_mysqlHost = empty;
    m_mysqlPort = empty;
    m_mysqlSocket = empty;
    m_mysqlQuery = empty;
    m_mysqlReturnArray = true;
    m_sourceLinksOnPageURL = empty;
    m_sourceCURLURL = empty;
    m_sourceCURLUser = empty;
    m_sourceCURLPassword = empty;
    m_sourceCURLShouldFollow = true;
    m_sourceCURLUserAgent = StringTable::localizedString(QStringLiteral("QUILUserAgent"));
    m_sourceCURLCookie = empty;
    m_sourceCURLReferer = empty;
    m_sourceStaticText = empty;
    m_sourceAppleScript = empty;
    m_sourceYubNubCommand = empty;
    m_eggASCIISourceURLString = empty;
    m_eggASCIIConversionTable = QStringLiteral("$@#%*&s0x67toi;=+-!:,.   ");
    m_eggASCIIFontName = empty;
    m_eggASCIIFontSize = 9.0f;
    m_eggASCIIKerning = 0.0f;
    m_eggASCIILeading = 9.0f;
    m_eggASCIIColumnWidth = 120;
    m_eggASCIIScrunch = 0.5f;
    m_eggASCIIColorOutput = true;
    m_eggASCIIBackgroundColor = ColorValue::fromRgb(255, 255, 255);
}

// Sets none of the defaults above; a box made this way needs decodeWithCoder() before use.
BoxSourceObject::BoxSourceObject(Uninitialized) : BoxBaseObj(Uninitialized{})
{
    initialize();
}

BoxSourceObject::~BoxSourceObject() = default;

void BoxSourceObject::setURLListFilePath(const QString& path)
{
    Console::logRaw(QStringLiteral(
        "BoxSourceObject:INFO:COMPAT:setURLListFilePath, wrapper for setUrlListFilePath"));
    setUrlListFilePath(path);
}

void BoxSourceObject::setDirlistAllowedFileTypes(const QString& types)
{
    // Null leaves the present list alone, while an empty string is accepted and clears it.
    if (!types.isNull())
        m_dirlistAllowedFileTypes = types;
}

// ---------------------------------------------------------------------------------------
// Secrets

QString BoxSourceObject::mysqlAccount() const
{
    // User, host and port together name the keychain item. Changing one of them points at a
    // different item, so a password stored under the old combination is no longer found.
    return Locksmith::serverAccount(m_mysqlUser, m_mysqlHost, m_mysqlPort);
}

QString BoxSourceObject::postgresAccount() const
{
    // Entries absent from the map give empty strings here, so the account can be formed from a
    // user alone.
    return Locksmith::serverAccount(
        m_sourcePostgresSettings.value(QStringLiteral("user")).toString(),
        m_sourcePostgresSettings.value(QStringLiteral("host")).toString(),
        m_sourcePostgresSettings.value(QStringLiteral("port")).toString());
}

QString BoxSourceObject::googleKey() const
{
    // The keychain wins over the member. The member is the fallback when nothing, or an empty key,
    // is stored there, and the log tells which case applied; the result may therefore be empty.
    const QString stored = Locksmith::getGenericPasswordForServerAccount(
        Locksmith::SearchAPIKeyService, kProductAccount);
    if (!stored.isEmpty())
        return stored;
    if (!m_googleKey.isEmpty())
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Using Google Key instead of Known key (?)"), {}),
            LogPriority::Verbose);
    else
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Warning: Your Google API Key is empty, you will not be able to "
                               "perform queries without it."),
                {}),
            LogPriority::Quiet);
    return m_googleKey;
}

void BoxSourceObject::setGoogleKey(const QString& key)
{
    // An empty key touches the member alone; an existing keychain item stays and goes on being
    // returned by googleKey().
    if (!key.isEmpty()) {
        const QString stored = Locksmith::getGenericPasswordForServerAccount(
            Locksmith::SearchAPIKeyService, kProductAccount);
        // Null means there is no item yet, which calls for creating one; a different key calls for
        // changing it. With "A" stored, setting "B" changes the item and setting "A" again writes
        // nothing.
        if (stored.isNull()) {
            if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                    key, kProductAccount, Locksmith::SearchAPIKeyService,
                    QStringLiteral("Quillmere Google Key")))
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Created Keychain entry for Google Key."), {}),
                    LogPriority::Info);
            else
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Failed to create Google Key on Keychain."), {}),
                    LogPriority::Error);
        } else if (stored != key) {
            if (Locksmith::changeGenericKeychainPasswordAccountNewPassword(
                    Locksmith::SearchAPIKeyService, kProductAccount, key))
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Changed Google Key on Keychain."), {}),
                    LogPriority::Info);
            else
                Console::log(kClass, QStringLiteral("setGoogleKey"), Console::Error,
                             QStringLiteral("Failed to change Google API Key on Keychain."));
        }
    }
    // Kept even if the keychain refused to create an item, so that googleKey() has something to
    // fall back on.
    m_googleKey = key;
}

QString BoxSourceObject::mysqlPassword() const
{
    // Without a user there is no account to ask for, so the keychain is left alone.
    if (!m_mysqlUser.isEmpty()) {
        const QString stored =
            Locksmith::getGenericPasswordForServerAccount(QStringLiteral("MySQL"), mysqlAccount());
        // Tested for null, not for empty: an item holding an empty password is an answer, and the
        // member must not override it.
        if (!stored.isNull())
            return stored;
    }
    return m_mysqlPassword.isNull() ? QStringLiteral("") : m_mysqlPassword;
}

void BoxSourceObject::setMysqlPassword(const QString& password)
{
    // Read through the getter, so the comparison is with the password in effect. User, host and
    // port must already be the new ones, or the password is filed under the old account. It goes
    // to the keychain and is not copied into m_mysqlPassword.
    const QString current = mysqlPassword();
    if (!current.isEmpty() && !password.isEmpty() && current != password) {
        if (!Locksmith::changeGenericKeychainPasswordAccountNewPassword(QStringLiteral("MySQL"),
                                                                        mysqlAccount(), password))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Failed to change Keychain password."),
                    {title()}),
                LogPriority::Quiet);
    } else if (!m_mysqlUser.isEmpty() && !password.isEmpty() && current != password) {
        // Reaching this branch means the password in effect is empty: the first condition has
        // already taken a non-empty one that differs. An empty new password enters neither branch
        // and leaves the keychain as it is.
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, mysqlAccount(), QStringLiteral("MySQL"),
                cocoaFormat(QStringLiteral("Quillmere MySQL (%@)"), {m_mysqlUser})))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Created Keychain Item for MySQL Account %@."),
                            {m_mysqlUser}),
                LogPriority::Info);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):MySQL:Failed to create Keychain Password."),
                    {title()}),
                LogPriority::Quiet);
    }
}

QString BoxSourceObject::sourceCURLPassword() const
{
    if (!m_sourceCURLUser.isEmpty()) {
        // Strict parsing refuses malformed text, such as an address with a space in its path,
        // where the default mode would mend it. The host of this URL is half of the keychain
        // lookup, the user the other half.
        const QUrl url(m_sourceCURLURL, QUrl::StrictMode);
        if (!url.isValid() || m_sourceCURLURL.isEmpty()) {
            Console::log(kClass, QStringLiteral("sourceCURLPassword"), Console::Error,
                         QStringLiteral("Couldn't make NSURL from sourceCURLURL"));
        } else {
            const QString stored =
                Locksmith::getInternetPasswordForServerAccount(url.host(), m_sourceCURLUser);
            if (!stored.isNull())
                return stored;
        }
    }
    // The member answers when no user is set, when the URL cannot be parsed or when the keychain
    // has no item for that host and user.
    return m_sourceCURLPassword;
}

void BoxSourceObject::setSourceCURLPassword(const QString& password)
{
    // Fetched before anything is written, since whether it is empty decides between changing an
    // item and creating one.
    const QString current = sourceCURLPassword();
    if (!m_sourceCURLUser.isEmpty()) {
        const QUrl url(m_sourceCURLURL, QUrl::StrictMode);
        const bool urlMade = url.isValid() && !m_sourceCURLURL.isEmpty();
        if (!current.isEmpty() && current != password) {
            // An empty new password does not alter or delete the keychain item; it just clears the
            // member at the end.
            if (!password.isEmpty()) {
                if (!urlMade) {
                    Console::log(kClass, QStringLiteral("setSourceCURLPassword"), Console::Error,
                                 QStringLiteral("Couldn't make NSURL from sourceCURLURL"));
                } else if (Locksmith::changeInternetKeychainPasswordAccountNewPassword(
                               url.host(), m_sourceCURLUser, password)) {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(QStringLiteral(
                                        "Changed Keychain Password for CURL account %@ on host %@"),
                                    {m_sourceCURLUser, url.host()}),
                        LogPriority::Info);
                } else {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("FAILED to change Keychain Password for CURL account "
                                           "%@ on host %@"),
                            {m_sourceCURLUser, url.host()}),
                        LogPriority::Verbose);
                }
            }
        } else if (!password.isEmpty() && password != current) {
            // Here the password in effect is empty and the new one is not, so an item has to be
            // created.
            if (!urlMade) {
                Console::log(kClass, QStringLiteral("setSourceCURLPassword"), Console::Error,
                             QStringLiteral("Couldn't create URL from sourceCURLURL"));
            }
            if (urlMade && !url.host().isEmpty()) {
                // QUrl::port() gives -1 for a URL that names no port; qMax turns that into 0,
                // while an explicit port such as 8080 passes unchanged.
                if (Locksmith::createNewInternetKeychainItemAccountServerLabelPathProtocolPort(
                        password, m_sourceCURLUser, url.host(),
                        cocoaFormat(QStringLiteral("Quillmere CURL Source (%@)"),
                                    {m_sourceCURLUser}),
                        url.path(), Locksmith::ProtocolHTTP, qMax(0, url.port())))
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(QStringLiteral("Created Keychain Item for CURL %@ on %@"),
                                    {m_sourceCURLUser, url.host()}),
                        LogPriority::Info);
                else
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Source Object (%@):Failed to Create Internet Keychain "
                                           "Item."),
                            {title()}),
                        LogPriority::Quiet);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Source Object (%@):CURL:Failed to Create Internet Keychain "
                                       "Item, please check that URL entered is fully qualified, "
                                       "that is, in the format http://www.example.com/ instead "
                                       "of www.example.com/"),
                        {title()}),
                    LogPriority::Quiet);
            }
        }
    }
    // Done on every path, with or without a user or a usable URL, so the getter's fallback holds
    // the latest password.
    m_sourceCURLPassword = password;
}

QString BoxSourceObject::sourcePostgresPassword() const
{
    // This password has no member to fall back on: without a user, or without a keychain item, the
    // answer is an empty string and not null.
    if (m_sourcePostgresSettings.value(QStringLiteral("user")).toString().isEmpty())
        return QStringLiteral("");
    const QString stored = Locksmith::getGenericPasswordForServerAccount(QStringLiteral("Postgres"),
                                                                         postgresAccount());
    return stored.isNull() ? QStringLiteral("") : stored;
}

void BoxSourceObject::setSourcePostgresPassword(const QString& password)
{
    const QString user = m_sourcePostgresSettings.value(QStringLiteral("user")).toString();
    // No user means no account to file the password under, so it is not kept anywhere.
    if (user.isEmpty())
        return;
    const QString service = QStringLiteral("Postgres");
    const QString stored =
        Locksmith::getGenericPasswordForServerAccount(service, postgresAccount());
    // Unlike the other password setters, this one takes an empty password as an order to delete
    // the stored item. Otherwise, with "x" stored, "x" writes nothing and "y" changes the item;
    // with nothing stored, "y" creates one.
    if (password.isEmpty()) {
        // Nothing was stored, so there is nothing to delete and no failure to report.
        if (stored.isNull())
            return;
        if (Locksmith::deleteKeychainItemAccountIsGeneric(service, postgresAccount(), true))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Deleted Postgres Keychain password for %@ "), {user}),
                LogPriority::Quiet);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Unable to delete previous Postgres Keychain password for %@ "),
                    {user}),
                LogPriority::Error);
    } else if (stored == password) {
        return;
    } else if (!stored.isNull()) {
        if (Locksmith::changeGenericKeychainPasswordAccountNewPassword(service, postgresAccount(),
                                                                       password))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Changed Keychain password for account %@"),
                    {title(), user}),
                LogPriority::Info);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Unable to change Keychain password for "
                                   "account %@"),
                    {title(), user}),
                LogPriority::Error);
    } else {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, postgresAccount(), service, QStringLiteral("Quillmere Postgres Account")))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Created Keychain entry for Postgres Account."), {}),
                LogPriority::Info);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Unable to create Keychain entry for Postgres Account."),
                            {}),
                LogPriority::Error);
    }
}

// ---------------------------------------------------------------------------------------
// The settings table: the common rows and each subtype's group (SourceSettings.cpp).

const QList<BoxSourceObject::Field>& BoxSourceObject::settingsTable()
{
    using S = BoxSourceObject;
    using F = SettingsTable::Form;
    using A = SettingsTable::Apply;
    // Built at the first call and kept for the life of the program, so the reference stays valid.
    // Encoding and decoding both go through this table, which makes its order part of the archive
    // format: moving a row would make existing archives read into the wrong fields.
    static const QList<Field> table = SettingsTable::inArchiveOrder<Field>(
        {
            {"urlValue", &S::m_urlValue, F::Text, A::Always, 0, 0},
        },
        SubtypeRegistry::settingsGroups(SourceRegistry::subtypes()));
    return table;
}

QString BoxSourceObject::defaultAllowedFileTypes()
{
    return kDefaultAllowedTypes;
}

QStringList BoxSourceObject::subtypesWithSettings()
{
    return SubtypeRegistry::keysWithSettings(SourceRegistry::subtypes());
}

QStringList BoxSourceObject::settingsKeysForSubtype(const QString& subtype)
{
    return SettingsTable::keysOf(settingsTable(), subtype);
}

std::optional<QVariantMap> BoxSourceObject::settings() const
{
    QVariantMap dict = baseSettings(true, true);
    const QString kind = subtype();
    // A subtype with a group in the table adds its own fields to the base ones. A plugin's subtype
    // adds nothing here and is no error; an unknown one is logged. The map is returned in all
    // three cases, so the optional always holds a value.
    if (subtypesWithSettings().contains(kind)) {
        SettingsTable::writeSubtype(*this, settingsTable(), kind, dict);
    } else if (!pluginNamed(kind)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):Unable to find subtype %@, perhaps a needed "
                               "plugin is not installed?"),
                {title(), kind}),
            LogPriority::Error);
    }
    return dict;
}

void BoxSourceObject::applyPostgresSettings(const QVariantMap& settings)
{
    const QString key = QStringLiteral("sourcePostgresSettings");
    // A missing entry, or one of a type other than QVariantMap, leaves the present settings
    // untouched; convertible types are not accepted.
    if (!settings.contains(key) || settings.value(key).typeId() != QMetaType::QVariantMap) {
        Console::log(kClass, QStringLiteral("configureFromSettings"), Console::Error,
                     QStringLiteral("sourcePostgresSettings NIL"));
        return;
    }
    QVariantMap copy = settings.value(key).toMap();
    if (copy.contains(QStringLiteral("user"))) {
        // The new user (and server) first, so that a password is stored for them.
        for (const char* entry : {"user", "host", "port"}) {
            const QString name = QString::fromLatin1(entry);
            // A part the new map lacks is removed, so the account never mixes new and old. With
            // host "db1" held and a map naming just a user, the password is filed under that user
            // with an empty host and port.
            if (copy.contains(name))
                m_sourcePostgresSettings.insert(name, copy.value(name));
            else
                m_sourcePostgresSettings.remove(name);
        }
        const QString password = copy.value(QStringLiteral("password")).toString();
        // An empty password is not passed on, because the setter would delete the stored item;
        // settings that leave the password out must not have that effect.
        if (!password.isEmpty())
            setSourcePostgresPassword(password);
    } else {
        Console::log(cocoaFormat(QStringLiteral("Source Object (%@)"), {title()}),
                     "configureFromSettings", Console::Debug,
                     QStringLiteral("QUILSourceObjTypeKeyPostgres:no user specified"));
    }
    // The password is dropped from the copy whether or not there was a user, so the member does
    // not carry it and later readers get it from the keychain.
    copy.remove(QStringLiteral("password"));
    // Replaces the whole map, so keys absent from the new settings disappear, not just the three
    // handled above.
    m_sourcePostgresSettings = copy;
}

void BoxSourceObject::configureFromSettings(const QVariantMap& settings)
{
    configureBaseFromSettings(settings, true, true);
    // Read after the base settings have been applied, so a subtype they bring in is the one whose
    // group is used below.
    const QString kind = subtype();
    // A subtype without a group stops here with the base settings applied; the warning is for one
    // that no plugin claims either.
    if (!subtypesWithSettings().contains(kind)) {
        if (!pluginNamed(kind))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Warning: Source Object (%@) unable to configure settings for "
                                   "subtype %@. (Perhaps a plugin is missing?)"),
                    {title(), kind}),
                LogPriority::Verbose);
        return;
    }
    SettingsTable::applyGroup(*this, settingsTable(), kind,
                              SubtypeRegistry::settingsOf(SourceRegistry::subtypes(), kind),
                              settings);
}

std::optional<QVariantList> BoxSourceObject::validTypesArray() const
{
    LogMessageSender::sharedLogMessageSender()->sendDocUpdateNote();
    AppControllerServices* controller = appController();
    using SubtypeRegistry::Offered;
    QVariantList types = SubtypeRegistry::offered(
        SourceRegistry::subtypes(),
        [&](Offered when) {
            // Answers whether a conditional subtype can be offered now. Without a controller the
            // MySQL client counts as unavailable, and a condition not named here keeps its subtype
            // off the list.
            switch (when) {
            case Offered::WithMySQLClient: return controller && controller->mysqlClientAvailable();
            case Offered::WithPostgresPlugin: return SubtypeRegistry::postgresPluginAvailable();
            default: return false;
            }
        },
        subtype());
    if (controller) {
        for (QObject* plugin : controller->plugins()) {
            // The cast gives null for an object that does not implement the plugin protocol, and
            // such a plugin is passed over. One with a view for sources is listed by its class
            // name.
            QUILPlugin_Protocol* protocol = qobject_cast<QUILPlugin_Protocol*>(plugin);
            if (protocol && protocol->contentViewForType(WCKObjTypeKeySource))
                types << QString::fromLatin1(plugin->metaObject()->className());
        }
    }
    return types;
}

bool BoxSourceObject::stringFoundInURLs(const QString& term) const
{
    // Gathers the URL list and the three single URL fields whatever the current subtype, so a
    // match may come from a field the box is not using at present.
    QStringList candidates;
    for (const QVariant& entry : m_urlArray)
        candidates << entry.toString();
    candidates << m_sourceCURLURL << m_sourceLinksOnPageURL << m_urlgenBaseURLField;
    for (const QString& candidate : candidates) {
        // Null text is not searched. The distinction matters for an empty term, which
        // QString::contains() finds in any text, an empty one included.
        if (candidate.isNull())
            continue;
        if (candidate.contains(term, Qt::CaseInsensitive)) {
            Console::log("BoxSourceObject", "stringFoundInURLs", Console::Debug,
                         cocoaFormat(QStringLiteral("FOUND in %@"), {candidate}));
            return true;
        }
    }
    return false;
}

void BoxSourceObject::incrementGoogleQueryLifetimeCount()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The stored total is raised first and the member takes the new value, which includes queries
    // counted by other boxes. Their copies stay behind until they count a query themselves.
    const qint64 count = defaults.incrementIntegerForKey(WKLPrefKeyGoogleQueriesLifetimeCount);
    m_googleQueryLifetimeCount = int(count);
}

// ---------------------------------------------------------------------------------------
// Archive

void BoxSourceObject::encodeWithCoder(Archiver& coder) const
{
    // The base part is written first and decodeWithCoder() reads it first; the two must keep the
    // same order.
    BoxBaseObj::encodeWithCoder(coder);
    const int version = ArchiveClassRegistry::version(className());
    // Without a usable version the table cannot be written, so the archive gets the base part
    // alone.
    if (version < 0) {
        Console::log(kClass, QStringLiteral("encodeWithCoder"), Console::Error,
                     QStringLiteral("Version < 0"));
        return;
    }
    SettingsTable::encodeAll(coder, *this, settingsTable(), version);
}

bool BoxSourceObject::decodeWithCoder(Unarchiver& coder, int version)
{
    // If the base part fails, the position in the stream can no longer be relied on, so no field
    // of this class is read.
    if (!BoxBaseObj::decodeWithCoder(coder, version))
        return false;
    // The version the archive recorded for this class decides how the table is read, so older
    // archives are read by the layout they were written with.
    const int stored = coder.versionForClassName(className());
    if (stored < 0) {
        Console::log(kClass, QStringLiteral("initWithCoder"), Console::Error,
                     QStringLiteral("Version < 0"));
        // The fields of this class stay as they are; the result depends on whether the coder has
        // failed so far.
        return !coder.failed();
    }
    return SettingsTable::decodeAll(coder, *this, settingsTable(), stored);
}
