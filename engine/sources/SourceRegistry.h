#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QVariantList>

#include <optional>

#include "engine/SubtypeRegistry.h"

class BoxSourceObject;

// The source's subtypes, in the order the subtype menu offers them. A subtype that is none of
// these names a plug-in.
namespace SourceRegistry {

// A URL-family worker gives the list of URLs the run loads (std::nullopt on failure); any
// other adds its data objects itself, or starts loads through doProcessArrayOfURLs.
struct Worker
{
    std::optional<QVariantList> (BoxSourceObject::*urls)() = nullptr;
    void (BoxSourceObject::*run)() = nullptr;

    bool isSet() const { return urls || run; }
};
using Entry = SubtypeRegistry::Subtype<Worker>;

QUILL_CORE_EXPORT const QList<Entry>& subtypes();

} // namespace SourceRegistry
