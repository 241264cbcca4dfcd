/*
 * Captures log and console lines in one ordered list, which replay can write out later. Recorders
 * nest through a per-thread pointer: the constructor saves the previous recorder and console sink,
 * and finish puts both back, so nested recorders must end in reverse order of construction.
 */
#include "toolkit/logging/LineRecorder.h"

#include "toolkit/logging/LogMessageSender.h"

#include <utility>

namespace {

thread_local LineRecorder* t_recorder = nullptr;

} // namespace

void RecordedLines::replay() const
{
    for (const Line& line : m_lines) {
        if (line.channel == Line::Channel::Console)
            Console::writeLine(line.text);
        else if (line.priority)
            LogMessageSender::sendLogMessageWithPriority(line.text, *line.priority);
        else
            LogMessageSender::sharedLogMessageSender()->sendLogMessage(line.text);
    }
}

LineRecorder::LineRecorder()
    : m_outer(t_recorder), m_previousConsole(Console::setSink([this](const QString& line) {
          m_lines.append({RecordedLines::Line::Channel::Console, std::nullopt, line});
      }))
{
    t_recorder = this;
}

LineRecorder::~LineRecorder()
{
    finish();
}

RecordedLines LineRecorder::finish()
{
    // Restoring happens once: after an explicit finish, the destructor's call skips this block and
    // returns an empty list.
    if (m_recording) {
        m_recording = false;
        t_recorder = m_outer;
        Console::setSink(std::move(m_previousConsole));
    }
    return std::exchange(m_lines, {});
}

bool LineRecorder::recordedLog(const QString& text, std::optional<LogPriority> priority)
{
    if (!t_recorder)
        return false;
    t_recorder->m_lines.append({RecordedLines::Line::Channel::Log, priority, text});
    return true;
}
