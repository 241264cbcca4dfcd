#pragma once

#include "engine/results/ResultsWindowOpener.h"

// The windows behind the engine's requests for a result window: a results box that found a
// search term gets a text window with the term selected, or a table with its row selected.
class ResultWindowOpening : public ResultsWindowOpener
{
public:
    QObject* openResultWindow(const ResultWindowRequest& request) override;

    // Installs the one instance for the application's life.
    static void installShared();
};
