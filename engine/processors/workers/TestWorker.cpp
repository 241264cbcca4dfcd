/*
 * Writes one fixed line to the console and hands the input list back unchanged.
 */
#include "engine/processors/workers/TestWorker.h"

#include "toolkit/foundation/Console.h"

QVariantList TestWorker::process(BoxProcessorObject&, const QVariantList& input) const
{
    Console::log("BoxProcessorObject", "doSubprocess", QStringLiteral("WCKProcessorTypeKeyTEST:"));
    return input;
}
