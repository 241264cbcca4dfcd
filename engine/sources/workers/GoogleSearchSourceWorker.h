#pragma once

#include <QString>

#include "engine/sources/workers/SourceWorker.h"

// Google Search: the search API's results, as the URLs to load or as their raw text.
class GoogleSearchSourceWorker : public SourceWorker
{
public:
    void start(BoxSourceObject& box) const override;

    // One search-API call for up to 10 results from start; the result text or null.
    static QString query(BoxSourceObject& box, int start, int maxResults);
    // Counts a query in the user defaults' count of the day, which a new day starts afresh.
    static void countQueryToday();
};
