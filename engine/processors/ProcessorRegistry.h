#pragma once

#include "core/CoreExport.h"

#include <QList>

#include <memory>

#include "engine/SettingsRows.h"
#include "engine/SubtypeRegistry.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/workers/ProcessorWorker.h"

// The processor's subtypes, in the order the subtype menu offers them. Each worker is a class
// in engine/processors/workers.
namespace ProcessorRegistry {

using Worker = std::shared_ptr<const ProcessorWorker>;
using Entry = SubtypeRegistry::Subtype<Worker, SettingsTable::Group<BoxProcessorObject::Field>>;

QUILL_CORE_EXPORT const QList<Entry>& subtypes();

} // namespace ProcessorRegistry
