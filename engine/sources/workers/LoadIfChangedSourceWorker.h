#pragma once

#include "engine/sources/workers/SourceWorker.h"

// Load If Changed: a page, only when its header or size differs from the last load.
class LoadIfChangedSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
