/*
 * Turns the box's list of name and value parameters into the form the SOAP call takes, makes the
 * call and adds the answer as text. The settings are changed only in a local copy, so the box
 * keeps its own list.
 */
#include "engine/sources/workers/SOAPSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/SOAPMan.h"

using SourceWorkerSupport::isNullObject;
using SourceWorkerSupport::nullObject;

void SOAPSourceWorker::start(BoxSourceObject& box) const
{
    QVariantMap call = box.sourceSOAPSettings();
    const QVariantList parameters = call.value(QStringLiteral("parameters")).toList();
    const QString endpoint = call.value(QStringLiteral("endpoint")).toString();

    // QVariantMap sorts by key, so the map alone would lose the order the user gave. Parameters
    // "b" then "a" iterate as a, b in the map, while the list keeps b, a.
    QStringList order;
    QVariantMap values;
    for (const QVariant& entry : parameters) {
        const QVariantMap parameter = entry.toMap();
        const QString name = parameter.value(QStringLiteral("name")).toString();
        const QVariant value = parameter.value(QStringLiteral("value"));
        if (name.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object(%@):SOAP Source:Skipped unnamed/null parameter "
                                   "with value %@"),
                    {box.title(), value}),
                LogPriority::Quiet);
            continue;
        }
        // A repeated name is listed twice here, while the map keeps only its last value.
        order << name;
        // An entry with no "value" key counts as null as well, because its variant is invalid.
        if (isNullObject(value)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral(
                        "Source Object(%@):SOAP Source:Inserted NULL for argument named %@"),
                    {box.title(), name}),
                LogPriority::Verbose);
            values.insert(name, nullObject());
        } else {
            values.insert(name, value);
        }
    }
    // The map takes the place of the original list under the same key, which is why that list was
    // read out beforehand.
    call.insert(QStringLiteral("parameters"), values);
    call.insert(QStringLiteral("parameterOrder"), order);

    const QString result = SOAPMan::stringFromSoapCallGeneral(call);
    // The test is for null, not empty: an empty reply is still added as data.
    if (result.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object(%@):SOAP Source:Got no result from endpoint %@"),
                {box.title(), endpoint}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    addData(box, result, endpoint);
}
