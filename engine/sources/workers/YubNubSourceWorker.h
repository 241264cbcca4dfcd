#pragma once

#include "engine/sources/workers/SourceWorker.h"

// YubNub: the page the web-command service answers for the box's command.
class YubNubSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
