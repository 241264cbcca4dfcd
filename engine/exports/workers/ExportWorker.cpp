/*
 * Defaults for an export that does nothing per pass and reads no input values.
 */
#include "engine/exports/workers/ExportWorker.h"

void ExportWorker::pass(BoxExportObject&) const { }

bool ExportWorker::writesOnPass(const BoxExportObject&) const
{
    return false;
}

bool ExportWorker::readsInputValuesAtEnd(const BoxExportObject&) const
{
    return false;
}
