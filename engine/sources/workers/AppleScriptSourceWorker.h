#pragma once

#include "engine/sources/workers/SourceWorker.h"

// AppleScript: the answer of the box's script.
class AppleScriptSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
