#pragma once

#include <QVariantList>

#include <optional>

#include "engine/sources/workers/SourceWorker.h"

// A worker of the URL family: it gives the list of URLs the run loads, and the box starts a
// load for each of them.
class URLFamilyWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const final;

    // The list the run loads; std::nullopt on failure.
    virtual std::optional<QVariantList> urls(BoxSourceObject& box) const = 0;
};
