#pragma once

#include "core/CoreExport.h"

#include <QAnyStringView>
#include <QString>

#include <functional>

// Developer diagnostics on standard error, one line each, in the shape
// "Class:method:LEVEL:text" (or "Class:method:text", "Class:method" where no level is said).
// Tests install a sink to capture them instead.
class QUILL_CORE_EXPORT Console
{
public:
    using Sink = std::function<void(const QString& line)>;
    enum Level { Debug, Info, Warning, Error };

    static void log(QAnyStringView className, QAnyStringView method, Level level,
                    const QString& text);
    static void log(QAnyStringView className, QAnyStringView method, const QString& text);
    static void log(QAnyStringView className, QAnyStringView method);
    // For the texts that are not in the class and method shape: writes them as they are.
    static void logRaw(const QString& line);
    // A line as a sink was given it (passwords already taken out), written again as it is.
    static void writeLine(const QString& line);

    // Replaces the sink; an empty sink restores standard error. Returns the previous one.
    static Sink setSink(Sink sink);
};
