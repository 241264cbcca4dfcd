#include "toolkit/tasks/ChildProcess.h"

#include "toolkit/tasks/SecretPipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kInputPipeBytes = 1 << 20;

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Keeps the bytes alive for the argv/envp arrays handed to execve.
struct CStringArray
{
    std::vector<QByteArray> storage;
    std::vector<char*> pointers;

    explicit CStringArray(const QStringList& items)
    {
        storage.reserve(items.size());
        for (const QString& item : items)
            storage.push_back(item.toLocal8Bit());
        for (QByteArray& bytes : storage)
            pointers.push_back(bytes.data());
        pointers.push_back(nullptr);
    }
    char** data() { return pointers.data(); }
};

struct ChildSetup
{
    const char* program;
    char** argv;
    char** envp;
    const char* directory; // nullptr: stay where we are
    int input; // -1: inherit
    int output;
    int errors; // -1: standard error goes with the output
    int secret; // -1: none; else kept open under its own number
    int errorPipe;
    pid_t parent;
};

// In the child until it execs: wire the descriptors, reset signals, tie its life to ours,
// exec. Reports a failure's errno on the error pipe.
[[noreturn]] void execChild(const ChildSetup& setup)
{
    const auto failed = [&] {
        const int error = errno;
        ssize_t ignored = ::write(setup.errorPipe, &error, sizeof error);
        (void)ignored;
        _exit(127);
    };
    // Killed with us, so no child goes on after the program has gone; a parent that went
    // before this line was reached would leave us orphaned already.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        failed();
    if (getppid() != setup.parent)
        _exit(127);
    // Default handling: no handler of ours may run here, on our memory, once signals are
    // unblocked, and our ignored SIGPIPE would otherwise be inherited.
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_DFL
            && (current.sa_handler != SIG_IGN || signal == SIGPIPE || signal == SIGTERM
                || signal == SIGINT))
            sigaction(signal, &standard, nullptr);
    }
    if (setup.input >= 0 && dup2(setup.input, STDIN_FILENO) < 0)
        failed();
    if (dup2(setup.output, STDOUT_FILENO) < 0
        || dup2(setup.errors >= 0 ? setup.errors : setup.output, STDERR_FILENO) < 0)
        failed();
    if (setup.secret >= 0 && fcntl(setup.secret, F_SETFD, 0) != 0)
        failed();
    if (setup.directory && chdir(setup.directory) != 0)
        failed();
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    pthread_sigmask(SIG_SETMASK, &emptyMask, nullptr);
    execve(setup.program, setup.argv, setup.envp);
    failed();
    _exit(127);
}

// vfork, not fork: the child borrows our memory until it execs, so starting it costs the same
// whatever our heap holds, and our pages take no copy-on-write faults afterwards. A function
// of its own, so that nothing of a caller's frame lives across the vfork.
[[gnu::noinline]] pid_t vforkAndExec(const ChildSetup& setup)
{
    const pid_t pid = vfork();
    if (pid == 0)
        execChild(setup);
    return pid;
}

// Every signal stays blocked while the child runs on our memory; it unblocks them itself
// once it has reset their handlers.
pid_t startChild(const ChildSetup& setup)
{
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = vforkAndExec(setup);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return pid;
}

void sleepMilliseconds(int ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

} // namespace

ChildProcess::~ChildProcess()
{
    closeInput();
    closeOutput();
    if (m_pid > 0 && !m_reaped)
        terminateAndWait();
}

void ChildProcess::ignoreSigpipe()
{
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

bool ChildProcess::start(const QString& path, const QStringList& arguments,
                         const std::optional<QStringList>& environment,
                         const QString& workingDirectory, Input input, QString* errorText,
                         Errors errors)
{
    ignoreSigpipe();
    int outPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    int nullFd = -1;
    auto fail = [&](int error, const char* what) {
        for (int* fd : {&outPipe[0], &outPipe[1], &inPipe[0], &inPipe[1], &nullFd})
            closeFd(*fd);
        if (errorText)
            *errorText = QStringLiteral("%1: (%2) %3")
                             .arg(QString::fromLatin1(what))
                             .arg(error)
                             .arg(QString::fromLocal8Bit(std::strerror(error)));
        return false;
    };
    if (pipe2(outPipe, O_CLOEXEC) != 0)
        return fail(errno, "pipe2");
    if (input == Input::Pipe && pipe2(inPipe, O_CLOEXEC) != 0)
        return fail(errno, "pipe2");
    // Room for a megabyte of input: a child reading much of it wakes its writer a sixteenth as
    // often as with the default. Only a wish; the system may keep the pipe as it is.
    if (input == Input::Pipe)
        fcntl(inPipe[1], F_SETPIPE_SZ, kInputPipeBytes);
    if (errors == Errors::Discarded && (nullFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC)) < 0)
        return fail(errno, "open /dev/null");
    // Larger pipes mean fewer passes of the runners' loops; the default size stays on refusal.
    for (int fd : {outPipe[0], inPipe[0]}) {
        if (fd >= 0)
            fcntl(fd, F_SETPIPE_SZ, 1024 * 1024);
    }

    // Everything the child needs is made before vfork: between vfork and exec only
    // async-signal-safe calls are allowed, and none that writes our memory.
    QByteArray directory = workingDirectory.toLocal8Bit();
    QByteArray program = path.toLocal8Bit();
    CStringArray argv(QStringList{path} + arguments);
    CStringArray envp(environment.value_or(QStringList()));
    char** const childEnvironment = environment ? envp.data() : environ;
    const int secretFd = SecretPipe::takePendingDescriptor();
    int errorPipe[2] = {-1, -1};
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        if (secretFd >= 0)
            ::close(secretFd);
        return fail(error, "pipe2");
    }
    const ChildSetup setup{program.constData(),
                           argv.data(),
                           childEnvironment,
                           directory.isEmpty() ? nullptr : directory.constData(),
                           input == Input::Pipe ? inPipe[0] : -1,
                           outPipe[1],
                           nullFd,
                           secretFd,
                           errorPipe[1],
                           getpid()};
    const pid_t pid = startChild(setup);
    const int forkError = errno;
    if (secretFd >= 0)
        ::close(secretFd);
    closeFd(errorPipe[1]);
    closeFd(nullFd);
    if (pid < 0) {
        closeFd(errorPipe[0]);
        return fail(forkError, "vfork");
    }
    // The error pipe closes on a successful exec; otherwise it carries the child's errno.
    int execError = 0;
    ssize_t got;
    do {
        got = ::read(errorPipe[0], &execError, sizeof execError);
    } while (got < 0 && errno == EINTR);
    closeFd(errorPipe[0]);
    if (got == ssize_t(sizeof execError)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        return fail(execError, "exec");
    }

    m_pid = pid;
    m_reaped = false;
    closeFd(outPipe[1]);
    m_outputFd = outPipe[0];
    if (input == Input::Pipe) {
        closeFd(inPipe[0]);
        m_inputFd = inPipe[1];
    }
    return true;
}

void ChildProcess::closeInput()
{
    closeFd(m_inputFd);
}

void ChildProcess::closeOutput()
{
    closeFd(m_outputFd);
}

bool ChildProcess::isRunning()
{
    if (m_pid <= 0 || m_reaped)
        return false;
    int status = 0;
    pid_t result = waitpid(m_pid, &status, WNOHANG);
    if (result == 0)
        return true;
    if (result == m_pid || (result < 0 && errno == ECHILD))
        m_reaped = true;
    m_exitStatus = result == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_exitedZero = m_exitStatus == 0;
    return !m_reaped;
}

bool ChildProcess::waitForExit(int milliseconds)
{
    const int step = 1;
    for (int waited = 0; isRunning(); waited += step) {
        if (waited >= milliseconds)
            return false;
        sleepMilliseconds(step);
    }
    return true;
}

void ChildProcess::terminateAndWait(int graceMilliseconds)
{
    if (!isRunning())
        return;
    ::kill(m_pid, SIGTERM);
    const int step = 5;
    for (int waited = 0; waited < graceMilliseconds; waited += step) {
        if (!isRunning())
            return;
        sleepMilliseconds(step);
    }
    if (isRunning())
        ::kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    m_reaped = true;
}

QStringList ChildProcess::currentEnvironmentWith(const QString& name, const QString& value)
{
    QStringList result;
    const QString prefix = name + QLatin1Char('=');
    for (char** entry = environ; entry && *entry; ++entry) {
        QString text = QString::fromLocal8Bit(*entry);
        if (!text.startsWith(prefix))
            result.append(text);
    }
    result.append(prefix + value);
    return result;
}

int ChildProcess::fileFlags(int fd)
{
    return fcntl(fd, F_GETFL);
}

bool ChildProcess::setFileFlags(int fd, int flags)
{
    return fcntl(fd, F_SETFL, flags) == 0;
}

bool ChildProcess::setNonBlocking(int fd)
{
    int flags = fileFlags(fd);
    return flags >= 0 && setFileFlags(fd, flags | O_NONBLOCK);
}
