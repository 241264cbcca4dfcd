/*
 * Turns text or bytes into files, and a page's URL into a place below a base folder. Both text
 * writers encode first and end in writeDataToFileReplacing, the one function here that puts file
 * content on disk. Mirroring adds two stages before that: mirrorPathForURL works out folder and
 * name as text alone, then the folders are walked from the base downwards, each one checked or
 * made before the next. Nothing is kept between calls; the default encoding is read from the user
 * defaults each time a page is mirrored.
 */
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
    // Dot components are dropped, not resolved: "a/../b" gives "/a/b", not "/b". The result is
    // empty or starts with a slash and never ends with one, so it can be appended directly to the
    // host folder.
    QString result;
    for (const QString& component : folders.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (isPlainName(component))
            result += QLatin1Char('/') + component;
    }
    return result;
}

// The slash added to the base makes this a comparison of whole components: "/data/site2" is not
// inside "/data/site". Both paths must already be canonical, since links and ".." are not resolved
// here.
bool isInside(const QString& path, const QString& base)
{
    return path == base
        || path.startsWith(base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/'));
}

unsigned long defaultStringEncoding()
{
    // A missing, non-positive or unknown setting falls back to UTF-8.
    qint64 number = UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding);
    return number > 0 && StringEncodings::isKnown((unsigned long)number) ? (unsigned long)number
                                                                         : StringEncodings::UTF8;
}

} // namespace

bool FileMan::writeDataToFileReplacing(const QByteArray& data, const QString& filePath,
                                       bool replace)
{
    // Only a null array is refused; an empty one that is not null writes an empty file.
    if (data.isNull()) {
        Console::log("FileMan", "writeData", Console::Error, QStringLiteral("inData nil"));
        return false;
    }
    if (filePath.isNull()) {
        Console::log("FileMan", "writeData", Console::Error, QStringLiteral("filePath nil"));
        return false;
    }
    if (!replace && QFileInfo::exists(filePath)) {
        Console::log(
            "FileMan", "writeData", Console::Error,
            cocoaFormat(QStringLiteral("fileExistsAtPath and overwriteNOTok:%@ "), {filePath}));
        return false;
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write counts as failure. Until commit succeeds the bytes are only in the temporary
    // file, so whatever stood at the path stays as it was.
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
        Console::log("FileMan", "writeString", Console::Error,
                     cocoaFormat(QStringLiteral("outData nil:May not have been able to convert "
                                                "inString to %@ without loss of data..."),
                                 {StringEncodings::localizedName(encoding)}));
        return false;
    }
    // Encoding an empty text may yield a null array, which the writer would refuse; the non-null
    // empty array makes it an empty file instead.
    return writeDataToFileReplacing(data.isNull() ? QByteArray("") : data, filePath, replace);
}

bool FileMan::writeStringUsingEncodingToFileReplacing(const QString& text, unsigned long encoding,
                                                      const QString& filePath, bool replace)
{
    return writeStringUsingEncodingWithLossyToFileReplacing(text, encoding, true, filePath,
                                                            replace);
}

bool FileMan::createDirectoryPath(const QString& path)
{
    // A failure does not stop the walk; it only makes the final answer false.
    bool allCreated = true;
    QString built;
    // Empty components from leading, doubled or trailing slashes are skipped, so "/a//b/" tries
    // "/a" and then "/a/b". The path is always built up from the root.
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

    // Without a parent path or a usable last name, the page becomes the index file directly in the
    // host folder.
    const QString last = parts.value(QStringLiteral("lastPathComponent")).toString();
    if (!parts.contains(QStringLiteral("relativeParentPath")) || !isPlainName(last))
        return {hostFolder, kIndexFile};
    const QString folders =
        hostFolder + cleanFolders(parts.value(QStringLiteral("relativeParentPath")).toString());
    // A dot in the last name decides between file and folder: "page.html" is a file in the parent
    // folders, while "docs" becomes a folder "docs" holding "index.html". Pages below "docs" can
    // then be mirrored beside it.
    if (last.contains(QLatin1Char('.')))
        return {folders, last};
    return {folders + QLatin1Char('/') + last, kIndexFile};
}

bool FileMan::writeFileFromSourceURLInBaseDirectoryWithString(const QString& sourceURL,
                                                              const QString& baseDirectory,
                                                              const QString& text)
{
    // A relative base folder lies where the program runs, not below "/". A password in the
    // URL never names a folder.
    const QString base = baseDirectory.isEmpty()
        ? QString()
        : QDir::cleanPath(QDir::current().absoluteFilePath(baseDirectory));
    const MirrorPath target = mirrorPathForURL(URLText::stringWithoutPassword(sourceURL), base);
    const QString filePath = target.folder + QLatin1Char('/') + target.fileName;
    // Answers false so that an early exit can return its result directly. The order matters
    // because rmdir removes only empty folders; one that something else has filled meanwhile
    // stays.
    const auto failed = [&](const QStringList& made, qint64 bytes) {
        // Folders made for this file go again, innermost first, when it is not written.
        for (auto it = made.crbegin(); it != made.crend(); ++it)
            QDir().rmdir(*it);
        Console::log(
            "FileMan", "writeFileFromSourceURL",
            cocoaFormat(QStringLiteral("ERROR WRITING FILE with %d bytes of data at path:%@"),
                        {bytes, filePath}));
        return false;
    };

    // Encoding comes before any work on disk, so a failure here leaves no folders to take back.
    const unsigned long encoding = defaultStringEncoding();
    bool ok = false;
    QByteArray data = StringEncodings::encode(text, encoding, true, &ok);
    if (!ok) {
        Console::log(
            "FileMan", "writeFileFromSourceURL", Console::Error,
            cocoaFormat(QStringLiteral("converting textData to encoding %@, dataToWrite was nil"),
                        {StringEncodings::localizedName(encoding)}));
        return false;
    }
    // With no base the target path starts at the root and serves only for the log line; nothing is
    // made there.
    if (base.isEmpty())
        return failed({}, data.size());

    // The base folder is the user's own choice and is made as asked. Below it, host and
    // names come from outside and a link on the way may point anywhere: every folder that
    // exists must really lie inside the real base before anything is made in it.
    QStringList made;
    // Only folders really created are recorded in the list, so undoing a failed write leaves those
    // that were already there.
    if (!QFileInfo::exists(base)) {
        QString built;
        for (const QString& component : base.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            built += QLatin1Char('/') + component;
            if (!QFileInfo::exists(built)) {
                if (!QDir().mkdir(built))
                    return failed(made, data.size());
                made << built;
            }
        }
    }
    // Resolved only now because canonicalFilePath is empty for a path that does not exist. The
    // directory test also stops a base that is an ordinary file.
    const QString realBase = QFileInfo(base).canonicalFilePath();
    if (realBase.isEmpty() || !QFileInfo(realBase).isDir())
        return failed(made, data.size());
    QString folder = base;
    // The target folder begins with this same base, so cutting off its length leaves the outside
    // part: base "/srv/m" and folder "/srv/m/h/a" leave "/h/a", walked as "h" and then "a".
    const QString below = target.folder.mid(base.size());
    for (const QString& component : below.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder += QLatin1Char('/') + component;
        const QFileInfo info(folder);
        // exists() follows links and is false for a dangling one, hence the separate link test;
        // its canonical path is then empty and it is refused. A link to a folder elsewhere below
        // the base passes, but one that leads back to the base itself does not.
        if (info.exists() || info.isSymLink()) {
            const QString real = info.canonicalFilePath();
            if (real.isEmpty() || !info.isDir() || !isInside(real, realBase) || real == realBase)
                return failed(made, data.size());
        } else if (QDir().mkdir(folder)) {
            made << folder;
        } else {
            return failed(made, data.size());
        }
    }
    // The file name needs its own check, as the walk covered only folders. An existing target must
    // resolve to a place inside the real base, and a dangling link is refused outright.
    const QFileInfo existing(filePath);
    const bool escapes = (existing.exists() && !isInside(existing.canonicalFilePath(), realBase))
        || (existing.isSymLink() && !existing.exists());
    // Replacing is allowed, so mirroring the same URL again overwrites the earlier copy.
    if (escapes || !writeDataToFileReplacing(data, filePath, true))
        return failed(made, data.size());
    return true;
}
