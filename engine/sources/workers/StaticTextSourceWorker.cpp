/*
 * Adds the box's own text to its values without loading anything. Empty text is added as well and
 * sets no error flag here.
 */
#include "engine/sources/workers/StaticTextSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

void StaticTextSourceWorker::start(BoxSourceObject& box) const
{
    // The title fills the place of a source URL.
    const auto object = addData(box, box.sourceStaticText(), box.title());
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object (%@):Static Text:Passing %d bytes of text along..."),
            {box.title(), object->boxDataSize()}),
        LogPriority::Verbose);
}
