#include "engine/exports/workers/ExportWorker.h"

void ExportWorker::pass(BoxExportObject&) const { }
