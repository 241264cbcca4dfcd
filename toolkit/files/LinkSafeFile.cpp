#include "toolkit/files/LinkSafeFile.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a new file's mode is: as open(2) gives 0666 under the umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

LinkSafeFile::LinkSafeFile(QString path) : m_path(std::move(path)) { }

LinkSafeFile::~LinkSafeFile() = default;

bool LinkSafeFile::isLink(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool LinkSafeFile::open(Mode mode)
{
    m_mode = mode;
    m_refusedLink = false;
    const QByteArray path = QFile::encodeName(m_path);
    if (mode == Mode::Append) {
        const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            m_refusedLink = errno == ELOOP;
            m_error = systemError(errno);
            return false;
        }
        // Unbuffered, so a failed write leaves nothing queued for a later flush.
        if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                         QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            m_error = m_file.errorString();
            return false;
        }
        return true;
    }
    if (isLink(m_path)) {
        m_refusedLink = true;
        m_error = QStringLiteral("the path is a link");
        return false;
    }
    const QFileInfo info(m_path);
    m_temporary = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.")
                                                   + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!m_temporary->open()) {
        m_error = m_temporary->errorString();
        m_temporary.reset();
        return false;
    }
    // The file keeps the mode of the one it replaces, or gets a new file's.
    struct stat status;
    const bool replacing = ::stat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
    ::fchmod(m_temporary->handle(), replacing ? (status.st_mode & 07777) : newFileMode());
    return true;
}

QFileDevice& LinkSafeFile::device()
{
    if (m_temporary)
        return *m_temporary;
    return m_file;
}

bool LinkSafeFile::commit()
{
    if (!m_temporary) {
        const bool flushed = m_file.isOpen() && m_file.flush();
        m_file.close();
        return flushed;
    }
    const bool written = m_temporary->flush() && ::fsync(m_temporary->handle()) == 0;
    const QByteArray from = QFile::encodeName(m_temporary->fileName());
    const QByteArray to = QFile::encodeName(m_path);
    bool renamed = false;
    bool linked = false;
    if (written) {
        const unsigned flags = m_mode == Mode::Create ? RENAME_NOREPLACE : 0;
        renamed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), flags) == 0;
        // A file system that cannot refuse to replace takes a second name instead, which
        // fails on anything at the path (a link included) just as well.
        if (!renamed && flags && errno == EINVAL)
            linked = ::link(from.constData(), to.constData()) == 0;
        if (!renamed && !linked)
            m_error = systemError(errno);
    } else {
        m_error = m_temporary->errorString();
    }
    if (renamed)
        m_temporary->setAutoRemove(false);
    m_temporary.reset(); // removes the temporary name unless it became the path
    return renamed || linked;
}
