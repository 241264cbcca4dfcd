#include "toolkit/files/FileMan.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/network/QUILAnalyst.h"
#include "toolkit/foundation/StringEncodings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {

const QString kIndexFile = QStringLiteral("index.html");

// A name from outside that would step out of its folder, or say nothing, is not a folder
// name here.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/'));
}

QString folderPart(const QString& name)
{
    return isPlainName(name) ? name : QStringLiteral("_");
}

// Folders of the URL with "." and ".." and empty components left out; leading slash kept.
QString cleanFolders(const QString& folders)
{
    QString result;
    for (const QString& component : folders.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (isPlainName(component))
            result += QLatin1Char('/') + component;
    }
    return result;
}

bool isInside(const QString& path, const QString& base)
{
    return path == base || path.startsWith(base.endsWith(QLatin1Char('/')) ? base
                                                                           : base + QLatin1Char('/'));
}

unsigned long defaultStringEncoding()
{
    qint64 number =
        UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding);
    return number > 0 && StringEncodings::isKnown((unsigned long)number)
               ? (unsigned long)number
               : StringEncodings::UTF8;
}

} // namespace

bool FileMan::writeDataToFileReplacing(const QByteArray& data, const QString& filePath,
                                       bool replace)
{
    if (data.isNull()) {
        Console::logLine(QStringLiteral("FileMan:writeData:ERROR:inData nil"));
        return false;
    }
    if (filePath.isNull()) {
        Console::logLine(QStringLiteral("FileMan:writeData:ERROR:filePath nil"));
        return false;
    }
    if (!replace && QFileInfo::exists(filePath)) {
        Console::logLine(cocoaFormat(
            QStringLiteral("FileMan:writeData:ERROR:fileExistsAtPath and overwriteNOTok:%@ "),
            {filePath}));
        return false;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool FileMan::writeStringUsingEncodingWithLossyToFileReplacing(const QString& text,
                                                               unsigned long encoding, bool lossy,
                                                               const QString& filePath,
                                                               bool replace)
{
    if (text.isNull())
        return false;
    bool ok = false;
    QByteArray data = StringEncodings::encode(text, encoding, lossy, &ok);
    if (!ok) {
        Console::logLine(cocoaFormat(
            QStringLiteral("FileMan:writeString:ERROR:outData nil:May not have been able to "
                           "convert inString to %@ without loss of data..."),
            {StringEncodings::localizedName(encoding)}));
        return false;
    }
    return writeDataToFileReplacing(data.isNull() ? QByteArray("") : data, filePath, replace);
}

bool FileMan::writeStringUsingEncodingToFileReplacing(const QString& text,
                                                      unsigned long encoding,
                                                      const QString& filePath, bool replace)
{
    return writeStringUsingEncodingWithLossyToFileReplacing(text, encoding, true, filePath,
                                                            replace);
}

bool FileMan::createDirectoryPath(const QString& path)
{
    bool allCreated = true;
    QString built;
    for (const QString& component : path.split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String("/"))
            continue;
        built += QLatin1Char('/') + component;
        if (!QFileInfo::exists(built) && !QDir().mkdir(built))
            allCreated = false;
    }
    return allCreated;
}

FileMan::MirrorPath FileMan::mirrorPathForURL(const QString& sourceURL,
                                              const QString& baseDirectory)
{
    const QVariantMap parts = QUILAnalyst::analyzeURL(sourceURL);
    // The analysis names no host for other schemes (ftp): the URL's own host serves.
    QString host = parts.value(QStringLiteral("host")).toString();
    if (host.isEmpty())
        host = QUrl(sourceURL).host();
    QString hostFolder = baseDirectory;
    if (!hostFolder.endsWith(QLatin1Char('/')))
        hostFolder += QLatin1Char('/');
    hostFolder += folderPart(host);

    const QString last = parts.value(QStringLiteral("lastPathComponent")).toString();
    if (!parts.contains(QStringLiteral("relativeParentPath")) || !isPlainName(last))
        return {hostFolder, kIndexFile};
    const QString folders =
        hostFolder + cleanFolders(parts.value(QStringLiteral("relativeParentPath")).toString());
    if (last.contains(QLatin1Char('.')))
        return {folders, last};
    return {folders + QLatin1Char('/') + last, kIndexFile};
}

bool FileMan::writeFileFromSourceURLInBaseDirectoryWithString(const QString& sourceURL,
                                                              const QString& baseDirectory,
                                                              const QString& text)
{
    // A password in the URL never names a folder.
    const MirrorPath target =
        mirrorPathForURL(URLText::stringWithoutPassword(sourceURL), baseDirectory);
    if (!QFileInfo::exists(target.folder))
        createDirectoryPath(target.folder);

    const unsigned long encoding = defaultStringEncoding();
    bool ok = false;
    QByteArray data = StringEncodings::encode(text, encoding, true, &ok);
    if (!ok) {
        Console::logLine(cocoaFormat(
            QStringLiteral("FileMan:writeFileFromSourceURL:ERROR:converting textData to "
                           "encoding %@, dataToWrite was nil"),
            {StringEncodings::localizedName(encoding)}));
        return false;
    }
    const QString filePath = target.folder + QLatin1Char('/') + target.fileName;
    // Host and names come from outside; a link on the way may point anywhere. The real
    // folder (and the file, when it exists) must lie inside the real base folder.
    const QString base = QFileInfo(baseDirectory).canonicalFilePath();
    const QString folder = QFileInfo(target.folder).canonicalFilePath();
    const QFileInfo existing(filePath);
    const bool escapes =
        base.isEmpty() || folder.isEmpty() || !isInside(folder, base) || folder == base
        || (existing.exists() && !isInside(existing.canonicalFilePath(), base))
        || (existing.isSymLink() && !existing.exists());
    if (escapes || !writeDataToFileReplacing(data, filePath, true)) {
        Console::logLine(cocoaFormat(
            QStringLiteral("FileMan:writeFileFromSourceURL:ERROR WRITING FILE with %d bytes of "
                           "data at path:%@"),
            {qint64(data.size()), filePath}));
        return false;
    }
    return true;
}
