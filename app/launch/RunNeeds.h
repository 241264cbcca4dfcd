#pragma once

#include "engine/BoxBaseObj.h"

#include <QString>

#include <functional>

// What a document read for a command-line run needs beyond the engine, told from its boxes:
// plug-ins (a source whose subtype names one, the database plug-in's boxes) and the desktop's
// application object (boxes whose work draws text or images with the interface library).
struct RunNeeds
{
    bool plugins = false;
    bool desktop = false;

    // One kind of box with a need: its type, its subtype (empty for any) and, when the
    // subtype alone does not decide, a test of the box.
    struct Rule
    {
        QString type;
        QString subtype;
        std::function<bool(const BoxBaseObj&)> when;
    };
    // The boxes that run only inside the desktop module; extend this table when a box comes
    // to need the interface library (or no longer does).
    static const QList<Rule>& desktopRules();
    // Boxes that ask a plug-in by name, beside the sources whose subtype is no built-in one.
    static const QList<Rule>& pluginRules();
    // The source subtypes the engine runs itself; any other names a plug-in.
    static const QStringList& builtInSourceSubtypes();

    static RunNeeds of(const BoxList& boxes);
};
