#include "engine/exports/ExportRegistry.h"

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

template <class W>
ExportRegistry::Worker worker()
{
    return std::make_shared<const W>();
}

} // namespace

const QList<ExportRegistry::Entry>& ExportRegistry::subtypes()
{
    static const QList<Entry> registry = {
        {&WCKExportObjTypeKeyFile, worker<FileExportWorker>(), "WKLEditExportView"},
        {&WCKExportObjTypeKeyMySQL, worker<MySQLExportWorker>(), "WKLEditExportMySQLView"},
        {&QUILExportObjTypeKeyPostgres, worker<PostgresExportWorker>(), PluginPanel,
         Offered::WithPostgresPlugin, Needs{.module = true}},
        {&QUILExportObjTypeKeyAppleScript, worker<AppleScriptExportWorker>(),
         "QUILEditExportAppleScriptView"},
        {&QUILExportObjTypeKeyStdOut, worker<StdOutExportWorker>(), "QUILEditExportStdOutView"},
    };
    return registry;
}
