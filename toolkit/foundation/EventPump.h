#pragma once

#include <QElapsedTimer>

// Processes the events already pending, once, without waiting. Long loops of a run call it
// to keep the interface alive. A no-op when there is no application object.
void pumpOnePendingEvent();

// For loops that pump every few steps over a large text: a pass through the event loop costs
// microseconds, as much as many matches, so it pumps at most once per interval. The first
// request pumps.
class EventPumpThrottle
{
public:
    static constexpr qint64 IntervalMs = 10;
    void pump();

private:
    QElapsedTimer m_sincePump;
};
