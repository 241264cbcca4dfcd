#pragma once

#include "engine/sources/workers/SourceWorker.h"

// SOAP: the answer of one call to the box's endpoint.
class SOAPSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
