#include "engine/sources/BoxSourceObject.h"

#include <QMetaObject>
#include <QUrl>

#include "engine/sources/BoxSourceDataObject.h"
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

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

QColor colourFromData(const QVariant& data)
{
    if (data.typeId() != QMetaType::QByteArray || data.toByteArray().isEmpty())
        return {};
    return Unarchiver::unarchiveObjectWithData(data.toByteArray()).value<QColor>();
}

QByteArray dataFromColour(const QColor& colour)
{
    if (!colour.isValid())
        return QByteArray("");
    return Archiver::archivedDataWithRootObject(QVariant(colour));
}

// The value of a number key (a number, or a string that reads as one); nullopt otherwise.
std::optional<double> numberOf(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!value.isValid() || !ok)
        return std::nullopt;
    return number;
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
    m_dirlistFileTypesMethod = 1;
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
    m_eggASCIIBackgroundColor = QColor(Qt::white);
}

BoxSourceObject::BoxSourceObject(Uninitialized) : BoxBaseObj(Uninitialized{})
{
    initialize();
}

BoxSourceObject::~BoxSourceObject() = default;

void BoxSourceObject::logLine(const QString& format, const QVariantList& args, int priority) const
{
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(format, args), priority);
}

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
    const QString stored =
        Locksmith::getGenericPasswordForServerAccount(Locksmith::SearchAPIKeyService,
                                                      kProductAccount);
    if (!stored.isEmpty())
        return stored;
    if (!m_googleKey.isEmpty())
        logLine(QStringLiteral("Using Google Key instead of Known key (?)"), {}, 1);
    else
        logLine(QStringLiteral("Warning: Your Google API Key is empty, you will not be able to "
                               "perform queries without it."),
                {}, 4);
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
                logLine(QStringLiteral("Created Keychain entry for Google Key."), {}, 2);
            else
                logLine(QStringLiteral("Failed to create Google Key on Keychain."), {}, 5);
        } else if (stored != key) {
            if (Locksmith::changeGenericKeychainPasswordAccountNewPassword(
                    Locksmith::SearchAPIKeyService, kProductAccount, key))
                logLine(QStringLiteral("Changed Google Key on Keychain."), {}, 2);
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
        if (!Locksmith::changeGenericKeychainPasswordAccountNewPassword(
                QStringLiteral("MySQL"), mysqlAccount(), password))
            logLine(QStringLiteral("Source Object (%@):Failed to change Keychain password."),
                    {title()}, 4);
    } else if (!m_mysqlUser.isEmpty() && !password.isEmpty() && current != password) {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, mysqlAccount(), QStringLiteral("MySQL"),
                cocoaFormat(QStringLiteral("Quillmere MySQL (%@)"), {m_mysqlUser})))
            logLine(QStringLiteral("Created Keychain Item for MySQL Account %@."), {m_mysqlUser}, 2);
        else
            logLine(QStringLiteral("Source Object (%@):MySQL:Failed to create Keychain Password."),
                    {title()}, 4);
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
                    logLine(QStringLiteral("Changed Keychain Password for CURL account %@ on host %@"),
                            {m_sourceCURLUser, url.host()}, 2);
                } else {
                    logLine(QStringLiteral("FAILED to change Keychain Password for CURL account "
                                           "%@ on host %@"),
                            {m_sourceCURLUser, url.host()}, 1);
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
                        cocoaFormat(QStringLiteral("Quillmere CURL Source (%@)"), {m_sourceCURLUser}),
                        url.path(), Locksmith::ProtocolHTTP, qMax(0, url.port())))
                    logLine(QStringLiteral("Created Keychain Item for CURL %@ on %@"),
                            {m_sourceCURLUser, url.host()}, 2);
                else
                    logLine(QStringLiteral("Source Object (%@):Failed to Create Internet Keychain "
                                           "Item."),
                            {title()}, 4);
            } else {
                logLine(QStringLiteral("Source Object (%@):CURL:Failed to Create Internet Keychain "
                                       "Item, please check that URL entered is fully qualified, "
                                       "that is, in the format http://www.example.com/ instead "
                                       "of www.example.com/"),
                        {title()}, 4);
            }
        }
    }
    m_sourceCURLPassword = password;
}

QString BoxSourceObject::sourcePostgresPassword() const
{
    if (m_sourcePostgresSettings.value(QStringLiteral("user")).toString().isEmpty())
        return QStringLiteral("");
    const QString stored = Locksmith::getGenericPasswordForServerAccount(
        QStringLiteral("Postgres"), postgresAccount());
    return stored.isNull() ? QStringLiteral("") : stored;
}

void BoxSourceObject::setSourcePostgresPassword(const QString& password)
{
    const QString user = m_sourcePostgresSettings.value(QStringLiteral("user")).toString();
    if (user.isEmpty())
        return;
    const QString service = QStringLiteral("Postgres");
    const QString stored = Locksmith::getGenericPasswordForServerAccount(service, postgresAccount());
    if (password.isEmpty()) {
        if (stored.isNull())
            return;
        if (Locksmith::deleteKeychainItemAccountIsGeneric(service, postgresAccount(), true))
            logLine(QStringLiteral("Deleted Postgres Keychain password for %@ "), {user}, 4);
        else
            logLine(QStringLiteral("Unable to delete previous Postgres Keychain password for %@ "),
                    {user}, 5);
    } else if (stored == password) {
        return;
    } else if (!stored.isNull()) {
        if (Locksmith::changeGenericKeychainPasswordAccountNewPassword(service, postgresAccount(),
                                                                       password))
            logLine(QStringLiteral("Source Object (%@):Changed Keychain password for account %@"),
                    {title(), user}, 2);
        else
            logLine(QStringLiteral("Source Object (%@):Unable to change Keychain password for "
                                   "account %@"),
                    {title(), user}, 5);
    } else {
        if (Locksmith::createNewGenericKeychainItemAccountServiceLabel(
                password, postgresAccount(), service, QStringLiteral("Quillmere Postgres Account")))
            logLine(QStringLiteral("Created Keychain entry for Postgres Account."), {}, 2);
        else
            logLine(QStringLiteral("Unable to create Keychain entry for Postgres Account."), {}, 5);
    }
}

// ---------------------------------------------------------------------------------------
// The field table: archive order, with each field's subtype group and settings rule.

const QList<BoxSourceObject::Field>& BoxSourceObject::fields()
{
    using S = BoxSourceObject;
    using R = Rule;
    const Secret none = Secret::None;
    static const QList<Field> table = {
        {"urlValue", &S::m_urlValue, 0, nullptr, R::Always, none},
        {"urlArray", &S::m_urlArray, 0, &WCKSourceObjTypeKeyURLList, R::Present, none},
        {"urlListFilePath", &S::m_urlListFilePath, 0, &WCKSourceObjTypeKeyURLListFile, R::NonEmpty, none},
        {"urlgenBaseURLField", &S::m_urlgenBaseURLField, 0, &WCKSourceObjTypeKeyURLGenerator, R::Always, none},
        {"urlgenReplaceRangeString", &S::m_urlgenReplaceRangeString, 0, &WCKSourceObjTypeKeyURLGenerator, R::Always, none},
        {"urlgenMethod", &S::m_urlgenMethod, 0, &WCKSourceObjTypeKeyURLGenerator, R::Always, none},
        {"urlgenStartField", &S::m_urlgenStartField, 0, &WCKSourceObjTypeKeyURLGenerator, R::Always, none},
        {"urlgenEndField", &S::m_urlgenEndField, 0, &WCKSourceObjTypeKeyURLGenerator, R::Always, none},
        {"urlgenShouldPad", &S::m_urlgenShouldPad, 0, &WCKSourceObjTypeKeyURLGenerator, R::Always, none},
        {"urlgenFilePath", &S::m_urlgenFilePath, 0, &WCKSourceObjTypeKeyURLGenerator, R::Always, none},
        {"dirlistPathStr", &S::m_dirlistPathStr, 0, &WCKSourceObjTypeKeyDirectory, R::Present, none},
        {"dirlistSearchSubfolders", &S::m_dirlistSearchSubfolders, 0, &WCKSourceObjTypeKeyDirectory, R::Always, none},
        {"googleKey", &S::m_googleKey, 1, &WCKSourceObjTypeKeyGoogleSearch, R::NonEmpty, Secret::GoogleKey},
        {"googleStartIndex", &S::m_googleStartIndex, 1, &WCKSourceObjTypeKeyGoogleSearch, R::Always, none},
        {"googleMaxResults", &S::m_googleMaxResults, 1, &WCKSourceObjTypeKeyGoogleSearch, R::Always, none},
        {"googleFilter", &S::m_googleFilter, 1, &WCKSourceObjTypeKeyGoogleSearch, R::Always, none},
        {"googleSafeSearch", &S::m_googleSafeSearch, 1, &WCKSourceObjTypeKeyGoogleSearch, R::Always, none},
        {"googleRestrict", &S::m_googleRestrict, 1, &WCKSourceObjTypeKeyGoogleSearch, R::Present, none},
        {"googleLanguage", &S::m_googleLanguage, 1, &WCKSourceObjTypeKeyGoogleSearch, R::Present, none},
        {"googleQuery", &S::m_googleQuery, 2, &WCKSourceObjTypeKeyGoogleSearch, R::NonEmpty, none},
        {"expertURLString", &S::m_expertURLString, 3, &WCKSourceObjTypeKeyExpertURL, R::Present, none},
        {"expertURLMethod", &S::m_expertURLMethod, 3, &WCKSourceObjTypeKeyExpertURL, R::Present, none},
        {"expertURLArgs", &S::m_expertURLArgs, 3, &WCKSourceObjTypeKeyExpertURL, R::Present, none},
        {"expertURLHeaderParts", &S::m_expertURLHeaderParts, 3, &WCKSourceObjTypeKeyExpertURL, R::Present, none},
        {"srcUNIXCommandPath", &S::m_srcUNIXCommandPath, 4, &WCKSourceObjTypeKeyUNIXCommand, R::Present, none},
        {"srcUNIXCommandArgs", &S::m_srcUNIXCommandArgs, 4, &WCKSourceObjTypeKeyUNIXCommand, R::Present, none},
        {"mysqlUser", &S::m_mysqlUser, 5, &WCKSourceObjTypeKeyMySQL, R::NonEmpty, none},
        {"mysqlPassword", &S::m_mysqlPassword, 5, &WCKSourceObjTypeKeyMySQL, R::NonEmpty, Secret::MySQLPassword},
        {"mysqlHost", &S::m_mysqlHost, 5, &WCKSourceObjTypeKeyMySQL, R::NonEmpty, none},
        {"mysqlPort", &S::m_mysqlPort, 5, &WCKSourceObjTypeKeyMySQL, R::NonEmpty, none},
        {"mysqlSocket", &S::m_mysqlSocket, 5, &WCKSourceObjTypeKeyMySQL, R::NonEmpty, none},
        {"mysqlQuery", &S::m_mysqlQuery, 5, &WCKSourceObjTypeKeyMySQL, R::NonEmpty, none},
        {"sourceLinksOnPageURL", &S::m_sourceLinksOnPageURL, 6, &WCKSourceObjTypeKeyLinksOnPage, R::Present, none},
        {"expertURLIncludeResultHeader", &S::m_expertURLIncludeResultHeader, 7, &WCKSourceObjTypeKeyExpertURL, R::Always, none},
        {"eggASCIISourceURLString", &S::m_eggASCIISourceURLString, 8, &WCKObjTypeKeyASCIIArt, R::Present, none},
        {"eggASCIIConversionTable", &S::m_eggASCIIConversionTable, 8, &WCKObjTypeKeyASCIIArt, R::Present, none},
        {"eggASCIIFontName", &S::m_eggASCIIFontName, 8, &WCKObjTypeKeyASCIIArt, R::Present, none},
        {"eggASCIIFontSize", &S::m_eggASCIIFontSize, 8, &WCKObjTypeKeyASCIIArt, R::NonZero, none},
        {"eggASCIIKerning", &S::m_eggASCIIKerning, 8, &WCKObjTypeKeyASCIIArt, R::Present, none},
        {"eggASCIILeading", &S::m_eggASCIILeading, 8, &WCKObjTypeKeyASCIIArt, R::Present, none},
        {"eggASCIIColumnWidth", &S::m_eggASCIIColumnWidth, 8, &WCKObjTypeKeyASCIIArt, R::NonZero, none},
        {"eggASCIIScrunch", &S::m_eggASCIIScrunch, 8, &WCKObjTypeKeyASCIIArt, R::Present, none},
        {"eggASCIIColorOutput", &S::m_eggASCIIColorOutput, 8, &WCKObjTypeKeyASCIIArt, R::Present, none},
        {"eggASCIIBackgroundColor", &S::m_eggASCIIBackgroundColor, 8, &WCKObjTypeKeyASCIIArt, R::Present, none},
        {"sourceCURLURL", &S::m_sourceCURLURL, 9, &WCKSourceObjTypeKeyCURL, R::Present, none},
        {"sourceCURLUser", &S::m_sourceCURLUser, 10, &WCKSourceObjTypeKeyCURL, R::Present, none},
        {"sourceCURLPassword", &S::m_sourceCURLPassword, 10, &WCKSourceObjTypeKeyCURL, R::NonEmpty, Secret::CURLPassword},
        {"sourceCURLWhatDataReturned", &S::m_sourceCURLWhatDataReturned, 10, &WCKSourceObjTypeKeyCURL, R::Always, none},
        {"sourceCURLShouldFollow", &S::m_sourceCURLShouldFollow, 10, &WCKSourceObjTypeKeyCURL, R::Always, none},
        {"sourceCURLUserAgent", &S::m_sourceCURLUserAgent, 10, &WCKSourceObjTypeKeyCURL, R::Present, none},
        {"sourceCURLCookie", &S::m_sourceCURLCookie, 10, &WCKSourceObjTypeKeyCURL, R::Present, none},
        {"sourceCURLReferer", &S::m_sourceCURLReferer, 10, &WCKSourceObjTypeKeyCURL, R::Present, none},
        {"sourceCURLHeaderLines", &S::m_sourceCURLHeaderLines, 10, &WCKSourceObjTypeKeyCURL, R::Present, none},
        {"sourceCURLWhichFormMethod", &S::m_sourceCURLWhichFormMethod, 10, &WCKSourceObjTypeKeyCURL, R::Always, none},
        {"sourceCURLFormData", &S::m_sourceCURLFormData, 10, &WCKSourceObjTypeKeyCURL, R::Present, none},
        {"mysqlReturnArray", &S::m_mysqlReturnArray, 11, &WCKSourceObjTypeKeyMySQL, R::Always, none},
        {"sourceStaticText", &S::m_sourceStaticText, 12, &QUILSourceObjTypeKeyStaticText, R::Present, none},
        {"sourceAppleScript", &S::m_sourceAppleScript, 13, &QUILSourceObjTypeKeyAppleScript, R::Present, none},
        {"dirlistFileTypesMethod", &S::m_dirlistFileTypesMethod, 14, &WCKSourceObjTypeKeyDirectory, R::Always, none},
        {"dirlistAllowedFileTypes", &S::m_dirlistAllowedFileTypes, 14, &WCKSourceObjTypeKeyDirectory, R::Present, none},
        {"srcUNIXCommandForceASCII", &S::m_srcUNIXCommandForceASCII, 15, &WCKSourceObjTypeKeyUNIXCommand, R::Always, none},
        {"googleResultType", &S::m_googleResultType, 16, &WCKSourceObjTypeKeyGoogleSearch, R::Always, none},
        {"sourceSOAPSettings", &S::m_sourceSOAPSettings, 17, &QUILSourceObjTypeKeySOAP, R::Present, none},
        {"sourceLoadIfChangedSettings", &S::m_sourceLoadIfChangedSettings, 18, &QUILSourceObjTypeKeyLoadIfChanged, R::Present, none},
        {"sourceYubNubCommand", &S::m_sourceYubNubCommand, 19, &QUILSourceObjTypeKeyYubNub, R::Present, none},
        {"dirlistIgnoreDotfiles", &S::m_dirlistIgnoreDotfiles, 20, &WCKSourceObjTypeKeyDirectory, R::Always, none},
        {"sourcePostgresSettings", &S::m_sourcePostgresSettings, 21, &QUILSourceObjTypeKeyPostgres, R::Special, none},
    };
    return table;
}

QStringList BoxSourceObject::subtypesWithSettings()
{
    return {QUILSourceObjTypeKeyAppleScript, QUILSourceObjTypeKeyStaticText,
            WCKSourceObjTypeKeyMySQL, WCKSourceObjTypeKeyExpertURL, WCKSourceObjTypeKeyURLList,
            WCKSourceObjTypeKeyURLListFile, WCKSourceObjTypeKeyURLGenerator,
            WCKSourceObjTypeKeyDirectory, WCKSourceObjTypeKeyGoogleSearch,
            WCKSourceObjTypeKeyUNIXCommand, WCKSourceObjTypeKeyLinksOnPage,
            WCKSourceObjTypeKeyCURL, QUILSourceObjTypeKeySOAP, QUILSourceObjTypeKeyLoadIfChanged,
            QUILSourceObjTypeKeyYubNub, WCKObjTypeKeyASCIIArt, QUILSourceObjTypeKeyPostgres};
}

QStringList BoxSourceObject::settingsKeysForSubtype(const QString& subtype)
{
    QStringList keys;
    for (const Field& field : fields()) {
        if (field.subtype && *field.subtype == subtype)
            keys << QString::fromLatin1(field.key);
    }
    return keys;
}

QVariant BoxSourceObject::fieldValue(const Field& field) const
{
    return std::visit([this](auto member) { return QVariant::fromValue(this->*member); },
                      field.ref);
}

QVariant BoxSourceObject::settingsValue(const Field& field) const
{
    if (field.secret != Secret::None)
        return QStringLiteral("");
    if (std::holds_alternative<QString BoxSourceObject::*>(field.ref)) {
        const QString text = this->*std::get<QString BoxSourceObject::*>(field.ref);
        if (text.isNull())
            return field.ref == FieldRef(&BoxSourceObject::m_dirlistAllowedFileTypes)
                       ? kDefaultAllowedTypes
                       : QStringLiteral("");
        return text;
    }
    if (std::holds_alternative<bool BoxSourceObject::*>(field.ref))
        return yesNoFromBool(this->*std::get<bool BoxSourceObject::*>(field.ref));
    if (std::holds_alternative<QColor BoxSourceObject::*>(field.ref))
        return dataFromColour(this->*std::get<QColor BoxSourceObject::*>(field.ref));
    return fieldValue(field);
}

// Stores a settings or archive value in the field, converting it to the field's type; a
// value of another kind under a list or dictionary key counts as absent.
void BoxSourceObject::storeField(const Field& field, const QVariant& value)
{
    struct Store
    {
        BoxSourceObject* box;
        const QVariant& value;
        void operator()(QString BoxSourceObject::*m) const
        {
            if (m == &BoxSourceObject::m_dirlistAllowedFileTypes)
                box->setDirlistAllowedFileTypes(value.isValid() ? value.toString() : QString());
            else
                box->*m = value.isValid() ? value.toString() : QString();
        }
        void operator()(bool BoxSourceObject::*m) const { box->*m = boolFromYesNo(value); }
        void operator()(int BoxSourceObject::*m) const { box->*m = int(numberOf(value).value_or(0)); }
        void operator()(float BoxSourceObject::*m) const { box->*m = float(numberOf(value).value_or(0)); }
        void operator()(QVariantList BoxSourceObject::*m) const
        {
            if (isList(value))
                box->*m = value.toList();
        }
        void operator()(QVariantMap BoxSourceObject::*m) const
        {
            if (value.typeId() == QMetaType::QVariantMap)
                box->*m = value.toMap();
        }
        void operator()(QColor BoxSourceObject::*m) const
        {
            const QColor colour = colourFromData(value);
            if (colour.isValid())
                box->*m = colour;
        }
    };
    std::visit(Store{this, value}, field.ref);
}

void BoxSourceObject::applySetting(const Field& field, const QVariantMap& settings)
{
    const QString key = QString::fromLatin1(field.key);
    const bool present = settings.contains(key);
    const QVariant value = settings.value(key);
    switch (field.rule) {
    case Rule::Always:
        storeField(field, value);
        break;
    case Rule::Present:
        if (present)
            storeField(field, value);
        break;
    case Rule::NonEmpty:
        if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
            switch (field.secret) {
            case Secret::None: storeField(field, value); break;
            case Secret::GoogleKey: setGoogleKey(value.toString()); break;
            case Secret::MySQLPassword: setMysqlPassword(value.toString()); break;
            case Secret::CURLPassword: setSourceCURLPassword(value.toString()); break;
            }
        }
        break;
    case Rule::NonZero: {
        const std::optional<double> number = present ? numberOf(value) : std::nullopt;
        if (number && *number != 0)
            storeField(field, value);
        break;
    }
    case Rule::Special:
        break;
    }
}

std::optional<QVariantMap> BoxSourceObject::settings() const
{
    QVariantMap dict = baseSettings(true, true);
    const QString kind = subtype();
    if (kind == QUILSourceObjTypeKeyPostgres) {
        QVariantMap postgres = m_sourcePostgresSettings;
        postgres.remove(QStringLiteral("password"));
        dict.insert(QStringLiteral("sourcePostgresSettings"), postgres);
    } else if (subtypesWithSettings().contains(kind)) {
        for (const Field& field : fields()) {
            if (field.subtype && *field.subtype == kind)
                dict.insert(QString::fromLatin1(field.key), settingsValue(field));
        }
    } else if (!pluginNamed(kind)) {
        logLine(QStringLiteral("Source Object (%@):Unable to find subtype %@, perhaps a needed "
                               "plugin is not installed?"),
                {title(), kind}, 5);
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
        Console::logLine(cocoaFormat(
            QStringLiteral("Source Object (%@):configureFromSettings:DEBUG:"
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
    if (kind == QUILSourceObjTypeKeyPostgres) {
        applyPostgresSettings(settings);
        return;
    }
    if (!subtypesWithSettings().contains(kind)) {
        if (!pluginNamed(kind))
            logLine(QStringLiteral("Warning: Source Object (%@) unable to configure settings for "
                                   "subtype %@. (Perhaps a plugin is missing?)"),
                    {title(), kind}, 1);
        return;
    }
    // Secrets last: they are stored for the user, host and URL the dictionary names.
    for (bool secrets : {false, true}) {
        for (const Field& field : fields()) {
            if (field.subtype && *field.subtype == kind && (field.secret != Secret::None) == secrets)
                applySetting(field, settings);
        }
    }
    if (kind == WCKSourceObjTypeKeyURLList && !settings.contains(QStringLiteral("urlArray")))
        logLine(QStringLiteral("Source Object:WARNING:Expected setting for urlArray was nil"), {}, 0);
    if (kind == QUILSourceObjTypeKeySOAP && !settings.contains(QStringLiteral("sourceSOAPSettings")))
        Console::logLine(QStringLiteral(
            "BoxSourceObject:configureFromSettings:DEBUG:QUILSourceObjTypeKeySOAP:Failed to get "
            "SOAP Settings Dictionary from incoming settings."));
}

std::optional<QVariantList> BoxSourceObject::validTypesArray() const
{
    LogMessageSender::sharedLogMessageSender()->sendDocUpdateNote();
    AppControllerServices* controller = appController();
    QVariantList types;
    if (subtype() == WCKObjTypeKeyASCIIArt)
        types << WCKObjTypeKeyASCIIArt;
    types << WCKSourceObjTypeKeyURLList << WCKSourceObjTypeKeyURLListFile
          << WCKSourceObjTypeKeyCURL << WCKSourceObjTypeKeyDirectory;
    if (controller && controller->mysqlClientAvailable())
        types << WCKSourceObjTypeKeyMySQL;
    const QVariant postgres =
        UserDefaults::standardUserDefaults().objectForKey(QUILPrefKeyPostgresPluginAvailable);
    if (postgres.typeId() == QMetaType::QString && postgres.toString() == QLatin1String("YES"))
        types << QUILSourceObjTypeKeyPostgres;
    types << WCKSourceObjTypeKeyUNIXCommand << WCKSourceObjTypeKeyURLGenerator
          << WCKSourceObjTypeKeyGoogleSearch << WCKSourceObjTypeKeyLinksOnPage
          << QUILSourceObjTypeKeyStaticText << QUILSourceObjTypeKeyAppleScript
          << QUILSourceObjTypeKeySOAP << QUILSourceObjTypeKeyLoadIfChanged
          << QUILSourceObjTypeKeyYubNub;
    if (controller) {
        for (QObject* plugin : controller->plugins()) {
            QUILPlugin_Protocol* protocol = qobject_cast<QUILPlugin_Protocol*>(plugin);
            if (protocol && protocol->contentViewForType(WCKObjTypeKeySource))
                types << QString::fromLatin1(plugin->metaObject()->className());
        }
    }
    return types;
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
    for (const Field& field : fields()) {
        if (field.archiveVersion > version)
            continue;
        if (field.secret != Secret::None) {
            coder.encodeObject(QStringLiteral(""));
            continue;
        }
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(this->*member)>;
                const T& value = this->*member;
                if constexpr (std::is_same_v<T, bool>)
                    coder.encodeBool(value);
                else if constexpr (std::is_same_v<T, int>)
                    coder.encodeInt(value);
                else if constexpr (std::is_same_v<T, float>)
                    coder.encodeFloat(value);
                else if constexpr (std::is_same_v<T, QColor>)
                    coder.encodeObject(QVariant(dataFromColour(value)));
                else if constexpr (std::is_same_v<T, QString>)
                    coder.encodeObject(value.isNull() ? QVariant() : QVariant(value));
                else
                    coder.encodeObject(QVariant::fromValue(value), Archiver::Mutability::Mutable);
            },
            field.ref);
    }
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
    QString mysqlPlaceholder;
    bool readGoogleGroup = false;
    for (const Field& field : fields()) {
        if (field.archiveVersion > stored)
            continue;
        switch (field.secret) {
        case Secret::GoogleKey:
            coder.decodeString();
            readGoogleGroup = true;
            continue;
        case Secret::MySQLPassword:
            mysqlPlaceholder = coder.decodeString();
            continue;
        case Secret::CURLPassword:
            coder.decodeString();
            m_sourceCURLPassword = QStringLiteral("");
            continue;
        case Secret::None:
            break;
        }
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    this->*member = coder.decodeBool();
                else if constexpr (std::is_same_v<T, int>)
                    this->*member = coder.decodeInt();
                else if constexpr (std::is_same_v<T, float>)
                    this->*member = coder.decodeFloat();
                else if constexpr (std::is_same_v<T, QColor>)
                    this->*member = colourFromData(coder.decodeObject());
                else if constexpr (std::is_same_v<T, QString>)
                    storeField(field, QVariant(coder.decodeString()));
                else if constexpr (std::is_same_v<T, QVariantList>)
                    this->*member = coder.decodeArray();
                else
                    this->*member = coder.decodeDictionary();
            },
            field.ref);
    }
    if (coder.failed())
        return false;
    if (readGoogleGroup)
        setGoogleKey(QStringLiteral(""));
    if (!mysqlPlaceholder.isEmpty()) {
        // A file from a version that kept the password in it: move it to the keyring, but
        // never over a password already stored for that account.
        Console::logLine(QStringLiteral(
            "BoxSourceObject:initWithCoder:coder decoding MySQL Password (should be in Keychain)"));
        if (mysqlPassword().isEmpty())
            setMysqlPassword(mysqlPlaceholder);
    }
    return true;
}
