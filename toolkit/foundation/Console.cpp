#include "toolkit/foundation/Console.h"

#include "toolkit/foundation/URLText.h"

#include <cstdio>

namespace {
Console::Sink& currentSink()
{
    static Console::Sink sink;
    return sink;
}
} // namespace

void Console::log(const QString& className, const QString& method, const QString& level,
                  const QString& text)
{
    logLine(className + u':' + method + u':' + level + u':' + text);
}

void Console::logLine(const QString& text)
{
    const QString line = URLText::textWithoutPasswords(text);
    if (currentSink()) {
        currentSink()(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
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
