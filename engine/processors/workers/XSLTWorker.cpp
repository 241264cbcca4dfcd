#include "engine/processors/workers/XSLTWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/xml/XMLMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

using namespace ProcessorWorkerSupport;

QVariantList XSLTWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    const QVariantMap xsltSettings =
        box.baseSettingsDict().value(QUILProcessorObjKeyXSLTSettings).toMap();
    if (input.isEmpty())
        return input;
    const QString stylesheet = xsltSettings.value(QUILProcessorObjKeyXSLTStylesheet).toString();

    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        const QVariant payload = d ? d->boxDataObject() : element;
        if (!d || !isString(payload)) {
            Console::log("BoxProcessorObject", "doSubprocessXSLT", Console::Error,
                         cocoaFormat(QStringLiteral("unhandled box data class:%@"),
                                     {ValueDescription::className(payload)}));
            continue;
        }
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        // The toolkit reads the page with no network access and no external entities.
        const QString result =
            XMLMan::applyXSLTToXMLWithSettings(stylesheet, payload.toString(), xsltSettings);
        n->setBoxDataObject(result.isNull() ? QVariant() : QVariant(result));
        output.append(BoxDataObj::toVariant(n));
    }
    return output;
}
