// The file export: combined files at the end of a run and files per pass; EncodedFileWriter
// encodes them and applies the overwrite and append rules.
#include "engine/exports/workers/FileExportWorker.h"

#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/exports/formats/FileFormat.h"
#include "engine/exports/workers/EncodedFileWriter.h"
#include "toolkit/scripting/NSObjectClassTests.h"

#include <QDateTime>

#include <QDir>

#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/files/FileMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/URLText.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/markup/TagMan.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/text/TextTable.h"
#include "toolkit/xml/XmlFragment.h"

namespace {

// Compares the stored type exactly: a QStringList, though it converts to a list, does not count as
// one here.
bool isList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList;
}
bool isBytes(const QVariant& v)
{
    return v.typeId() == QMetaType::QByteArray;
}

QString payloadClassName(const QVariant& v)
{
    return v.isValid() ? QString::fromLatin1(v.typeName()) : QStringLiteral("nil");
}

// The last path component of a URL text, as a path would give it (a trailing "/" dropped).
QString lastPathComponent(const QString& url)
{
    // "a/b/" gives "b", and a text without a slash is returned whole. A lone "/" gives an empty
    // name, which fileNameIsSafe refuses.
    QString s = url;
    while (s.size() > 1 && s.endsWith(u'/'))
        s.chop(1);
    const qsizetype slash = s.lastIndexOf(u'/');
    return slash < 0 ? s : s.mid(slash + 1);
}

// A list of three levels or more: no file format writes one.
void logUnhandledArray(const BoxExportObject& box)
{
    // Only logs. perPassText and perPassExportText report the refusal through their refused
    // argument, and handleExportFileMethod then sets the box's error flag.
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral(
                "Export Object (%@):When exporting file, encountered unhandled array type."),
            {box.title()}),
        LogPriority::Error);
}

// Bytes that do not decode give a null text, not an empty one, so that a file per pass is reported
// as having no result string.
QString utf8Text(const QByteArray& bytes)
{
    bool ok = false;
    const QString text = StringEncodings::decode(bytes, StringEncodings::UTF8, &ok);
    return ok ? text : QString();
}

// The entries that all channels share; callers add the link and description that fit their case.
QVariantMap baseChannel(const QString& title)
{
    return {{QStringLiteral("title"), title},
            {QStringLiteral("language"), QStringLiteral("en-us")}};
}

} // namespace
// Expands only "~" alone or before a slash: "~/Out" becomes the home path followed by "/Out",
// since mid(1) keeps the slash. A name such as "~other" stays as it is. An unset path comes back
// empty, for folderIsSet to refuse.
QString FileExportWorker::exportFolder(BoxExportObject& box)
{
    QString folder = box.exportPathStr().isNull() ? QStringLiteral("") : box.exportPathStr();
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    return folder;
}

// Must pass before a path is joined: with an empty folder, folder + "/" + name would point to the
// root of the file system. It logs and sets the error flag itself, so callers just return.
bool FileExportWorker::folderIsSet(BoxExportObject& box, const QString& folder)
{
    if (!folder.isEmpty())
        return true;
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Export Object (%@):ERROR:No export folder is set, so nothing "
                                   "was written."),
                    {box.title()}),
        LogPriority::Error);
    box.setHasError(true);
    return false;
}

bool FileExportWorker::fileNameIsSafe(BoxExportObject& box, const QString& name,
                                      const QString& folder)
{
    // The name comes from a URL, so it must not climb out of or replace the folder.
    bool safe = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(QChar(0));
    if (safe) {
        // Both paths are made absolute and cleaned as text, so "." and ".." steps are gone before
        // they are compared; links on the way are not resolved.
        const QString base = QDir::cleanPath(QDir(folder).absolutePath());
        const QString full = QDir::cleanPath(QDir(folder).absoluteFilePath(name));
        // The slash belongs to the comparison: without it "/out2/a" would pass as lying inside
        // "/out".
        safe = full.startsWith(base + u'/');
    }
    // The error flag is left to the callers: the combined export sets it at once, while a file per
    // pass keeps a null path, which the writer then refuses.
    if (!safe)
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Export Object (%@):ERROR:Refused file name from source URL:\"%@\""),
                {box.title(), name}),
            LogPriority::Error);
    return safe;
}

// Makes one source's share of the combined file: a column from each input that has results for the
// source, turned into rows for the format or into feed markup. The box's resultsMan must not be
// null, which the caller checks. A null piece means that nothing could be made; the caller logs it
// and goes on with the next source.
QString FileExportWorker::combinedPieceForSource(BoxExportObject& box, const FileFormat& format,
                                                 const QString& source, int sourceCount,
                                                 const QString& lineEnd)
{
    QVariantList columns;
    QStringList inputs;
    for (const QString& input : box.resultsMan()->inputs()) {
        const QVariantList results = box.resultsMan()->resultsFromInputAndSource(input, source);
        if (results.isEmpty())
            continue;
        QVariant payload;
        // Only the first result of an input for this source is used; further ones do not reach the
        // rows.
        if (auto object = BoxDataObj::fromVariant(results.first())) {
            payload = object->boxDataObject();
            // Raw bytes (a processor that found nothing hands them on empty) are text here,
            // as in the files per pass.
            if (isBytes(payload))
                payload = utf8Text(payload.toByteArray());
        } else {
            // The payload stays invalid here, so the type check below also fails, logs the class
            // as "nil" and sets the error flag.
            Console::log("Export Object", "handleExportFileMethodCombined", Console::Error,
                         QStringLiteral("thisResult is not a Box Data Object!"));
            Console::log("Export Object", "handleExportFileMethodCombined", Console::Error,
                         cocoaFormat(QStringLiteral("thisResult:%@"), {results.first()}));
        }
        if (isList(payload) || isString(payload)) {
            // columns and inputs grow together, one entry for each input that gave a usable
            // payload, so inputs.size() below counts columns, not all inputs of the box.
            columns << payload;
            inputs << input;
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Export Object (%@):ERROR:Unknown Type of Results:%@"),
                            {box.title(), payloadClassName(payload)}),
                LogPriority::Error);
            // A bad payload costs only its own column: the flag is set, but the other inputs are
            // still written.
            box.setHasError(true);
        }
    }
    // Inputs are columns and results are rows: one input with a, b and another with 1, 2 give the
    // rows a, 1 and b, 2.
    const QVariantList rows = ArrayMan::transposeColumnsToRows(columns);
    // A format without a combinedRows function gives a null piece. If that happens for all
    // sources, the caller ends with no output data and writes no file.
    if (!format.feed)
        return format.combinedRows ? format.combinedRows(rows, lineEnd) : QString();

    QVariantMap channel = baseChannel(box.title());
    channel.insert(QStringLiteral("link"), source);
    channel.insert(QStringLiteral("description"), box.procPathName());
    channel.insert(QStringLiteral("generator"),
                   StringTable::localizedString(QStringLiteral("QUILProductURL")));
    // With several sources each piece is made without a channel, because
    // handleExportFileMethodCombined puts all the pieces into a single one afterwards. The channel
    // built above serves only the case of one source.
    if (sourceCount > 1) {
        QVariantMap dict = box.resultsMan()->dictOfResultsForSource(source);
        if (box.exportPrependInfo()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Export Object (%@):Prepend Info with RDF output, will "
                                           "insert Source as <link> with items."),
                            {box.title()}),
                LogPriority::Verbose);
            // insert replaces an entry already stored under "link", so with prepended info the
            // source takes its place.
            dict.insert(QStringLiteral("link"), source);
        }
        return TagMan::rssFromDictionaryWithChannelInfo(dict, std::nullopt);
    }
    // One input and one row: if the row is a single text cell, it may already be item markup and
    // is looked at before a feed is made. Any other single row is logged and gives a null piece.
    if (inputs.size() == 1 && rows.size() == 1) {
        const QVariant row = rows.first();
        const QVariantList cells = row.toList();
        if (isList(row) && cells.size() == 1 && isString(cells.first())) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Export Object (%@):One source, input and result, "
                                           "treating as preformatted text for body of RDF."),
                            {box.title()}),
                LogPriority::Verbose);
            // Ready item markup is the body as it stands; any other text becomes the one
            // item's description, so that the feed always has its items.
            const QString text = cells.first().toString();
            if (XmlFragment::isItemMarkup(text))
                return TagMan::rssWithPreformattedTextWithChannelInfo(text, channel);
            return TagMan::rssFromArrayWithChannelInfo(QVariantList{text}, channel);
        }
        if (!isList(row) && !isString(row))
            Console::log(
                "BoxExportObject", "handleExportFileMethodCombined", Console::Error,
                cocoaFormat(QStringLiteral("one input, one result, one item...UNHANDLED CLASS:%@"),
                            {payloadClassName(row)}));
        else if (isList(row))
            Console::log("BoxExportObject", "handleExportFileMethodCombined", Console::Debug,
                         cocoaFormat(QStringLiteral("one input item is array with %d objects"),
                                     {int(cells.size())}));
        else if (isString(row))
            Console::log("BoxExportObject", "handleExportFileMethodCombined", Console::Debug,
                         QStringLiteral("one input, one result, STRING"));
        else
            Console::log("BoxExportObject", "handleExportFileMethodCombined", Console::Error,
                         QStringLiteral("UNKNOWN Kind of Single Export Object"));
        return QString();
    }
    // Reached only with one source, so the results grouped by input all belong to it and need no
    // filter by source.
    return TagMan::rssFromDictionaryWithChannelInfo(box.resultsMan()->dictOfResultsByInput(),
                                                    channel);
}

bool FileExportWorker::handleExportFileMethodCombined(BoxExportObject& box)
{
    // Each source's piece is made from the inputs that have results for it, so sources that
    // reached the box through different inputs (several sites into one file) are no fault;
    // only a run that delivered nothing is.
    if (!box.resultsMan()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):Files:Combined:ERROR:Unbalanced inputs, "
                                       "try using uncombined export."),
                        {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return false;
    }
    // Without sources the loop below makes nothing, and the run ends at the check for empty
    // output.
    const QStringList sources = box.resultsMan()->sources();
    const QString lineEnd = box.getOutputReturnsType();
    // The export extension alone decides the format, and with it whether the pieces are rows or
    // feed markup.
    const FileFormat& format = FileFormat::of(box.exportExtensionStr());
    QString output;
    // After the loop this is the last source, which names the file when naming goes by URL. With
    // sources A and B a feed links to A, but its file is named from B.
    QString lastSource;
    for (const QString& source : sources) {
        const QString piece =
            combinedPieceForSource(box, format, source, int(sources.size()), lineEnd);
        // An empty piece is logged without setting the error flag; the remaining sources can still
        // fill the file.
        if (piece.isEmpty())
            Console::log("BoxExportObject", "handleExportFileMethodCombined", Console::Error,
                         QStringLiteral("NO RESULT FOR THIS SOURCE"));
        output += piece;
        lastSource = source;
    }
    // The pieces of several sources are bare items, so they get their shared channel here. A
    // single source's piece already carries its own channel, and wrapping it again would nest one
    // feed in another.
    if (format.feed && sources.size() > 1) {
        QVariantMap channel = baseChannel(box.title());
        // RSS 2.0 requires a channel link: the first source stands for them all.
        channel.insert(QStringLiteral("link"), sources.first());
        channel.insert(
            QStringLiteral("description"),
            StringTable::localizedString(QStringLiteral("Quillmere Output:Multiple Sources")));
        channel.insert(QStringLiteral("generator"),
                       StringTable::localizedString(QStringLiteral("QUILProductURL")));
        channel.insert(QStringLiteral("pubDate"),
                       TagMan::rfc822DateString(QDateTime::currentDateTime()));
        output = TagMan::rssWithPreformattedTextWithChannelInfo(output, channel);
    }
    // Checked before anything is opened, so a run without data leaves an earlier file at the path
    // untouched, even when overwriting is allowed.
    if (output.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Export Object (%@):Export Combined File:FAILED:There was no "
                               "output data to write."),
                {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return false;
    }
    const QString folder = exportFolder(box);
    if (!folderIsSet(box, folder))
        return false;
    QString path;
    if (box.exportNameMethod() == ExportNameFromURLPath) {
        // FileMan receives only the URL, the folder and the text, none of the box's encoding,
        // overwrite or append settings. EncodedFileWriter is not involved either, so the lifetime
        // count it would raise is raised here.
        if (FileMan::writeFileFromSourceURLInBaseDirectoryWithString(lastSource, folder, output)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Export Object (%@):Export Combined File:SUCCESS writing "
                                   "%d chars from url source %@ to directory %@"),
                    {box.title(), int(output.size()), lastSource, folder}),
                LogPriority::Error);
            box.incrementLifetimeCount();
            return true;
        }
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):Export Combined File:FAILED:Unable to "
                                       "write %d chars from url source %@ to directory %@"),
                        {box.title(), int(output.size()), lastSource, folder}),
            LogPriority::Error);
        box.setHasError(true);
        return false;
    }
    if (box.exportNameMethod() == ExportNameFromURLLastComponent) {
        const QString name = lastPathComponent(lastSource);
        if (!fileNameIsSafe(box, name, folder)) {
            box.setHasError(true);
            return false;
        }
        // The extension is added to whatever the URL gave, without a dot of its own: "page.html"
        // with ".txt" becomes "page.html.txt".
        path = folder + u'/' + name + box.exportExtensionStr();
    } else {
        path = folder + u'/' + box.getOutputNameFromTypeAndModifier() + box.exportExtensionStr();
    }
    // The writer raises the lifetime count itself on success; doing so here as well would count
    // the file twice.
    if (doHandleActualExport(box, path, output)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Export Object (%@):Export Combined File:SUCCESS Writing %d bytes to %@"),
                {box.title(), int(output.size()), path}),
            LogPriority::Quiet);
        return true;
    }
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Export Object (%@):Export Combined File:FAILED:Didn't write to %@"),
            {box.title(), path}),
        LogPriority::Error);
    box.setHasError(true);
    return false;
}

// Turns one payload into the text of its file. A null result means that there is no text; refused
// is also set when the payload is a list that the format or its depth rules out. Raw bytes and
// unknown payloads never set refused.
QString FileExportWorker::perPassText(BoxExportObject& box, const QVariant& payload,
                                      const QString& sourceURL, const FileFormat& format,
                                      const QString& lineEnd, const QString& recordTitle,
                                      bool& refused)
{
    refused = false;
    // The channel is given as a function, so its map is built only when a format calls for it. It
    // refers to this method's arguments and must not be kept beyond the call.
    const FormatInput in{lineEnd, box.title(), [&] {
                             QVariantMap c = baseChannel(box.getOutputNameFromTypeAndModifier());
                             c.insert(QStringLiteral("link"), sourceURL);
                             c.insert(QStringLiteral("description"), recordTitle);
                             return c;
                         }};
    if (isString(payload))
        return format.text(payload.toString(), in);
    // Bytes pass the format by: their decoded text is the file's text as it stands, whatever the
    // extension.
    if (isBytes(payload)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Export Object \"%@\":WARNING:Raw Data from URL load converted to UTF-8 "),
                {box.title()}),
            LogPriority::Quiet);
        if (format.feed)
            Console::logRaw(cocoaFormat(
                QStringLiteral("BoxExportObject (%@):ERROR/UNSUPPORTED:VAZ:Can't make RSS from raw "
                               "data from URL (outputting full source of URL %@)"),
                {box.title(), sourceURL}));
        return utf8Text(payload.toByteArray());
    }
    if (isList(payload)) {
        const QVariantList list = payload.toList();
        ArrayMan shape(list);
        // The depth picks the format's function: a, b as plain texts go to list, while rows such
        // as (a, b) and (c, d) go to table. Anything deeper is logged and refused.
        const bool is1D = shape.arrayContainsOnlyStrings();
        if (is1D || shape.arrayIs2D()) {
            const std::optional<QString> text =
                is1D ? format.list(list, in) : format.table(list, in);
            // An empty optional is the format's way to decline. It is noted before value_or turns
            // it into a null text, which by itself would not show the refusal.
            refused = !text;
            return text.value_or(QString());
        }
        logUnhandledArray(box);
        refused = true;
        return QString();
    }
    if (BoxDataObj::fromVariant(payload))
        Console::log("BoxExportObject", "handleExportFileMethod", Console::Debug,
                     QStringLiteral("BoxDataObj inside BoxDataObj (UNHANDLED)"));
    // A payload of any other type ends here with a null text and without refused;
    // handleExportFileMethod then reports that no result string was created.
    return QString();
}

ExportText FileExportWorker::perPassExportText(BoxExportObject& box, const BoxDataObj& object,
                                               const FileFormat& format, const QString& lineEnd,
                                               const QString& recordTitle, bool& refused)
{
    // A table held as one buffer is written straight from it where the format can (as
    // perPassText joins its list), never joined whole first.
    const TextTable* table = object.textTablePayload();
    if (table && !table->isEmpty() && table->shape() == TextTable::Shape::Tables) {
        // Refused as its list would be, without making it; tables without a single row make
        // a list of empty rows, which is written.
        if (table->rowCount() > 0) {
            logUnhandledArray(box);
            refused = true;
            return {};
        }
    } else if (table && !table->isEmpty() && format.textTable) {
        // The text may read the table only while it is being written, so the object that owns the
        // table has to live until then; handleExportFileMethod holds it for the whole turn of its
        // loop.
        refused = false;
        return format.textTable(*table, lineEnd);
    }
    // ofText keeps null as null, so the caller can still tell a payload without text from an empty
    // one. An empty text goes on to the writer, which refuses it unless a prefix was added.
    return ExportText::ofText(perPassText(box, object.boxDataObject(), object.boxSourceURL(),
                                          format, lineEnd, recordTitle, refused));
}

// Writes the latest delivery, one file for each of its objects. Problems with the delivery or
// folder end it at once; a problem with one object sets the error flag and the loop goes on. The
// result follows the last file attempted: if the first fails and the second succeeds, it is true,
// with the error flag still set.
bool FileExportWorker::handleExportFileMethod(BoxExportObject& box)
{
    if (!box.curResult() || box.curResult()->dataArray().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):WARNING:The current result's data array "
                                       "contained no items."),
                        {box.title()}),
            LogPriority::Quiet);
        box.setHasError(true);
        return false;
    }
    // Only the last entry is written; earlier deliveries remain in the current result and are not
    // written again. value gives a null pointer when the entry holds another type, hence the test
    // that follows.
    const WickleResultPtr latest = box.curResult()->dataArray().last().value<WickleResultPtr>();
    if (!latest || latest->dataArray().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Export Object (%@):WARNING:There were no items in one the latest data array."),
                {box.title()}),
            LogPriority::Quiet);
        box.setHasError(true);
        return false;
    }
    const QString folder = exportFolder(box);
    if (!folderIsSet(box, folder))
        return false;
    const QString name = box.getOutputNameFromTypeAndModifier();
    const bool urlNaming = box.exportNameMethod() == ExportNameFromURLLastComponent
        || box.exportNameMethod() == ExportNameFromURLPath;
    // An empty name matters only when the name does not come from the URL. The method does not
    // return here: basePath stays null, and each object then fails with its own log entry.
    const bool nameMissing = name.isEmpty() && !urlNaming;
    if (nameMissing)
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral(
                "Export Object:ERROR:tmpExportName is empty, and wasn't set to use URL naming."),
            LogPriority::Error);
    QString basePath;
    // With folder "/out" the base is "/out/" for URL naming, ready for a file name, or "/out/news"
    // for the name "news". It stays null when no path can be made.
    if (box.exportFileOutputMethod() == ExportFilePerPass) {
        if (!nameMissing)
            basePath = urlNaming ? folder + u'/' : folder + u'/' + name;
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Export Object (%@):ERROR:No file path can be made for file output method %d"),
                {box.title(), box.exportFileOutputMethod()}),
            LogPriority::Error);
    }
    const QString lineEnd = box.getOutputReturnsType();
    const QString ext = box.exportExtensionStr();
    const FileFormat& format = FileFormat::of(ext);
    const QString recordTitle = latest->title();
    bool attempted = false;
    bool lastOK = false;
    for (const QVariant& element : latest->dataArray()) {
        const auto object = BoxDataObj::fromVariant(element);
        // Skipped without setting the error flag. If no element is usable, attempted stays false
        // and the method fails at its end.
        if (!object) {
            Console::log("Export Object", "handleExportFileMethod", Console::Error,
                         cocoaFormat(QStringLiteral("latestResultsObj is not a Box Data Object:%@"),
                                     {payloadClassName(element)}));
            continue;
        }
        const QString sourceURL = object->boxSourceURL();
        bool refused = false;
        ExportText text = perPassExportText(box, *object, format, lineEnd, recordTitle, refused);
        if (refused)
            box.setHasError(true);
        // Must come before the prefix is added: prefixed makes a text even out of none, and a file
        // with only the heading would be written.
        if (text.isNull()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Export Object (%@):ERROR:No result string was created."),
                    {box.title()}),
                LogPriority::Error);
            box.setHasError(true);
            continue;
        }
        if (box.exportPrependInfo()) {
            // The heading is a rule, then the record title, each on its own line. It goes in
            // before the line ends are unified, so breaks inside the title are unified too.
            const QString rule = format.markupRule ? QStringLiteral("<hr>") : QString(60, u'-');
            text = text.prefixed(lineEnd + rule + lineEnd + recordTitle + lineEnd);
        }
        if (box.exportFileOutputMethod() != ExportFilePerPass) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Export Object (%@):ERROR:Unknown File Output Export Method:%d"),
                    {box.title(), box.exportFileOutputMethod()}),
                LogPriority::Error);
            box.setHasError(true);
            continue;
        }
        text = text.unified(lineEnd);
        attempted = true;
        if (box.exportNameMethod() == ExportNameFromURLPath) {
            // FileMan takes a single string, so the text is joined whole for this naming method;
            // the other methods leave it in pieces.
            const QString whole = text.whole();
            lastOK = !basePath.isNull()
                && FileMan::writeFileFromSourceURLInBaseDirectoryWithString(sourceURL, basePath,
                                                                            whole);
            if (lastOK) {
                box.incrementProcessCount();
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Export Object (%@):ERROR:Failed to write %d chars "
                                               "from URL %@ in directory %@"),
                                {box.title(), int(whole.size()), sourceURL, basePath}),
                    LogPriority::Error);
                box.setHasError(true);
            }
            continue;
        }
        // Stays null when there is no base or the name is refused. The writer logs a null path and
        // returns false, so such an object is handled like a failed write.
        QString path;
        if (!basePath.isNull()) {
            if (box.exportNameMethod() == ExportNameFromURLLastComponent) {
                // For a URL without a path the last component is its host part, which can carry a
                // login; the password is removed first so that it does not end up in a file name.
                const QString fileName =
                    lastPathComponent(URLText::stringWithoutPassword(sourceURL));
                if (fileNameIsSafe(box, fileName, folder))
                    path = basePath + fileName + ext;
            } else {
                // The count keeps the files of a run apart: base "/out/news", count 3 and
                // extension ".txt" give "/out/news_3.txt".
                path = basePath + u'_' + QString::number(box.exportFileOutputProcessCount()) + ext;
            }
        }
        // The writer counts the text as it writes it: a long text is made once.
        EncodedFileWriter writer(box);
        lastOK = writer.write(path, text);
        if (lastOK) {
            // length() is valid only after write, which sets it while going through the text.
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Export Object (%@):Export Multiple Files Method:Success "
                                   "writing %d bytes to file %@."),
                    {box.title(), int(writer.length()), path}),
                LogPriority::Quiet);
            // Counted only after a successful write; a failed one leaves the count as it was.
            box.incrementProcessCount();
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Export Object \"%@\":ERROR:Failed to write file at path:%@"),
                    {box.title(), path}),
                LogPriority::Error);
            box.setHasError(true);
        }
    }
    // attempted guards the case in which each object was skipped before a write. lastOK alone
    // would not show an earlier failure, which is kept in the error flag.
    if (!attempted || !lastOK) {
        box.setHasError(true);
        return false;
    }
    return true;
}

bool FileExportWorker::doHandleActualExport(BoxExportObject& box, const QString& path,
                                            const QString& text)
{
    // A null string becomes a null text, which the writer logs and refuses.
    return doHandleActualExport(box, path, ExportText::ofText(text));
}

bool FileExportWorker::doHandleActualExport(BoxExportObject& box, const QString& path,
                                            const ExportText& text)
{
    // The writer is gone after the call, and the counted length with it; handleExportFileMethod
    // keeps its own writer because it logs that length.
    return EncodedFileWriter(box).write(path, text);
}

bool FileExportWorker::writesOnPass(const BoxExportObject& box) const
{
    // Must agree with the test in pass, which writes for each output method but the combined one.
    return box.exportFileOutputMethod() != ExportFileCombined;
}

void FileExportWorker::pass(BoxExportObject& box) const
{
    // A combined file is written once, at the end of the run.
    if (box.exportFileOutputMethod() == ExportFileCombined)
        return;
    // True says that the last attempted file was written; an error flag set by an earlier object
    // of the same pass is not cleared here.
    if (handleExportFileMethod(box)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Export Object \"%@\":Process:Exported one of mutliple files."),
                {box.title()}),
            LogPriority::Info);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Export Object:Error During Processing:Exporting one of "
                           "multiple files Failed."),
            LogPriority::Error);
        box.setHasError(true);
    }
}

void FileExportWorker::atEnd(BoxExportObject& box) const
{
    if (box.exportFileOutputMethod() == ExportFileCombined) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Export Object (%@):Calling Combined File Export Handler..."),
                {box.title()}),
            LogPriority::Verbose);
        // The result can be ignored, because each failing way out of the combined export has set
        // the error flag already.
        handleExportFileMethodCombined(box);
    } else {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Export Object (%@):File Type:Did not combine results, "
                                       "so nothing to do when Document did end processing."),
                        {box.title()}),
            LogPriority::Verbose);
    }
}
