#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// Every file the program reads by name is outside input: a FIFO blocks its open and its
// reads, a device never ends, and the size a directory entry reports is 0 for both. So such
// a file is opened without blocking, refused unless it is a regular file, and read to at
// most its cap: the bytes actually read count, not the size reported.
class QUILL_CORE_EXPORT RegularFile
{
public:
    // Opens the regular file for reading; false with `error` saying why, without the path
    // (also for a file whose reported size is beyond the cap: refused before any read).
    static bool open(QFile& file, const QString& path, qint64 cap, QString* error = nullptr);
    // `start` (bytes already read from it) followed by the rest of the opened file, refused
    // when the whole is more than `cap` bytes. Read into one buffer of the file's size.
    static std::optional<QByteArray> readRest(QFile& file, qint64 cap, QByteArray start = {},
                                              QString* error = nullptr);
    // Whether the name (as FileName gives it) is a regular file; no file is opened.
    static bool isRegularFile(const QString& path);
    // open() and readRest() in one.
    static std::optional<QByteArray> read(const QString& path, qint64 cap,
                                          QString* error = nullptr);
};
