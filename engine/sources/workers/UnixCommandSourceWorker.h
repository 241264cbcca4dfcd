#pragma once

#include "engine/sources/workers/SourceWorker.h"

// UNIX Command: the output of a program run with the box's arguments.
class UnixCommandSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
