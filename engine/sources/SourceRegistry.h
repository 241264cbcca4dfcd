#pragma once

#include "core/CoreExport.h"

#include <QList>

#include <memory>

#include "engine/SettingsRows.h"
#include "engine/SubtypeRegistry.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorker.h"

// The source's subtypes, in the order the subtype menu offers them. Each worker is a class in
// engine/sources/workers. A subtype that is none of these names a plug-in.
namespace SourceRegistry {

using Worker = std::shared_ptr<const SourceWorker>;
using Entry = SubtypeRegistry::Subtype<Worker, SettingsTable::Group<BoxSourceObject::Field>>;

QUILL_CORE_EXPORT const QList<Entry>& subtypes();

} // namespace SourceRegistry
