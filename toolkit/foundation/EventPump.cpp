#include "toolkit/foundation/EventPump.h"

#include <QCoreApplication>

void pumpOnePendingEvent()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
