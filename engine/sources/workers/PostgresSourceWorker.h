#pragma once

#include "engine/sources/workers/SourceWorker.h"

// Postgres Query: the database plug-in's answer to the box's settings.
class PostgresSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
