#pragma once

#include "engine/sources/workers/SourceWorker.h"

// ASCII Art: an image drawn as styled text by the desktop's renderer.
class ASCIIArtSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
