#pragma once

#include "engine/sources/workers/SourceWorker.h"

// MySQL Query: the mysql client's answer to the box's query, as text or rows of fields.
class MySQLSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;
};
