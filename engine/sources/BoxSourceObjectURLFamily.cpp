/*
 * Turns a source object's settings into a list of URL strings in one of four ways: from a text
 * file of URLs, from a pattern with one part replaced, from the files in a folder, or from the
 * anchors of a web page. The four methods do not call each other; they share the object's getters,
 * its error flag and the log, and the first two also share the text file reader. std::nullopt
 * means that no list was made, but an empty list can come back as well, so a caller has to handle
 * both. Some of these outcomes set the error flag and some are only logged or returned, so the
 * return value has to be checked too.
 */
#include "engine/sources/BoxSourceObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/network/QUILAnalyst.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/UserDefaults.h"

namespace {

// A list or value file: UTF-16 when it starts with a byte-order mark, else UTF-8 (the
// system's 8-bit encoding here, so file paths match the file system), and Latin-1 when the
// bytes are no valid UTF-8 (every byte decodes, so no line is lost). A null string when the
// file cannot be read.
QString readTextFile(const QString& path)
{
    // The size limit comes from the user defaults, with a built-in default beside it, so a user
    // can change how large a list file may be without touching this code.
    const std::optional<QByteArray> read =
        RegularFile::read(path,
                          sizeLimit(UserDefaults::standardUserDefaults(),
                                    QUILPrefKeyURLLoadSizeLimit, QUILDefaultURLLoadSizeLimit));
    if (!read)
        return QString();
    const QByteArray& bytes = *read;
    // Both byte orders are tested: FF FE marks little-endian text, FE FF big-endian. The decoder
    // reads the order from the same mark, so the bytes are passed on with the mark still in place.
    const bool bom = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (bom) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        return decoder.decode(bytes);
    }
    // Stateless makes a sequence cut off at the end of the data count as an error. A Latin-1 file
    // whose last byte is E9 would otherwise leave that byte pending in the decoder, and the
    // fallback below would not be chosen for it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must stay QString. decode() returns a proxy that converts only when it is turned
    // into a string, so with auto the hasError() test would run before any byte had been decoded.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// Tests whether a line would be a valid URL once escaped. The escaped copy is used for the test
// alone: callers store the text they passed in, so whoever loads the URL later has to escape it
// again. An empty result from the escaping counts as a refusal.
bool acceptsEscaped(const QString& line)
{
    const QString escaped = URLMan::stringByAddingPercentEscapes(line);
    return !escaped.isEmpty() && QUrl(escaped, QUrl::StrictMode).isValid();
}

// The leading integer of a text (after blanks), 0 when there is none.
qint64 leadingInteger(const QString& text)
{
    // Text after the digits is ignored: " 12abc" gives 12, "-5" gives -5 and "abc" gives 0. A
    // number too large for 64 bits also gives 0, since toLongLong returns 0 when it fails.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Lines ending in LF, CR, CR LF, U+2028 or U+2029; a final line end starts no new line.
QStringList splitValueLines(const QString& text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029)) {
            // CR LF is one line end. Without this skip "a\r\nb" would give an empty value between
            // "a" and "b".
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // Only text after the last line end is added here, so "a\n" gives one line and an empty text
    // gives none. Blank lines further up were already kept as empty strings.
    if (!current.isEmpty())
        lines << current;
    return lines;
}

// Generated lists larger than this would only exhaust memory and the network.
constexpr qint64 kMaxGeneratedURLs = 1000000;

} // namespace

// Reads one URL per line and keeps the lines with a supported scheme, in file order and with
// duplicates. A missing file gives std::nullopt, while a file without a usable line gives an empty
// list; both set the error flag.
std::optional<QVariantList> BoxSourceObject::doSubprocessURLListFileSource()
{
    const QString path = urlListFilePath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object (%@):Specified File (%@) not found."),
                        {title(), path}),
            5);
        setHasError(true);
        return std::nullopt;
    }
    // A list saved from a web page may end its lines with "<br>" tags.
    QString raw = readTextFile(path);
    static const QRegularExpression breakTag(QStringLiteral("<br\\s*/?>"),
                                             QRegularExpression::CaseInsensitiveOption);
    raw.replace(breakTag, QStringLiteral("\n"));
    const QString text = TextProcessor::unifyLinefeedsTo(raw, QStringLiteral("\n"));
    QVariantList urls;
    int ignored = 0;
    // Splitting an empty text still gives one empty piece. An unreadable file therefore needs no
    // case of its own: it passes through the loop as one ignored line and ends in the "usable URL
    // List" message below.
    const QStringList pieces = text.split(u'\n');
    for (QString line : pieces) {
        // Empty pieces are counted too, including the one after a final line feed, so the ignored
        // count in the log can be higher than the number of bad lines a user sees in the file.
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
        QString invalid;
        // Prefixes are compared exactly: case counts, and a blank before the scheme sends the line
        // to the last branch.
        if (line.startsWith(QStringLiteral("http://"))
            || line.startsWith(QStringLiteral("https://"))) {
            if (acceptsEscaped(line))
                urls << line;
            else
                invalid =
                    QStringLiteral("Source Object (%@):Ignorning invalid URL entry from file: %@");
        } else if (line.startsWith(QStringLiteral("file://"))) {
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
        // The string serves as both flag and message: it stays empty unless a branch refused the
        // line, and then holds the format into which the title and the line are put.
        if (!invalid.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(cocoaFormat(invalid, {title(), line}), 4);
            ++ignored;
        }
    }
    if (urls.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral(
                            "Source Object (%@):Specified File (%@) did not contain a usable URL "
                            "List."),
                        {title(), path}),
            5);
        setHasError(true);
        return urls;
    }
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object (%@):Specified File (%@):Used %d lines, ignored %d."),
            {title(), path, urls.size(), ignored}),
        2);
    return urls;
}

// Makes URLs by putting values in place of one range of the pattern. The values are either the
// whole numbers from a start to an end or the lines of a file; the range is checked first because
// both ways depend on it.
std::optional<QVariantList> BoxSourceObject::doSubprocessURLGeneratorSource()
{
    // Common exit for failures. The caller logs the specific cause first, then returns this
    // result, which adds a general message and sets the error flag.
    const auto fail = [this]() -> std::optional<QVariantList> {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":URL Generator:Returning no results."),
                        {title()}),
            5);
        setHasError(true);
        return std::nullopt;
    };
    // The range to replace, "{location, length}"; it must lie within the pattern.
    static const QRegularExpression integer(QStringLiteral("-?\\d+"));
    // The first two integers found are used, whatever stands around them: "{14, 2}" gives location
    // 14 and length 2. Missing numbers become 0, so an empty range string means location 0 and
    // length 0, which puts each value in front of the pattern.
    QList<qint64> rangeParts;
    for (auto it = integer.globalMatch(urlgenReplaceRangeString());
         it.hasNext() && rangeParts.size() < 2;)
        rangeParts << it.next().captured().toLongLong();
    while (rangeParts.size() < 2)
        rangeParts << 0;
    const QString pattern = urlgenBaseURLField();
    const qint64 location = rangeParts.at(0);
    const qint64 length = rangeParts.at(1);
    // The range may end exactly at the end of the pattern: with 16 characters, location 14 and
    // length 2 pass, but length 3 does not. Length 0 is allowed and inserts the value without
    // removing anything.
    if (location < 0 || length < 0 || location + length > pattern.size()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":URL Generator:Replace range %@ lies outside "
                               "the URL pattern %@."),
                {title(), urlgenReplaceRangeString(), pattern}),
            5);
        return fail();
    }
    const auto makeURL = [&](const QString& value) {
        return QString(pattern).replace(location, length, value);
    };
    QVariantList urls;
    if (urlgenMethod() == UrlgenFromRange) {
        if (urlgenStartField().isEmpty() || urlgenEndField().isEmpty()) {
            Console::logLine(QStringLiteral("BoxSourceObject:doSubprocessURLGeneratorSource:"
                                            "MethodNumeric:ERROR:Both Start and End fields must be "
                                            "supplied!!!"));
            return fail();
        }
        const qint64 first = leadingInteger(urlgenStartField());
        const qint64 last = leadingInteger(urlgenEndField());
        // A reversed range does not go through fail(): the list stays empty and the method runs on
        // to its normal end, returning an empty list.
        if (first > last) {
            Console::logLine(QStringLiteral("BoxSourceObject:doSubprocessURLGeneratorSource:"
                                            "MethodNumeric:ERROR:START is after END!!!"));
        } else if (static_cast<quint64>(last) - static_cast<quint64>(first)
                   >= static_cast<quint64>(kMaxGeneratedURLs)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":URL Generator:The range %@ to %@ would "
                                   "make more than %@ URLs."),
                    {title(), QString::number(first), QString::number(last),
                     QString::number(kMaxGeneratedURLs)}),
                5);
            return fail();
        } else {
            // The end is tested inside the loop, before the increment. With a condition of n <=
            // last, an end equal to the largest 64-bit value would make ++n overflow.
            for (qint64 n = first;; ++n) {
                QString digits = QString::number(n);
                // The width for padding is the length of the replaced range: with length 3, 7
                // becomes "007", while 1234 is longer and goes in whole.
                if (urlgenShouldPad() && digits.size() < length)
                    digits.prepend(QString(length - digits.size(), u'0'));
                urls << makeURL(digits);
                if (n == last)
                    break;
            }
        }
    } else if (urlgenMethod() == UrlgenFromFile) {
        const QString path = urlgenFilePath();
        if (path.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):URL Generator List File method was chosen, "
                                   "but no file specified."),
                    {title()}),
                5);
            return fail();
        }
        if (!QFileInfo(path).isFile()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":URL Generator:Unable to access the "
                                   "specified URL List File (does %@ exist?)."),
                    {title(), path}),
                5);
            return fail();
        }
        const QString text = readTextFile(path);
        // Only a message: an empty or unreadable file yields no lines, so the check for an empty
        // value list below ends the method.
        if (text.isEmpty())
            Console::logLine(
                cocoaFormat(QStringLiteral("BoxSourceObject:doSubprocessURLGeneratorSource:"
                                           "ERROR:urlgenFileData length == 0 for %@"),
                            {path}));
        const QStringList values = splitValueLines(text);
        if (values.isEmpty()) {
            Console::logLine(
                QStringLiteral("BoxSourceObject:doSubprocessURLGeneratorSource:"
                               "URLGenMethodList:ERROR:urlgenFileArray count == 0!!!"));
            return fail();
        }
        // Lines are used as they are, without trimming or a URL check. A blank line in the middle
        // of the file therefore gives the pattern with its range removed.
        for (const QString& value : values)
            urls << makeURL(value);
    } else {
        Console::logLine(
            cocoaFormat(QStringLiteral("BoxSourceObject:doSubprocessURLGeneratorSource:"
                                       "ERROR:UNKNOWN urlgenMethod:%d"),
                        {urlgenMethod()}));
        return fail();
    }
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object \"%@\":URL Generator:Generated URLs:%@"),
                    {title(), urls}),
        1);
    return urls;
}

namespace {

// Depth first, each folder's entries in name order so that runs are reproducible. Folders
// reached through symbolic links are not entered (a link may point back up the tree).
void walkFolder(const QString& root, const QString& relative, bool descend, QStringList& out)
{
    const QDir dir(relative.isEmpty() ? root : root + u'/' + relative);
    // Hidden and system entries are asked for here, so leaving out dotfiles is up to the caller.
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString entry = relative.isEmpty() ? name : relative + u'/' + name;
        // Paths are collected relative to the root, and a folder comes before its contents: "a",
        // "a/x.txt", "b". Folders are listed too, and the caller has to sort them out.
        out << entry;
        const QFileInfo info(dir.filePath(name));
        if (descend && info.isDir() && !info.isSymLink())
            walkFolder(root, entry, descend, out);
    }
}

// Names the kind of an entry for the log. The link test has to come first because isDir() and
// isFile() follow a link and would report its target.
QString fileTypeName(const QFileInfo& info)
{
    if (info.isSymLink())
        return QStringLiteral("NSFileTypeSymbolicLink");
    if (info.isDir())
        return QStringLiteral("NSFileTypeDirectory");
    if (info.isFile())
        return QStringLiteral("NSFileTypeRegular");
    return QStringLiteral("NSFileTypeUnknown");
}

} // namespace

// Lists the files of a folder as file URLs, filtered by extension if asked. It does not return
// std::nullopt: a folder that is missing, empty or without a match gives an empty list and sets
// the error flag.
std::optional<QVariantList> BoxSourceObject::doSubprocessDirectorySource()
{
    const QString folder = dirlistPathStr();
    QStringList entries;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        walkFolder(folder, QString(), dirlistSearchSubfolders(), entries);

    const int method = dirlistFileTypesMethod();
    QStringList types;
    if (method == DirlistAllowedFileTypesOnly) {
        // Blanks and dots are removed so that ".jpg, .png" becomes "jpg,png" and then two types,
        // which can be compared with an extension that has no dot. If nothing remains, the type
        // list stays empty and no entry matches.
        QString cleaned = dirlistAllowedFileTypes();
        cleaned.remove(u' ');
        cleaned.remove(u'.');
        if (cleaned.isEmpty())
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":Directory of Files:ERROR:Requested to "
                                   "restrict file types, but no types provided, won't match "
                                   "anything!"),
                    {title()}),
                1);
        else if (dirlistAllowedFileTypes().contains(u','))
            types = cleaned.split(u',');
        else
            types << cleaned;
    }

    QVariantList urls;
    for (const QString& entry : entries) {
        const QString name = entry.section(u'/', -1);
        if (dirlistIgnoreDotfiles() && name.startsWith(u'.'))
            continue;
        const qsizetype dot = name.lastIndexOf(u'.');
        // The text after the last dot counts: "a.tar.gz" has the extension "gz", ".profile" has
        // "profile", and a name without a dot has an empty one.
        const QString extension = dot < 0 ? QStringLiteral("") : name.mid(dot + 1);
        const QString fullPath = folder.endsWith(u'/') ? folder + entry : folder + u'/' + entry;
        // This test precedes the folder test, so a folder whose name has an allowed extension is
        // listed as an item itself. The comparison is case-sensitive: "JPG" does not match "jpg".
        if (method == 1 && types.contains(extension)) {
            urls << QStringLiteral("file://") + fullPath;
            continue;
        }
        const QFileInfo info(fullPath);
        // isDir() follows links, so a link to a folder is left out here as well as a real folder.
        if (info.isDir())
            continue;
        if (method == 0) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Source Object \"%@\":Directory of Files:Adding any/unknown file "
                                "type: %@"),
                            {title(), fullPath}),
                1);
            urls << QStringLiteral("file://") + fullPath;
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object:Directory of Files:WARNING:SKIPPING Unknown file "
                                   "type (type:%@ extension:%@) at %@"),
                    {fileTypeName(info), extension, entry}),
                3);
        }
    }
    if (!urls.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":Found %d items in directory (%@)."),
                        {title(), urls.size(), folder}),
            1);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":Found NO items in directory (%@). %@"),
                        {title(), folder,
                         method == 1 ? QStringLiteral("Check your file type restriction settings.")
                                     : QStringLiteral("")}),
            1);
        setHasError(true);
    }
    return urls;
}

namespace {

// The first text between two double quotes, whatever attribute holds it.
std::optional<QString> firstQuotedText(const QString& anchor)
{
    const qsizetype open = anchor.indexOf(u'"');
    // The search for the second quote starts after the first, so both quotes must be present. Two
    // quotes with nothing between them give an empty string, not std::nullopt, and the caller
    // treats the two differently.
    const qsizetype close = open < 0 ? -1 : anchor.indexOf(u'"', open + 1);
    if (close < 0)
        return std::nullopt;
    return anchor.mid(open + 1, close - open - 1);
}

// Where relative links of a page start: the page's URL text with its last path component
// dropped, or the page itself when it has no path. Built for the page's own scheme, so an
// https page keeps https.
struct LinkBase
{
    QString folder; // joined with "/" and a relative link
    QString serverRoot; // scheme, host and port, joined with a root-relative link
};

LinkBase linkBaseOf(const QUrl& page)
{
    const QString text = page.toString(QUrl::FullyEncoded);
    const QString scheme = page.scheme();
    const QString folder = QUILAnalyst::stringByDeletingLastPathComponent(text);
    LinkBase base;
    // Only the scheme is left when the page has no path. The page's own text then serves as the
    // folder, less a final slash, so that joining with "/" does not double it.
    if (folder == scheme + u':')
        base.folder = text.endsWith(u'/') ? text.chopped(1) : text;
    else
        base.folder =
            QString(folder).replace(scheme + QStringLiteral(":/"), scheme + QStringLiteral("://"));
    // The port stays: a root-relative link names the same server as its page.
    base.serverRoot = scheme + QStringLiteral("://") + page.host(QUrl::FullyEncoded);
    if (page.port() >= 0)
        base.serverRoot += u':' + QString::number(page.port());
    return base;
}

} // namespace

// Loads a page, cuts out its anchors and turns the first quoted text of each into an absolute URL,
// in page order. If anchors exist but none gives a usable link, the result is an empty list, not
// std::nullopt.
std::optional<QVariantList> BoxSourceObject::doSubprocessLinksOnPage()
{
    const QString pageText = sourceLinksOnPageURL();
    const QUrl page(pageText, QUrl::StrictMode);
    if (pageText.isEmpty() || !page.isValid()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:Unable to make URL:%@\n(please check "
                               "the URL)"),
                {title(), pageText}),
            5);
        setHasError(true);
        return std::nullopt;
    }
    // A page that failed to load, a cut one too, gives no links: its front part would.
    QString failure;
    const QByteArray data = URLMan::loadURL(page, &failure);
    // isNull() is used instead of isEmpty() so that a failure with an empty description still
    // counts. The data is tested separately below, since it can be null without a failure text.
    if (!failure.isNull())
        reportFailedLoad(BlockingHttpRequest::displayString(page), failure);
    if (data.isNull() || !failure.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":ERROR:Unable to load URL:%@\n(possibly "
                               "unable to contact server)"),
                {title(), BlockingHttpRequest::displayString(page)}),
            5);
        setHasError(true);
        return std::nullopt;
    }
    // There is no Latin-1 fallback here, unlike for list files: a page that is not valid UTF-8, or
    // is empty, ends the method without a list.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString html = utf8.decode(data);
    if (utf8.hasError() || html.isEmpty())
        return std::nullopt;

    TextProcessor processor;
    // The blank in "<a " keeps tags such as "<abbr>" out. Each piece holds one anchor with its
    // tags, so the search for quotes cannot run on into the next link.
    const QVariantList anchors =
        processor
            .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                html, QStringLiteral("<a "), QStringLiteral("</a>"), true, true, true);
    if (anchors.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("BoxSourceObject:doSubprocessLinksOnPage:ERROR/WARNING:"
                                       "TextProcessor returned NO LINKS on page:%@"),
                        {BlockingHttpRequest::displayString(page)}),
            5);
        setHasError(true);
        return std::nullopt;
    }

    const LinkBase base = linkBaseOf(page);
    QVariantList links;
    QSet<QString> listed; // what the list holds, so a page of many links stays quick
    for (const QVariant& anchorValue : anchors) {
        const QString anchor = anchorValue.toString();
        const std::optional<QString> quoted = firstQuotedText(anchor);
        if (!quoted) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Links On Page:Didn't find a usable URL "
                                   "in %@"),
                    {title(), anchor}),
                1);
            continue;
        }
        const QString link = *quoted;
        if (link.isEmpty())
            continue;
        const qsizetype colon = link.indexOf(u':');
        if (colon >= 0) {
            // Only web links leave the page: a file or other local URL from a page is refused.
            const QString scheme = link.left(colon);
            if (scheme == u"http" || scheme == u"https") {
                links << link;
                // Web links are added each time they occur, without a lookup. Recording them still
                // matters: a relative link that resolves to the same text is then left out.
                listed.insert(link);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Source Object (%@):Links On Page:Unhandled protocol:%@"),
                        {title(), scheme}),
                    3);
            }
            continue;
        }
        QString resolved;
        if (link.startsWith(QStringLiteral("./"))) {
            resolved = base.folder + u'/' + link.split(u'/', Qt::SkipEmptyParts).mid(1).join(u'/');
        } else if (link.startsWith(u'.')) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Ojbect (%@):Links On Page:VAZ:Links On Page currently "
                                   "only handles leaf parts from \"./\" (single dotslash) links, "
                                   "please contact the developer."),
                    {title()}),
                4);
            continue;
        } else if (link.startsWith(u'/')) {
            resolved = base.serverRoot + link;
        } else {
            resolved = base.folder + u'/' + link;
        }
        if (!listed.contains(resolved)) {
            links << resolved;
            listed.insert(resolved);
        }
    }
    return links;
}
