#include "engine/sources/workers/AppleScriptSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/ScriptMan.h"

void AppleScriptSourceWorker::start(BoxSourceObject& box) const
{
    const QString result = ScriptMan::doAppleScript(box.sourceAppleScript());
    if (result.isNull())
        return;
    addData(box, result, box.title());
    // The error text travels on as data, as a script's answer would; the box shows it failed.
    if (result.startsWith(QStringLiteral("AppleScript Error ("))) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object (%@):AppleScript:ERROR:%@"),
                        {box.title(), result}),
            LogPriority::Error);
        box.setHasError(true);
    }
}
