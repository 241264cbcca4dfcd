#pragma once

#include "core/CoreExport.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "engine/BoxBaseObj.h"
#include "engine/SettingsRows.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/archive/StyleValues.h"

class AppControllerServices;
class BoxSourceDataObject;
class LogMessageSender;
using SourceLoadList = QList<std::shared_ptr<BoxSourceDataObject>>;

// The box that brings data into a document. Its subtype chooses where the data comes from;
// the fields of every subtype live side by side, so switching the subtype keeps the others'
// values. Passwords and the search-API key live in the keyring: the archive and the
// settings dictionary carry empty strings in their places.
class QUILL_CORE_EXPORT BoxSourceObject : public BoxBaseObj
{
public:
    static constexpr int ClassVersion = 21;
    static void initialize();

    BoxSourceObject();
    explicit BoxSourceObject(Uninitialized);
    ~BoxSourceObject() override;

    // ---- Fields (each with its own getter and setter) ----
    QString urlValue() const { return m_urlValue; }
    void setUrlValue(const QString& value) { m_urlValue = value; }
    QVariantList urlArray() const { return m_urlArray; }
    void setUrlArray(const QVariantList& value) { m_urlArray = value; }
    QString urlData() const { return m_urlData; }
    void setUrlData(const QString& text) { m_urlData = text; }
    QString urlListFilePath() const { return m_urlListFilePath; }
    void setUrlListFilePath(const QString& value) { m_urlListFilePath = value; }
    // Older callers' name of setUrlListFilePath(); says so on the console.
    void setURLListFilePath(const QString& path);
    QString urlgenBaseURLField() const { return m_urlgenBaseURLField; }
    void setUrlgenBaseURLField(const QString& value) { m_urlgenBaseURLField = value; }
    QString urlgenReplaceRangeString() const { return m_urlgenReplaceRangeString; }
    void setUrlgenReplaceRangeString(const QString& value) { m_urlgenReplaceRangeString = value; }
    int urlgenMethod() const { return m_urlgenMethod; }
    void setUrlgenMethod(const int& value) { m_urlgenMethod = value; }
    QString urlgenStartField() const { return m_urlgenStartField; }
    void setUrlgenStartField(const QString& value) { m_urlgenStartField = value; }
    QString urlgenEndField() const { return m_urlgenEndField; }
    void setUrlgenEndField(const QString& value) { m_urlgenEndField = value; }
    bool urlgenShouldPad() const { return m_urlgenShouldPad; }
    void setUrlgenShouldPad(const bool& value) { m_urlgenShouldPad = value; }
    QString urlgenFilePath() const { return m_urlgenFilePath; }
    void setUrlgenFilePath(const QString& value) { m_urlgenFilePath = value; }
    QString dirlistPathStr() const { return m_dirlistPathStr; }
    void setDirlistPathStr(const QString& value) { m_dirlistPathStr = value; }
    bool dirlistSearchSubfolders() const { return m_dirlistSearchSubfolders; }
    void setDirlistSearchSubfolders(const bool& value) { m_dirlistSearchSubfolders = value; }
    bool dirlistIgnoreDotfiles() const { return m_dirlistIgnoreDotfiles; }
    void setDirlistIgnoreDotfiles(const bool& value) { m_dirlistIgnoreDotfiles = value; }
    int dirlistFileTypesMethod() const { return m_dirlistFileTypesMethod; }
    void setDirlistFileTypesMethod(const int& value) { m_dirlistFileTypesMethod = value; }
    QString dirlistAllowedFileTypes() const { return m_dirlistAllowedFileTypes; }
    // A null string is ignored and the old value kept.
    void setDirlistAllowedFileTypes(const QString& types);
    QString googleQuery() const { return m_googleQuery; }
    void setGoogleQuery(const QString& value) { m_googleQuery = value; }
    int googleStartIndex() const { return m_googleStartIndex; }
    void setGoogleStartIndex(const int& value) { m_googleStartIndex = value; }
    int googleMaxResults() const { return m_googleMaxResults; }
    void setGoogleMaxResults(const int& value) { m_googleMaxResults = value; }
    bool googleFilter() const { return m_googleFilter; }
    void setGoogleFilter(const bool& value) { m_googleFilter = value; }
    bool googleSafeSearch() const { return m_googleSafeSearch; }
    void setGoogleSafeSearch(const bool& value) { m_googleSafeSearch = value; }
    QString googleRestrict() const { return m_googleRestrict; }
    void setGoogleRestrict(const QString& value) { m_googleRestrict = value; }
    QString googleLanguage() const { return m_googleLanguage; }
    void setGoogleLanguage(const QString& value) { m_googleLanguage = value; }
    int googleResultType() const { return m_googleResultType; }
    void setGoogleResultType(const int& value) { m_googleResultType = value; }
    QString expertURLString() const { return m_expertURLString; }
    void setExpertURLString(const QString& value) { m_expertURLString = value; }
    QString expertURLMethod() const { return m_expertURLMethod; }
    void setExpertURLMethod(const QString& value) { m_expertURLMethod = value; }
    QVariantList expertURLArgs() const { return m_expertURLArgs; }
    void setExpertURLArgs(const QVariantList& value) { m_expertURLArgs = value; }
    QVariantMap expertURLHeaderParts() const { return m_expertURLHeaderParts; }
    void setExpertURLHeaderParts(const QVariantMap& value) { m_expertURLHeaderParts = value; }
    bool expertURLIncludeResultHeader() const { return m_expertURLIncludeResultHeader; }
    void setExpertURLIncludeResultHeader(const bool& value)
    {
        m_expertURLIncludeResultHeader = value;
    }
    QString srcUNIXCommandPath() const { return m_srcUNIXCommandPath; }
    void setSrcUNIXCommandPath(const QString& value) { m_srcUNIXCommandPath = value; }
    QVariantList srcUNIXCommandArgs() const { return m_srcUNIXCommandArgs; }
    void setSrcUNIXCommandArgs(const QVariantList& value) { m_srcUNIXCommandArgs = value; }
    bool srcUNIXCommandForceASCII() const { return m_srcUNIXCommandForceASCII; }
    void setSrcUNIXCommandForceASCII(const bool& value) { m_srcUNIXCommandForceASCII = value; }
    QString mysqlUser() const { return m_mysqlUser; }
    void setMysqlUser(const QString& value) { m_mysqlUser = value; }
    QString mysqlHost() const { return m_mysqlHost; }
    void setMysqlHost(const QString& value) { m_mysqlHost = value; }
    QString mysqlPort() const { return m_mysqlPort; }
    void setMysqlPort(const QString& value) { m_mysqlPort = value; }
    QString mysqlSocket() const { return m_mysqlSocket; }
    void setMysqlSocket(const QString& value) { m_mysqlSocket = value; }
    QString mysqlQuery() const { return m_mysqlQuery; }
    void setMysqlQuery(const QString& value) { m_mysqlQuery = value; }
    bool mysqlReturnArray() const { return m_mysqlReturnArray; }
    void setMysqlReturnArray(const bool& value) { m_mysqlReturnArray = value; }
    QString sourceLinksOnPageURL() const { return m_sourceLinksOnPageURL; }
    void setSourceLinksOnPageURL(const QString& value) { m_sourceLinksOnPageURL = value; }
    QString sourceCURLURL() const { return m_sourceCURLURL; }
    void setSourceCURLURL(const QString& value) { m_sourceCURLURL = value; }
    QString sourceCURLUser() const { return m_sourceCURLUser; }
    void setSourceCURLUser(const QString& value) { m_sourceCURLUser = value; }
    int sourceCURLWhatDataReturned() const { return m_sourceCURLWhatDataReturned; }
    void setSourceCURLWhatDataReturned(const int& value) { m_sourceCURLWhatDataReturned = value; }
    bool sourceCURLShouldFollow() const { return m_sourceCURLShouldFollow; }
    void setSourceCURLShouldFollow(const bool& value) { m_sourceCURLShouldFollow = value; }
    QString sourceCURLUserAgent() const { return m_sourceCURLUserAgent; }
    void setSourceCURLUserAgent(const QString& value) { m_sourceCURLUserAgent = value; }
    QString sourceCURLCookie() const { return m_sourceCURLCookie; }
    void setSourceCURLCookie(const QString& value) { m_sourceCURLCookie = value; }
    QString sourceCURLReferer() const { return m_sourceCURLReferer; }
    void setSourceCURLReferer(const QString& value) { m_sourceCURLReferer = value; }
    QVariantList sourceCURLHeaderLines() const { return m_sourceCURLHeaderLines; }
    void setSourceCURLHeaderLines(const QVariantList& value) { m_sourceCURLHeaderLines = value; }
    int sourceCURLWhichFormMethod() const { return m_sourceCURLWhichFormMethod; }
    void setSourceCURLWhichFormMethod(const int& value) { m_sourceCURLWhichFormMethod = value; }
    QVariantList sourceCURLFormData() const { return m_sourceCURLFormData; }
    void setSourceCURLFormData(const QVariantList& value) { m_sourceCURLFormData = value; }
    QString sourceStaticText() const { return m_sourceStaticText; }
    void setSourceStaticText(const QString& value) { m_sourceStaticText = value; }
    QString sourceAppleScript() const { return m_sourceAppleScript; }
    void setSourceAppleScript(const QString& value) { m_sourceAppleScript = value; }
    QVariantMap sourceSOAPSettings() const { return m_sourceSOAPSettings; }
    void setSourceSOAPSettings(const QVariantMap& value) { m_sourceSOAPSettings = value; }
    QVariantMap sourceLoadIfChangedSettings() const { return m_sourceLoadIfChangedSettings; }
    void setSourceLoadIfChangedSettings(const QVariantMap& value)
    {
        m_sourceLoadIfChangedSettings = value;
    }
    QString sourceYubNubCommand() const { return m_sourceYubNubCommand; }
    void setSourceYubNubCommand(const QString& value) { m_sourceYubNubCommand = value; }
    QString eggASCIISourceURLString() const { return m_eggASCIISourceURLString; }
    void setEggASCIISourceURLString(const QString& value) { m_eggASCIISourceURLString = value; }
    QString eggASCIIConversionTable() const { return m_eggASCIIConversionTable; }
    void setEggASCIIConversionTable(const QString& value) { m_eggASCIIConversionTable = value; }
    QString eggASCIIFontName() const { return m_eggASCIIFontName; }
    void setEggASCIIFontName(const QString& value) { m_eggASCIIFontName = value; }
    float eggASCIIFontSize() const { return m_eggASCIIFontSize; }
    void setEggASCIIFontSize(const float& value) { m_eggASCIIFontSize = value; }
    float eggASCIIKerning() const { return m_eggASCIIKerning; }
    void setEggASCIIKerning(const float& value) { m_eggASCIIKerning = value; }
    float eggASCIILeading() const { return m_eggASCIILeading; }
    void setEggASCIILeading(const float& value) { m_eggASCIILeading = value; }
    int eggASCIIColumnWidth() const { return m_eggASCIIColumnWidth; }
    void setEggASCIIColumnWidth(const int& value) { m_eggASCIIColumnWidth = value; }
    float eggASCIIScrunch() const { return m_eggASCIIScrunch; }
    void setEggASCIIScrunch(const float& value) { m_eggASCIIScrunch = value; }
    bool eggASCIIColorOutput() const { return m_eggASCIIColorOutput; }
    void setEggASCIIColorOutput(const bool& value) { m_eggASCIIColorOutput = value; }
    ColorValue eggASCIIBackgroundColor() const { return m_eggASCIIBackgroundColor; }
    void setEggASCIIBackgroundColor(const ColorValue& value) { m_eggASCIIBackgroundColor = value; }
    QVariantMap sourcePostgresSettings() const { return m_sourcePostgresSettings; }
    void setSourcePostgresSettings(const QVariantMap& value) { m_sourcePostgresSettings = value; }
    // The loads of the run until they are its values.
    const SourceLoadList& pendingLoads() const { return m_pendingLoads; }
    void setPendingLoads(const SourceLoadList& loads)
    {
        m_pendingLoads = loads;
        m_loadsMadeValues = 0;
    }
    void dropLoadedData() override
    {
        BoxBaseObj::dropLoadedData();
        setUrlData(QStringLiteral(""));
    }
    void releaseHandedOnValues() override
    {
        BoxBaseObj::releaseHandedOnValues();
        setPendingLoads({});
    }
    // The loads the run started, still counted once they are its values.
    int pendingLoadCount() const override { return int(m_pendingLoads.size() + m_loadsMadeValues); }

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
    // Runs the subtype's worker (engine/sources/workers, named by SourceRegistry; a subtype
    // that is none of these names a plug-in), then waits for the loads it started.
    void process() override;
    // Starts a load of each URL or path of the list, for the run to wait for. A list given
    // over (moved in) lets go of each item once its load has started.
    void doProcessArrayOfURLs(QVariantList items);
    // Told of each load started by doProcessArrayOfURLs as soon as its data are in, while
    // the run still waits for the others (a command-line run, which lets the box it feeds
    // work on each load then; see BoxGraphRun). Empty for none, as in the window session.
    bool setArrival(Arrival arrival) override
    {
        m_arrival = std::move(arrival);
        return true;
    }
    bool foundNothingNew() const override { return m_foundNothingNew; }
    // Said by a worker whose page had not changed since the last run; each run forgets it.
    void setFoundNothingNew(bool nothingNew) { m_foundNothingNew = nothingNew; }
    bool stringFoundInURLs(const QString& term) const;
    // Every source that loads a URL says so for a load that failed, and fails with it.
    void reportFailedLoad(const QString& url, const QString& reason);
    // Counts a search-API query in the box and in the user defaults' lifetime count.
    void incrementGoogleQueryLifetimeCount();

    // ---- Archive ----
    QString className() const override { return QStringLiteral("BoxSourceObject"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

    // The settings table (engine/SettingsTable.h) behind settings, configureFromSettings and
    // the archive: the common rows and each subtype's group (SourceSettings.cpp); the secrets
    // and the Postgres settings say in their rows' hooks what they do beyond their form.
    using Field = SettingsTable::Row<BoxSourceObject, QString, bool, int, float, QVariantList,
                                     QVariantMap, ColorValue>;
    static const QList<Field>& settingsTable();

private:
    // The groups of the subtypes' rows reach the fields they read and write.
    friend struct SourceSettings;
    static QString defaultAllowedFileTypes();
    void applyPostgresSettings(const QVariantMap& settings);
    // The keyring accounts of the MySQL and Postgres items (Locksmith::serverAccount).
    QString mysqlAccount() const;
    QString postgresAccount() const;
    // The application controller the log sender holds; asked for through the relay first
    // when none has answered yet.
    static AppControllerServices* appControllerHandle(LogMessageSender* sender);
    // The subtype's worker, or the plug-in the subtype names.
    void runWorker();
    void waitForPendingLoads(const QElapsedTimer& clock);
    // Tells m_arrival of the load once its data are in: now, or when they arrive.
    void watchForArrival(const std::shared_ptr<BoxSourceDataObject>& load);

    QString m_urlValue;
    SourceLoadList m_pendingLoads;
    // The loads the values list holds now instead: a list of many pages is not held twice.
    qsizetype m_loadsMadeValues = 0;
    bool m_foundNothingNew = false;
    Arrival m_arrival;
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
    ColorValue m_eggASCIIBackgroundColor;
    QVariantMap m_sourcePostgresSettings;
};
