#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariantMap>

// Remote procedure calls over HTTP: SOAP (1999 or 2001 schema) and XML-RPC, answered as text.
// Requests are built by SoapEnvelope and sent with the blocking POST client. A request is
// never logged: the search call's carries the search-API key.
//
// The older calls through the system's SOAP event handler are not here: nothing calls them
// and that handler does not exist on this platform.
class QUILL_CORE_EXPORT SOAPMan
{
public:
    // Settings: "endpoint", "methodname" (both required), "namespace", "action",
    // "parameters", "parameterOrder", "protocol" (1 SOAP 1999, 2 XML-RPC, else SOAP 2001),
    // "resultstype" (0 or none: the reply document; else the description of the result).
    static QString stringFromSoapCallGeneral(const QVariantMap& settings);
    // The search service's "doGoogleSearch" with the ten parameters in their fixed order;
    // the description of the result, or null.
    static QString stringFromSoapCallForGoogleAPI(const QVariantMap& parameters);
    static void testSOAPMan();

    // The search service's SOAP endpoint (one fixed setting; tests point it elsewhere).
    static QString searchServiceEndpoint();
    static void setSearchServiceEndpoint(const QString& endpoint);

    // One invocation: the decoded reply with the incoming body under "/WSDebugInBody".
    // A transport failure or an unreadable reply comes back as a fault.
    static QVariantMap invokeMethod(const QString& endpoint, const QString& method, int protocol,
                                    const QString& methodNamespace, const QString& action,
                                    const QVariantMap& parameters,
                                    const QStringList& parameterOrder);
};
