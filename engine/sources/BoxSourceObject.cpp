#include "engine/sources/BoxSourceObject.h"

#include <QMetaObject>
#include <QUrl>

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

const bool registeredAtStart = (BoxSourceObject::initialize(), true);

AppControllerServices* appController()
{
    return LogMessageSender::sharedLogMessageSender()->appController();
}

QObject* pluginNamed(const QString& name)
{
    AppControllerServices* controller = appController();
    return controller ? controller->pluginWithName(name) : nullptr;
}

} // namespace

void BoxSourceObject::initialize()
{
    static const bool done = [] {
        BoxBaseObj::initialize();
        BoxSourceDataObject::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxSourceObject");
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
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

BoxSourceObject::BoxSourceObject(Uninitialized) : BoxBaseObj(Uninitialized{})
{
    initialize();
}

BoxSourceObject::~BoxSourceObject() = default;

void BoxSourceObject::setURLListFilePath(const QString& path)
{
    Console::logLine(QStringLiteral(
        "BoxSourceObject:INFO:COMPAT:setURLListFilePath, wrapper for setUrlListFilePath"));
    setUrlListFilePath(path);
}

void BoxSourceObject::setDirlistAllowedFileTypes(const QString& types)
{
    if (!types.isNull())
        m_dirlistAllowedFileTypes = types;
}

// ---------------------------------------------------------------------------------------
// Secrets

QString BoxSourceObject::mysqlAccount() const
{
    return Locksmith::serverAccount(m_mysqlUser, m_mysqlHost, m_mysqlPort);
}

QString BoxSourceObject::postgresAccount() const
{
    return Locksmith::serverAccount(
        m_sourcePostgresSettings.value(QStringLiteral("user")).toString(),
        m_sourcePostgresSettings.value(QStringLiteral("host")).toString(),
        m_sourcePostgresSettings.value(QStringLiteral("port")).toString());
}

QString BoxSourceObject::googleKey() const
{
    const QString stored = Locksmith::getGenericPasswordForServerAccount(
        Locksmith::SearchAPIKeyService, kProductAccount);
    if (!stored.isEmpty())
        return stored;
    if (!m_googleKey.isEmpty())
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Using Google Key instead of Known key (?)"), {}), 1);
    else
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Warning: Your Google API Key is empty, you will not be able to "
                               "perform queries without it."),
                {}),
            4);
    return m_googleKey;
}

void BoxSourceObject::setGoogleKey(const QString& key)
{
    if (!key.isEmpty()) {
        const QString stored = Locksmith::getGenericPasswordForServerAccount(
            Locksmith::SearchAPIKeyService, kProductAccount);
        if (stored.isNull()) {
            if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                    key, kProductAccount, Locksmith::SearchAPIKeyService,
                    QStringLiteral("Quillmere Google Key")))
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Created Keychain entry for Google Key."), {}), 2);
            else
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Failed to create Google Key on Keychain."), {}), 5);
        } else if (stored != key) {
            if (Locksmith::changeGenericKeychainPasswordAccountNewPassword(
                    Locksmith::SearchAPIKeyService, kProductAccount, key))
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Changed Google Key on Keychain."), {}), 2);
            else
                Console::log(kClass, QStringLiteral("setGoogleKey"), QStringLiteral("ERROR"),
                             QStringLiteral("Failed to change Google API Key on Keychain."));
        }
    }
    m_googleKey = key;
}

QString BoxSourceObject::mysqlPassword() const
{
    if (!m_mysqlUser.isEmpty()) {
        const QString stored =
            Locksmith::getGenericPasswordForServerAccount(QStringLiteral("MySQL"), mysqlAccount());
        if (!stored.isNull())
            return stored;
    }
    return m_mysqlPassword.isNull() ? QStringLiteral("") : m_mysqlPassword;
}

void BoxSourceObject::setMysqlPassword(const QString& password)
{
    const QString current = mysqlPassword();
    if (!current.isEmpty() && !password.isEmpty() && current != password) {
        if (!Locksmith::changeGenericKeychainPasswordAccountNewPassword(QStringLiteral("MySQL"),
                                                                        mysqlAccount(), password))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Failed to change Keychain password."),
                    {title()}),
                4);
    } else if (!m_mysqlUser.isEmpty() && !password.isEmpty() && current != password) {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, mysqlAccount(), QStringLiteral("MySQL"),
                cocoaFormat(QStringLiteral("Quillmere MySQL (%@)"), {m_mysqlUser})))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Created Keychain Item for MySQL Account %@."),
                            {m_mysqlUser}),
                2);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):MySQL:Failed to create Keychain Password."),
                    {title()}),
                4);
    }
}

QString BoxSourceObject::sourceCURLPassword() const
{
    if (!m_sourceCURLUser.isEmpty()) {
        const QUrl url(m_sourceCURLURL, QUrl::StrictMode);
        if (!url.isValid() || m_sourceCURLURL.isEmpty()) {
            Console::log(kClass, QStringLiteral("sourceCURLPassword"), QStringLiteral("ERROR"),
                         QStringLiteral("Couldn't make NSURL from sourceCURLURL"));
        } else {
            const QString stored =
                Locksmith::getInternetPasswordForServerAccount(url.host(), m_sourceCURLUser);
            if (!stored.isNull())
                return stored;
        }
    }
    return m_sourceCURLPassword;
}

void BoxSourceObject::setSourceCURLPassword(const QString& password)
{
    const QString current = sourceCURLPassword();
    if (!m_sourceCURLUser.isEmpty()) {
        const QUrl url(m_sourceCURLURL, QUrl::StrictMode);
        const bool urlMade = url.isValid() && !m_sourceCURLURL.isEmpty();
        if (!current.isEmpty() && current != password) {
            if (!password.isEmpty()) {
                if (!urlMade) {
                    Console::log(kClass, QStringLiteral("setSourceCURLPassword"),
                                 QStringLiteral("ERROR"),
                                 QStringLiteral("Couldn't make NSURL from sourceCURLURL"));
                } else if (Locksmith::changeInternetKeychainPasswordAccountNewPassword(
                               url.host(), m_sourceCURLUser, password)) {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(QStringLiteral(
                                        "Changed Keychain Password for CURL account %@ on host %@"),
                                    {m_sourceCURLUser, url.host()}),
                        2);
                } else {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("FAILED to change Keychain Password for CURL account "
                                           "%@ on host %@"),
                            {m_sourceCURLUser, url.host()}),
                        1);
                }
            }
        } else if (!password.isEmpty() && password != current) {
            if (!urlMade) {
                Console::log(kClass, QStringLiteral("setSourceCURLPassword"),
                             QStringLiteral("ERROR"),
                             QStringLiteral("Couldn't create URL from sourceCURLURL"));
            }
            if (urlMade && !url.host().isEmpty()) {
                if (Locksmith::createNewInternetKeychainItemAccountServerLabelPathProtocolPort(
                        password, m_sourceCURLUser, url.host(),
                        cocoaFormat(QStringLiteral("Quillmere CURL Source (%@)"),
                                    {m_sourceCURLUser}),
                        url.path(), Locksmith::ProtocolHTTP, qMax(0, url.port())))
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(QStringLiteral("Created Keychain Item for CURL %@ on %@"),
                                    {m_sourceCURLUser, url.host()}),
                        2);
                else
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Source Object (%@):Failed to Create Internet Keychain "
                                           "Item."),
                            {title()}),
                        4);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Source Object (%@):CURL:Failed to Create Internet Keychain "
                                       "Item, please check that URL entered is fully qualified, "
                                       "that is, in the format http://www.example.com/ instead "
                                       "of www.example.com/"),
                        {title()}),
                    4);
            }
        }
    }
    m_sourceCURLPassword = password;
}

QString BoxSourceObject::sourcePostgresPassword() const
{
    if (m_sourcePostgresSettings.value(QStringLiteral("user")).toString().isEmpty())
        return QStringLiteral("");
    const QString stored = Locksmith::getGenericPasswordForServerAccount(QStringLiteral("Postgres"),
                                                                         postgresAccount());
    return stored.isNull() ? QStringLiteral("") : stored;
}

void BoxSourceObject::setSourcePostgresPassword(const QString& password)
{
    const QString user = m_sourcePostgresSettings.value(QStringLiteral("user")).toString();
    if (user.isEmpty())
        return;
    const QString service = QStringLiteral("Postgres");
    const QString stored =
        Locksmith::getGenericPasswordForServerAccount(service, postgresAccount());
    if (password.isEmpty()) {
        if (stored.isNull())
            return;
        if (Locksmith::deleteKeychainItemAccountIsGeneric(service, postgresAccount(), true))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Deleted Postgres Keychain password for %@ "), {user}),
                4);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Unable to delete previous Postgres Keychain password for %@ "),
                    {user}),
                5);
    } else if (stored == password) {
        return;
    } else if (!stored.isNull()) {
        if (Locksmith::changeGenericKeychainPasswordAccountNewPassword(service, postgresAccount(),
                                                                       password))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Changed Keychain password for account %@"),
                    {title(), user}),
                2);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Unable to change Keychain password for "
                                   "account %@"),
                    {title(), user}),
                5);
    } else {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, postgresAccount(), service, QStringLiteral("Quillmere Postgres Account")))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Created Keychain entry for Postgres Account."), {}), 2);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Unable to create Keychain entry for Postgres Account."),
                            {}),
                5);
    }
}

// ---------------------------------------------------------------------------------------
// The settings table: archive order, each row with its subtype and apply rule.

const QList<BoxSourceObject::Field>& BoxSourceObject::settingsTable()
{
    using S = BoxSourceObject;
    using F = SettingsTable::Form;
    using A = SettingsTable::Apply;
    using Hooks = SettingsTable::Hooks<S>;
    // The key lives in the keyring; an archive of an older version held its place only.
    static const Hooks googleKey{.decode = [](S& box, Unarchiver& coder) {
        const QVariant place = coder.decodeObject();
        box.setGoogleKey(QStringLiteral(""));
        return place;
    }};
    // A file from a version that kept the password in it: the password moves to the keyring
    // (once the user, host and port after it are read), but never over a stored one.
    static const Hooks mysqlPassword{.finish = [](S& box, const QVariant& placeholder) {
        if (placeholder.toString().isEmpty())
            return;
        Console::logLine(QStringLiteral(
            "BoxSourceObject:initWithCoder:coder decoding MySQL Password (should be in Keychain)"));
        if (box.mysqlPassword().isEmpty())
            box.setMysqlPassword(placeholder.toString());
    }};
    static const Hooks curlPassword{.decode = [](S& box, Unarchiver& coder) {
        const QVariant place = coder.decodeObject();
        box.m_sourceCURLPassword = QStringLiteral("");
        return place;
    }};
    // Older files lack the field: it reads as the default list.
    static const Hooks allowedTypes{.value = [](const S& box) -> QVariant {
        return box.m_dirlistAllowedFileTypes.isNull() ? kDefaultAllowedTypes
                                                      : box.m_dirlistAllowedFileTypes;
    }};
    // The password of the dictionary goes to the keyring, never into the field.
    static const Hooks postgres{
        .value = [](const S& box) -> QVariant {
            QVariantMap settings = box.m_sourcePostgresSettings;
            settings.remove(QStringLiteral("password"));
            return settings;
        },
        .apply = [](S& box, const QVariantMap& settings) { box.applyPostgresSettings(settings); }};
    static const QList<Field> table = {
        {"urlValue", &S::m_urlValue, F::Text, A::Always, nullptr, 0},
        {"urlArray", &S::m_urlArray, F::List, A::Present, &WCKSourceObjTypeKeyURLList, 0},
        {"urlListFilePath", &S::m_urlListFilePath, F::Text, A::NonEmpty,
         &WCKSourceObjTypeKeyURLListFile, 0},
        {"urlgenBaseURLField", &S::m_urlgenBaseURLField, F::Text, A::Always,
         &WCKSourceObjTypeKeyURLGenerator, 0},
        {"urlgenReplaceRangeString", &S::m_urlgenReplaceRangeString, F::Text, A::Always,
         &WCKSourceObjTypeKeyURLGenerator, 0},
        {"urlgenMethod", &S::m_urlgenMethod, F::Number, A::Always, &WCKSourceObjTypeKeyURLGenerator,
         0},
        {"urlgenStartField", &S::m_urlgenStartField, F::Text, A::Always,
         &WCKSourceObjTypeKeyURLGenerator, 0},
        {"urlgenEndField", &S::m_urlgenEndField, F::Text, A::Always,
         &WCKSourceObjTypeKeyURLGenerator, 0},
        {"urlgenShouldPad", &S::m_urlgenShouldPad, F::YesNo, A::Always,
         &WCKSourceObjTypeKeyURLGenerator, 0},
        {"urlgenFilePath", &S::m_urlgenFilePath, F::Text, A::Always,
         &WCKSourceObjTypeKeyURLGenerator, 0},
        {"dirlistPathStr", &S::m_dirlistPathStr, F::Text, A::Present, &WCKSourceObjTypeKeyDirectory,
         0},
        {"dirlistSearchSubfolders", &S::m_dirlistSearchSubfolders, F::YesNo, A::Always,
         &WCKSourceObjTypeKeyDirectory, 0},
        {"googleKey", &S::m_googleKey, F::Secret, A::NonEmpty, &WCKSourceObjTypeKeyGoogleSearch, 1,
         &S::setGoogleKey, nullptr, &googleKey},
        {"googleStartIndex", &S::m_googleStartIndex, F::Number, A::Always,
         &WCKSourceObjTypeKeyGoogleSearch, 1},
        {"googleMaxResults", &S::m_googleMaxResults, F::Number, A::Always,
         &WCKSourceObjTypeKeyGoogleSearch, 1},
        {"googleFilter", &S::m_googleFilter, F::YesNo, A::Always, &WCKSourceObjTypeKeyGoogleSearch,
         1},
        {"googleSafeSearch", &S::m_googleSafeSearch, F::YesNo, A::Always,
         &WCKSourceObjTypeKeyGoogleSearch, 1},
        {"googleRestrict", &S::m_googleRestrict, F::Text, A::Present,
         &WCKSourceObjTypeKeyGoogleSearch, 1},
        {"googleLanguage", &S::m_googleLanguage, F::Text, A::Present,
         &WCKSourceObjTypeKeyGoogleSearch, 1},
        {"googleQuery", &S::m_googleQuery, F::Text, A::NonEmpty, &WCKSourceObjTypeKeyGoogleSearch,
         2},
        {"expertURLString", &S::m_expertURLString, F::Text, A::Present,
         &WCKSourceObjTypeKeyExpertURL, 3},
        {"expertURLMethod", &S::m_expertURLMethod, F::Text, A::Present,
         &WCKSourceObjTypeKeyExpertURL, 3},
        {"expertURLArgs", &S::m_expertURLArgs, F::List, A::Present, &WCKSourceObjTypeKeyExpertURL,
         3},
        {"expertURLHeaderParts", &S::m_expertURLHeaderParts, F::Dictionary, A::Present,
         &WCKSourceObjTypeKeyExpertURL, 3},
        {"srcUNIXCommandPath", &S::m_srcUNIXCommandPath, F::Text, A::Present,
         &WCKSourceObjTypeKeyUNIXCommand, 4},
        {"srcUNIXCommandArgs", &S::m_srcUNIXCommandArgs, F::List, A::Present,
         &WCKSourceObjTypeKeyUNIXCommand, 4},
        {"mysqlUser", &S::m_mysqlUser, F::Text, A::NonEmpty, &WCKSourceObjTypeKeyMySQL, 5},
        {"mysqlPassword", &S::m_mysqlPassword, F::Secret, A::NonEmpty, &WCKSourceObjTypeKeyMySQL, 5,
         &S::setMysqlPassword, nullptr, &mysqlPassword},
        {"mysqlHost", &S::m_mysqlHost, F::Text, A::NonEmpty, &WCKSourceObjTypeKeyMySQL, 5},
        {"mysqlPort", &S::m_mysqlPort, F::Text, A::NonEmpty, &WCKSourceObjTypeKeyMySQL, 5},
        {"mysqlSocket", &S::m_mysqlSocket, F::Text, A::NonEmpty, &WCKSourceObjTypeKeyMySQL, 5},
        {"mysqlQuery", &S::m_mysqlQuery, F::Text, A::NonEmpty, &WCKSourceObjTypeKeyMySQL, 5},
        {"sourceLinksOnPageURL", &S::m_sourceLinksOnPageURL, F::Text, A::Present,
         &WCKSourceObjTypeKeyLinksOnPage, 6},
        {"expertURLIncludeResultHeader", &S::m_expertURLIncludeResultHeader, F::YesNo, A::Always,
         &WCKSourceObjTypeKeyExpertURL, 7},
        {"eggASCIISourceURLString", &S::m_eggASCIISourceURLString, F::Text, A::Present,
         &WCKObjTypeKeyASCIIArt, 8},
        {"eggASCIIConversionTable", &S::m_eggASCIIConversionTable, F::Text, A::Present,
         &WCKObjTypeKeyASCIIArt, 8},
        {"eggASCIIFontName", &S::m_eggASCIIFontName, F::Text, A::Present, &WCKObjTypeKeyASCIIArt,
         8},
        {"eggASCIIFontSize", &S::m_eggASCIIFontSize, F::Number, A::NonZero, &WCKObjTypeKeyASCIIArt,
         8},
        {"eggASCIIKerning", &S::m_eggASCIIKerning, F::Number, A::Present, &WCKObjTypeKeyASCIIArt,
         8},
        {"eggASCIILeading", &S::m_eggASCIILeading, F::Number, A::Present, &WCKObjTypeKeyASCIIArt,
         8},
        {"eggASCIIColumnWidth", &S::m_eggASCIIColumnWidth, F::Number, A::NonZero,
         &WCKObjTypeKeyASCIIArt, 8},
        {"eggASCIIScrunch", &S::m_eggASCIIScrunch, F::Number, A::Present, &WCKObjTypeKeyASCIIArt,
         8},
        {"eggASCIIColorOutput", &S::m_eggASCIIColorOutput, F::YesNo, A::Present,
         &WCKObjTypeKeyASCIIArt, 8},
        {"eggASCIIBackgroundColor", &S::m_eggASCIIBackgroundColor, F::ColourData, A::Present,
         &WCKObjTypeKeyASCIIArt, 8},
        {"sourceCURLURL", &S::m_sourceCURLURL, F::Text, A::Present, &WCKSourceObjTypeKeyCURL, 9},
        {"sourceCURLUser", &S::m_sourceCURLUser, F::Text, A::Present, &WCKSourceObjTypeKeyCURL, 10},
        {"sourceCURLPassword", &S::m_sourceCURLPassword, F::Secret, A::NonEmpty,
         &WCKSourceObjTypeKeyCURL, 10, &S::setSourceCURLPassword, nullptr, &curlPassword},
        {"sourceCURLWhatDataReturned", &S::m_sourceCURLWhatDataReturned, F::Number, A::Always,
         &WCKSourceObjTypeKeyCURL, 10},
        {"sourceCURLShouldFollow", &S::m_sourceCURLShouldFollow, F::YesNo, A::Always,
         &WCKSourceObjTypeKeyCURL, 10},
        {"sourceCURLUserAgent", &S::m_sourceCURLUserAgent, F::Text, A::Present,
         &WCKSourceObjTypeKeyCURL, 10},
        {"sourceCURLCookie", &S::m_sourceCURLCookie, F::Text, A::Present, &WCKSourceObjTypeKeyCURL,
         10},
        {"sourceCURLReferer", &S::m_sourceCURLReferer, F::Text, A::Present,
         &WCKSourceObjTypeKeyCURL, 10},
        {"sourceCURLHeaderLines", &S::m_sourceCURLHeaderLines, F::List, A::Present,
         &WCKSourceObjTypeKeyCURL, 10},
        {"sourceCURLWhichFormMethod", &S::m_sourceCURLWhichFormMethod, F::Number, A::Always,
         &WCKSourceObjTypeKeyCURL, 10},
        {"sourceCURLFormData", &S::m_sourceCURLFormData, F::List, A::Present,
         &WCKSourceObjTypeKeyCURL, 10},
        {"mysqlReturnArray", &S::m_mysqlReturnArray, F::YesNo, A::Always, &WCKSourceObjTypeKeyMySQL,
         11},
        {"sourceStaticText", &S::m_sourceStaticText, F::Text, A::Present,
         &QUILSourceObjTypeKeyStaticText, 12},
        {"sourceAppleScript", &S::m_sourceAppleScript, F::Text, A::Present,
         &QUILSourceObjTypeKeyAppleScript, 13},
        {"dirlistFileTypesMethod", &S::m_dirlistFileTypesMethod, F::Number, A::Always,
         &WCKSourceObjTypeKeyDirectory, 14},
        {"dirlistAllowedFileTypes", &S::m_dirlistAllowedFileTypes, F::Text, A::Present,
         &WCKSourceObjTypeKeyDirectory, 14, &S::setDirlistAllowedFileTypes, nullptr, &allowedTypes},
        {"srcUNIXCommandForceASCII", &S::m_srcUNIXCommandForceASCII, F::YesNo, A::Always,
         &WCKSourceObjTypeKeyUNIXCommand, 15},
        {"googleResultType", &S::m_googleResultType, F::Number, A::Always,
         &WCKSourceObjTypeKeyGoogleSearch, 16},
        {"sourceSOAPSettings", &S::m_sourceSOAPSettings, F::Dictionary, A::Present,
         &QUILSourceObjTypeKeySOAP, 17},
        {"sourceLoadIfChangedSettings", &S::m_sourceLoadIfChangedSettings, F::Dictionary,
         A::Present, &QUILSourceObjTypeKeyLoadIfChanged, 18},
        {"sourceYubNubCommand", &S::m_sourceYubNubCommand, F::Text, A::Present,
         &QUILSourceObjTypeKeyYubNub, 19},
        {"dirlistIgnoreDotfiles", &S::m_dirlistIgnoreDotfiles, F::YesNo, A::Always,
         &WCKSourceObjTypeKeyDirectory, 20},
        {"sourcePostgresSettings", &S::m_sourcePostgresSettings, F::Dictionary, A::Special,
         &QUILSourceObjTypeKeyPostgres, 21, nullptr, nullptr, &postgres},
    };
    return table;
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
    if (subtypesWithSettings().contains(kind)) {
        SettingsTable::writeSubtype(*this, settingsTable(), kind, dict);
    } else if (!pluginNamed(kind)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):Unable to find subtype %@, perhaps a needed "
                               "plugin is not installed?"),
                {title(), kind}),
            5);
    }
    return dict;
}

void BoxSourceObject::applyPostgresSettings(const QVariantMap& settings)
{
    const QString key = QStringLiteral("sourcePostgresSettings");
    if (!settings.contains(key) || settings.value(key).typeId() != QMetaType::QVariantMap) {
        Console::log(kClass, QStringLiteral("configureFromSettings"), QStringLiteral("ERROR"),
                     QStringLiteral("sourcePostgresSettings NIL"));
        return;
    }
    QVariantMap copy = settings.value(key).toMap();
    if (copy.contains(QStringLiteral("user"))) {
        // The new user (and server) first, so that a password is stored for them.
        for (const char* entry : {"user", "host", "port"}) {
            const QString name = QString::fromLatin1(entry);
            if (copy.contains(name))
                m_sourcePostgresSettings.insert(name, copy.value(name));
            else
                m_sourcePostgresSettings.remove(name);
        }
        const QString password = copy.value(QStringLiteral("password")).toString();
        if (!password.isEmpty())
            setSourcePostgresPassword(password);
    } else {
        Console::logLine(
            cocoaFormat(QStringLiteral("Source Object (%@):configureFromSettings:DEBUG:"
                                       "QUILSourceObjTypeKeyPostgres:no user specified"),
                        {title()}));
    }
    copy.remove(QStringLiteral("password"));
    m_sourcePostgresSettings = copy;
}

void BoxSourceObject::configureFromSettings(const QVariantMap& settings)
{
    configureBaseFromSettings(settings, true, true);
    const QString kind = subtype();
    if (!subtypesWithSettings().contains(kind)) {
        if (!pluginNamed(kind))
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Warning: Source Object (%@) unable to configure settings for "
                                   "subtype %@. (Perhaps a plugin is missing?)"),
                    {title(), kind}),
                1);
        return;
    }
    SettingsTable::applySubtype(*this, settingsTable(), kind, settings);
    if (kind == WCKSourceObjTypeKeyURLList && !settings.contains(QStringLiteral("urlArray")))
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object:WARNING:Expected setting for urlArray was nil"), {}),
            0);
    if (kind == QUILSourceObjTypeKeySOAP
        && !settings.contains(QStringLiteral("sourceSOAPSettings")))
        Console::logLine(QStringLiteral(
            "BoxSourceObject:configureFromSettings:DEBUG:QUILSourceObjTypeKeySOAP:Failed to get "
            "SOAP Settings Dictionary from incoming settings."));
}

std::optional<QVariantList> BoxSourceObject::validTypesArray() const
{
    LogMessageSender::sharedLogMessageSender()->sendDocUpdateNote();
    AppControllerServices* controller = appController();
    using SubtypeRegistry::Offered;
    QVariantList types = SubtypeRegistry::offered(
        SourceRegistry::subtypes(),
        [&](Offered when) {
            switch (when) {
            case Offered::WithMySQLClient: return controller && controller->mysqlClientAvailable();
            case Offered::WithPostgresPlugin: return SubtypeRegistry::postgresPluginAvailable();
            default: return false;
            }
        },
        subtype());
    if (controller) {
        for (QObject* plugin : controller->plugins()) {
            QUILPlugin_Protocol* protocol = qobject_cast<QUILPlugin_Protocol*>(plugin);
            if (protocol && protocol->contentViewForType(WCKObjTypeKeySource))
                types << QString::fromLatin1(plugin->metaObject()->className());
        }
    }
    return types;
}

bool BoxSourceObject::stringFoundInURLs(const QString& term) const
{
    QStringList candidates;
    for (const QVariant& entry : m_urlArray)
        candidates << entry.toString();
    candidates << m_sourceCURLURL << m_sourceLinksOnPageURL << m_urlgenBaseURLField;
    for (const QString& candidate : candidates) {
        if (candidate.isNull())
            continue;
        if (candidate.contains(term, Qt::CaseInsensitive)) {
            Console::logLine(
                cocoaFormat(QStringLiteral("BoxSourceObject:stringFoundInURLs:DEBUG:FOUND in %@"),
                            {candidate}));
            return true;
        }
    }
    return false;
}

void BoxSourceObject::incrementGoogleQueryLifetimeCount()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const qint64 count = defaults.incrementIntegerForKey(WKLPrefKeyGoogleQueriesLifetimeCount);
    m_googleQueryLifetimeCount = int(count);
}

// ---------------------------------------------------------------------------------------
// Archive

void BoxSourceObject::encodeWithCoder(Archiver& coder) const
{
    BoxBaseObj::encodeWithCoder(coder);
    const int version = ArchiveClassRegistry::version(className());
    if (version < 0) {
        Console::log(kClass, QStringLiteral("encodeWithCoder"), QStringLiteral("ERROR"),
                     QStringLiteral("Version < 0"));
        return;
    }
    SettingsTable::encodeAll(coder, *this, settingsTable(), version);
}

bool BoxSourceObject::decodeWithCoder(Unarchiver& coder, int version)
{
    if (!BoxBaseObj::decodeWithCoder(coder, version))
        return false;
    const int stored = coder.versionForClassName(className());
    if (stored < 0) {
        Console::log(kClass, QStringLiteral("initWithCoder"), QStringLiteral("ERROR"),
                     QStringLiteral("Version < 0"));
        return !coder.failed();
    }
    return SettingsTable::decodeAll(coder, *this, settingsTable(), stored);
}
