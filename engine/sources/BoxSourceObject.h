#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <variant>

#include "engine/BoxBaseObj.h"
#include "engine/sources/SourceTypeKeys.h"

class BoxSourceDataObject;
using SourceLoadList = QList<std::shared_ptr<BoxSourceDataObject>>;

// Plain getter and setter of one field: `name()` and `setName()`.
#define QUILL_SOURCE_FIELD(Type, name, Name)                                                  \
    Type name() const { return m_##name; }                                                    \
    void set##Name(const Type& value) { m_##name = value; }

// The box that brings data into a document. Its subtype chooses where the data comes from;
// the fields of every subtype live side by side, so switching the subtype keeps the others'
// values. Passwords and the search-API key live in the keyring: the archive and the
// settings dictionary carry empty strings in their places.
class BoxSourceObject : public BoxBaseObj
{
public:
    static constexpr int ClassVersion = 21;
    static void initialize();

    BoxSourceObject();
    explicit BoxSourceObject(Uninitialized);
    ~BoxSourceObject() override;

    // ---- Fields (each with its own getter and setter) ----
    QUILL_SOURCE_FIELD(QString, urlValue, UrlValue)
    QUILL_SOURCE_FIELD(QVariantList, urlArray, UrlArray)
    QString urlData() const { return m_urlData; }
    void setUrlData(const QString& text) { m_urlData = text; }
    QUILL_SOURCE_FIELD(QString, urlListFilePath, UrlListFilePath)
    // Older callers' name of setUrlListFilePath(); says so on the console.
    void setURLListFilePath(const QString& path);
    QUILL_SOURCE_FIELD(QString, urlgenBaseURLField, UrlgenBaseURLField)
    QUILL_SOURCE_FIELD(QString, urlgenReplaceRangeString, UrlgenReplaceRangeString)
    QUILL_SOURCE_FIELD(int, urlgenMethod, UrlgenMethod)
    QUILL_SOURCE_FIELD(QString, urlgenStartField, UrlgenStartField)
    QUILL_SOURCE_FIELD(QString, urlgenEndField, UrlgenEndField)
    QUILL_SOURCE_FIELD(bool, urlgenShouldPad, UrlgenShouldPad)
    QUILL_SOURCE_FIELD(QString, urlgenFilePath, UrlgenFilePath)
    QUILL_SOURCE_FIELD(QString, dirlistPathStr, DirlistPathStr)
    QUILL_SOURCE_FIELD(bool, dirlistSearchSubfolders, DirlistSearchSubfolders)
    QUILL_SOURCE_FIELD(bool, dirlistIgnoreDotfiles, DirlistIgnoreDotfiles)
    QUILL_SOURCE_FIELD(int, dirlistFileTypesMethod, DirlistFileTypesMethod)
    QString dirlistAllowedFileTypes() const { return m_dirlistAllowedFileTypes; }
    // A null string is ignored and the old value kept.
    void setDirlistAllowedFileTypes(const QString& types);
    QUILL_SOURCE_FIELD(QString, googleQuery, GoogleQuery)
    QUILL_SOURCE_FIELD(int, googleStartIndex, GoogleStartIndex)
    QUILL_SOURCE_FIELD(int, googleMaxResults, GoogleMaxResults)
    QUILL_SOURCE_FIELD(bool, googleFilter, GoogleFilter)
    QUILL_SOURCE_FIELD(bool, googleSafeSearch, GoogleSafeSearch)
    QUILL_SOURCE_FIELD(QString, googleRestrict, GoogleRestrict)
    QUILL_SOURCE_FIELD(QString, googleLanguage, GoogleLanguage)
    QUILL_SOURCE_FIELD(int, googleResultType, GoogleResultType)
    QUILL_SOURCE_FIELD(QString, expertURLString, ExpertURLString)
    QUILL_SOURCE_FIELD(QString, expertURLMethod, ExpertURLMethod)
    QUILL_SOURCE_FIELD(QVariantList, expertURLArgs, ExpertURLArgs)
    QUILL_SOURCE_FIELD(QVariantMap, expertURLHeaderParts, ExpertURLHeaderParts)
    QUILL_SOURCE_FIELD(bool, expertURLIncludeResultHeader, ExpertURLIncludeResultHeader)
    QUILL_SOURCE_FIELD(QString, srcUNIXCommandPath, SrcUNIXCommandPath)
    QUILL_SOURCE_FIELD(QVariantList, srcUNIXCommandArgs, SrcUNIXCommandArgs)
    QUILL_SOURCE_FIELD(bool, srcUNIXCommandForceASCII, SrcUNIXCommandForceASCII)
    QUILL_SOURCE_FIELD(QString, mysqlUser, MysqlUser)
    QUILL_SOURCE_FIELD(QString, mysqlHost, MysqlHost)
    QUILL_SOURCE_FIELD(QString, mysqlPort, MysqlPort)
    QUILL_SOURCE_FIELD(QString, mysqlSocket, MysqlSocket)
    QUILL_SOURCE_FIELD(QString, mysqlQuery, MysqlQuery)
    QUILL_SOURCE_FIELD(bool, mysqlReturnArray, MysqlReturnArray)
    QUILL_SOURCE_FIELD(QString, sourceLinksOnPageURL, SourceLinksOnPageURL)
    QUILL_SOURCE_FIELD(QString, sourceCURLURL, SourceCURLURL)
    QUILL_SOURCE_FIELD(QString, sourceCURLUser, SourceCURLUser)
    QUILL_SOURCE_FIELD(int, sourceCURLWhatDataReturned, SourceCURLWhatDataReturned)
    QUILL_SOURCE_FIELD(bool, sourceCURLShouldFollow, SourceCURLShouldFollow)
    QUILL_SOURCE_FIELD(QString, sourceCURLUserAgent, SourceCURLUserAgent)
    QUILL_SOURCE_FIELD(QString, sourceCURLCookie, SourceCURLCookie)
    QUILL_SOURCE_FIELD(QString, sourceCURLReferer, SourceCURLReferer)
    QUILL_SOURCE_FIELD(QVariantList, sourceCURLHeaderLines, SourceCURLHeaderLines)
    QUILL_SOURCE_FIELD(int, sourceCURLWhichFormMethod, SourceCURLWhichFormMethod)
    QUILL_SOURCE_FIELD(QVariantList, sourceCURLFormData, SourceCURLFormData)
    QUILL_SOURCE_FIELD(QString, sourceStaticText, SourceStaticText)
    QUILL_SOURCE_FIELD(QString, sourceAppleScript, SourceAppleScript)
    QUILL_SOURCE_FIELD(QVariantMap, sourceSOAPSettings, SourceSOAPSettings)
    QUILL_SOURCE_FIELD(QVariantMap, sourceLoadIfChangedSettings, SourceLoadIfChangedSettings)
    QUILL_SOURCE_FIELD(QString, sourceYubNubCommand, SourceYubNubCommand)
    QUILL_SOURCE_FIELD(QString, eggASCIISourceURLString, EggASCIISourceURLString)
    QUILL_SOURCE_FIELD(QString, eggASCIIConversionTable, EggASCIIConversionTable)
    QUILL_SOURCE_FIELD(QString, eggASCIIFontName, EggASCIIFontName)
    QUILL_SOURCE_FIELD(float, eggASCIIFontSize, EggASCIIFontSize)
    QUILL_SOURCE_FIELD(float, eggASCIIKerning, EggASCIIKerning)
    QUILL_SOURCE_FIELD(float, eggASCIILeading, EggASCIILeading)
    QUILL_SOURCE_FIELD(int, eggASCIIColumnWidth, EggASCIIColumnWidth)
    QUILL_SOURCE_FIELD(float, eggASCIIScrunch, EggASCIIScrunch)
    QUILL_SOURCE_FIELD(bool, eggASCIIColorOutput, EggASCIIColorOutput)
    QUILL_SOURCE_FIELD(QColor, eggASCIIBackgroundColor, EggASCIIBackgroundColor)
    QUILL_SOURCE_FIELD(QVariantMap, sourcePostgresSettings, SourcePostgresSettings)
    const SourceLoadList& pendingLoads() const { return m_pendingLoads; }
    void setPendingLoads(const SourceLoadList& loads) { m_pendingLoads = loads; }

    // ---- Secrets, kept in the keyring ----
    // The stored key, else the last one set (with a log line saying so).
    QString googleKey() const;
    // A non-empty key is stored (created or changed); the field takes any key.
    void setGoogleKey(const QString& key);
    // The stored password of mysqlUser at mysqlHost (and mysqlPort), else "".
    QString mysqlPassword() const;
    // Stores a non-empty password for the current user; never kept in the box.
    void setMysqlPassword(const QString& password);
    // The stored internet password of the curl URL's host and user, else the last one set.
    QString sourceCURLPassword() const;
    void setSourceCURLPassword(const QString& password);
    // The stored password of the Postgres settings' user at their host, else "".
    QString sourcePostgresPassword() const;
    // An empty password deletes the stored item; nothing happens without a user.
    void setSourcePostgresPassword(const QString& password);

    // ---- Settings dictionary and subtypes ----
    std::optional<QVariantList> validTypesArray() const override;
    QVariantList validSourceTypesArray() const { return *validTypesArray(); }
    std::optional<QVariantMap> settings() const override;
    void configureFromSettings(const QVariantMap& settings) override;
    // The keys a subtype's settings dictionary carries beyond the four common ones, in the
    // order written; empty for a plug-in or unknown subtype.
    static QStringList settingsKeysForSubtype(const QString& subtype);
    // The subtypes that have a group of their own, in the order they are tested.
    static QStringList subtypesWithSettings();

    // ---- The run ----
    void process() override;
    // The list of a URL-family subtype; std::nullopt when there is none.
    std::optional<QVariantList> doSubprocessGetURLArray();
    void doProcessArrayOfURLs(const QVariantList& items);
    bool stringFoundInURLs(const QString& term) const;

    // ---- Archive ----
    QString className() const override { return QStringLiteral("BoxSourceObject"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

    // The field table behind settings, configureFromSettings and the archive.
    using FieldRef = std::variant<QString BoxSourceObject::*, bool BoxSourceObject::*,
                                  int BoxSourceObject::*, float BoxSourceObject::*,
                                  QVariantList BoxSourceObject::*, QVariantMap BoxSourceObject::*,
                                  QColor BoxSourceObject::*>;
    enum class Rule { Always, Present, NonEmpty, NonZero, Special };
    enum class Secret { None, GoogleKey, MySQLPassword, CURLPassword };
    struct Field
    {
        const char* key;        // settings key and field name
        FieldRef ref;
        int archiveVersion;     // the archive group that holds it
        const QString* subtype; // the subtype whose dictionary carries it
        Rule rule;
        Secret secret;
    };
    static const QList<Field>& fields();
    // A field's value in its settings form (secrets as the empty string).
    QVariant settingsValue(const Field& field) const;

private:
    void applySetting(const Field& field, const QVariantMap& settings);
    void applyPostgresSettings(const QVariantMap& settings);
    void storeField(const Field& field, const QVariant& value);
    QVariant fieldValue(const Field& field) const;
    // The keyring account of the MySQL and Postgres items: user, host and port, so that a
    // document naming another server never receives this one's password.
    static QString serverAccount(const QString& user, const QString& host, const QString& port);
    QString mysqlAccount() const;
    QString postgresAccount() const;
    void logLine(const QString& format, const QVariantList& args, int priority) const;
    void waitForPendingLoads();
    void dispatchNotBuilt(const QString& worker);

    QString m_urlValue;
    SourceLoadList m_pendingLoads;
    QVariantList m_urlArray;
    QString m_urlData;
    QString m_urlListFilePath;
    QString m_urlgenBaseURLField;
    QString m_urlgenReplaceRangeString;
    int m_urlgenMethod = 0;
    QString m_urlgenStartField;
    QString m_urlgenEndField;
    bool m_urlgenShouldPad = false;
    QString m_urlgenFilePath;
    QString m_dirlistPathStr;
    bool m_dirlistSearchSubfolders = false;
    bool m_dirlistIgnoreDotfiles = false;
    int m_dirlistFileTypesMethod = 0;
    QString m_dirlistAllowedFileTypes;
    QString m_googleKey;
    int m_googleQueryLifetimeCount = 0;
    QString m_googleQuery;
    int m_googleStartIndex = 0;
    int m_googleMaxResults = 0;
    bool m_googleFilter = false;
    bool m_googleSafeSearch = false;
    QString m_googleRestrict;
    QString m_googleLanguage;
    int m_googleResultType = 0;
    QString m_expertURLString;
    QString m_expertURLMethod;
    QVariantList m_expertURLArgs;
    QVariantMap m_expertURLHeaderParts;
    bool m_expertURLIncludeResultHeader = false;
    QString m_srcUNIXCommandPath;
    QVariantList m_srcUNIXCommandArgs;
    bool m_srcUNIXCommandForceASCII = false;
    QString m_mysqlUser;
    QString m_mysqlPassword;
    QString m_mysqlHost;
    QString m_mysqlPort;
    QString m_mysqlSocket;
    QString m_mysqlQuery;
    bool m_mysqlReturnArray = false;
    QString m_sourceLinksOnPageURL;
    QString m_sourceCURLURL;
    QString m_sourceCURLUser;
    QString m_sourceCURLPassword;
    int m_sourceCURLWhatDataReturned = 0;
    bool m_sourceCURLShouldFollow = false;
    QString m_sourceCURLUserAgent;
    QString m_sourceCURLCookie;
    QString m_sourceCURLReferer;
    QVariantList m_sourceCURLHeaderLines;
    int m_sourceCURLWhichFormMethod = 0;
    QVariantList m_sourceCURLFormData;
    QString m_sourceStaticText;
    QString m_sourceAppleScript;
    QVariantMap m_sourceSOAPSettings;
    QVariantMap m_sourceLoadIfChangedSettings;
    QString m_sourceYubNubCommand;
    QString m_eggASCIISourceURLString;
    QString m_eggASCIIConversionTable;
    QString m_eggASCIIFontName;
    float m_eggASCIIFontSize = 0;
    float m_eggASCIIKerning = 0;
    float m_eggASCIILeading = 0;
    int m_eggASCIIColumnWidth = 0;
    float m_eggASCIIScrunch = 0;
    bool m_eggASCIIColorOutput = false;
    QColor m_eggASCIIBackgroundColor;
    QVariantMap m_sourcePostgresSettings;

public:
    // Subtype workers
    // URL family: each gives the list the run loads, or std::nullopt on failure.
    std::optional<QVariantList> doSubprocessURLListFileSource();
    std::optional<QVariantList> doSubprocessURLGeneratorSource();
    QVariantList doSubprocessDirectorySource();
    std::optional<QVariantList> doSubprocessLinksOnPage();
    // Workers that add their data objects to valueArray themselves (or start loads through
    // doProcessArrayOfURLs). A worker that produced nothing because something failed sets
    // hasError as well as logging.
    void doSubprocessStaticText();
    void doSubprocessUNIXCmd();
    void doSubprocessLoadIfChanged();
    void doSubprocessExpertURL();
    void doSubprocessCURL();
    void doSubprocessGoogleSearch();
    void doSubprocessSOAPSource();
    void doSubprocessYubNub();
    // One search-API call for up to 10 results from start; the result text or null.
    QString doSubprocessGoogleSearchWrapperStartAtMaxResults(int start, int maxResults);
    void incrementGoogleQueryLifetimeCount();
    void incrementGoogleQueryDailyCount();
    // The web-command service's parser endpoint (tests point it at a local server).
    static QString webCommandServiceEndpoint();
    static void setWebCommandServiceEndpoint(const QString& endpoint);
    void doSubprocessMySQLQuery();
    void doSubprocessPostgresSource();
    void doSubprocessAppleScript();
    void doSubprocessEasterEgg();
    // The plug-in is a loaded instance adopting QUILPlugin_Protocol.
    void doSubprocessPlugin(QObject* plugin);
};

#undef QUILL_SOURCE_FIELD
