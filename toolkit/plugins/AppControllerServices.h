#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// What boxes and windows ask of the application controller through the log sender's relay.
// The controller (in app/) implements it; lower layers only see this interface.
class QUILL_CORE_EXPORT AppControllerServices
{
public:
    virtual ~AppControllerServices() = default;
    // The loaded plug-in instance whose principal class has exactly this name, or nullptr.
    virtual QObject* pluginWithName(const QString& className) const = 0;
    virtual QList<QObject*> plugins() const = 0;
    virtual QVariantMap userAgents() const = 0;
    virtual QStringList listOfTagsToRemove() const = 0;
    virtual bool mysqlClientAvailable() const = 0;
};

#define AppControllerServices_iid "org.quillmere.AppControllerServices"
Q_DECLARE_INTERFACE(AppControllerServices, AppControllerServices_iid)
