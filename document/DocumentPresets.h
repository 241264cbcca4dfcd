#pragma once

#include <QStringList>

#include "engine/BoxBaseObj.h"

// What a document's menus do to the user's presets (ToolbarPresets): add a box's settings,
// delete the preset of a row of the presets table.
class DocumentPresets
{
public:
    // Adds the box's settings, passwords left out, under a new identifier; false, with a
    // line in the log, when there is no box, it has no settings or its kind has no presets.
    static bool add(const BoxPtr& box);
    // Deletes the preset of the row (-1: no row selected) and every preset with the same
    // settings; returns the identifiers removed.
    static QStringList deleteRow(int row);
};
