#pragma once

#include "core/CoreExport.h"

#include <QFile>
#include <QString>

#include <memory>

class QTemporaryFile;

// A file written at a path whose last component is never followed as a link, so that a link
// planted at the name (pointing anywhere) is refused rather than written through, even one
// made between a look at the path and the write. Creating and replacing write a temporary
// file beside the path and rename it onto the path (a rename never follows the last
// component); appending opens the path itself with O_NOFOLLOW.
class QUILL_CORE_EXPORT LinkSafeFile
{
public:
    enum class Mode {
        Create, // a new file; one that appears at the path meanwhile is never replaced
        Replace, // a new file or one that takes the place of what is there
        Append, // an existing file, opened for reading and writing
    };

    explicit LinkSafeFile(QString path);
    ~LinkSafeFile();
    LinkSafeFile(const LinkSafeFile&) = delete;
    LinkSafeFile& operator=(const LinkSafeFile&) = delete;

    // Whether a link stands at the path now (dangling or not).
    static bool isLink(const QString& path);

    bool open(Mode mode);
    // Opening failed because the path is a link.
    bool refusedLink() const { return m_refusedLink; }
    // The file to write to once open.
    QFileDevice& device();
    // Creating or replacing: the written file takes the path (the temporary file is removed
    // on failure). Appending: flushes and closes. False when that fails.
    bool commit();
    QString errorString() const { return m_error; }

private:
    QString m_path;
    Mode m_mode = Mode::Create;
    std::unique_ptr<QTemporaryFile> m_temporary;
    QFile m_file;
    bool m_refusedLink = false;
    QString m_error;
};
