/*
 * Supplies a scripted plug-in and a controller that tests reach through the shared log sender. The
 * controller either places itself in the sender at once or waits for a request note and answers it
 * with its own pointer.
 */
#include "tests/support/FakeAppController.h"

#include "toolkit/logging/LogMessageSender.h"

QVariant FakePlugin::doPlugin(const QVariantMap& settings)
{
    requests << settings;
    return answer;
}

QObject* FakePlugin::contentViewForType(const QString& type)
{
    return viewTypes.contains(type) ? this : nullptr;
}

FakeAppController::FakeAppController(Reach reach)
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    if (reach == Held) {
        sender->setSavedDocUpdateNoteObj(this);
        return;
    }
    // No earlier test's controller may stand in for this one.
    sender->setSavedDocUpdateNoteObj(nullptr);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_relay = ObserverHandle(center,
                             center.addObserver(WCKDocUpdateNoteSent, [this](const Notification&) {
                                 NotificationCenter::defaultCenter().post(
                                     WCKDocUpdateNoteReceived, QVariant::fromValue<QObject*>(this));
                             }));
}

FakeAppController::~FakeAppController()
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    // Another controller may have taken the handle since, and that one must stay.
    if (sender->savedDocUpdateNoteObj() == this)
        sender->setSavedDocUpdateNoteObj(nullptr);
}

void FakeAppController::addPlugin(const QString& className, QObject* plugin)
{
    // Plug-ins are not owned here. Adding a second one under the same name replaces the lookup
    // entry, but both stay in the loaded list.
    m_loaded << plugin;
    m_byName.insert(className, plugin);
}

QObject* FakeAppController::pluginWithName(const QString& className) const
{
    return m_byName.value(className, nullptr);
}
