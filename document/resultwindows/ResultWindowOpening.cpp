#include "document/resultwindows/ResultWindowOpening.h"

#include "document/resultwindows/ResultsWindowController.h"

#include <QPlainTextEdit>
#include <QTableView>
#include <QTextCursor>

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

    if (QPlainTextEdit* view = controller->textResultView(); view && request.termPosition >= 0) {
        QTextCursor cursor(view->document());
        cursor.setPosition(int(request.termPosition));
        cursor.setPosition(int(request.termPosition + request.term.size()), QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
    }
    if (QTableView* table = controller->tableResultView(); table && request.rowToSelect >= 0) {
        table->selectRow(int(request.rowToSelect));
        table->scrollTo(table->model()->index(int(request.rowToSelect), 0));
    }
    return controller;
}

void ResultWindowOpening::installShared()
{
    static ResultWindowOpening opening;
    ResultsWindowOpener::install(&opening);
}
