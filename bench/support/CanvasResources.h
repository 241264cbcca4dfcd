#pragma once
// The build's resource folder for benchmarks that draw the canvas, as the program finds its
// own beside itself. Without it every box draws the missing-icon fallback and formats a log
// line, which is not what a user's canvas costs; so a missing icon fails the benchmark.
#include <QString>

#include <benchmark/benchmark.h>

#include "document/canvas/CanvasIcons.h"
#include "toolkit/foundation/StringTable.h"

namespace bench {

inline bool useCanvasResources(benchmark::State& state)
{
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));
    CanvasIcons icons;
    QStringList names{QStringLiteral("WarningBadge")};
    for (const auto& [key, name] : CanvasIcons::iconSet())
        names.append(name);
    for (const QString& name : names) {
        if (!icons.naturalSize(name).isValid()) {
            const QByteArray why = "no icon " + name.toUtf8() + " in " QUILL_RESOURCE_DIR;
            state.SkipWithError(why.constData());
            return false;
        }
    }
    return true;
}

} // namespace bench
