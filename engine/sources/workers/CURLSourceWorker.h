#pragma once

#include "engine/sources/workers/SourceWorker.h"

// CURL: one page fetched by the curl program with the box's request settings.
class CURLSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
