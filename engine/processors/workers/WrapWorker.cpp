/*
 * Puts the box's start and end texts around the strings found in data objects and returns new
 * objects in input order. Strings and raw bytes give one wrapped text, while flat and two-level
 * lists keep their shape and have their cells wrapped one by one. A data object yields an output
 * object even if its payload can't be wrapped; other elements are dropped.
 */
#include "engine/processors/workers/WrapWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/NSObjectClassTests.h"
#include "toolkit/text/TextProcessor.h"

using namespace ProcessorWorkerSupport;

QVariantList WrapWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (wrap):WARNING:There was no input to process."),
                {}),
            LogPriority::Error);
        return input;
    }
    // Converted once, before the loop, so all texts get the same two ends. With [ and ] as ends,
    // "a" becomes "[a]" and an empty text becomes "[]".
    const QString start = TextProcessor::convertToControlChars(box.wrapStart());
    const QString end = TextProcessor::convertToControlChars(box.wrapEnd());
    auto wrap = [&](const QString& text) { return start + text + end; };
    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> object = BoxDataObj::fromVariant(element);
        if (!object) {
            console(
                "doSubprocessWrapUsingDataObjs", Console::Error,
                cocoaFormat(QStringLiteral("Can only process BoxDataObjs in valueArray, not: %@"),
                            {QString::fromLatin1(element.typeName())}));
            continue;
        }
        std::shared_ptr<BoxDataObj> made = newResultFor(*object);
        const QVariant payload = object->boxDataObject();
        if (isString(payload)) {
            made->setBoxDataObject(wrap(payload.toString()));
        } else if (isRawBytes(payload)) {
            // Read as the text family reads raw data, so a Latin-1 page is wrapped too.
            made->setBoxDataObject(
                wrap(ProcessorWorkerSupport::decodeUTF8OrASCII(payload.toByteArray())));
        } else if (isArray(payload)) {
            const QVariantList list = payload.toList();
            // The shape decides the walk, and the flat case is tried first. An empty list comes
            // out empty whichever branch takes it.
            const ArrayMan shapes(list);
            QVariantList wrapped;
            if (shapes.arrayContainsOnlyStrings()) {
                for (const QVariant& s : list)
                    wrapped << wrap(s.toString());
            } else if (shapes.arrayIs2D()) {
                // Rows stay apart: a row of 2 cells and a row of 1 give two lists, of 2 and 1
                // wrapped cells.
                for (const QVariant& row : list) {
                    QVariantList cells;
                    for (const QVariant& cell : row.toList())
                        cells << wrap(cell.toString());
                    wrapped << QVariant(cells);
                }
            } else {
                // This test just picks the message: in both cases no item is wrapped and the list
                // stays empty.
                const bool onlyDataObjects =
                    std::all_of(list.begin(), list.end(), [](const QVariant& v) {
                        return BoxDataObj::fromVariant(v) != nullptr;
                    });
                if (onlyDataObjects)
                    console("doSubprocessWrapUsingDataObjs", Console::Debug,
                            QStringLiteral("Array of BoxDataObjs in BoxDataObj in valueArray "
                                           "(how'd this get here?)"));
                else
                    console("doSubprocessWrapUsingDataObjs", Console::Error,
                            QStringLiteral("Unknown type of array"));
            }
            made->setBoxDataObject(wrapped);
        } else {
            console("doSubprocessWrapUsingDataObjs", Console::Error,
                    cocoaFormat(QStringLiteral("Unknown type of data in BoxDataObj:class:%@"),
                                {QString::fromLatin1(payload.typeName())}));
        }
        // Reached for unknown payloads too, whose new object gets no wrapped value here.
        output << BoxDataObj::toVariant(made);
    }
    return output;
}
