#pragma once

#include "core/CoreExport.h"

#include <QString>

#include "app/launch/LogFile.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/logging/LogPriority.h"

#include <array>
#include <functional>

// The one consumer of log lines, without a window: prefixes their level word, keeps them in
// the log buffer, echoes them to standard error as asked and appends them to the log file when
// the defaults ask. The log window shows this buffer; a command-line run has only this.
class QUILL_CORE_EXPORT LogRecorder
{
public:
    // Buffer limit in characters.
    static constexpr qsizetype MaximumLength = 1048576;

    // Which log lines also go to standard error (a command-line run has no window).
    enum class ConsoleEcho { None, Errors, Everything };

    struct Level
    {
        LogPriority priority;
        const char* prefix;
        const char* title;
    };
    static const std::array<Level, 6>& levels();
    // "DEFAULT: " for a priority that has no level.
    static QString prefixForPriority(LogPriority priority);

    // What a window showing the buffer is told; without one every line is kept from
    // priority 1 on.
    struct View
    {
        std::function<int()> lowestShownLevel;
        std::function<void(const QString& added)> appended;
        std::function<void()> reset;
    };

    LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    void setView(View view) { m_view = std::move(view); }
    void setConsoleEcho(ConsoleEcho echo) { m_consoleEcho = echo; }

    void handleMessage(const Notification& note);
    void logMessageWithPriority(const QString& text, LogPriority priority);
    void logMessage(const QString& text);
    void logMessageWithoutAppending(const QString& text);
    void handleAppendLogFileMessage(const QString& text);
    void clear();
    const QString& theLog() const { return m_theLog; }
    // The log file's path as the defaults name it now.
    static QString logFilePath();

private:
    void echoToConsole(const QString& line, LogPriority priority) const;

    QString m_theLog;
    ConsoleEcho m_consoleEcho = ConsoleEcho::None;
    View m_view;
    LogFile m_logFile;
    ObserverHandle m_observer;
};
