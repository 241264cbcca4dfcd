#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariantList>

class BoxDocument;
class QObject;

// What a results box asks for when it opens a result window. The box has already found the
// term, so the window only shows and marks what it is given.
struct QUILL_CORE_EXPORT ResultWindowRequest
{
    enum WindowType { Serial = 0, Parallel = 1 };

    BoxDocument* document = nullptr;
    QString sourceURL;
    int windowType = Serial;
    QString text; // Serial
    QVariantList array; // Parallel: one row per element
    QString term;
    // Serial: where the term was found (case ignored), or -1.
    qsizetype termPosition = -1;
    // Parallel: the row to select and scroll to, or -1.
    qsizetype rowToSelect = -1;
};

// The document layer's way of making result windows; the engine only declares it. Without an
// installed opener, a request is answered with a console line and no window.
class QUILL_CORE_EXPORT ResultsWindowOpener
{
public:
    virtual ~ResultsWindowOpener();
    // Makes and shows the window; returns its controller for the document to keep, or
    // nullptr when none was made.
    virtual QObject* openResultWindow(const ResultWindowRequest& request) = 0;

    // Not owned; nullptr uninstalls.
    static void install(ResultsWindowOpener* opener);
    static ResultsWindowOpener* installed();
    // Hands the request to the installed opener, or logs that none is there.
    static QObject* open(const ResultWindowRequest& request);
};
