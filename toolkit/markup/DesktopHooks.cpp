/*
 * Holds one process-wide set of hooks behind a mutex. Callers get a copy made under the lock and
 * run it after the lock is released, so a slow hook blocks nobody.
 */
#include "toolkit/markup/DesktopHooks.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct Registry
{
    QMutex mutex;
    DesktopHooks hooks;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void DesktopHooks::install(const DesktopHooks& hooks)
{
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    r.hooks = hooks;
}

DesktopHooks DesktopHooks::installed()
{
    Registry& r = registry();
    const QMutexLocker lock(&r.mutex);
    return r.hooks;
}
