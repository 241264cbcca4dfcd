#pragma once

#include "engine/BoxBaseObj.h"

// What a document read for a command-line run needs beyond the engine, told from its boxes
// by the subtype registries of the kinds: plug-ins (a source whose subtype names one, the
// subtypes that need a module) and the desktop's application object (subtypes whose work
// draws text or images with the interface library).
struct RunNeeds
{
    bool plugins = false;
    bool desktop = false;

    static RunNeeds of(const BoxList& boxes);
};
