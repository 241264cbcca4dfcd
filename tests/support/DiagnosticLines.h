/*
 * Gathers two kinds of diagnostics side by side for a test: Console lines through a replaced sink,
 * and LogWindowMessage posts through an observer on the default notification center. Both
 * callbacks append to public lists that the test reads or clears between steps.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/logging/LogMessageSender.h"

// While alive: console lines as written, and prioritised log posts as "priority:text".
class DiagnosticLines
{
public:
    DiagnosticLines()
    {
        m_previousSink = Console::setSink([this](const QString& line) { console << line; });
        NotificationCenter& center = NotificationCenter::defaultCenter();
        m_observer = ObserverHandle(
            center, center.addObserver(LogWindowMessage, [this](const Notification& note) {
                const QVariantList line = note.object.toList();
                // Posts of another shape are passed over; a list of 3 and "x" is kept as "3:x".
                if (line.size() == 2)
                    log << line.at(0).toString() + QLatin1Char(':') + line.at(1).toString();
            }));
    }
    ~DiagnosticLines() { Console::setSink(m_previousSink); }
    // Both callbacks hold this, so the object must keep its address while they are registered.
    DiagnosticLines(const DiagnosticLines&) = delete;
    DiagnosticLines& operator=(const DiagnosticLines&) = delete;

    void clear()
    {
        console.clear();
        log.clear();
    }

    QStringList console;
    QStringList log;

private:
    Console::Sink m_previousSink;
    ObserverHandle m_observer;
};
