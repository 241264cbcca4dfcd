#pragma once

#include "engine/sources/workers/URLFamilyWorker.h"

// URL List File: the URLs listed in a file, one a line.
class URLListFileSourceWorker : public URLFamilyWorker
{
public:
    std::optional<QVariantList> urls(BoxSourceObject& box) const override;
};
