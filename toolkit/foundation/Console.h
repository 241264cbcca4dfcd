#pragma once

#include "core/CoreExport.h"

#include <QString>

#include <functional>

// Developer diagnostics: "Class:method:LEVEL:text" lines on standard error.
// Tests install a sink to capture them instead.
class QUILL_CORE_EXPORT Console
{
public:
    using Sink = std::function<void(const QString& line)>;

    static void log(const QString& className, const QString& method, const QString& level,
                    const QString& text);
    // Writes an already formed line.
    static void logLine(const QString& line);

    // Replaces the sink; an empty sink restores standard error. Returns the previous one.
    static Sink setSink(Sink sink);
};
