/*
 * Turns a request from the engine into a configured and visible result window, then selects the
 * row or term the request points at. The order is fixed: source, type and data go in before
 * showWindow, which builds the views from them, and the selection follows because the views do not
 * exist earlier.
 */
#include "document/resultwindows/ResultWindowOpening.h"

#include "document/resultwindows/ResultsWindowController.h"

#include "document/resultwindows/ResultTextView.h"

#include <QTableView>

QObject* ResultWindowOpening::openResultWindow(const ResultWindowRequest& request)
{
    auto* controller = new ResultsWindowController;
    controller->setResultSourceURL(request.sourceURL);
    if (request.windowType == ResultWindowRequest::Parallel) {
        controller->setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
        controller->setResultArray(request.array);
    } else {
        controller->setResultWindowType(ResultsWindowController::ResultWindowTypeSerial);
        controller->setResultString(request.text);
    }
    controller->showWindow();

    // A negative position or row means that there is nothing to select.
    if (ResultTextView* view = controller->textResultView(); view && request.termPosition >= 0)
        view->setSelection(request.termPosition, request.term.size());
    if (QTableView* table = controller->tableResultView(); table && request.rowToSelect >= 0) {
        table->selectRow(int(request.rowToSelect));
        table->scrollTo(table->model()->index(int(request.rowToSelect), 0));
    }
    return controller;
}

void ResultWindowOpening::installShared()
{
    // A static local is built once and keeps its address until the program exits, so the installed
    // pointer stays valid.
    static ResultWindowOpening opening;
    ResultsWindowOpener::install(&opening);
}
