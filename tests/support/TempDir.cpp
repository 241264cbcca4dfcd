/*
 * Writes and reads test files by names relative to the temporary folder. The text and script
 * writers both go through the byte version of writeFile, which ends the test program on failure,
 * so callers need not check the returned path.
 */
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString TempDir::writeFile(const QString& relativeName, const QByteArray& bytes) const
{
    const QString path = filePath(relativeName);
    // For "a/b.txt" this creates the folder a; open() would not.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("TempDir: cannot write %s", qPrintable(path));
    return path;
}

QString TempDir::writeFile(const QString& relativeName, const QString& utf8Text) const
{
    return writeFile(relativeName, utf8Text.toUtf8());
}

QString TempDir::writeScript(const QString& relativeName, const QByteArray& body) const
{
    const QString path = writeFile(relativeName, "#!/bin/sh\n" + body);
    // A newly written file is not executable, so the owner's right to run it is added here.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QByteArray TempDir::readFile(const QString& relativeName) const
{
    QFile file(filePath(relativeName));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = file.readAll();
    if (bytes.isNull())
        bytes = QByteArray(""); // an empty file reads as empty, not as unreadable
    return bytes;
}

QString TempDir::makeFolder(const QString& relativeName) const
{
    const QString path = filePath(relativeName);
    QDir().mkpath(path);
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // Unlike readFile, this does not keep an empty file distinct from an unreadable one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
