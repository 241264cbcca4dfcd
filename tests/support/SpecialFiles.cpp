/*
 * Creates a FIFO for its owner alone; an existing name or missing parent folder gives a null
 * string.
 */
#include "tests/support/SpecialFiles.h"

#include <QFile>

#include <sys/stat.h>

QString makeFifo(const TempDir& dir, const QString& relativeName)
{
    const QString path = dir.filePath(relativeName);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        return QString();
    return path;
}
