/*
 * Turns log requests into notifications, times one run at a time and remembers the object that
 * answers a document-update request. Both send methods offer the line to LineRecorder first and
 * post only when no recorder took it. sendDocUpdateNote announces this object, and a later
 * WCKDocUpdateNoteReceived notification delivers the object that appController casts.
 */
#include "toolkit/logging/LogMessageSender.h"

#include "toolkit/logging/LineRecorder.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/plugins/AppControllerServices.h"

LogMessageSender* LogMessageSender::sharedLogMessageSender()
{
    static LogMessageSender* instance = new LogMessageSender(); // never released
    return instance;
}

LogMessageSender::LogMessageSender() : m_startTime(QDateTime::currentDateTime())
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_observer = ObserverHandle(
        center, center.addObserver(WCKDocUpdateNoteReceived, [this](const Notification& note) {
            handleUpdateLogMessage(note);
        }));
}

void LogMessageSender::sendLogMessageWithPriority(const QString& text, LogPriority priority)
{
    // Every line reaches the window, the log file and standard error from here.
    if (LineRecorder::recordedLog(text, priority))
        return;
    // The payload is a list of number and text, whereas sendLogMessage posts a bare string, so an
    // observer can tell the two forms apart by type.
    const QVariantList line{QVariant(int(priority)), QVariant(URLText::textWithoutPasswords(text))};
    NotificationCenter::defaultCenter().post(LogWindowMessage, QVariant(line));
}

void LogMessageSender::sendLogMessage(const QString& text)
{
    // The recorder keeps the text as given; a replay comes back through this method, where
    // textWithoutPasswords is then applied.
    if (LineRecorder::recordedLog(text, std::nullopt))
        return;
    NotificationCenter::defaultCenter().post(LogWindowMessage,
                                             QVariant(URLText::textWithoutPasswords(text)));
}

void LogMessageSender::startTimer()
{
    // A second start leaves the running timer and its start time alone.
    if (m_timerRunning) {
        sendLogMessage(QStringLiteral("Log-ErrorOneTimer"));
        return;
    }
    m_timerRunning = true;
    m_startTime = QDateTime::currentDateTime();
}

void LogMessageSender::stopTimer()
{
    if (!m_timerRunning) {
        sendLogMessage(QStringLiteral("Log-ErrorNoTimer"));
        return;
    }
    // This is wall-clock time, so 2500 ms gives 2.5. If the clock was set back during the run the
    // difference is negative, and its sign is dropped below.
    const double elapsed = double(m_startTime.msecsTo(QDateTime::currentDateTime())) / 1000.0;
    m_timerRunning = false;
    sendLogMessage(cocoaFormat(StringTable::localizedString(QStringLiteral("Log-RunTime")),
                               {QVariant(elapsed < 0 ? -elapsed : elapsed)}));
}

void LogMessageSender::stopTimerWithMessage(const QString& text)
{
    sendLogMessage(text);
    stopTimer();
}

void LogMessageSender::sendDocUpdateUI()
{
    NotificationCenter::defaultCenter().post(WCKDocDoUpdateWindow);
}

void LogMessageSender::sendDocUpdateNote(const QVariant&)
{
    NotificationCenter::defaultCenter().post(WCKDocUpdateNoteSent,
                                             QVariant::fromValue<QObject*>(this));
}

void LogMessageSender::handleUpdateLogMessage(const Notification& note)
{
    setSavedDocUpdateNoteObj(note.objectPointer());
}

AppControllerServices* LogMessageSender::appController() const
{
    // The pointer is guarded, so a destroyed controller gives nullptr, as does an object of
    // another type.
    return qobject_cast<AppControllerServices*>(m_savedDocUpdateNoteObj.data());
}
