#pragma once

#include "engine/SettingsRows.h"
#include "engine/sources/BoxSourceObject.h"

// The settings rows of each source subtype, each group named by its subtype's registry line
// (SourceRegistry.cpp); BoxSourceObject::settingsTable() puts them together with the common
// rows. A new row takes the next place of the source's archive and the current version.
struct SourceSettings
{
    using Group = SettingsTable::Group<BoxSourceObject::Field>;

    static const Group& urlList();
    static const Group& urlListFile();
    static const Group& urlGenerator();
    static const Group& directory();
    static const Group& googleSearch();
    static const Group& expertURL();
    static const Group& unixCommand();
    static const Group& mysql();
    static const Group& linksOnPage();
    static const Group& asciiArt();
    static const Group& curl();
    static const Group& staticText();
    static const Group& appleScript();
    static const Group& soap();
    static const Group& loadIfChanged();
    static const Group& yubNub();
    static const Group& postgres();
};
