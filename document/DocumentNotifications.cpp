/*
 * Subscribes one document to four application-wide notifications and turns them into calls on it.
 * The observers are in place before the controller's handle is requested, because the answer
 * arrives during that post. Tool choices and run requests act only on the key document, while a
 * window update reaches every document that listens.
 */
#include "document/DocumentNotifications.h"

#include "document/MyDocument.h"
#include "toolkit/logging/LogMessageSender.h"

DocumentNotifications::DocumentNotifications(MyDocument& document) : m_document(document)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto observe = [&](const QString& name,
                       void (DocumentNotifications::*handler)(const Notification&)) {
        // The lambda holds this, so the handles live in a member: the subscriptions must not
        // outlast the object.
        m_observers.emplace_back(
            center, center.addObserver(name, [this, handler](const Notification& note) {
                (this->*handler)(note);
            }));
    };
    observe(WCKDocDoUpdateWindow, &DocumentNotifications::handleUpdateUIMessage);
    observe(WKLSelectedToolDidChange, &DocumentNotifications::handleToolChangeMessage);
    observe(WCKDocRunProcessRequest, &DocumentNotifications::doHandleProcessRequest);
    observe(WCKAppControllerHandle,
            &DocumentNotifications::doHandleAppControllerHandleNotification);
    // The controller answers during this post, so it is known before the constructor ends.
    center.post(WCKAppControllerHandleRequest);
}

void DocumentNotifications::handleUpdateUIMessage(const Notification& note)
{
    QObject* poster = note.object.value<QObject*>();
    // The property is looked up by name. If it is missing, preferences is null and the message is
    // treated as an ordinary update.
    QObject* preferences = m_appController
        ? m_appController->property("preferenceController").value<QObject*>()
        : nullptr;
    // Without the test for a poster, a message with no sender would equal a missing preference
    // controller and be taken for one from it.
    if (poster && poster == preferences)
        Q_EMIT m_document.displayRequested();
    else
        m_document.updateUI();
}

void DocumentNotifications::handleToolChangeMessage(const Notification& note)
{
    // The column comes either as a number in the note or from the sender's selectedColumn
    // property; with neither it is 0. The type test keeps an object pointer from being read as a
    // number.
    const int column =
        note.object.canConvert<int>() && note.object.typeId() != QMetaType::QObjectStar
        ? note.object.toInt()
        : (note.object.value<QObject*>()
               ? note.object.value<QObject*>()->property("selectedColumn").toInt()
               : 0);
    if (m_document.isKeyDocument())
        m_document.doAddBox(column);
    // Documents that are not key remember the tool too.
    m_nextObjectType = column;
}

void DocumentNotifications::doHandleProcessRequest(const Notification&)
{
    if (m_document.isKeyDocument())
        m_document.doProcess();
}

void DocumentNotifications::doHandleAppControllerHandleNotification(const Notification& note)
{
    // An answer without an object leaves the controller already known in place.
    if (QObject* controller = note.object.value<QObject*>())
        m_appController = controller;
}
