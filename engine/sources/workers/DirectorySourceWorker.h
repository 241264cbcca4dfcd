#pragma once

#include "engine/sources/workers/URLFamilyWorker.h"

// Directory of Files: the files of a folder (and of its subfolders), as file URLs.
class DirectorySourceWorker : public URLFamilyWorker
{
public:
    // Never std::nullopt: a folder that gives nothing gives an empty list.
    std::optional<QVariantList> urls(BoxSourceObject& box) const override;
};
