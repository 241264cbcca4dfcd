/*
 * Runs a child process from the event loop, so the caller is not held up while it works. After a
 * start, one notifier drives dataReady to collect output, another drives writeReady to feed the
 * input, and a timer drives checkTerminated to look for the exit. When the child has ended,
 * taskTerminated reads what is left and cleanup drops the run's objects before telling the client.
 * A failed start reaches cleanup too, through a zero timer, so the client hears of the end only
 * once the event loop runs.
 */
#include "toolkit/tasks/AsynchTaskMan.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/tasks/AsynchTaskManClient.h"
#include "toolkit/tasks/ChildProcess.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <unistd.h>

namespace {
constexpr int kExitPollMilliseconds = 10;
}

AsynchTaskMan::AsynchTaskMan() = default;

AsynchTaskMan::AsynchTaskMan(const QString& path, const QStringList& args,
                             const QByteArray& standardIn, const QVariantMap& env)
    : m_taskPath(path), m_taskArgs(args), m_stdinData(standardIn), m_taskEnv(env)
{
}

AsynchTaskMan::~AsynchTaskMan()
{
    // The client hears nothing from a runner that goes away; the child is ended and reaped.
    delete m_outputNotifier;
    // The notifiers go before the ChildProcess member, whose destructor closes the descriptors
    // they watch. The timer is left to its QObject parent.
    delete m_inputNotifier;
}

void AsynchTaskMan::startAsynchTask()
{
    if (m_amIRunning || (m_asynchTask && m_asynchTask->isRunning()) || m_taskPath.isNull())
        return;
    m_amIRunning = true;

    std::optional<QStringList> environment;
    // A filled map replaces the whole environment instead of adding to it, so a PATH missing from
    // the map is missing in the child.
    if (!m_taskEnv.isEmpty()) {
        QStringList entries;
        for (auto it = m_taskEnv.cbegin(); it != m_taskEnv.cend(); ++it)
            entries.append(it.key() + QLatin1Char('=') + it.value().toString());
        environment = entries;
    }
    m_asynchTask = std::make_unique<ChildProcess>();
    QString reason;
    if (!m_asynchTask->start(m_taskPath, m_taskArgs, environment, QString(),
                             ChildProcess::Input::Pipe, &reason)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Unable to start UNIX Command %@: %@"),
                        {m_taskPath, reason}),
            LogPriority::Error);
        m_asynchTask.reset();
        // The client still hears the end, from the event loop as after a real run.
        QTimer::singleShot(0, this, &AsynchTaskMan::cleanup);
        return;
    }

    // dataReady reads until nothing is left, and on a blocking descriptor that last read would
    // stall the event loop.
    ChildProcess::setNonBlocking(m_asynchTask->outputFd());
    m_outputNotifier = new QSocketNotifier(m_asynchTask->outputFd(), QSocketNotifier::Read, this);
    connect(m_outputNotifier, &QSocketNotifier::activated, this, &AsynchTaskMan::dataReady);

    // Input is fed as the pipe takes it, so a command that answers while it reads cannot
    // lock both sides; with nothing to feed, the command sees end of file at once.
    m_stdinWritten = 0;
    if (m_stdinData.isEmpty()) {
        m_asynchTask->closeInput();
    } else {
        ChildProcess::setNonBlocking(m_asynchTask->inputFd());
        m_inputNotifier =
            new QSocketNotifier(m_asynchTask->inputFd(), QSocketNotifier::Write, this);
        connect(m_inputNotifier, &QSocketNotifier::activated, this, &AsynchTaskMan::writeReady);
    }

    // The exit is polled apart from the output, because a command may close its output and go on
    // running, or leave it open in a child of its own.
    m_exitPoll = new QTimer(this);
    m_exitPoll->setInterval(kExitPollMilliseconds);
    connect(m_exitPoll, &QTimer::timeout, this, &AsynchTaskMan::checkTerminated);
    m_exitPoll->start();
}

void AsynchTaskMan::writeReady()
{
    if (!m_asynchTask || m_asynchTask->inputFd() < 0)
        return;
    // A write may take only part of the data: if 1000 of 3000 bytes go through, the next call
    // starts at byte 1000.
    ssize_t result = ::write(m_asynchTask->inputFd(), m_stdinData.constData() + m_stdinWritten,
                             size_t(m_stdinData.size() - m_stdinWritten));
    if (result > 0)
        m_stdinWritten += result;
    // A command that closes its input early makes the write fail with EPIPE, as ChildProcess
    // ignores SIGPIPE. The rest of the input is then dropped and the run goes on.
    const bool failed = result < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    if (failed || m_stdinWritten >= m_stdinData.size())
        stopInput();
}

void AsynchTaskMan::stopInput()
{
    delete m_inputNotifier;
    m_inputNotifier = nullptr;
    if (m_asynchTask)
        m_asynchTask->closeInput();
}

void AsynchTaskMan::dataReady()
{
    if (!m_asynchTask || m_asynchTask->outputFd() < 0)
        return;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(m_asynchTask->outputFd(), buffer, sizeof buffer);
        if (count > 0) {
            appendData(QByteArray(buffer, qsizetype(count)));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // At end of file the descriptor keeps reporting itself readable, so an enabled notifier
        // would fire again and again.
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // End of output: no more background reads.
            if (m_outputNotifier)
                m_outputNotifier->setEnabled(false);
        }
        return;
    }
}

void AsynchTaskMan::checkTerminated()
{
    if (m_asynchTask && !m_asynchTask->isRunning())
        taskTerminated();
}

void AsynchTaskMan::taskTerminated()
{
    // The command has exited, so all it wrote is already in the pipe.
    dataReady();
    cleanup();
}

void AsynchTaskMan::cleanup()
{
    delete m_outputNotifier;
    m_outputNotifier = nullptr;
    stopInput();
    delete m_exitPoll;
    m_exitPoll = nullptr;
    m_asynchTask.reset();
    m_amIRunning = false;
    // Told last, with the running flag already cleared, so the client can start the next run from
    // within this call.
    if (m_client)
        m_client->AsynchTaskDidFinishLoading(this);
}
