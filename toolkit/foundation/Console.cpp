/*
 * Builds one diagnostic line from its parts and hands it to the installed sink, or to standard
 * error when there is none. The log overloads escape control characters in the free text, not in
 * the class and method names, and pass the line to logRaw. That takes out passwords and calls
 * writeLine, the one place that outputs. The sink is a single value shared by the whole process.
 */
#include "toolkit/foundation/Console.h"

#include "toolkit/foundation/DirectionalText.h"
#include "toolkit/foundation/URLText.h"

#include <cstdio>

namespace {
Console::Sink& currentSink()
{
    // Built on first use, so a log call made while other static objects are being constructed
    // still finds a valid sink.
    static Console::Sink sink;
    return sink;
}

QLatin1StringView levelName(Console::Level level)
{
    switch (level) {
    case Console::Debug: return QLatin1StringView("DEBUG");
    case Console::Info: return QLatin1StringView("INFO");
    case Console::Warning: return QLatin1StringView("WARNING");
    // Leaves the switch for the return below it, so a value outside the enum also reads as ERROR.
    case Console::Error: break;
    }
    return QLatin1StringView("ERROR");
}
} // namespace

void Console::log(QAnyStringView className, QAnyStringView method, Level level, const QString& text)
{
    logRaw(className.toString() + u':' + method.toString() + u':' + levelName(level) + u':'
           + DirectionalText::escapeControlsInLine(text));
}

void Console::log(QAnyStringView className, QAnyStringView method, const QString& text)
{
    logRaw(className.toString() + u':' + method.toString() + u':'
           + DirectionalText::escapeControlsInLine(text));
}

void Console::log(QAnyStringView className, QAnyStringView method)
{
    logRaw(className.toString() + u':' + method.toString());
}

void Console::logRaw(const QString& text)
{
    writeLine(URLText::textWithoutPasswords(text));
}

void Console::writeLine(const QString& line)
{
    if (currentSink()) {
        currentSink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    // Written by byte count, so a NUL inside the line does not cut it short.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

Console::Sink Console::setSink(Sink sink)
{
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}
