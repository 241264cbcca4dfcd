/*
 * Carries out remote calls from settings to text. invokeMethod has SoapEnvelope build the request,
 * posts it, and turns the outcome into one map in which failures before, during and after the
 * transfer all appear as faults. The two string methods read that map, log a fault and return null
 * for it, and otherwise return the raw reply or a description of the decoded result. The search
 * endpoint is the only shared state.
 */
#include "toolkit/network/SOAPMan.h"

#include <QUrl>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/network/PropertyListDescription.h"
#include "toolkit/network/SoapEnvelope.h"

namespace {

const QString DefaultSearchEndpoint = QStringLiteral("http://api.google.com/search/beta2");

QString& searchEndpoint()
{
    // The value lives for the whole process, and the getter and setter reach it through this one
    // reference.
    static QString endpoint = DefaultSearchEndpoint;
    return endpoint;
}

SoapEnvelope::Protocol protocolFor(int number)
{
    // An absent "protocol" setting converts to 0 and so selects SOAP 2001, as does an unknown
    // number.
    switch (number) {
    case 1: return SoapEnvelope::SOAP1999;
    case 2: return SoapEnvelope::XMLRPC;
    default: return SoapEnvelope::SOAP2001;
    }
}

QString present(const QVariantMap& settings, const QString& key)
{
    // A missing key gives a null string, whereas a key set to empty text stays non-null.
    // invokeMethod depends on that difference for the action.
    const QVariant value = settings.value(key);
    return value.isValid() ? value.toString() : QString();
}

} // namespace

QString SOAPMan::searchServiceEndpoint()
{
    return searchEndpoint();
}

void SOAPMan::setSearchServiceEndpoint(const QString& endpoint)
{
    // Passing an empty string restores the default endpoint.
    searchEndpoint() = endpoint.isEmpty() ? DefaultSearchEndpoint : endpoint;
}

QVariantMap SOAPMan::invokeMethod(const QString& endpoint, const QString& method, int protocol,
                                  const QString& methodNamespace, const QString& action,
                                  const QVariantMap& parameters, const QStringList& parameterOrder)
{
    const SoapEnvelope::Protocol kind = protocolFor(protocol);
    const QByteArray request =
        SoapEnvelope::requestDocument(kind, method, methodNamespace, parameters, parameterOrder);
    const QUrl url(endpoint);
    // An empty request means that requestDocument rejected the method name or a parameter name. A
    // URL without a scheme, such as "host/path", is also stopped here, before any network access.
    if (request.isEmpty() || !url.isValid() || url.scheme().isEmpty())
        return {{SoapEnvelope::IsFaultKey, true},
                {SoapEnvelope::FaultStringKey,
                 QStringLiteral("The call cannot be made to ")
                     + BlockingHttpRequest::displayString(url)}};

    // The charset matches the UTF-8 that SoapEnvelope writes. All three protocols use the same
    // content type.
    BlockingHttpRequest::Fields fields = {
        {"User-Agent", StringTable::localizedString(QStringLiteral("QUILUserAgent")).toUtf8()},
        {"Content-Type", "text/xml; charset=utf-8"}};
    // The test is for null, not for empty: an action set to empty text still sends the header with
    // an empty value, and a null one leaves the header out.
    if (!action.isNull())
        fields.append({"SOAPAction", action.toUtf8()});
    const BlockingHttpRequest::Result reply =
        BlockingHttpRequest::perform("POST", url, fields, request);
    // A reply past the size limit says so; the front of it is no reply.
    if (reply.bodyTooLarge)
        return {{SoapEnvelope::IsFaultKey, true},
                {SoapEnvelope::FaultStringKey, reply.errorString}};
    // An empty body counts as no reply even when the transfer itself succeeded, so the decoder is
    // given at least one byte.
    if (reply.failed || reply.body.isEmpty()) {
        return {{SoapEnvelope::IsFaultKey, true},
                {SoapEnvelope::FaultStringKey,
                 cocoaFormat(QStringLiteral("No reply from %@ (Error:%d Domain:%d)"),
                             {BlockingHttpRequest::displayString(url), reply.errorCode,
                              reply.errorDomain})}};
    }
    QVariantMap decoded = SoapEnvelope::decodeReply(kind, reply.body);
    // The raw body is added after decoding and also when the decoded map is a fault, so the reply
    // text stays available in both cases.
    decoded.insert(SoapEnvelope::IncomingBodyKey, QString::fromUtf8(reply.body));
    return decoded;
}

QString SOAPMan::stringFromSoapCallGeneral(const QVariantMap& settings)
{
    const QString endpoint = present(settings, QStringLiteral("endpoint"));
    if (endpoint.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("No endpoint set in SOAP parameters."), LogPriority::Quiet);
        return {};
    }
    const QString method = present(settings, QStringLiteral("methodname"));
    if (method.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("No method name set in SOAP parameters."), LogPriority::Quiet);
        return {};
    }
    QVariantMap parameters;
    QStringList order;
    // Both settings are needed because requestDocument takes the parameter names from the order
    // list and only looks up their values in the map. With either one missing the call goes out
    // without parameters.
    if (settings.contains(QStringLiteral("parameters"))
        && settings.contains(QStringLiteral("parameterOrder"))) {
        parameters = settings.value(QStringLiteral("parameters")).toMap();
        order = settings.value(QStringLiteral("parameterOrder")).toStringList();
    }
    const QVariantMap result =
        invokeMethod(endpoint, method, settings.value(QStringLiteral("protocol")).toInt(),
                     present(settings, QStringLiteral("namespace")),
                     present(settings, QStringLiteral("action")), parameters, order);

    if (result.value(SoapEnvelope::IsFaultKey).toBool()) {
        QVariant message;
        bool haveMessage = false;
        // The fault's extra part takes precedence over the fault string. Once it is present its
        // "msg" entry is used even if that entry is missing; the fault string is not consulted as
        // a second choice.
        if (result.contains(SoapEnvelope::FaultExtraKey)) {
            message =
                result.value(SoapEnvelope::FaultExtraKey).toMap().value(QStringLiteral("msg"));
            haveMessage = true;
        } else if (result.contains(SoapEnvelope::FaultStringKey)) {
            message = result.value(SoapEnvelope::FaultStringKey);
            haveMessage = true;
        }
        // A fault with neither part is not logged, but it still ends in a null result.
        if (haveMessage)
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("SOAP Fault:%@"), {message}), LogPriority::Error);
        return {};
    }
    // A missing "resultstype" converts to 0, so the whole reply document is what callers get by
    // default.
    if (settings.value(QStringLiteral("resultstype")).toInt() == 0) {
        if (!result.contains(SoapEnvelope::IncomingBodyKey)) {
            Console::log("SOAPMan", "stringFromSoapCallGeneral", Console::Error,
                         QStringLiteral("unable to get xml from incoming data. "));
            return {};
        }
        return result.value(SoapEnvelope::IncomingBodyKey).toString();
    }
    // A reply can be free of faults and still have no result, for example when its response
    // element is empty.
    if (!result.contains(SoapEnvelope::ResultKey)) {
        Console::log("SOAPMan", "stringFromSoapCallGeneral", Console::Error,
                     QStringLiteral("unable to get method invocation result into dictionary"));
        return {};
    }
    return PropertyListDescription::describe(result.value(SoapEnvelope::ResultKey));
}

QString SOAPMan::stringFromSoapCallForGoogleAPI(const QVariantMap& parameters)
{
    // Names that the caller did not supply are skipped by requestDocument, so this list sets the
    // sequence and the permitted names, not a required set. Any other key in the parameters is not
    // sent.
    static const QStringList order = {QStringLiteral("key"),        QStringLiteral("q"),
                                      QStringLiteral("start"),      QStringLiteral("maxResults"),
                                      QStringLiteral("filter"),     QStringLiteral("restrict"),
                                      QStringLiteral("safeSearch"), QStringLiteral("lr"),
                                      QStringLiteral("ie"),         QStringLiteral("oe")};
    // Protocol 0 selects SOAP 2001, and the null action means that no SOAPAction header is sent.
    const QVariantMap result =
        invokeMethod(searchServiceEndpoint(), QStringLiteral("doGoogleSearch"), 0,
                     QStringLiteral("urn:GoogleSearch"), QString(), parameters, order);
    // Unlike the general call, this one logs the fault code and the fault string together and
    // ignores the extra part.
    if (result.value(SoapEnvelope::IsFaultKey).toBool()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("SOAP Error:Result was Fault: (%@) %@"),
                        {result.value(SoapEnvelope::FaultCodeKey),
                         result.value(SoapEnvelope::FaultStringKey)}),
            LogPriority::Error);
        return {};
    }
    if (!result.contains(SoapEnvelope::ResultKey)) {
        Console::log(QStringLiteral("SOAPMan"), QStringLiteral("stringFromSoapCallForGoogleAPI"),
                     Console::Error, QStringLiteral("the reply holds no result"));
        return {};
    }
    return PropertyListDescription::describe(result.value(SoapEnvelope::ResultKey));
}

void SOAPMan::testSOAPMan()
{
    Console::log("SOAPMan", "testSOAPMan", QStringLiteral("runSOAPGeneralTest:NOT RUN"));
}
