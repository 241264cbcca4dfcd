/*
 * Sleeps the calling thread, or calls the one shared replacement function if set; the sleep keeps
 * whole milliseconds, so 0.2509 seconds becomes 250.
 */
#include "engine/sources/PauseBetweenLoads.h"

#include <QThread>

namespace {

PauseBetweenLoads::Pause& replacement()
{
    static PauseBetweenLoads::Pause pause;
    return pause;
}

} // namespace

void PauseBetweenLoads::setPause(Pause pause)
{
    replacement() = std::move(pause);
}

void PauseBetweenLoads::pause(double seconds)
{
    if (replacement())
        replacement()(seconds);
    else
        QThread::msleep(static_cast<unsigned long>(seconds * 1000));
}
