#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/launch/LogRecorder.h"

#include <functional>

class QComboBox;
class QMenuBar;
class QPlainTextEdit;
class QWidget;

// The log window: shows the log recorder's buffer and filters what it keeps by the chosen
// level. The window is made the first time it is shown; everything else works without it.
class LogWindowController : public QObject
{
    Q_OBJECT
public:
    // Window buffer limit in characters.
    static constexpr qsizetype LOG_WINDOW_MAXIMUM_LENGTH = LogRecorder::MaximumLength;

    using ConsoleEcho = LogRecorder::ConsoleEcho;

    explicit LogWindowController(QObject* parent = nullptr);
    ~LogWindowController() override;

    void handleMessage(const Notification& note) { m_recorder.handleMessage(note); }
    void logMessageWithPriority(const QString& text, LogPriority priority)
    {
        m_recorder.logMessageWithPriority(text, priority);
    }
    void logMessage(const QString& text) { m_recorder.logMessage(text); }
    void logMessageWithoutAppending(const QString& text)
    {
        m_recorder.logMessageWithoutAppending(text);
    }
    void handleAppendLogFileMessage(const QString& text)
    {
        m_recorder.handleAppendLogFileMessage(text);
    }
    void updateUI();

    // Shows the window, making it first when needed.
    void showWindow();
    // The window; made (and loaded) on first use.
    QWidget* window();
    bool isWindowLoaded() const { return !m_window.isNull(); }

    void doHandleLogLevelPopUp();
    void doClearLogWindow();
    void doSelectAll();
    void doCopyLogWindowSelectionToFindPasteboard();
    void selectAll(const QString& sender);

    void setConsoleEcho(ConsoleEcho echo) { m_recorder.setConsoleEcho(echo); }
    // Fills the window's menu bar when the window is made (the application's menus).
    void setMenuInstaller(std::function<void(QMenuBar*)> installer)
    {
        m_menuInstaller = std::move(installer);
    }
    const QString& theLog() const { return m_recorder.theLog(); }
    // The lowest priority shown: the selected pop-up item's tag, 0 before the window loads.
    int selectedLevel() const;
    // The log file's path as the defaults name it now.
    static QString logFilePath() { return LogRecorder::logFilePath(); }
    // The level pop-up and text view, for tests and the window's own wiring.
    QComboBox* logLevelPopUpButton() const { return m_logLevelPopUpButton; }
    QPlainTextEdit* logTextView() const { return m_logTextView; }

private:
    void loadWindow();
    void windowDidLoad();
    void appendToView(const QString& text);

    LogRecorder m_recorder;
    QPointer<QWidget> m_window;
    QComboBox* m_logLevelPopUpButton = nullptr;
    QPlainTextEdit* m_logTextView = nullptr;
    std::function<void(QMenuBar*)> m_menuInstaller;
};
