/*
 * Answers the box's stored URL array as it stands, without checks.
 */
#include "engine/sources/workers/URLListSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"

std::optional<QVariantList> URLListSourceWorker::urls(BoxSourceObject& box) const
{
    return box.urlArray();
}
