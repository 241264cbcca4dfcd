#pragma once

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

// The document the runs open, and the folder their screenshots stay in.
inline const QString kSample = QStringLiteral(QUILL_SOURCE_DIR "/examples/sample.quill");
inline const QString kShots = QStringLiteral(QUILL_BINARY_DIR "/screenshots");

// A private X server for the life of the test and the tools that drive it: real input
// through XTEST (xdotool) and screenshots of one window (ImageMagick's import).
class XvfbSession
{
public:
    XvfbSession();
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool isRunning() const;
    QString display() const { return m_display; }
    QString error() const { return m_error; }
    // The environment of a program on this display.
    QProcessEnvironment
    environment(const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) const;
    // The environment of the program under test on this display: a private home (its
    // configuration and data folders inside), the local reachability host, no leak check
    // (the tests end the program by a signal), no session bus.
    QProcessEnvironment programEnvironment(const QString& home) const;

    // Runs a tool on the display and answers its standard output; empty when it fails.
    QString run(const QString& program, const QStringList& arguments, int timeoutMs = 30000) const;
    // The visible windows whose title matches the pattern, waiting up to the time-out for one.
    QStringList waitForWindows(const QString& titlePattern, int timeoutMs) const;
    QStringList visibleWindows(const QString& titlePattern) const;
    // The program's visible windows, untitled ones (the questions) included.
    QStringList programWindows(const QProcess& program) const;
    // A window of the program that was not among the ones before, waiting up to the
    // time-out; empty when none came.
    QString waitForNewWindow(const QProcess& program, const QStringList& before,
                             int timeoutMs = 15000) const;
    // One window's contents ("root": the whole screen), also written to the file.
    QImage screenshot(const QString& windowId, const QString& file) const;
    // Screenshots taken again until one passes the check or the time-out has passed; the
    // last one. Painting takes its time on a loaded machine: a test waits for what it checks.
    QImage screenshotWhen(const QString& windowId, const QString& file,
                          const std::function<bool(const QImage&)>& ready,
                          int timeoutMs = 20000) const;
    // Whether the image shows more than one colour: the window has been painted.
    static bool isPainted(const QImage& image);
    // The window's frame on the screen, from the X server itself (no window manager: no
    // decoration); an empty rectangle when it is not there.
    QRect geometry(const QString& windowId) const;
    // Waits for the window's title to hold the text (or no longer to); whether it came.
    bool waitForTitle(const QString& windowId, const QString& text, bool holds,
                      int timeoutMs = 20000) const;
    // Waits for the splash to close: it stays above every other window until start-up ends,
    // covering what a click or a screenshot is meant for.
    bool waitForSplashToClose(int timeoutMs = 30000) const;
    // Waits for the condition up to the time-out; whether it came.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);
    // Waits for the file to be written after the time; whether it was. The program saves
    // through a rename, so a newer file is a whole one.
    static bool waitForNewerFile(const QString& path, const QDateTime& before,
                                 int timeoutMs = 15000);

    // The program under test with a private home, whose defaults ask for no log window (it
    // would cover the documents): started with the arguments, it answers the one window whose
    // title matches, moved and sized (there is no window manager) once the splash has gone;
    // empty when no such window came.
    QString startProgram(QProcess& program, const QStringList& arguments, const QString& home,
                         const QString& titlePattern, QPoint at, QSize size) const;
    // The home's defaults ask for no log window at start-up: it would cover the other windows
    // (an opened document keeps the program reachable).
    static void askForNoLogWindow(const QString& home);
    // Stores the values in the home's defaults, as the program reads them at its start.
    static void writeDefaults(const QString& home, const QVariantMap& values);
    // Starts the program in the home's environment, without waiting for a window.
    bool launchProgram(QProcess& program, const QStringList& arguments, const QString& home) const;
    // Ends a program started so, killing it when it does not go.
    static void stopProgram(QProcess& program);

private:
    QString m_display;
    QString m_error;
    std::unique_ptr<QProcess> m_server;
};
