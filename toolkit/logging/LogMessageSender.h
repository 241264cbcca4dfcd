#pragma once

#include "core/CoreExport.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/logging/LogPriority.h"

// Log-window notification names.
inline const QString LogWindowMessage = QStringLiteral("LogWindowMessage");
inline const QString WCKDocDoUpdateWindow = QStringLiteral("WCKDocDoUpdateWindow");
inline const QString WCKDocUpdateNoteSent = QStringLiteral("WCKDocUpdateNoteSent");
inline const QString WCKDocUpdateNoteReceived = QStringLiteral("WCKDocUpdateNoteReceived");

class AppControllerServices;

// The one channel to the user's log: every line becomes a "LogWindowMessage" notification.
// Also the run timer and the relay that hands out the application controller.
class QUILL_CORE_EXPORT LogMessageSender : public QObject
{
    Q_OBJECT
public:
    static LogMessageSender* sharedLogMessageSender();

    // The prioritised post. Static, so it serves as both the class and the instance form.
    static void sendLogMessageWithPriority(const QString& text, LogPriority priority);
    void sendLogMessage(const QString& text);

    void startTimer();
    void stopTimer();
    void stopTimerWithMessage(const QString& text);
    bool timerRunning() const { return m_timerRunning; }

    void sendDocUpdateUI();
    void sendDocUpdateNote(const QVariant& ignored = {});
    void handleUpdateLogMessage(const Notification& note);

    QObject* savedDocUpdateNoteObj() const { return m_savedDocUpdateNoteObj.data(); }
    void setSavedDocUpdateNoteObj(QObject* object) { m_savedDocUpdateNoteObj = object; }
    // The stored controller seen through its service interface (nullptr when none answered).
    AppControllerServices* appController() const;

    QDateTime startTime() const { return m_startTime; }
    void setStartTime(const QDateTime& time) { m_startTime = time; }

private:
    LogMessageSender();

    QDateTime m_startTime;
    bool m_timerRunning = false;
    QPointer<QObject> m_savedDocUpdateNoteObj;
    ObserverHandle m_observer;
};
