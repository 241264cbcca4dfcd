/*
 * Keeps a list of observers and calls the matching ones in turn when a notification is posted.
 * addObserver returns a token, the key by which the observer is removed later, and ObserverHandle
 * ties that removal to a scope. Entries are held by shared pointers, so a delivery works on a copy
 * of the list while still seeing which entries were removed since.
 */
#include "toolkit/foundation/NotificationCenter.h"

#include <QObject>

#include <algorithm>
#include <utility>

QObject* Notification::objectPointer() const
{
    return object.canConvert<QObject*>() ? object.value<QObject*>() : nullptr;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Handler handler,
                                                          const QVariant& sender)
{
    auto entry = std::make_shared<Entry>();
    // Tokens count up from 1, which leaves 0 free to mean "no observer" in ObserverHandle.
    entry->token = m_nextToken++;
    entry->name = name;
    entry->sender = sender;
    entry->handler = std::make_shared<Handler>(std::move(handler));
    m_entries.push_back(entry);
    return entry->token;
}

// A token that is unknown or already removed changes nothing.
void NotificationCenter::removeObserver(Token token)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if ((*it)->token == token) {
            (*it)->removed = true; // a delivery in progress skips it
            m_entries.erase(it);
            return;
        }
    }
}

bool NotificationCenter::sameObject(const QVariant& a, const QVariant& b)
{
    QObject* pa = a.canConvert<QObject*>() ? a.value<QObject*>() : nullptr;
    QObject* pb = b.canConvert<QObject*>() ? b.value<QObject*>() : nullptr;
    // Objects compare by address, and an object never equals a value that is not one. Only when
    // neither side gives a non-null object does the comparison of the variants decide.
    if (pa || pb)
        return pa == pb;
    return a == b;
}

void NotificationCenter::post(const Notification& notification)
{
    // Deliver to a snapshot so observers may add or remove observers meanwhile.
    const std::vector<std::shared_ptr<Entry>> snapshot = m_entries;
    // An observer added by a handler is not in the snapshot and first hears the next post, which
    // may be one nested in this delivery.
    for (const auto& entry : snapshot) {
        if (entry->removed)
            continue;
        if (!entry->name.isEmpty() && entry->name != notification.name)
            continue;
        if (entry->sender.isValid() && !sameObject(entry->sender, notification.object))
            continue;
        const std::shared_ptr<Handler> handler = entry->handler; // survives self-removal
        (*handler)(notification);
    }
}

void NotificationCenter::post(const QString& name, const QVariant& object,
                              const QVariantMap& userInfo)
{
    post(Notification{name, object, userInfo});
}

ObserverHandle& ObserverHandle::operator=(ObserverHandle&& other) noexcept
{
    if (this != &other) {
        // The observer held so far is removed before the other's is taken over. The check above
        // keeps a self-move from removing its own observer.
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

void ObserverHandle::reset()
{
    // The centre is held by a plain pointer, so it must outlive the handle. Clearing both fields
    // afterwards makes a second reset, or the destructor after one, do nothing.
    if (m_center && m_token)
        m_center->removeObserver(m_token);
    m_center = nullptr;
    m_token = 0;
}
