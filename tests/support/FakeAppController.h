#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/plugins/QUILPluginProtocol.h"

// A plug-in instance that records every request and answers what the test sets (an invalid
// answer stands for nil). It offers itself as the settings view of the types in viewTypes.
class FakePlugin : public QObject, public QUILPlugin_Protocol
{
    Q_OBJECT
    Q_INTERFACES(QUILPlugin_Protocol)
public:
    QVariant answer;
    QList<QVariantMap> requests;
    QStringList viewTypes;

    QVariant doPlugin(const QVariantMap& settings) override;
    QObject* contentViewForType(const QString& type) override;
    QVariantMap settings() const override { return {}; }
    void configureWithSettings(const QVariantMap&) override { }
};

// Stands in for the application controller and is what the shared log sender hands out
// while it lives. Plug-ins are found by the class name they are added under.
//
// Made Held, it is the log sender's handle at once. Made ThroughRelay, it only answers the
// log sender's request for the controller, as the real one does, so the sender holds it
// only after someone asked.
class FakeAppController : public QObject, public AppControllerServices
{
    Q_OBJECT
    Q_INTERFACES(AppControllerServices)
public:
    enum Reach { Held, ThroughRelay };
    explicit FakeAppController(Reach reach = Held);
    ~FakeAppController() override;

    void addPlugin(const QString& className, QObject* plugin);

    QObject* pluginWithName(const QString& className) const override;
    QList<QObject*> plugins() const override { return m_loaded; }
    QVariantMap userAgents() const override { return agents; }
    QStringList listOfTagsToRemove() const override { return tags; }
    bool mysqlClientAvailable() const override { return mysql; }

    QVariantMap agents;
    QStringList tags;
    bool mysql = false;

private:
    QList<QObject*> m_loaded;
    QMap<QString, QObject*> m_byName;
    ObserverHandle m_relay;
};
