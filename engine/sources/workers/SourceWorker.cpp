/*
 * Gives workers one way to wrap a payload and append it to the box's values, and one console
 * prefix for their messages.
 */
#include "engine/sources/workers/SourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/Console.h"

std::shared_ptr<BoxDataObj> SourceWorker::addData(BoxSourceObject& box, const QVariant& payload,
                                                  const QString& sourceURL)
{
    auto object =
        BoxDataObj::initWithDataOfTypeFromSourceURL(payload, BoxDataObj::KindSource, sourceURL);
    box.valueArray() << BoxDataObj::toVariant(object);
    // The caller gets the object just appended, for instance to log its size.
    return object;
}

void SourceWorker::console(const char* method, Console::Level level, const QString& text)
{
    Console::log("BoxSourceObject", method, level, text);
}
