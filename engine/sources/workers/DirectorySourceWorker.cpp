/*
 * Lists a folder and turns the entries that pass the box's filters into file URLs. urls() lets
 * walkFolder() collect paths relative to the folder, builds the list of allowed extensions, then
 * judges the entries one by one in the order they were walked. A missing or empty folder takes the
 * same path with no entries, so it ends in the "Found NO items" message and the box's error flag.
 */
#include "engine/sources/workers/DirectorySourceWorker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/FileURLStrings.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// Depth first, each folder's entries in name order so that runs are reproducible. Folders
// reached through symbolic links are not entered (a link may point back up the tree).
void walkFolder(const QString& root, const QString& relative, bool descend, QStringList& out)
{
    // relative is empty only for the top folder; deeper calls pass a path such as a/b, which is
    // joined to the unchanged root.
    const QDir dir(relative.isEmpty() ? root : root + u'/' + relative);
    // The names alone, sorted as QDir::Name sorts them: a listing sorted by QDir holds a file
    // record of about 1 KB for every entry until it is sorted, which a large folder's run
    // felt as its peak.
    QStringList names;
    // Hidden entries are listed here because urls() decides about dotfiles later. Without
    // NoDotAndDotDot, the walk would enter "." again and again.
    for (QDirIterator it(dir.path(),
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
         it.hasNext();)
        names << it.nextFileInfo().fileName();
    // Plain QString order compares character codes, so B.txt comes before a.txt.
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        const QString entry = relative.isEmpty() ? name : relative + u'/' + name;
        // The folder itself is listed ahead of its contents: sub, then sub/b.txt, then z.txt. A
        // linked folder is listed too, though not entered.
        out << entry;
        const QFileInfo info(dir.filePath(name));
        if (descend && info.isDir() && !info.isSymLink())
            walkFolder(root, entry, descend, out);
    }
}

QString fileTypeName(const QFileInfo& info)
{
    // Comes first because isDir() and isFile() follow a link and would describe its target.
    if (info.isSymLink())
        return QStringLiteral("NSFileTypeSymbolicLink");
    if (info.isDir())
        return QStringLiteral("NSFileTypeDirectory");
    if (info.isFile())
        return QStringLiteral("NSFileTypeRegular");
    return QStringLiteral("NSFileTypeUnknown");
}

} // namespace

std::optional<QVariantList> DirectorySourceWorker::urls(BoxSourceObject& box) const
{
    const QString folder = box.dirlistPathStr();
    QStringList entries;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        walkFolder(folder, QString(), box.dirlistSearchSubfolders(), entries);

    const int method = box.dirlistFileTypesMethod();
    QStringList types;
    if (method == DirlistAllowedFileTypesOnly) {
        // Spaces and dots are dropped, so ".txt, .html" becomes "txt,html" and then the two
        // entries txt and html. If nothing is left, types stays empty and no extension can match.
        QString cleaned = box.dirlistAllowedFileTypes();
        cleaned.remove(u' ');
        cleaned.remove(u'.');
        if (cleaned.isEmpty())
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":Directory of Files:ERROR:Requested to "
                                   "restrict file types, but no types provided, won't match "
                                   "anything!"),
                    {box.title()}),
                LogPriority::Verbose);
        else if (box.dirlistAllowedFileTypes().contains(u','))
            types = cleaned.split(u',');
        else
            types << cleaned;
    }

    QVariantList urls;
    for (const QString& entry : entries) {
        // Only the entry's own name is tested for a leading dot, so .git/config is judged as
        // config.
        const QString name = entry.section(u'/', -1);
        if (box.dirlistIgnoreDotfiles() && name.startsWith(u'.'))
            continue;
        // The text after the last dot counts: a.tar.gz gives gz, and a name without a dot gives an
        // empty extension.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QStringLiteral("") : name.mid(dot + 1);
        const QString fullPath = folder.endsWith(u'/') ? folder + entry : folder + u'/' + entry;
        // Runs before the folder test below, so a folder whose name ends in an allowed extension
        // is added as an item itself. The comparison is case-sensitive: JPG does not match jpg.
        if (method == 1 && types.contains(extension)) {
            urls << FileURLStrings::fileURLStringWithPath(fullPath);
            continue;
        }
        const QFileInfo info(fullPath);
        // Folders, and links that lead to folders, are passed over without a message; their
        // contents have entries of their own if subfolders were searched.
        if (info.isDir())
            continue;
        if (method == 0) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Source Object \"%@\":Directory of Files:Adding any/unknown file "
                                "type: %@"),
                            {box.title(), fullPath}),
                LogPriority::Verbose);
            urls << FileURLStrings::fileURLStringWithPath(fullPath);
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object:Directory of Files:WARNING:SKIPPING Unknown file "
                                   "type (type:%@ extension:%@) at %@"),
                    {fileTypeName(info), extension, entry}),
                LogPriority::Minimum);
        }
    }
    if (!urls.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":Found %d items in directory (%@)."),
                        {box.title(), urls.size(), folder}),
            LogPriority::Verbose);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":Found NO items in directory (%@). %@"),
                        {box.title(), folder,
                         method == 1 ? QStringLiteral("Check your file type restriction settings.")
                                     : QStringLiteral("")}),
            LogPriority::Verbose);
        box.setHasError(true);
    }
    return urls;
}
