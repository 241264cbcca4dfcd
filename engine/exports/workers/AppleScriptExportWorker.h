#pragma once

#include <QString>

#include "engine/exports/workers/ExportWorker.h"

// AppleScript: the user's script run at the end of the run.
class AppleScriptExportWorker : public ExportWorker
{
public:
    void atEnd(BoxExportObject& box) const override;
    bool readsInputValuesAtEnd(const BoxExportObject&) const override { return true; }

    // The script with every upstream title replaced by its quoted text.
    static QString appleScriptWithInputs(const BoxExportObject& box);
};
