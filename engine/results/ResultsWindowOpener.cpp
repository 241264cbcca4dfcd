/*
 * Keeps one process-wide pointer to the maker of result windows and forwards requests to it; a
 * later install() replaces the earlier one. The pointer is borrowed, so an opener has to be
 * uninstalled before it is destroyed.
 */
#include "engine/results/ResultsWindowOpener.h"

#include "toolkit/foundation/Console.h"

namespace {
ResultsWindowOpener* g_opener = nullptr;
}

ResultsWindowOpener::~ResultsWindowOpener() = default;

void ResultsWindowOpener::install(ResultsWindowOpener* opener)
{
    g_opener = opener;
}

ResultsWindowOpener* ResultsWindowOpener::installed()
{
    return g_opener;
}

QObject* ResultsWindowOpener::open(const ResultWindowRequest& request)
{
    if (!g_opener) {
        Console::log(QStringLiteral("ResultsWindowOpener"), QStringLiteral("open"), Console::Debug,
                     QStringLiteral("no result windows here, not opening one for ")
                         + request.sourceURL);
        return nullptr;
    }
    return g_opener->openResultWindow(request);
}
