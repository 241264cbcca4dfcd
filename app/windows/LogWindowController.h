#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "toolkit/foundation/NotificationCenter.h"

#include <functional>

class QComboBox;
class QMenuBar;
class QPlainTextEdit;
class QWidget;

// The one consumer of log lines: filters them by the chosen level, prefixes their level word,
// keeps them in a buffer shown by the log window and appends them to the log file when the
// defaults ask. The window is made the first time it is shown; everything else works without
// it, also in a command-line run.
class LogWindowController : public QObject
{
    Q_OBJECT
public:
    // Window buffer limit in characters.
    static constexpr qsizetype LOG_WINDOW_MAXIMUM_LENGTH = 1048576;

    // Which log lines also go to standard error (a command-line run has no window).
    enum class ConsoleEcho { None, Errors, Everything };

    explicit LogWindowController(QObject* parent = nullptr);
    ~LogWindowController() override;

    void handleMessage(const Notification& note);
    void logMessageWithPriority(const QString& text, int priority);
    void logMessage(const QString& text);
    void logMessageWithoutAppending(const QString& text);
    void handleAppendLogFileMessage(const QString& text);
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

    void setConsoleEcho(ConsoleEcho echo) { m_consoleEcho = echo; }
    // Fills the window's menu bar when the window is made (the application's menus).
    void setMenuInstaller(std::function<void(QMenuBar*)> installer) { m_menuInstaller = std::move(installer); }
    const QString& theLog() const { return m_theLog; }
    // The lowest priority shown: the selected pop-up item's tag, 0 before the window loads.
    int selectedLevel() const;
    // The log file's path as the defaults name it now.
    static QString logFilePath();
    // The level pop-up and text view, for tests and the window's own wiring.
    QComboBox* logLevelPopUpButton() const { return m_logLevelPopUpButton; }
    QPlainTextEdit* logTextView() const { return m_logTextView; }

private:
    void loadWindow();
    void windowDidLoad();
    void echoToConsole(const QString& line, int priority) const;
    void appendToView(const QString& text);

    QString m_theLog;
    QPointer<QWidget> m_window;
    QComboBox* m_logLevelPopUpButton = nullptr;
    QPlainTextEdit* m_logTextView = nullptr;
    ConsoleEcho m_consoleEcho = ConsoleEcho::None;
    ObserverHandle m_observer;
    std::function<void(QMenuBar*)> m_menuInstaller;
};
