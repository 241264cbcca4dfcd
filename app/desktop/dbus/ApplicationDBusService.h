#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AppController;

inline const QString QUILDBusServiceName = QStringLiteral("org.quillmere.Quillmere");
inline const QString QUILDBusObjectPath = QStringLiteral("/Application");

// The object "/Application" of the service "org.quillmere.Quillmere": the application's
// scripting commands. Each command is one slot of the adaptor below; a new command is a new
// slot there.
class ApplicationDBusService : public QObject
{
    Q_OBJECT
public:
    explicit ApplicationDBusService(AppController* controller);
    ~ApplicationDBusService() override;

    AppController* controller() const { return m_controller; }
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
    AppController* m_controller;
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

public Q_SLOTS:
    // Flips the end-of-run sound.
    void ToggleSound();
    // Starts a run of the open document read from the file; false when none is open. The
    // run starts once the call has been answered, so a long run keeps no caller waiting.
    bool RunDocument(const QString& path);
    // Empties every results box of the open document read from the file; false when none is
    // open.
    bool EmptyResults(const QString& path);
    // Opens the document read from the file (or brings its window up) and shows where the
    // term is in it once its window is up; false when the file cannot be opened or the term
    // is empty.
    bool OpenWithSearch(const QString& path, const QString& term);
    // A second launch's document and term (empty: none), opened as this instance's own
    // launch would open them, alert included, once the call has been answered; false for an
    // empty path.
    bool OpenFromLaunch(const QString& path, const QString& term);

private:
    ApplicationDBusService* m_service;
};
