#include "toolkit/foundation/RegularFile.h"

#include "toolkit/foundation/FileName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool refuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

QString tooLarge(qint64 cap)
{
    return QStringLiteral("larger than %1 bytes").arg(cap);
}

// Why a file of that status is not read, or a null string.
QString whyNot(const struct stat& status, qint64 cap)
{
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    if (status.st_size > cap)
        return tooLarge(cap);
    return QString();
}

} // namespace

bool RegularFile::open(QFile& file, const QString& path, qint64 cap, QString* error)
{
    if (path.isEmpty())
        return refuse(error, QStringLiteral("no file name"));
    const QByteArray name = FileName::encode(path);
    // Looked at before it is opened, so that opening a device cannot act on it; looked at
    // again through the open descriptor, in case the name changed in between.
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0)
        return refuse(error, systemError());
    if (const QString why = whyNot(status, cap); !why.isNull())
        return refuse(error, why);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(error, systemError());
    QString why;
    if (::fstat(fd, &status) != 0)
        why = systemError();
    else
        why = whyNot(status, cap);
    if (why.isNull() && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        why = file.errorString();
    if (!why.isNull()) {
        ::close(fd);
        return refuse(error, why);
    }
    return true;
}

std::optional<QByteArray> RegularFile::readRest(QFile& file, qint64 cap, QByteArray start,
                                                QString* error)
{
    qint64 filled = start.size();
    QByteArray data = std::move(start);
    // One byte beyond the size lets the read of a file that did not grow end without
    // growing the buffer (and copying it); one byte beyond the cap shows a file that grew
    // past it while it was read.
    data.resize(qsizetype(qBound<qint64>(filled, filled + file.size() - file.pos() + 1, cap + 1)));
    for (;;) {
        if (filled == data.size()) {
            if (filled > cap)
                break;
            data.resize(qsizetype(qMin<qint64>(cap + 1, qMax<qint64>(filled * 2, 64 * 1024))));
        }
        const qint64 got = file.read(data.data() + filled, data.size() - filled);
        if (got < 0) {
            refuse(error, file.errorString());
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > cap) {
        refuse(error, tooLarge(cap));
        return std::nullopt;
    }
    data.resize(qsizetype(filled));
    return data;
}

bool RegularFile::isRegularFile(const QString& path)
{
    struct stat status = {};
    return !path.isEmpty() && ::stat(FileName::encode(path).constData(), &status) == 0
        && S_ISREG(status.st_mode);
}

std::optional<QByteArray> RegularFile::read(const QString& path, qint64 cap, QString* error)
{
    QFile file;
    if (!open(file, path, cap, error))
        return std::nullopt;
    return readRest(file, cap, {}, error);
}
