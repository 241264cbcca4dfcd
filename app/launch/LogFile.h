#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// The log file, kept open from the line that opened it: every later line is one write, not an
// open and a close. A file made here is readable by the user alone, since lines may show what
// the user typed. A path that changes, or a file removed meanwhile, is opened anew.
class QUILL_CORE_EXPORT LogFile
{
public:
    enum class Outcome { Appended, Created, Failed };

    LogFile() = default;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    // Appends `line` to the file at `path`; a missing file is made (its folder too) holding
    // `firstContent` instead. Failed only when the file could not be made.
    Outcome append(const QString& path, const QByteArray& line, const QByteArray& firstContent);
    void close();

private:
    bool isCurrent(const QString& path) const;
    // Takes over an open descriptor of the file at path; false (and closed) when Qt refuses it.
    bool adopt(int descriptor, const QString& path);
    bool write(const QByteArray& bytes);

    QFile m_file;
    QString m_path;
};
