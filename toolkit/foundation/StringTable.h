#pragma once

#include <QString>
#include <QVariantMap>

// The application's string tables ("Localizable.strings" and other ".strings" files) in the
// resources folder. A key without an entry is shown as the key itself.
class StringTable
{
public:
    static QString localizedString(const QString& key);
    // The resources folder: $QUILL_RESOURCE_DIR, else share/quillmere beside the program.
    static QString resourceDirectory();
    static void setResourceDirectory(const QString& path);
    static QString resourcePath(const QString& fileName);
};
