#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

#include "engine/BoxDocument.h"
#include "toolkit/foundation/EventPump.h"

// Runs the event loop until the condition holds or the time is up; the last answer.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// A document whose cancel flag the test sets.
class FakeDocument : public BoxDocument
{
public:
    bool shouldCancelProcessing() const override { return cancel; }
    void addResultsWindowController(QObject* controller) override { delete controller; }
    std::shared_ptr<const ObjectSpecifier> objectSpecifier() const override { return nullptr; }
    bool cancel = false;
};
