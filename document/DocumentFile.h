#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

#include "engine/BoxBaseObj.h"

// The document file: the typed-stream archive of the box array as its one root object.
class QUILL_CORE_EXPORT DocumentFile
{
public:
    // Makes sure every box class the program knows is registered with the archive.
    static void registerBoxClasses();
    // The archive of the boxes; empty with `error` set when a box cannot be written or the
    // archive does not read back as boxes.
    static QByteArray dataOfBoxes(const BoxList& boxes, QString* error = nullptr);
    // Opens a document file: a regular file no larger than the user's document size limit
    // (checked before anything is read); false with `error` saying why otherwise.
    static bool openFile(QFile& file, const QString& path, QString* error = nullptr);
    // The contents of an opened document file, read whole only after its first bytes passed
    // as an archive's header, so a large file of another kind is refused at once; nullopt
    // with `error` saying why (as boxesFromData would) otherwise, or when more bytes follow
    // than the limit allows. An empty file reads as empty data.
    static std::optional<QByteArray> readData(QFile& file, QString* error = nullptr);
    static qint64 sizeLimit();
    // The boxes of a document file. The file is outside input: anything but an array whose
    // elements are all boxes is refused with `error` saying why. A nil root is no boxes.
    static std::optional<BoxList> boxesFromData(const QByteArray& data, QString* error = nullptr);
    // The title of a box that can reach itself through its out-connections, or a null string.
    static QString boxOnCycle(const BoxList& boxes);
};
