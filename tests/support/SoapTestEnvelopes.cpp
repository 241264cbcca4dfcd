/*
 * Builds SOAP replies by joining strings. Faults and search results both pass their body through
 * soapEnvelope, which declares the namespace prefixes they use, and soapResponse wraps a finished
 * document for the test server.
 */
#include "tests/support/SoapTestEnvelopes.h"

namespace {

QByteArray escaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The content goes in as it stands, so it may hold nested elements, and plain text must already be
// escaped.
QByteArray element(const char* name, const QByteArray& content)
{
    if (content.isEmpty())
        return {};
    return QByteArray("<") + name + '>' + content + "</" + name + '>';
}

} // namespace

QByteArray soapEnvelope(const QByteArray& bodyContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<SOAP-ENV:Body>"
        + bodyContent + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

QByteArray soapFaultEnvelope(const QByteArray& code, const QByteArray& string,
                             const QByteArray& detailMessage)
{
    // With no detail message the inner msg element is empty, which makes the surrounding detail
    // element vanish too.
    return soapEnvelope("<SOAP-ENV:Fault>" + element("faultcode", code)
                        + element("faultstring", string)
                        + element("detail", element("msg", detailMessage)) + "</SOAP-ENV:Fault>");
}

QByteArray searchResultEnvelope(const QStringList& urls)
{
    QByteArray items;
    for (const QString& url : urls)
        items += "<item><URL>" + escaped(url) + "</URL><title>" + escaped(url) + "</title></item>";
    // The number of URLs is written twice, as the estimated total and as the array size: two URLs
    // give 2 and ResultElement[2], an empty list gives 0 in both.
    return soapEnvelope(
        "<ns1:doGoogleSearchResponse xmlns:ns1=\"urn:GoogleSearch\"><return>"
        "<estimatedTotalResultsCount xsi:type=\"xsd:int\">"
        + QByteArray::number(urls.size())
        + "</estimatedTotalResultsCount>"
          "<resultElements xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"ns1:ResultElement["
        + QByteArray::number(urls.size()) + "]\">" + items
        + "</resultElements></return></ns1:doGoogleSearchResponse>");
}

HttpResponse soapResponse(const QByteArray& document)
{
    return HttpResponse::text(200, document, "text/xml");
}
