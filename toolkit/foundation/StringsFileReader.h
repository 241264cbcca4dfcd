#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Reads ".strings" files, the old-style text property-list dictionaries:
//     /* comment */  "key" = "value";  // comment
//     key = value;   "key only";
// Values may also be lists "( a, b )", dictionaries "{ k = v; }" or data "<0fa1>".
// Malformed input gives an error naming the line, never a crash; nothing is kept then.
class StringsFileReader
{
public:
    struct Result
    {
        QVariantMap entries;
        QString error; // null when the text was read whole
        int errorLine = 0; // 1-based line of the fault
        bool ok() const { return error.isNull(); }
    };

    static Result parse(const QString& text);
    // Decodes by byte-order mark (UTF-16 either order, UTF-8), else as UTF-8.
    static Result parseData(const QByteArray& bytes);
    // Resource files are small; a larger one (or a device, a FIFO) is refused unread.
    static constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
    static Result readFile(const QString& path);
};
