/*
 * Looks up interface strings by key in tables that are parsed on first use. A lookup resolves the
 * table's full path from the current resources folder, then takes the table from the cache or
 * reads it. The override path and the cache live in function-local statics, made on first use.
 */
#include "toolkit/foundation/StringTable.h"

#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringsFileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}

// Tables read so far, by full path; a table is read once per resources folder.
QHash<QString, QVariantMap>& cache()
{
    static QHash<QString, QVariantMap> tables;
    return tables;
}
} // namespace

QString StringTable::localizedString(const QString& key)
{
    const QVariant value = stringsTable(QStringLiteral("Localizable.strings")).value(key);
    // A missing key gives an invalid value and a nested dictionary one of another type; both fall
    // back to the key.
    return value.typeId() == QMetaType::QString ? value.toString() : key;
}

QVariantMap StringTable::stringsTable(const QString& fileName)
{
    const QString path = resourcePath(fileName);
    auto it = cache().constFind(path);
    if (it != cache().constEnd())
        return *it;
    const StringsFileReader::Result result = StringsFileReader::readFile(path);
    if (!result.ok()) {
        // Without a line number the file was not read, and that message already names the path.
        Console::log(
            QStringLiteral("StringTable"), QStringLiteral("stringsTable"), Console::Error,
            result.errorLine > 0
                ? QStringLiteral("%1:%2: %3").arg(path).arg(result.errorLine).arg(result.error)
                : result.error);
    }
    // A failed read is kept too, as an empty table, so its error is logged once and not at every
    // lookup.
    cache().insert(path, result.entries);
    return result.entries;
}

QString StringTable::resourceDirectory()
{
    if (!overridePath().isEmpty())
        return overridePath();
    const QString fromEnv = qEnvironmentVariable("QUILL_RESOURCE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString appDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(appDir).absoluteFilePath(QStringLiteral("../share/quillmere"));
}

void StringTable::setResourceDirectory(const QString& path)
{
    overridePath() = path;
    cache().clear();
}

QString StringTable::resourcePath(const QString& fileName)
{
    return QDir(resourceDirectory()).absoluteFilePath(fileName);
}
