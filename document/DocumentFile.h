#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

#include "engine/BoxBaseObj.h"

// The document file: the typed-stream archive of the box array as its one root object.
class DocumentFile
{
public:
    // Makes sure every box class the program knows is registered with the archive.
    static void registerBoxClasses();
    // The archive of the boxes; empty with `error` set when a box cannot be written or the
    // archive does not read back as boxes.
    static QByteArray dataOfBoxes(const BoxList& boxes, QString* error = nullptr);
    // The contents of an opened document file, read whole only after its first bytes passed
    // as an archive's header, so a large file of another kind is refused at once; nullopt
    // with `error` saying why (as boxesFromData would) otherwise. An empty file reads as
    // empty data.
    static std::optional<QByteArray> readData(QIODevice& file, QString* error = nullptr);
    // The boxes of a document file. The file is outside input: anything but an array whose
    // elements are all boxes is refused with `error` saying why. A nil root is no boxes.
    static std::optional<BoxList> boxesFromData(const QByteArray& data, QString* error = nullptr);
    // The title of a box that can reach itself through its out-connections, or a null string.
    static QString boxOnCycle(const BoxList& boxes);
};
