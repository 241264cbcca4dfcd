#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "toolkit/foundation/NotificationCenter.h"

// Observes "LogWindowMessage" on the default center while alive. A prioritised post
// ([priority, text]) is kept with its priority; a bare line gets priority -1.
class LogCapture
{
public:
    struct Line
    {
        int priority;
        QString text;
        bool operator==(const Line&) const = default;
    };
    static constexpr int Bare = -1;

    LogCapture();

    const QList<Line>& lines() const { return m_lines; }
    // Every text in posting order, whatever its form.
    QStringList texts() const;
    QStringList bareLines() const;
    QList<Line> prioritisedLines() const;
    // True when some text contains the fragment.
    bool contains(const QString& fragment) const;
    void clear() { m_lines.clear(); }

private:
    QList<Line> m_lines;
    ObserverHandle m_observer;
};
