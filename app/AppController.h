#pragma once

#include <QObject>

#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/logging/AppControllerServices.h"

inline const QString WCKPrefsResetFactoryDefaults = QStringLiteral("WCKPrefsResetFactoryDefaults");

// The application controller. So far it answers the log sender's relay with itself, offers
// (still empty) services to boxes and windows, registers the user defaults and handles the
// factory reset.
class AppController : public QObject, public AppControllerServices
{
    Q_OBJECT
    Q_INTERFACES(AppControllerServices)
public:
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    // Registers the defaults table with the shared store and writes the store.
    static void handleSetupApplicationDefaults();
    // The folder "Quillmere" in the user's data folder; null when the system names none.
    static QString getAppSupportPath();

    void handleUpdateNoteMessage(const Notification& note);
    void handleResetFactoryDefaultsMessage(const Notification& note);

    QObject* pluginWithName(const QString& className) const override;
    QList<QObject*> plugins() const override;
    QVariantMap userAgents() const override;
    QStringList listOfTagsToRemove() const override;
    bool mysqlClientAvailable() const override;

private:
    ObserverHandle m_updateNoteObserver;
    ObserverHandle m_resetObserver;
};
