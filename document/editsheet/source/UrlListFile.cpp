/*
 * Reads URLs from a text file into a list and writes such a list back to a file. Loading decodes
 * the text, brings its line ends to one form and tests each line before appending it. Saving takes
 * its delimiter and encoding from the user defaults. Neither changes the list it is given: loading
 * returns a new one, and the caller has to store it.
 */
#include "document/editsheet/source/UrlListFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "toolkit/files/FileMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/text/TextProcessor.h"

namespace UrlListFile {

namespace {
// A null string when the file cannot be opened; UTF-8, else Latin-1 (any byte is a character).
QString readText(const QString& path)
{
    const std::optional<QByteArray> read =
        RegularFile::read(path,
                          sizeLimit(UserDefaults::standardUserDefaults(),
                                    QUILPrefKeyURLLoadSizeLimit, QUILDefaultURLLoadSizeLimit));
    if (!read)
        return QString();
    const QByteArray& bytes = *read;
    // Stateless makes a sequence cut off at the end of the file count as an error instead of
    // waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode converts lazily, and assigning to a QString makes it run, so hasError can be asked
    // next. A lone byte 0xE9 is an error in UTF-8, and the whole file is then read as Latin-1,
    // where it is "é".
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    // Null is kept for failure, so an empty file must give an empty string that is not null.
    return text.isNull() ? QStringLiteral("") : text;
}
} // namespace

QVariantList appendFromFile(const QVariantList& list, const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        LogMessageSender::sendLogMessageWithPriority(
            StringTable::localizedString(QStringLiteral("LogQuietURLListFileDoesntExist")),
            LogPriority::Quiet);
        return list;
    }
    const QString text = readText(path);
    if (text.isNull())
        return list;
    QVariantList result = list;
    // The split below knows only "\n", so other line ends are converted first.
    const QString lines = TextProcessor::unifyLinefeedsTo(text, QStringLiteral("\n"));
    for (const QString& line : lines.split(u'\n')) {
        if (line.size() > 6 && URLMan::validURL(line)) {
            result << line;
            continue;
        }
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("WKLEditWindowController:doHandleSourceURLListLoadListFile:"
                                       "WARNING:Didn't add element from urlListFile:%@"),
                        {URLText::stringWithoutPassword(line)}),
            LogPriority::Quiet);
    }
    return result;
}

bool save(const QVariantList& list, const QString& path)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    QStringList urls;
    urls.reserve(list.size());
    for (const QVariant& url : list)
        urls << url.toString();
    // Delimiter and encoding are read at each save, so a changed preference applies to the next
    // one.
    const QString delimiter = defaults.stringForKey(QUILPrefKeyDefaultDelimiter);
    const auto encoding =
        static_cast<unsigned long>(defaults.integerForKey(WKLDefaultStringEncoding));
    const bool written = FileMan::writeStringUsingEncodingWithLossyToFileReplacing(
        urls.join(delimiter), encoding, true, path, true);
    if (written)
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Saved URL List to file:%@"), {path}), LogPriority::Info);
    else
        LogMessageSender::sendLogMessageWithPriority(QStringLiteral("Save URL List failed."),
                                                     LogPriority::Error);
    return written;
}

} // namespace UrlListFile
