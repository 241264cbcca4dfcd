#pragma once

#include "core/CoreExport.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

#include "engine/exports/workers/ExportText.h"

class TextTable;

// What a format's writers are handed besides the data.
struct FormatInput
{
    QString lineEnd;
    QString boxTitle;
    // The channel of a feed written per pass; made only when a feed is written.
    std::function<QVariantMap()> channel;
};

// One file format of the file export, by the extension of the files it writes: what it
// writes for a text, a list (a 1-D array of strings) and a table (a 2-D array), per pass and
// combined, and its title in the edit sheet's extension menu. A writer gives nullopt for a
// shape the format refuses, having said why on the console.
struct FileFormat
{
    using Writer = std::optional<QString> (*)(const QVariantList& data, const FormatInput& in);

    QString extension; // with its dot; empty for files without one
    QString title;
    QString (*text)(const QString& text, const FormatInput& in);
    Writer list;
    Writer table;
    // One source's rows in the combined file; nullptr when the format writes none there.
    QString (*combinedRows)(const QVariantList& rows, const QString& lineEnd) = nullptr;
    // A table held as one buffer, written straight from it; nullptr to write it as a list.
    ExportText (*textTable)(const TextTable& table, const QString& lineEnd) = nullptr;
    // A feed: the combined file is one feed of every source's items.
    bool feed = false;
    // The rule of the prepended header is "<hr>" rather than a line of dashes.
    bool markupRule = false;

    // The formats the extension menu offers, in its order.
    QUILL_CORE_EXPORT static const QList<FileFormat>& all();
    // The format of an extension (compared exactly); an extension the table does not know
    // writes texts as they came and refuses lists and tables.
    QUILL_CORE_EXPORT static const FileFormat& of(const QString& extension);
};
