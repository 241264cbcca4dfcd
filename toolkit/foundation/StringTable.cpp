#include "toolkit/foundation/StringTable.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}
}

QString StringTable::localizedString(const QString& key)
{
    return key;
}

QString StringTable::resourceDirectory()
{
    if (!overridePath().isEmpty())
        return overridePath();
    const QString fromEnv = qEnvironmentVariable("QUILL_RESOURCE_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QDir::currentPath();
    return QDir(appDir).absoluteFilePath(QStringLiteral("../share/quillmere"));
}

void StringTable::setResourceDirectory(const QString& path)
{
    overridePath() = path;
}

QString StringTable::resourcePath(const QString& fileName)
{
    return QDir(resourceDirectory()).absoluteFilePath(fileName);
}
