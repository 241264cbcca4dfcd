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
    return object;
}

void SourceWorker::console(const char* method, const char* level, const QString& text)
{
    Console::log(QStringLiteral("BoxSourceObject"), QString::fromLatin1(method),
                 QString::fromLatin1(level), text);
}
