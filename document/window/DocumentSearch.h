#pragma once

#include <QString>

#include "engine/BoxBaseObj.h"

class DocumentWindow;

// Finds a search term in a document's boxes and shows where it is: the edit sheet of the one
// box that holds it, a result window scrolled to it when that box is a results box, or a list
// in the log when several hold it. A document opened for a term (from the command line or
// over D-Bus) is searched once its window is up.
class DocumentSearch
{
public:
    // The boxes holding the term (case ignored), in the order of the box array: by title, by
    // a source box's URLs, by the text of a results box's kept results.
    static BoxList matchingBoxes(const BoxList& boxes, const QString& term);
    static bool boxMatches(const BoxBaseObj& box, const QString& term);

    // The search in the window's document.
    static void handleSpotlightSearchQuery(DocumentWindow& window, const QString& term);
    // Searches for the term once the window shows (at once when it already does).
    static void searchWhenShown(DocumentWindow* window, const QString& term);
};
