/*
 * Records log notifications in one list in arrival order, which the query methods then filter or
 * copy without changing it.
 */
#include "tests/support/LogCapture.h"

#include <QVariantList>

LogCapture::LogCapture()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The callback holds this object's address, so the object must stay where it was built while
    // observing.
    m_observer = ObserverHandle(
        center,
        center.addObserver(QStringLiteral("LogWindowMessage"), [this](const Notification& note) {
            if (note.object.typeId() == QMetaType::QVariantList) {
                const QVariantList pair = note.object.toList();
                // value() tolerates a short list: an empty one is kept as priority 0 with empty
                // text, not as bare.
                m_lines.append({pair.value(0).toInt(), pair.value(1).toString()});
            } else {
                m_lines.append({Bare, note.object.toString()});
            }
        }));
}

QStringList LogCapture::texts() const
{
    QStringList out;
    for (const Line& line : m_lines)
        out << line.text;
    return out;
}

QStringList LogCapture::bareLines() const
{
    QStringList out;
    for (const Line& line : m_lines) {
        if (line.priority == Bare)
            out << line.text;
    }
    return out;
}

QList<LogCapture::Line> LogCapture::prioritisedLines() const
{
    QList<Line> out;
    for (const Line& line : m_lines) {
        if (line.priority != Bare)
            out << line;
    }
    return out;
}

bool LogCapture::contains(const QString& fragment) const
{
    // Case matters; an empty fragment matches as soon as one line is recorded.
    for (const Line& line : m_lines) {
        if (line.text.contains(fragment))
            return true;
    }
    return false;
}
