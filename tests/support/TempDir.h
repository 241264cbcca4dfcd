#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder removed with its contents at the end of the test.
class TempDir
{
public:
    TempDir() = default;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // The absolute path of a name relative to the folder (the file need not exist).
    QString filePath(const QString& relativeName) const { return m_dir.filePath(relativeName); }
    // Writes the bytes, creating missing subfolders; returns the file's path.
    QString writeFile(const QString& relativeName, const QByteArray& bytes) const;
    QString writeFile(const QString& relativeName, const QString& utf8Text) const;
    // Writes a shell script of that body (after its "#!/bin/sh" line) that its owner may
    // run; returns its path.
    QString writeScript(const QString& relativeName, const QByteArray& body) const;
    // The file's bytes, or a null array when it cannot be read.
    QByteArray readFile(const QString& relativeName) const;
    // Creates a subfolder (and its parents); returns its path.
    QString makeFolder(const QString& relativeName) const;

private:
    QTemporaryDir m_dir;
};

// The bytes of the file at the path, or an empty array when it cannot be read.
QByteArray readAll(const QString& path);
