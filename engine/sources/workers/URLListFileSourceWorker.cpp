/*
 * Reads a text file into a list of URLs, one to a line. Line-break tags and differing line ends
 * are first brought to plain line feeds; each piece is then either added to the list or counted as
 * ignored, depending on its scheme and a strict validity test. A missing file gives no list at
 * all, a file without usable lines an empty one, and both set the box's error flag.
 */
#include "engine/sources/workers/URLListFileSourceWorker.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/text/TextProcessor.h"

namespace {

// Tests the percent-escaped form, so characters that escaping can mend do not reject a line. The
// escaped text is dropped: the loop below lists the text as it was given.
bool acceptsEscaped(const QString& line)
{
    const QString escaped = URLMan::stringByAddingPercentEscapes(line);
    return !escaped.isEmpty() && QUrl(escaped, QUrl::StrictMode).isValid();
}

} // namespace

std::optional<QVariantList> URLListFileSourceWorker::urls(BoxSourceObject& box) const
{
    const QString path = box.urlListFilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object (%@):Specified File (%@) not found."),
                        {box.title(), path}),
            LogPriority::Error);
        box.setHasError(true);
        return std::nullopt;
    }
    // A list saved from a web page may end its lines with "<br>" tags.
    QString raw = SourceWorkerSupport::readTextFile(path);
    // Matches "<br>", "<BR />" and "<br/>", but not a tag that carries attributes.
    static const QRegularExpression breakTag(QStringLiteral("<br\\s*/?>"),
                                             QRegularExpression::CaseInsensitiveOption);
    raw.replace(breakTag, QStringLiteral("\n"));
    // The split below knows only the line feed, so other line ends have to be converted first.
    const QString text = TextProcessor::unifyLinefeedsTo(raw, QStringLiteral("\n"));
    QVariantList urls;
    int ignored = 0;
    const QStringList pieces = text.split(u'\n');
    for (QString line : pieces) {
        // The empty piece that split yields after a final line feed also counts as ignored.
        if (line.isEmpty()) {
            ++ignored;
            continue;
        }
        line.remove(u'\n');
        line.remove(u'\r');
        if (line.size() <= 6) {
            ++ignored;
            continue;
        }
        // Stays empty for an accepted line. A rejecting branch puts its message format here, which
        // makes the line count as ignored further down.
        QString invalid;
        if (line.startsWith(QStringLiteral("http://"))
            || line.startsWith(QStringLiteral("https://"))) {
            if (acceptsEscaped(line))
                urls << line;
            else
                invalid =
                    QStringLiteral("Source Object (%@):Ignorning invalid URL entry from file: %@");
        } else if (line.startsWith(QStringLiteral("file://"))) {
            // Tested as written, without the escaping step that the other schemes get.
            if (QUrl(line, QUrl::StrictMode).isValid())
                urls << line;
            else
                invalid = QStringLiteral(
                    "Source Object (%@):Ignorning invalid File URL entry from file: %@");
        } else if (line.startsWith(QStringLiteral("ftp://"))) {
            if (acceptsEscaped(line))
                urls << line;
            else
                invalid = QStringLiteral(
                    "Source Object (%@):Ignorning invalid FTP URL entry from file: %@");
        } else if (line.startsWith(QStringLiteral("feed://"))) {
            const QString rewritten = QStringLiteral("http://") + line.mid(7);
            if (acceptsEscaped(rewritten))
                urls << rewritten;
            else
                invalid = QStringLiteral(
                    "Source Object (%@):Ignorning invalid Feed URL entry from file: %@");
        } else {
            invalid = QStringLiteral(
                "Source Object (%@):VAZ:Sorry, URL List File Source only handles http://, "
                "https://, file://, ftp:// and feed:// protocol URLs currently, ignoring: %@");
        }
        if (!invalid.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(cocoaFormat(invalid, {box.title(), line}),
                                                         LogPriority::Quiet);
            ++ignored;
        }
    }
    if (urls.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral(
                            "Source Object (%@):Specified File (%@) did not contain a usable URL "
                            "List."),
                        {box.title(), path}),
            LogPriority::Error);
        box.setHasError(true);
        return urls;
    }
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object (%@):Specified File (%@):Used %d lines, ignored %d."),
            {box.title(), path, urls.size(), ignored}),
        LogPriority::Info);
    return urls;
}
