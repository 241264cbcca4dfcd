#pragma once

#include "core/CoreExport.h"

#include <QString>

#include "engine/BoxBaseObj.h"

// The five kinds of box in the order of the tool palette's columns: making a box of a kind,
// the subtype and title a new one starts with, and a detached copy for the edit sheet.
namespace BoxKinds {

int count();
// An empty box of the type, or nullptr for a type that is no kind.
BoxPtr makeOfType(const QString& type);
// A new box of the palette's column with its kind's subtype and title, or nullptr.
BoxPtr makeForColumn(int column);
// The subtype a new box of the kind starts with; empty for a kind without subtypes.
QUILL_CORE_EXPORT QString newSubtype(const QString& type);
// A copy with the box's settings, rectangle and (for results) results, outside any document
// and without connections; nullptr for a type that is no kind.
QUILL_CORE_EXPORT BoxPtr detachedCopy(const BoxPtr& box);

} // namespace BoxKinds
