#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariantMap>

// The application's string tables ("Localizable.strings" and other ".strings" files) in the
// resources folder. A key without an entry is shown as the key itself.
class QUILL_CORE_EXPORT StringTable
{
public:
    static QString localizedString(const QString& key);
    // A ".strings" file of the resources folder as a dictionary, read once and then kept
    // (empty, with a console line, when it is missing or malformed).
    static QVariantMap stringsTable(const QString& fileName);
    // The resources folder: $QUILL_RESOURCE_DIR, else share/quillmere beside the program.
    static QString resourceDirectory();
    // Also forgets the tables read so far.
    static void setResourceDirectory(const QString& path);
    static QString resourcePath(const QString& fileName);
};
