#pragma once

#include "core/CoreExport.h"

#include <QList>

#include "engine/SubtypeRegistry.h"

class BoxExportObject;

// The export's subtypes, in the order the subtype menu offers them.
namespace ExportRegistry {

// An export writes on each pass of a run, at the end of the run, or (as its settings say)
// at either; nullptr where it does nothing.
struct Worker
{
    void (BoxExportObject::*pass)() = nullptr;
    void (BoxExportObject::*atEnd)() = nullptr;

    bool isSet() const { return pass || atEnd; }
};
using Entry = SubtypeRegistry::Subtype<Worker>;

QUILL_CORE_EXPORT const QList<Entry>& subtypes();

} // namespace ExportRegistry
