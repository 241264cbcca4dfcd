#pragma once

#include "core/CoreExport.h"

#include <QList>

#include <memory>

#include "engine/SettingsRows.h"
#include "engine/SubtypeRegistry.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/workers/ExportWorker.h"

// The export's subtypes, in the order the subtype menu offers them. Each worker is a class in
// engine/exports/workers.
namespace ExportRegistry {

using Worker = std::shared_ptr<const ExportWorker>;
using Entry = SubtypeRegistry::Subtype<Worker, SettingsTable::Group<BoxExportObject::Field>>;

QUILL_CORE_EXPORT const QList<Entry>& subtypes();

} // namespace ExportRegistry
