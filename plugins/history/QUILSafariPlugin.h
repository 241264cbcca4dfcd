#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "toolkit/plugins/QUILPluginProtocol.h"

class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// The browser-history source: answers the text of a history property list, the current
// user's or a chosen file, optionally cut to its first entries.
class QUILSafariPlugin : public QObject, public QUILPlugin_Protocol
{
    Q_OBJECT
    Q_INTERFACES(QUILPlugin_Protocol)
public:
    // The title of the history source that stands for the current user's file.
    static inline const QString curUserString = QStringLiteral("Current User's Safari History:");
    static inline const QString chosenFileString = QStringLiteral("Chosen History File:");
    // Bigger than any real history; a bigger file is not read.
    static constexpr qint64 MaximumHistoryFileBytes = 256LL * 1024 * 1024;

    QUILSafariPlugin();
    ~QUILSafariPlugin() override;

    // The protocol.
    void configureWithSettings(const QVariantMap& settings) override;
    QVariantMap settings() const override { return m_pluginSettings; }
    QObject* contentViewForType(const QString& type) override;
    QVariant doPlugin(const QVariantMap& settings) override;

    bool initPlugin();
    bool shutdownPlugin() { return true; }
    // Makes the settings view; false when there is no widget application to make it in.
    bool loadSettingsView();
    void handleSetHistoryFileButton();

    QString errorString() const { return m_errorString; }
    void setErrorString(const QString& text) { m_errorString = text; }
    QVariantMap pluginSettings() const { return m_pluginSettings; }
    void setPluginSettings(const QVariantMap& settings);

    // The current user's history file.
    static QString currentUserHistoryPath();
    // The property list at path when its top level is a dictionary; invalid otherwise.
    static QVariant readHistoryDictionary(const QString& path);

private:
    void showSettings();

    QPointer<QWidget> m_sourceEditBox;
    QComboBox* m_whichHistoryFile = nullptr;
    QLineEdit* m_historyFilePath = nullptr;
    QSpinBox* m_numHistoryItems = nullptr;
    QString m_errorString;
    // The settings the view edits, the file button writes and settings() answers: one map.
    QVariantMap m_pluginSettings;
};

// The class side: one bundle, one instance.
class QUILSafariPluginClass : public QUILPluginClass
{
public:
    bool initializePluginClass(const QString& bundlePath) override;
    void terminatePluginClass() override;
    QObject* instantiatePlugin() override;

    static QUILSafariPluginClass& shared();
    QString bundlePath() const { return m_bundlePath; }

private:
    QString m_bundlePath;
    std::unique_ptr<QUILSafariPlugin> m_instance;
};
