/*
 * Keeps the read end of a filled pipe in one process-wide slot until the next child is started.
 * open() writes the bytes, closes the write end and fills the slot; takePendingDescriptor()
 * empties it and passes on ownership. The mutex guards the slot, and the destructor closes a
 * descriptor nobody took.
 */
#include "toolkit/tasks/SecretPipe.h"

#include "toolkit/tasks/ChildProcess.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::mutex g_mutex;
int g_pendingFd = -1;
const SecretPipe* g_pendingOwner = nullptr;

} // namespace

SecretPipe::~SecretPipe()
{
    const std::lock_guard lock(g_mutex);
    // Once the descriptor is taken the slot names no owner, so its number, perhaps reused by then,
    // is not closed here.
    if (g_pendingOwner == this) {
        ::close(g_pendingFd);
        g_pendingFd = -1;
        g_pendingOwner = nullptr;
    }
}

bool SecretPipe::open(const QByteArray& bytes)
{
    ChildProcess::ignoreSigpipe();
    int ends[2] = {-1, -1};
    if (m_fd >= 0 || pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // A non-blocking write either puts every byte into the pipe or fails: never a hang.
    qsizetype written = 0;
    if (ChildProcess::setNonBlocking(ends[1])) {
        while (written < bytes.size()) {
            const ssize_t n =
                ::write(ends[1], bytes.constData() + written, size_t(bytes.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += n;
        }
    }
    ::close(ends[1]);
    // Below 3 the child's standard descriptors would overwrite it.
    if (ends[0] < 3) {
        const int moved = fcntl(ends[0], F_DUPFD_CLOEXEC, 3);
        ::close(ends[0]);
        ends[0] = moved;
    }
    // Covers a failed move above 2 and a short write, such as a secret larger than the pipe's
    // room.
    if (ends[0] < 0 || written != bytes.size()) {
        if (ends[0] >= 0)
            ::close(ends[0]);
        return false;
    }
    const std::lock_guard lock(g_mutex);
    if (g_pendingOwner) {
        ::close(ends[0]); // another secret still waits for its child
        return false;
    }
    g_pendingFd = m_fd = ends[0];
    g_pendingOwner = this;
    return true;
}

QString SecretPipe::path() const
{
    return m_fd < 0 ? QString() : QStringLiteral("/dev/fd/%1").arg(m_fd);
}

int SecretPipe::takePendingDescriptor()
{
    const std::lock_guard lock(g_mutex);
    const int fd = g_pendingFd;
    g_pendingFd = -1;
    g_pendingOwner = nullptr;
    return fd;
}
