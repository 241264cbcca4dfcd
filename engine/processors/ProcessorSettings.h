#pragma once

#include "engine/SettingsRows.h"
#include "engine/processors/BoxProcessorObject.h"

// The settings rows of each processor subtype, each group named by its subtype's registry
// line (ProcessorRegistry.cpp); BoxProcessorObject::settingsTable() puts them together. A new
// row takes the next place of the processor's archive and the current version.
struct ProcessorSettings
{
    using Group = SettingsTable::Group<BoxProcessorObject::Field>;

    static const Group& findReplace();
    static const Group& textBetween();
    static const Group& textNear();
    static const Group& unixCmd();
    static const Group& strip();
    static const Group& regex();
    static const Group& concatenate();
    static const Group& table();
    static const Group& wrap();
    static const Group& fixLinks();
    static const Group& unifyLinefeeds();
    static const Group& excerpt();
    static const Group& splitJoin();
    static const Group& summarize();
    static const Group& htmlEntities();
    static const Group& xpath();
    static const Group& conditional();
    static const Group& filterTag();
};
