#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

#include "toolkit/foundation/NotificationCenter.h"

class MyDocument;

// What a document hears from the rest of the application through the notification center:
// a window update, the palette's tool (a new box in the key document), the run request (for
// the key document) and the application controller's handle, which it asks for at once.
class DocumentNotifications
{
public:
    explicit DocumentNotifications(MyDocument& document);

    // The application controller that answered, or none.
    QObject* appController() const { return m_appController; }
    // The palette column of the last tool chosen.
    int nextObjectType() const { return m_nextObjectType; }
    // Hears nothing from now on.
    void stop() { m_observers.clear(); }

private:
    void handleUpdateUIMessage(const Notification& note);
    void handleToolChangeMessage(const Notification& note);
    void doHandleProcessRequest(const Notification& note);
    void doHandleAppControllerHandleNotification(const Notification& note);

    MyDocument& m_document;
    // The controller can go first (tests share a process): the pointer clears with it.
    QPointer<QObject> m_appController;
    int m_nextObjectType = 0;
    std::vector<ObserverHandle> m_observers;
};
