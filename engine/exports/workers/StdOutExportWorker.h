#pragma once

#include <QString>

#include "engine/exports/workers/ExportWorker.h"

// Standard output: each pass's result as it comes, or (when the settings buffer it) the
// whole run's results at its end.
class StdOutExportWorker : public ExportWorker
{
public:
    void pass(BoxExportObject& box) const override;
    void atEnd(BoxExportObject& box) const override;
    bool writesOnPass(const BoxExportObject& box) const override;

private:
    static void handleStdOutExport(BoxExportObject& box);
    static void handleStdOutExportDeferred(BoxExportObject& box);
    static bool writeStdOutText(BoxExportObject& box, const QString& text);
};
