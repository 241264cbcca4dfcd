#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ScriptingCommands;

inline const QString QUILDBusServiceName = QStringLiteral("org.quillmere.Quillmere");
inline const QString QUILDBusObjectPath = QStringLiteral("/Application");

// The object "/Application" of the service "org.quillmere.Quillmere": the application's
// scripting commands. Each command is one slot of the adaptor below; a new command is a new
// slot there.
class ApplicationDBusService : public QObject
{
    Q_OBJECT
public:
    explicit ApplicationDBusService(ScriptingCommands* commands, QObject* parent = nullptr);
    ~ApplicationDBusService() override;

    ScriptingCommands* commands() const { return m_commands; }
    // Takes the service name and exports the object; false (and one log line) when the bus
    // is not there or the name is taken.
    bool registerOn(const QDBusConnection& bus);
    bool isRegistered() const { return m_registered; }
    // A window launch that finds the service name held by a running instance of this user
    // hands it the document (and search term) it names: the exit status then, or nothing
    // when the launch goes on as its own instance (no document, no instance, no answer).
    static std::optional<int> handLaunchToRunningInstance(const QDBusConnection& bus,
                                                          const QStringList& arguments);

private:
    ScriptingCommands* m_commands;
    QDBusConnection m_bus;
    bool m_registered = false;
};

// The interface "org.quillmere.Quillmere" of "/Application".
class ApplicationDBusAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillmere.Quillmere")
public:
    explicit ApplicationDBusAdaptor(ApplicationDBusService* service);

    // Flips "Pref Key Use Sound" between "YES" and "NO"; a missing value becomes "YES".
    static void toggleSound();

public Q_SLOTS:
    // Flips the end-of-run sound.
    void ToggleSound();
    // The document commands, as ScriptingCommands describes them.
    bool RunDocument(const QString& path);
    bool EmptyResults(const QString& path);
    bool OpenWithSearch(const QString& path, const QString& term);
    bool OpenFromLaunch(const QString& path, const QString& term);

private:
    ApplicationDBusService* m_service;
};
