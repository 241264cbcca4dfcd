#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>

// Writes data and text to files, creates folder paths and mirrors a page into a folder tree
// named after its URL. Failures answer false with a console line.
class QUILL_CORE_EXPORT FileMan
{
public:
    // Replacing writes go through a temporary file that then takes the final name.
    static bool writeDataToFileReplacing(const QByteArray& data, const QString& filePath,
                                         bool replace);
    static bool writeStringUsingEncodingWithLossyToFileReplacing(const QString& text,
                                                                 unsigned long encoding, bool lossy,
                                                                 const QString& filePath,
                                                                 bool replace);
    static bool writeStringUsingEncodingToFileReplacing(const QString& text, unsigned long encoding,
                                                        const QString& filePath, bool replace);
    // Every missing folder of the absolute path; something already there is left alone.
    static bool createDirectoryPath(const QString& path);
    // host/folders/name below the base folder ("index.html" for a folder or a bare host),
    // in the default string encoding, lossy. A path that would leave the base is refused.
    static bool writeFileFromSourceURLInBaseDirectoryWithString(const QString& sourceURL,
                                                                const QString& baseDirectory,
                                                                const QString& text);

    // The folder and file name the mirror uses, before any check on disk.
    struct MirrorPath
    {
        QString folder;
        QString fileName;
    };
    static MirrorPath mirrorPathForURL(const QString& sourceURL, const QString& baseDirectory);
};
