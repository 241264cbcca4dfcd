#include "toolkit/tasks/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Keeps the bytes alive for the argv/envp arrays handed to posix_spawn.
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
                         const QString& workingDirectory,
                         Input input, QString* errorText)
{
    ignoreSigpipe();
    int outPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    auto fail = [&](int error, const char* what) {
        for (int* fd : {&outPipe[0], &outPipe[1], &inPipe[0], &inPipe[1]})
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
    // Larger pipes mean fewer passes of the runners' loops; the default size stays on refusal.
    for (int fd : {outPipe[0], inPipe[0]}) {
        if (fd >= 0)
            fcntl(fd, F_SETPIPE_SZ, 1024 * 1024);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input == Input::Pipe)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDERR_FILENO);
    QByteArray directory = workingDirectory.toLocal8Bit();
    if (!directory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());

    // The child starts with default signal handling and an empty mask; our ignored SIGPIPE
    // would otherwise be inherited across exec.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    posix_spawnattr_setsigmask(&attributes, &emptyMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    QByteArray program = path.toLocal8Bit();
    CStringArray argv(QStringList{path} + arguments);
    CStringArray envp(environment.value_or(QStringList()));
    pid_t pid = -1;
    int error = posix_spawn(&pid, program.constData(), &actions, &attributes, argv.data(),
                            environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return fail(error, "posix_spawn");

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
    return !m_reaped;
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
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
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
