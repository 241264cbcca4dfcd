/*
 * Joins the texts and arrays held by the input data objects, in input order, into one text and
 * hands on a single new data object. String lists are first joined with the box's join string, and
 * two-dimensional arrays are turned into text by TextProcessor. The same loop tracks whether the
 * objects share a source URL, which decides the label of the new object.
 */
#include "engine/processors/workers/ConcatenateWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

using namespace ProcessorWorkerSupport;

QVariantList ConcatenateWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty()) {
        Console::log(
            "BoxProcessorObject", "doSubprocessConcatenate", Console::Warning,
            cocoaFormat(QStringLiteral("There was nothing in the Value Array to process."), {}));
        return input;
    }
    Console::log("BoxProcessorObject", "doSubprocessConcatenate", Console::Debug,
                 cocoaFormat(QStringLiteral("joining %d elements with joinString %@"),
                             {qint64(input.size()), box.joinString()}));

    TextProcessor tp;
    QString joined = emptyText();
    QString sourceURL;
    bool oneSource = true;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        // A bare element stands in for its payload only so that the error below can name its
        // class; without a data object it is not joined.
        const QVariant payload = d ? d->boxDataObject() : element;
        if (d) {
            // The first known URL becomes the reference. Objects without a URL ahead of it do not
            // count, while one after it compares unequal and clears oneSource.
            if (sourceURL.isNull())
                sourceURL = d->boxSourceURL();
            else if (sourceURL != d->boxSourceURL())
                oneSource = false;
        }
        if (d && isString(payload)) {
            joined += payload.toString();
        } else if (d && isArray(payload)) {
            const ArrayMan shape(payload);
            if (shape.arrayContainsOnlyStrings()) {
                joined += payload.toStringList().join(box.joinString());
            } else if (shape.arrayIs2D()) {
                joined += tp.MDArrayToString(shape.amArray());
            } else {
                Console::log(
                    "BoxProcessorObject", "doSubprocessConcatenate", Console::Error,
                    cocoaFormat(QStringLiteral("Don't Know How To Process this Array:"), {}));
                shape.testArray();
            }
        } else {
            Console::log("BoxProcessorObject", "doSubprocessConcatenate", Console::Error,
                         cocoaFormat(QStringLiteral("Unknown Element Type in Value Array:class %@"),
                                     {ValueDescription::className(payload)}));
        }
        // Runs for each element, the last one and the reported ones included: "a" and "b" with the
        // join string "-" give "a-b-".
        joined += box.joinString();
    }

    // The joined text keeps the page it came from when every input shares one; text from
    // several pages is labelled with the box's title, as generated data is.
    const QString label = oneSource && !sourceURL.isNull() ? sourceURL : box.title();
    return {BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(joined, BoxDataObj::KindProcessor, label))};
}
