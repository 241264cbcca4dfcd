#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// File names are bytes; Qt's own conversion replaces bytes that are not UTF-8, so such a
// name (a document called "bad\xFF.quill") would name no file. Here each such byte is kept
// as a lone surrogate U+DC80..U+DCFF, and turned back into the same byte when the name is
// handed to the system.
class QUILL_CORE_EXPORT FileName
{
public:
    static QString decode(const QByteArray& bytes);
    static QByteArray encode(const QString& name);
    // The program's arguments as given, each decoded as above.
    static QStringList arguments(int argc, const char* const* argv);
};
