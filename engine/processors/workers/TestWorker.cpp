#include "engine/processors/workers/TestWorker.h"

#include "toolkit/foundation/Console.h"

QVariantList TestWorker::process(BoxProcessorObject&, const QVariantList& input) const
{
    Console::logLine(QStringLiteral("BoxProcessorObject:doSubprocess:WCKProcessorTypeKeyTEST:"));
    return input;
}
