#pragma once

#include "engine/sources/workers/SourceWorker.h"

// Expert URL: one GET or POST request built from the box's URL, arguments and header.
class ExpertURLSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
