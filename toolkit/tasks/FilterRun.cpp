/*
 * Starts a child and serves both of its pipes from one poll loop, so neither side can stall on a
 * full pipe while the other waits. The loop runs until the output ends, a limit is passed or
 * polling fails; after that the child gets what is left of the same deadline to exit. Only a child
 * that ends in that time keeps its output, and the other paths kill it and clear what was
 * collected.
 */
#include "toolkit/tasks/FilterRun.h"

#include "toolkit/tasks/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kWaitingCallEveryMs = 50;

} // namespace

FilterRun FilterRun::run(const QString& path, const QStringList& arguments, const QByteArray& input,
                         int timeLimitMilliseconds)
{
    return run(path, arguments, input, timeLimitMilliseconds, Options());
}

FilterRun FilterRun::run(const QString& path, const QStringList& arguments, const QByteArray& input,
                         int timeLimitMilliseconds, const Options& options)
{
    FilterRun result;
    ChildProcess child;
    // When the start fails, the result goes back with every flag false.
    if (!child.start(path, arguments, std::nullopt, QString(), ChildProcess::Input::Pipe, nullptr,
                     options.errorsWithOutput ? ChildProcess::Errors::WithOutput
                                              : ChildProcess::Errors::Discarded))
        return result;
    result.started = true;
    QByteArray piece = options.nextInput ? QByteArray() : input;
    qsizetype written = 0;
    bool more = bool(options.nextInput);
    // True while bytes are left to write, asking for the next piece once one is written.
    const auto bytesLeft = [&] {
        // A loop, not a single request, because a piece may come back empty while more follow.
        // Bytes handed over together with a false return are still written, as the flag only stops
        // further requests.
        while (written == piece.size() && more) {
            piece.resize(0); // its room is reused for the next piece
            written = 0;
            more = options.nextInput(piece);
        }
        return written < piece.size();
    };
    // With nothing to write the input is closed at once, so the child sees end of file. Otherwise
    // writes must not block: a child busy writing output may not be reading, and this loop has to
    // stay free to drain it.
    if (!bytesLeft())
        child.closeInput();
    else
        ChildProcess::setNonBlocking(child.inputFd());
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeLimitMilliseconds);
    char buffer[65536];
    while (child.outputFd() >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[2] = {{child.outputFd(), POLLIN, 0}, {child.inputFd(), POLLOUT, 0}};
        const nfds_t count = child.inputFd() >= 0 ? 2 : 1;
        // With a callback set, poll sleeps 50 ms at most; with 120 ms left it wakes after 50, 50
        // and 20 ms if the pipes stay quiet.
        const int wait = options.whileWaiting
            ? std::min<int>(int(left.count()), kWaitingCallEveryMs)
            : int(left.count());
        const int ready = ::poll(fds, count, wait);
        if (options.whileWaiting)
            options.whileWaiting();
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (count == 2 && fds[1].revents) {
            const ssize_t sent = ::write(child.inputFd(), piece.constData() + written,
                                         size_t(piece.size() - written));
            if (sent > 0)
                written += sent;
            // A program that stops reading its input ends it (EPIPE) as well.
            if ((sent < 0 && errno != EAGAIN && errno != EINTR) || !bytesLeft())
                child.closeInput();
        }
        // Any event leads to a read, a hang-up included, because buffered bytes may still be
        // waiting; a read of 0 then closes the output and ends the loop.
        if (fds[0].revents) {
            const ssize_t got = ::read(child.outputFd(), buffer, sizeof buffer);
            if (got > 0) {
                result.output.append(buffer, got);
                // The limit itself is allowed: with a limit of 100, 100 bytes pass and the 101st
                // ends the run.
                if (options.outputLimit >= 0 && result.output.size() > options.outputLimit) {
                    result.tooLarge = true;
                    break;
                }
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                child.closeOutput();
        }
    }
    child.closeInput();
    // Its output ended: it ends by itself too, unless it holds on past the limit.
    bool inTime = child.outputFd() < 0;
    while (inTime && child.isRunning()) {
        inTime = std::chrono::steady_clock::now() < deadline;
        timespec pause{0, 2 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        if (options.whileWaiting)
            options.whileWaiting();
    }
    if (!inTime || result.tooLarge) {
        child.closeOutput();
        child.terminateAndWait(0);
        result.timedOut = !result.tooLarge;
        result.output.clear();
        return result;
    }
    result.finished = true;
    result.exitedZero = child.exitedZero();
    return result;
}
