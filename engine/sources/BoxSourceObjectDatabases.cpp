// Source workers that query databases, run scripts, draw ASCII art or call plug-ins.
#include "engine/sources/BoxSourceObject.h"

void BoxSourceObject::doSubprocessMySQLQuery()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessMySQLQuery"));
}

void BoxSourceObject::doSubprocessPostgresSource()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessPostgresSource"));
}

void BoxSourceObject::doSubprocessAppleScript()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessAppleScript"));
}

void BoxSourceObject::doSubprocessEasterEgg()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessEasterEgg"));
}

void BoxSourceObject::doSubprocessPlugin(QObject* plugin)
{
    Q_UNUSED(plugin);
    dispatchNotBuilt(QStringLiteral("doSubprocessPlugin"));
}
