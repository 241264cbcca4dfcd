#pragma once

#include "engine/sources/workers/URLFamilyWorker.h"

// URL Generator: a URL pattern with a part replaced by each number of a range or each line of a file.
class URLGeneratorSourceWorker : public URLFamilyWorker
{
public:
    std::optional<QVariantList> urls(BoxSourceObject& box) const override;
};
