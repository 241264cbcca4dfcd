#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "engine/BoxBaseObj.h"
#include "engine/SettingsRows.h"
#include "engine/WickleResultObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/results/ResultsMan.h"

class BoxDataObj;

// The box that writes out what reaches it during a run: files, MySQL through the mysql
// client, Postgres through the database plug-in, an AppleScript or standard output.
class QUILL_CORE_EXPORT BoxExportObject : public BoxBaseObj
{
public:
    static constexpr int ClassVersion = 6;

    static void initialize();

    BoxExportObject();
    explicit BoxExportObject(Uninitialized);
    ~BoxExportObject() override;

    void initPostgresExportSettings();
    void initQUILExportSettings();

    // ---- File fields ----
    QString exportPathStr() const { return m_exportPathStr; }
    void setExportPathStr(const QString& v) { m_exportPathStr = v; }
    qint32 exportNameMethod() const { return m_exportNameMethod; }
    void setExportNameMethod(qint32 v) { m_exportNameMethod = v; }
    QString exportNameStr() const { return m_exportNameStr; }
    void setExportNameStr(const QString& v) { m_exportNameStr = v; }
    qint32 exportModMethod() const { return m_exportModMethod; }
    void setExportModMethod(qint32 v) { m_exportModMethod = v; }
    QString exportModStr() const { return m_exportModStr; }
    void setExportModStr(const QString& v) { m_exportModStr = v; }
    QString exportExtensionStr() const { return m_exportExtensionStr; }
    // The menu entry "(none)" is stored as an empty string.
    void setExportExtensionStr(const QString& v);
    qint32 exportReturnMethod() const { return m_exportReturnMethod; }
    void setExportReturnMethod(qint32 v) { m_exportReturnMethod = v; }
    qint32 exportEncodingMethod() const { return m_exportEncodingMethod; }
    void setExportEncodingMethod(qint32 v) { m_exportEncodingMethod = v; }
    bool exportOverwriteOK() const { return m_exportOverwriteOK; }
    void setExportOverwriteOK(bool v) { m_exportOverwriteOK = v; }
    bool exportShouldAppend() const { return m_exportShouldAppend; }
    void setExportShouldAppend(bool v) { m_exportShouldAppend = v; }
    bool exportPrependInfo() const { return m_exportPrependInfo; }
    void setExportPrependInfo(bool v) { m_exportPrependInfo = v; }
    qint32 exportFileOutputMethod() const { return m_exportFileOutputMethod; }
    void setExportFileOutputMethod(qint32 v) { m_exportFileOutputMethod = v; }
    // The installation's count as this box last read or wrote it (64-bit in the defaults).
    qint64 exportFileOutputLifetimeCount() const { return m_exportFileOutputLifetimeCount; }
    void setExportFileOutputLifetimeCount(qint64 v) { m_exportFileOutputLifetimeCount = v; }
    qint32 exportFileOutputProcessCount() const { return m_exportFileOutputProcessCount; }

    // ---- MySQL fields ----
    QString exportMySQLHost() const { return m_exportMySQLHost; }
    void setExportMySQLHost(const QString& v) { m_exportMySQLHost = v; }
    QString exportMySQLPort() const { return m_exportMySQLPort; }
    void setExportMySQLPort(const QString& v) { m_exportMySQLPort = v; }
    QString exportMySQLSocket() const { return m_exportMySQLSocket; }
    void setExportMySQLSocket(const QString& v) { m_exportMySQLSocket = v; }
    QString exportMySQLUser() const { return m_exportMySQLUser; }
    void setExportMySQLUser(const QString& v) { m_exportMySQLUser = v; }
    // Keychain-backed: service "MySQL", account user, host and port (Locksmith::serverAccount).
    QString exportMySQLPassword() const;
    void setExportMySQLPassword(const QString& password);
    qint32 exportMySQLBatchSize() const { return m_exportMySQLBatchSize; }
    void setExportMySQLBatchSize(qint32 v) { m_exportMySQLBatchSize = v; }
    QString exportMySQLDB() const { return m_exportMySQLDB; }
    void setExportMySQLDB(const QString& v) { m_exportMySQLDB = v; }
    QString exportMySQLTable() const { return m_exportMySQLTable; }
    void setExportMySQLTable(const QString& v) { m_exportMySQLTable = v; }
    bool exportMySQLIncludeURL() const { return m_exportMySQLIncludeURL; }
    void setExportMySQLIncludeURL(bool v) { m_exportMySQLIncludeURL = v; }
    QString exportMySQLIncludeURLField() const { return m_exportMySQLIncludeURLField; }
    void setExportMySQLIncludeURLField(const QString& v) { m_exportMySQLIncludeURLField = v; }
    bool exportMySQLIncludeProcPath() const { return m_exportMySQLIncludeProcPath; }
    void setExportMySQLIncludeProcPath(bool v) { m_exportMySQLIncludeProcPath = v; }
    QString exportMySQLIncludeProcPathField() const { return m_exportMySQLIncludeProcPathField; }
    void setExportMySQLIncludeProcPathField(const QString& v)
    {
        m_exportMySQLIncludeProcPathField = v;
    }
    qint32 exportMySQLEntryMethod() const { return m_exportMySQLEntryMethod; }
    void setExportMySQLEntryMethod(qint32 v) { m_exportMySQLEntryMethod = v; }
    qint32 exportMySQLSingleDelimMethod() const { return m_exportMySQLSingleDelimMethod; }
    void setExportMySQLSingleDelimMethod(qint32 v) { m_exportMySQLSingleDelimMethod = v; }
    qint32 exportMySQLMultipleMismatchMethod() const { return m_exportMySQLMultipleMismatchMethod; }
    void setExportMySQLMultipleMismatchMethod(qint32 v) { m_exportMySQLMultipleMismatchMethod = v; }

    // ---- Script, Postgres and options ----
    QString exportAppleScript() const { return m_exportAppleScript; }
    void setExportAppleScript(const QString& v) { m_exportAppleScript = v; }
    QVariantMap exportPostgresSettings() const { return m_exportPostgresSettings; }
    // "password" never stays in the stored dictionary.
    void setExportPostgresSettings(const QVariantMap& v);
    // Keychain-backed: service "Postgres", account "user", "host" and "port" of the settings.
    QString exportPostgresPassword() const;
    void setExportPostgresPassword(const QString& password);
    QVariantMap QUILExportObjectSettings() const { return m_QUILExportObjectSettings; }
    void setQUILExportObjectSettings(const QVariantMap& v) { m_QUILExportObjectSettings = v; }

    // ---- Run state ----
    const std::shared_ptr<ResultsMan>& resultsMan() const { return m_resultsMan; }
    const WickleResultPtr& curResult() const { return m_curResult; }

    // ---- Box interface ----
    std::optional<QVariantList> validTypesArray() const override;
    std::optional<QVariantMap> settings() const override;
    void configureFromSettings(const QVariantMap& settings) override;
    // The settings table (engine/SettingsTable.h) behind settings, configureFromSettings and
    // the archive: the common rows and each subtype's group (ExportSettings.cpp); the Postgres
    // settings and the option dictionary say in their rows' hooks what they do beyond their
    // form. The archive also keeps the file count in the defaults.
    using Field = SettingsTable::Row<BoxExportObject, QString, qint32, bool, QVariantMap>;
    static const QList<Field>& settingsTable();
    // The subtypes with a settings dictionary (engine/exports/ExportRegistry.h).
    static QStringList subtypesWithSettings();
    void handleDocumentDidStartProcessing() override;
    void addResultFrom(const QVariant& value, const QString& title) override;
    void addResult(const QVariant& value) override;
    void process() override;
    void handleDocumentDidEndProcessing() override;
    bool readsInputValuesAtEnd() const override;

    // ---- Naming, line ends, counting ----
    // A null string for name methods 3 and 4.
    QString getOutputNameFromTypeAndModifier() const;
    QString getOutputReturnsType() const;
    void incrementLifetimeCount();
    // The platform string encoding of exportEncodingMethod.
    unsigned long currentEncodingSetting() const;

    // ---- For the subtypes' workers (engine/exports/workers) ----
    // The text of one data object as the exports write it.
    static QString formatBDObj(const QVariant& dataObject);
    // A lossy conversion of this run's output, logged once per run naming the encoding.
    void reportLossyConversion(unsigned long encoding);
    // One more file written in this run.
    void incrementProcessCount() { ++m_exportFileOutputProcessCount; }

    QString className() const override { return QStringLiteral("BoxExportObject"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

private:
    // The groups of the subtypes' rows reach the fields they read and write.
    friend struct ExportSettings;
    void applyPostgresSettings(const QVariantMap& settings);
    // A pass without input: an error, unless the latest delivery had nothing new.
    void reportNoInput();
    // Whether every source behind the box that made the latest delivery found its page
    // unchanged, so that an empty delivery is the ordinary "nothing new".
    bool deliveredNothingNew() const;
    // Whether every source behind the inputs of that title (a null title: behind every
    // input) found its page unchanged, there being at least one.
    bool sourcesBehindFoundNothingNew(const QString& inputTitle) const;
    // Takes an entry of the option dictionary, or says that it is missing.
    void applyOption(const QVariantMap& settings, const QString& key, const char* name);
    // The keyring accounts of the two password items.
    QString mysqlAccount() const;
    QString postgresAccount() const;

    // Fields in declared order.
    std::shared_ptr<ResultsMan> m_resultsMan;
    QString m_exportPathStr;
    qint32 m_exportNameMethod = 0;
    QString m_exportNameStr;
    qint32 m_exportModMethod = 0;
    QString m_exportModStr;
    QString m_exportExtensionStr;
    qint32 m_exportReturnMethod = 0;
    qint32 m_exportEncodingMethod = 0;
    bool m_exportOverwriteOK = false;
    bool m_exportShouldAppend = false;
    bool m_exportPrependInfo = false;
    qint32 m_exportFileOutputMethod = 0;
    qint64 m_exportFileOutputLifetimeCount = 0;
    qint32 m_exportFileOutputProcessCount = 0;
    bool m_lossyConversionReported = false;
    // Whether the latest delivery made a record.
    bool m_deliveryRecorded = false;
    // The title of the box that made the latest delivery.
    QString m_deliveredFrom;
    // A pass of this run failed: the box stays in error for the rest of the run.
    bool m_passFailed = false;
    QString m_exportMySQLHost;
    QString m_exportMySQLPort;
    QString m_exportMySQLSocket;
    QString m_exportMySQLUser;
    qint32 m_exportMySQLBatchSize = 0;
    QString m_exportMySQLDB;
    QString m_exportMySQLTable;
    bool m_exportMySQLIncludeURL = false;
    QString m_exportMySQLIncludeURLField;
    bool m_exportMySQLIncludeProcPath = false;
    QString m_exportMySQLIncludeProcPathField;
    qint32 m_exportMySQLEntryMethod = 0;
    qint32 m_exportMySQLSingleDelimMethod = 0;
    qint32 m_exportMySQLMultipleMismatchMethod = 0;
    WickleResultPtr m_curResult;
    QString m_exportAppleScript;
    QVariantMap m_exportPostgresSettings;
    QVariantMap m_QUILExportObjectSettings;
};
