// Source workers that make their own HTTP requests: Expert URL, curl and Load If Changed.
#include "engine/sources/BoxSourceObject.h"

void BoxSourceObject::doSubprocessExpertURL()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessExpertURL"));
}

void BoxSourceObject::doSubprocessCURL()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessCURL"));
}

void BoxSourceObject::doSubprocessLoadIfChanged()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessLoadIfChanged"));
}
