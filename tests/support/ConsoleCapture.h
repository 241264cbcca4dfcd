#pragma once

#include <QString>
#include <QStringList>

#include "toolkit/foundation/Console.h"

// Collects every Console line while alive, instead of writing them to standard error.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    // True when some line contains the fragment.
    bool contains(const QString& fragment) const;
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
    Console::Sink m_previous;
};
