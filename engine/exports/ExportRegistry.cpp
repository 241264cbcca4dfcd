#include "engine/exports/ExportRegistry.h"

#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"

namespace {

using SubtypeRegistry::Needs;
using SubtypeRegistry::Offered;
using SubtypeRegistry::PluginPanel;
using B = BoxExportObject;

} // namespace

const QList<ExportRegistry::Entry>& ExportRegistry::subtypes()
{
    static const QList<Entry> registry = {
        {&WCKExportObjTypeKeyFile, {&B::exportFilePass, &B::exportFileAtEnd}, "WKLEditExportView"},
        {&WCKExportObjTypeKeyMySQL, {nullptr, &B::exportMySQLAtEnd}, "WKLEditExportMySQLView"},
        {&QUILExportObjTypeKeyPostgres,
         {nullptr, &B::exportPostgresAtEnd},
         PluginPanel,
         Offered::WithPostgresPlugin,
         Needs{.module = true}},
        {&QUILExportObjTypeKeyAppleScript,
         {nullptr, &B::handleAppleScriptExport},
         "QUILEditExportAppleScriptView"},
        {&QUILExportObjTypeKeyStdOut,
         {&B::exportStdOutPass, &B::exportStdOutAtEnd},
         "QUILEditExportStdOutView"},
    };
    return registry;
}
