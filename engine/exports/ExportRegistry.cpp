/*
 * Ties each export subtype's stored key to the worker that runs it, its edit view and its group of
 * settings rows. The box looks its subtype up here for each pass and again at the end of the run,
 * and treats a key without an entry as unknown.
 */
#include "engine/exports/ExportRegistry.h"

#include "engine/exports/ExportSettings.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/exports/workers/AppleScriptExportWorker.h"
#include "engine/exports/workers/FileExportWorker.h"
#include "engine/exports/workers/MySQLExportWorker.h"
#include "engine/exports/workers/PostgresExportWorker.h"
#include "engine/exports/workers/StdOutExportWorker.h"

namespace {

using SubtypeRegistry::Needs;
using SubtypeRegistry::Offered;
using SubtypeRegistry::PluginPanel;

// Makes the one worker an entry holds. It is const and shared by all boxes of the subtype, so
// whatever a run has to remember belongs in the box.
template <class W>
ExportRegistry::Worker worker()
{
    return std::make_shared<const W>();
}

} // namespace

const QList<ExportRegistry::Entry>& ExportRegistry::subtypes()
{
    static const QList<Entry> registry = {
        {&WCKExportObjTypeKeyFile, worker<FileExportWorker>(), "WKLEditExportView",
         &ExportSettings::files()},
        {&WCKExportObjTypeKeyMySQL, worker<MySQLExportWorker>(), "WKLEditExportMySQLView",
         &ExportSettings::mysql()},
        {&QUILExportObjTypeKeyPostgres, worker<PostgresExportWorker>(), PluginPanel,
         &ExportSettings::postgres(), Offered::WithPostgresPlugin, Needs{.module = true}},
        {&QUILExportObjTypeKeyAppleScript, worker<AppleScriptExportWorker>(),
         "QUILEditExportAppleScriptView", &ExportSettings::appleScript()},
        {&QUILExportObjTypeKeyStdOut, worker<StdOutExportWorker>(), "QUILEditExportStdOutView",
         &ExportSettings::stdOut()},
    };
    return registry;
}
