/*
 * Answers two notifications for as long as the controller lives: an update note is met with a
 * reply that carries the controller, and a factory reset is logged and then clears the shared user
 * defaults. The constructor subscribes to both on the default center. The static helpers need no
 * instance: they work out the support folder and register the defaults table with it.
 */
#include "app/AppController.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QStandardPaths>

AppController::AppController(QObject* parent)
    : QObject(parent)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callback captures this, so its registration must not outlive the controller; holding the
    // handle as a member ties the two together.
    m_updateNoteObserver = ObserverHandle(center,
        center.addObserver(WCKDocUpdateNoteSent,
                           [this](const Notification& note) { handleUpdateNoteMessage(note); }));
    m_resetObserver = ObserverHandle(center,
        center.addObserver(WCKPrefsResetFactoryDefaults, [this](const Notification& note) {
            handleResetFactoryDefaultsMessage(note);
        }));
}

AppController::~AppController() = default;

void AppController::handleSetupApplicationDefaults()
{
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), getAppSupportPath());
}

QString AppController::getAppSupportPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without this test an unnamed data folder would give "/Quillmere", a folder at the root of
    // the file system.
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/Quillmere");
}

void AppController::handleUpdateNoteMessage(const Notification&)
{
    // The controller travels as a plain QObject pointer inside the variant, so a receiver gets the
    // object itself and not ownership of it.
    NotificationCenter::defaultCenter().post(WCKDocUpdateNoteReceived,
                                             QVariant::fromValue<QObject*>(this));
}

void AppController::handleResetFactoryDefaultsMessage(const Notification&)
{
    LogMessageSender::sendLogMessageWithPriority(
        StringTable::localizedString(QStringLiteral("LogQuietResetDefaults")), 4);
    // The registration is not made again until the next launch.
    UserDefaults::resetStandardUserDefaults();
}

QObject* AppController::pluginWithName(const QString&) const
{
    return nullptr;
}

QList<QObject*> AppController::plugins() const
{
    return {};
}

QVariantMap AppController::userAgents() const
{
    return {};
}

QStringList AppController::listOfTagsToRemove() const
{
    return {};
}

bool AppController::mysqlClientAvailable() const
{
    return false;
}
