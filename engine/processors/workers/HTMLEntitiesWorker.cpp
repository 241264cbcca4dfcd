/*
 * Turns HTML entities in a text into characters or characters into entities, with the direction
 * read from the box and the conversion done by TagMan.
 */
#include "engine/processors/workers/HTMLEntitiesWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/markup/TagMan.h"
#include "toolkit/foundation/CocoaFormat.h"

using namespace ProcessorWorkerSupport;

QVariant HTMLEntitiesWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    QString converted;
    if (box.htmlEntitiesToFromSetting() == HTMLEntitiesEncode) {
        converted = TagMan::encodeHTML(text);
    } else if (box.htmlEntitiesToFromSetting() == HTMLEntitiesDecode) {
        converted = TagMan::decodeHTMLEntities(text);
    } else {
        console("doSubprocessUsingTPOnDataObjsSubprocessor", Console::Error,
                cocoaFormat(QStringLiteral("Unknown htmlEntitiesToFromSetting:%d"),
                            {box.htmlEntitiesToFromSetting()}));
        // With an unknown setting the result is an invalid QVariant, not the unconverted text, so
        // it cannot be taken for a conversion.
        return {};
    }
    return converted.isNull() ? QVariant() : QVariant(converted);
}
