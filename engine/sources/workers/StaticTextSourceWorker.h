#pragma once

#include "engine/sources/workers/SourceWorker.h"

// Static Text: the box's text, passed on as it stands.
class StaticTextSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
