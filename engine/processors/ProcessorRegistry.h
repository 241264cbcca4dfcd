#pragma once

#include "core/CoreExport.h"

#include <QList>

#include "engine/SubtypeRegistry.h"

class BoxProcessorObject;

// The processor's subtypes, in the order the subtype menu offers them.
namespace ProcessorRegistry {

using Worker = void (BoxProcessorObject::*)();
using Entry = SubtypeRegistry::Subtype<Worker>;

QUILL_CORE_EXPORT const QList<Entry>& subtypes();

} // namespace ProcessorRegistry
