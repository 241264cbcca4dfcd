// Source workers that call web services: the search API, SOAP and the web-command service.
#include "engine/sources/BoxSourceObject.h"

void BoxSourceObject::doSubprocessGoogleSearch()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessGoogleSearch"));
}

void BoxSourceObject::doSubprocessSOAPSource()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessSOAPSource"));
}

void BoxSourceObject::doSubprocessYubNub()
{
    dispatchNotBuilt(QStringLiteral("doSubprocessYubNub"));
}
