#pragma once

#include "engine/sources/workers/URLFamilyWorker.h"

// Links on Page: the web links of a page, made absolute.
class LinksOnPageSourceWorker : public URLFamilyWorker
{
public:
    std::optional<QVariantList> urls(BoxSourceObject& box) const override;
};
