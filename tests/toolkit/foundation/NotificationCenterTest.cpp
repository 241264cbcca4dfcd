#include "toolkit/foundation/NotificationCenter.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

TEST(NotificationCenter, DeliversInOrderAndFiltersBySender)
{
    NotificationCenter center;
    QObject a, b;
    QStringList seen;
    center.addObserver("N", [&](const Notification&) { seen << "any"; });
    center.addObserver(
        "N", [&](const Notification&) { seen << "fromA"; }, QVariant::fromValue<QObject*>(&a));
    center.addObserver("Other", [&](const Notification&) { seen << "other"; });
    center.post("N", QVariant::fromValue<QObject*>(&b));
    center.post("N", QVariant::fromValue<QObject*>(&a));
    EXPECT_EQ(seen, (QStringList{"any", "any", "fromA"}));
}

TEST(NotificationCenter, ObserverMayRemoveItselfOrAnotherDuringDelivery)
{
    NotificationCenter center;
    QStringList seen;
    NotificationCenter::Token second = 0;
    NotificationCenter::Token first = 0;
    first = center.addObserver("N", [&](const Notification&) {
        seen << "first";
        center.removeObserver(first);
        center.removeObserver(second);
    });
    second = center.addObserver("N", [&](const Notification&) { seen << "second"; });
    center.addObserver("N", [&](const Notification&) { seen << "third"; });
    center.post("N");
    center.post("N");
    EXPECT_EQ(seen, (QStringList{"first", "third", "third"}));
}

} // namespace
