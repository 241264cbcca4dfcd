/*
 * Appends each line through one descriptor that stays open between calls. Every append first
 * checks that the descriptor still belongs to the named file; if not, it closes it and opens the
 * existing file or creates a new one.
 */
#include "app/launch/LogFile.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LogFile::~LogFile()
{
    close();
}

void LogFile::close()
{
    m_file.close();
    m_path.clear();
}

bool LogFile::isCurrent(const QString& path) const
{
    // A removed file still accepts writes through an open descriptor, but its link count is 0,
    // which sends the next line to a fresh open.
    struct stat status;
    return m_file.isOpen() && path == m_path && ::fstat(m_file.handle(), &status) == 0
        && status.st_nlink > 0;
}

bool LogFile::adopt(int descriptor, const QString& path)
{
    if (!m_file.open(descriptor, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    m_path = path;
    return true;
}

bool LogFile::write(const QByteArray& bytes)
{
    return m_file.write(bytes) == bytes.size();
}

LogFile::Outcome LogFile::append(const QString& path, const QByteArray& line,
                                 const QByteArray& firstContent)
{
    if (!isCurrent(path)) {
        close();
        const QByteArray name = QFile::encodeName(path);
        const int existing = ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (existing < 0) {
            // The log folder is made with the first line written, not at start-up.
            QDir().mkpath(QFileInfo(path).absolutePath());
            // O_EXCL makes this fail if another process created the file since the first open, so
            // Created is reported only for a file made here.
            const int made =
                ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (made < 0 || !adopt(made, path))
                return Outcome::Failed;
            return write(firstContent) ? Outcome::Created : Outcome::Failed;
        }
        if (!adopt(existing, path))
            return Outcome::Appended;
    }
    // As before, a line the file would not take is lost quietly; the next opens it anew.
    if (!write(line))
        close();
    return Outcome::Appended;
}
