#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QObject;

struct QUILL_CORE_EXPORT Notification
{
    QString name;
    QVariant object; // a QObject* (QVariant::fromValue), a list, a text, or invalid
    QVariantMap userInfo;

    QObject* objectPointer() const;
};

// Named notifications delivered synchronously, before post() returns, in the order the
// observers were added. Observers may be removed at any time, also during a delivery.
class QUILL_CORE_EXPORT NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    static NotificationCenter& defaultCenter();

    // An empty name observes every notification; an invalid sender accepts any sender.
    Token addObserver(const QString& name, Handler handler, const QVariant& sender = {});
    void removeObserver(Token token);

    void post(const Notification& notification);
    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

    static bool sameObject(const QVariant& a, const QVariant& b);

private:
    struct Entry
    {
        Token token;
        QString name;
        QVariant sender;
        std::shared_ptr<Handler> handler;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Entry>> m_entries;
    Token m_nextToken = 1;
};

// Removes its observer when it goes out of scope.
class QUILL_CORE_EXPORT ObserverHandle
{
public:
    ObserverHandle() = default;
    ObserverHandle(NotificationCenter& center, NotificationCenter::Token token)
        : m_center(&center), m_token(token)
    {
    }
    ObserverHandle(const ObserverHandle&) = delete;
    ObserverHandle& operator=(const ObserverHandle&) = delete;
    ObserverHandle(ObserverHandle&& other) noexcept { *this = std::move(other); }
    ObserverHandle& operator=(ObserverHandle&& other) noexcept;
    ~ObserverHandle() { reset(); }
    void reset();

private:
    NotificationCenter* m_center = nullptr;
    NotificationCenter::Token m_token = 0;
};
