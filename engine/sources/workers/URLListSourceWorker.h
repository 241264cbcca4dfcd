#pragma once

#include "engine/sources/workers/URLFamilyWorker.h"

// URL List: the box's own list of URLs.
class URLListSourceWorker : public URLFamilyWorker
{
public:
    std::optional<QVariantList> urls(BoxSourceObject& box) const override;
};
