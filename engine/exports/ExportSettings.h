#pragma once

#include "engine/SettingsRows.h"
#include "engine/exports/BoxExportObject.h"

// The settings rows of each export subtype, each group named by its subtype's registry line
// (ExportRegistry.cpp); BoxExportObject::settingsTable() puts them together with the common
// rows. A new row takes the next place of the export's archive and the current version.
struct ExportSettings
{
    using Group = SettingsTable::Group<BoxExportObject::Field>;

    static const Group& files();
    static const Group& mysql();
    static const Group& appleScript();
    static const Group& postgres();
    static const Group& stdOut();
};
