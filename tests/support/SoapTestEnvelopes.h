#pragma once

#include <QByteArray>
#include <QStringList>

#include "tests/support/HttpTestServer.h"

// Canned SOAP replies for a fake endpoint on HttpTestServer.
//
//     server.addRoute("/soap", soapResponse(soapEnvelope("<m:fooResponse ...>...")));
//     server.addRoute("/search/beta2", soapResponse(searchResultEnvelope({url1, url2})));

// A SOAP 1.1 envelope (2001 schema) with the given text as its body.
QByteArray soapEnvelope(const QByteArray& bodyContent);
// A fault envelope; an empty part is left out. A non-empty message goes into the detail as
// <msg>, where the platform's decoder finds "/FaultExtra" "msg".
QByteArray soapFaultEnvelope(const QByteArray& code, const QByteArray& string,
                             const QByteArray& detailMessage = {});
// A doGoogleSearchResponse whose result entries carry these URLs, in order.
QByteArray searchResultEnvelope(const QStringList& urls);
// The document as a 200 "text/xml" answer.
HttpResponse soapResponse(const QByteArray& document);
