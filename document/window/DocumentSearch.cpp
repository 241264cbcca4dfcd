/*
 * Finds which boxes hold a search term and picks how to show them by the number of matches. With
 * none it logs an error; with one it opens that box's results or edit sheet; with several it lists
 * them in the log. A window that is not yet visible gets a helper object that listens for its
 * first show event and runs the same search from a zero timer.
 */
#include "document/window/DocumentSearch.h"

#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "document/window/DocumentWindow.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Waits for the window's first show, then searches once the event loop has laid it out.
class SearchWhenShown : public QObject
{
public:
    SearchWhenShown(DocumentWindow* window, const QString& term)
        : QObject(window), m_window(window), m_term(term)
    {
        // The window is also this object's parent, so a window destroyed before it ever shows
        // takes the waiting search with it.
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            // The filter goes before the timer is set, so a second show event cannot start a
            // second search.
            m_window->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                if (m_window)
                    DocumentSearch::handleSpotlightSearchQuery(*m_window, m_term);
                deleteLater();
            });
        }
        // The event is only observed; false lets the window handle its show as usual.
        return false;
    }

private:
    QPointer<DocumentWindow> m_window;
    QString m_term;
};

} // namespace

bool DocumentSearch::boxMatches(const BoxBaseObj& box, const QString& term)
{
    // Every text holds the empty string; a search for nothing finds nothing, as the results
    // box's own search already has it.
    if (term.isEmpty())
        return false;
    if (box.title().contains(term, Qt::CaseInsensitive))
        return true;
    // For a source box the URLs settle the answer once the title has failed; its other settings
    // are not searched.
    if (const auto* source = dynamic_cast<const BoxSourceObject*>(&box))
        return source->stringFoundInURLs(term);
    if (const auto* results = dynamic_cast<const BoxResultObject*>(&box))
        return results->resultsAsString().contains(term, Qt::CaseInsensitive);
    return false;
}

BoxList DocumentSearch::matchingBoxes(const BoxList& boxes, const QString& term)
{
    BoxList matches;
    for (const BoxPtr& box : boxes) {
        // Null entries in the box array are skipped, because boxMatches takes a reference.
        if (box && boxMatches(*box, term))
            matches.push_back(box);
    }
    return matches;
}

void DocumentSearch::handleSpotlightSearchQuery(DocumentWindow& window, const QString& term)
{
    MyDocument* document = window.document();
    if (!document)
        return;
    const BoxList matches = matchingBoxes(document->mySetOfBoxObjects(), term);
    if (matches.empty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Search term (%@) not found in this document."), {term}),
            LogPriority::Error);
        return;
    }
    if (matches.size() == 1) {
        const BoxPtr match = matches.front();
        if (auto results = std::dynamic_pointer_cast<BoxResultObject>(match)) {
            results->setMyDocument(document);
            results->handleSearchResults(term);
            return;
        }
        window.raise();
        window.activateWindow();
        // The sheet request below names no box, so the match is made the selection first.
        window.myWickleView()->setCurrentlySelectedBoxObject(match);
        document->raiseEditSheetOnWindow();
        return;
    }
    const int count = int(matches.size());
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Spotlight search term (\"%@\") found in %d objects in this document."),
            {term, count}),
        LogPriority::Quiet);
    for (const BoxPtr& match : matches)
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Search term (%@) in object \"%@\""),
                        {term, match->title()}),
            LogPriority::Info);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral(
                "Please check the %d objects listed to find your search term (\"%@\") in use"),
            {count, term}),
        LogPriority::Info);
}

void DocumentSearch::searchWhenShown(DocumentWindow* window, const QString& term)
{
    if (!window)
        return;
    if (window->isVisible()) {
        // The window is the timer's context object: if it is destroyed before the timer fires, the
        // call is dropped and the captured pointer is not used.
        QTimer::singleShot(0, window,
                           [window, term] { handleSpotlightSearchQuery(*window, term); });
        return;
    }
    // Nothing needs to keep this pointer: the helper belongs to the window and deletes itself
    // after its search.
    new SearchWhenShown(window, term);
}
