/*
 * Runs a pass of the Qt event loop on request, with a throttle for tight loops.
 */
#include "toolkit/foundation/EventPump.h"

#include <QCoreApplication>

void pumpOnePendingEvent()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EventPumpThrottle::pump()
{
    if (m_sincePump.isValid() && m_sincePump.elapsed() < IntervalMs)
        return;
    pumpOnePendingEvent();
    // Started after the pass, so time spent handling events does not count towards the interval.
    m_sincePump.start();
}
