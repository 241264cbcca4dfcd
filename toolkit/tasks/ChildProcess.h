#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

// A small POSIX layer under the command runners: one program started with vfork and exec and
// an argument list (no shell), its standard output and standard error on one pipe (or its
// standard error discarded) and, when asked, its standard input on another. Every descriptor is made with O_CLOEXEC so no
// other child inherits it; a pending SecretPipe is the one exception. The child is killed
// when this process ends, so none outlives the program.
class ChildProcess
{
public:
    enum class Input { Inherit, Pipe };
    enum class Errors { WithOutput, Discarded };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // environment: "NAME=value" entries, or none for this process's own.
    // On failure returns false with the reason in errorText; nothing is left open.
    bool start(const QString& path, const QStringList& arguments,
               const std::optional<QStringList>& environment, const QString& workingDirectory,
               Input input, QString* errorText, Errors errors = Errors::WithOutput);

    pid_t pid() const { return m_pid; }
    int inputFd() const { return m_inputFd; }
    int outputFd() const { return m_outputFd; }
    void closeInput();
    void closeOutput();

    // Reaps the child when it has ended; true while it runs.
    bool isRunning();
    // Reaped by isRunning() after it exited with status 0.
    bool exitedZero() const { return m_reaped && m_exitedZero; }
    // The status it exited with once reaped by isRunning(); -1 while it runs, when it was
    // ended by a signal, or when it was reaped by terminateAndWait().
    int exitStatus() const { return m_reaped ? m_exitStatus : -1; }
    // Waits up to the given time for the child to end on its own; true once it has.
    bool waitForExit(int milliseconds);
    // Ends the child when it still runs: SIGTERM, then SIGKILL after the grace period.
    // Waits for it in every case, so no zombie is left.
    void terminateAndWait(int graceMilliseconds = 1000);

    // The environment of this process with one entry set, in "NAME=value" form.
    static QStringList currentEnvironmentWith(const QString& name, const QString& value);
    // A writer to a pipe whose reader went away gets EPIPE instead of a fatal signal.
    static void ignoreSigpipe();

    // Descriptor helpers; they keep errno of a failure.
    static int fileFlags(int fd);
    static bool setFileFlags(int fd, int flags);
    static bool setNonBlocking(int fd);

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    bool m_exitedZero = false;
    int m_exitStatus = -1;
    int m_inputFd = -1;
    int m_outputFd = -1;
};
