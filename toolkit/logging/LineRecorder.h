#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QString>

#include <optional>

#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogPriority.h"

// Lines kept in the order they came: the user-log lines and the console lines of some work,
// to be written later, where that work would have written them.
class QUILL_CORE_EXPORT RecordedLines
{
public:
    struct Line
    {
        enum class Channel { Log, Console };
        Channel channel;
        // Absent for a log line posted without one (LogMessageSender::sendLogMessage).
        std::optional<LogPriority> priority;
        // A log line as it was asked to be posted; a console line as the console wrote it.
        QString text;
        bool operator==(const Line&) const = default;
    };

    const QList<Line>& lines() const { return m_lines; }
    bool isEmpty() const { return m_lines.isEmpty(); }
    void append(Line line) { m_lines.append(std::move(line)); }
    // Writes every line through the way it first took, in order: the lines come out as the
    // work would have written them then (a recorder living now records them again).
    void replay() const;

private:
    QList<Line> m_lines;
};

// While one lives, the lines that LogMessageSender is asked to post on its thread and every
// console line are recorded instead of written: for work done ahead of its place, whose
// lines are replayed at that place. The console has one sink for the whole program, so only
// work on the thread that writes the console may run under one.
class QUILL_CORE_EXPORT LineRecorder
{
public:
    LineRecorder();
    ~LineRecorder();
    LineRecorder(const LineRecorder&) = delete;
    LineRecorder& operator=(const LineRecorder&) = delete;

    // Ends the recording; answers what it recorded.
    RecordedLines finish();

    // Records the line when a recorder lives on this thread, and answers whether it did.
    static bool recordedLog(const QString& text, std::optional<LogPriority> priority);

private:
    RecordedLines m_lines;
    LineRecorder* m_outer;
    Console::Sink m_previousConsole;
    bool m_recording = true;
};
