#pragma once

#include "core/CoreExport.h"

#include "toolkit/foundation/archive/StyledText.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The few services of the core that need the graphics library at run time. The desktop side
// installs them at start (installDesktopHooks() in toolkit/gui); a command-line run that never
// loads that library leaves them empty, and each caller then fails with a logged error.
struct QUILL_CORE_EXPORT DesktopHooks
{
    // The text of the HTML as rendered (TagMan::decodeHTMLEntities).
    std::function<QString(const QString& html)> decodeHTMLEntities;
    // An image as styled text (EggMan::imageURLToAttributedStringUsingSettings).
    std::function<std::optional<StyledText>(const QVariantMap& settings)> imageToStyledText;

    // Replaces the installed hooks; an empty DesktopHooks removes them.
    static void install(const DesktopHooks& hooks);
    // A copy of the installed hooks, safe to call from any thread.
    static DesktopHooks installed();
};
