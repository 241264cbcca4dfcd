/*
 * Builds small box graphs in memory and turns them into document files. The makers create one
 * configured box each, connect links two of them, and the finished list goes to DocumentFile,
 * which yields the bytes. One graph is the fixed sample about lighthouses; the other runs a single
 * page through a box supplied by the caller. Boxes are first made, then connected, and only then
 * written, as the links belong to the boxes being written.
 */
#include "examples/generator/SampleDocument.h"

#include "document/DocumentFile.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"

#include <QUrl>

namespace SampleDocument {

namespace {

// The export's encoding menu entry for UTF-8 and its line-end entry for a line feed.
constexpr int kEncodingUTF8 = 3;
constexpr int kReturnLF = 1;
// Selects naming by the text that fileExport stores as the export's name.
constexpr int kNameFromField = 2;
// fileExport chooses between this and the combined value by its flag: a file per data object, or
// one for the run.
constexpr int kFileOutputPerPass = 0;
constexpr int kFileOutputCombined = 1;
// Makes the listing keep to the file types that directorySource sets beside it.
constexpr int kDirlistRestrictTypes = 1;

// The common start of the processor makers: a box with type, title and place but none of its
// subtype's settings, which the caller has to add.
std::shared_ptr<BoxProcessorObject> processor(const QString& subtype, const QString& title,
                                              QPointF at)
{
    return placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor, subtype, title, at);
}

} // namespace

std::shared_ptr<BoxSourceObject> directorySource(const QString& title, const QString& folder,
                                                 const QString& extension, QPointF at)
{
    auto box = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                      WCKSourceObjTypeKeyDirectory, title, at);
    box->setDirlistPathStr(folder);
    // Only files directly in the folder are listed, so a page moved into a subfolder drops out of
    // the sample.
    box->setDirlistSearchSubfolders(false);
    box->setDirlistIgnoreDotfiles(true);
    box->setDirlistFileTypesMethod(kDirlistRestrictTypes);
    // The extension comes without a dot here ("html"), whereas fileExport expects one (".csv").
    box->setDirlistAllowedFileTypes(extension);
    return box;
}

std::shared_ptr<BoxProcessorObject> textBetween(const QString& title, const QString& start,
                                                const QString& end, QPointF at)
{
    auto box = processor(WCKProcessorTypeKeyTextBetween, title, at);
    box->setStartString(start);
    box->setEndString(end);
    // Lets "<title>" find "<TITLE>" as well.
    box->setTextbtwnIgnoreCase(true);
    box->setTextbtwnIncludeStart(false);
    box->setTextbtwnIncludeEnd(false);
    return box;
}

std::shared_ptr<BoxProcessorObject> stripTags(const QString& title, QPointF at)
{
    auto box = processor(WCKProcessorTypeKeyStrip, title, at);
    box->setStripTags(true);
    box->setStripTrim(true);
    return box;
}

std::shared_ptr<BoxProcessorObject> tableToArray(const QString& title, int number, QPointF at)
{
    auto box = processor(WCKProcessorTypeKeyTable, title, at);
    // One table is picked by its number, so extracting all is off. The setting takes text: 1 is
    // stored as "1".
    box->setTableExtractAll(false);
    box->setTableSpecific(QString::number(number));
    box->setTableMakeHTMLIntoArray(true);
    return box;
}

std::shared_ptr<BoxResultObject> results(const QString& title, QPointF at)
{
    return placed(std::make_shared<BoxResultObject>(), WCKObjTypeKeyResults, QString(), title, at);
}

std::shared_ptr<BoxReportObject> basicReport(const QString& title, const QString& header,
                                             QPointF at)
{
    auto box = placed(std::make_shared<BoxReportObject>(), WCKObjTypeKeyReport,
                      WCKReportObjTypeKeyBasic, title, at);
    box->setBoxReportBasicHeader(header);
    box->setBoxReportBasicShowSource(true);
    // The source is shown as plain text, which keeps links to local pages out of the report.
    box->setBoxReportBasicShowSourceAsLink(false);
    return box;
}

std::shared_ptr<BoxExportObject> fileExport(const QString& title, const QString& folder,
                                            const QString& name, const QString& extension,
                                            bool combined, QPointF at)
{
    auto box = placed(std::make_shared<BoxExportObject>(), WCKObjTypeKeyExport,
                      WCKExportObjTypeKeyFile, title, at);
    box->setExportPathStr(folder);
    box->setExportNameMethod(kNameFromField);
    box->setExportNameStr(name);
    box->setExportExtensionStr(extension);
    box->setExportFileOutputMethod(combined ? kFileOutputCombined : kFileOutputPerPass);
    box->setExportEncodingMethod(kEncodingUTF8);
    box->setExportReturnMethod(kReturnLF);
    // Overwriting on and appending off belong together: a second run replaces the file, where
    // appending would make it grow with every run.
    box->setExportOverwriteOK(true);
    box->setExportShouldAppend(false);
    // Starts the count at zero, whatever the box took from the user defaults when it was made.
    box->setExportFileOutputLifetimeCount(0);
    return box;
}

// Records the link at both ends, since each box keeps its own list of connections. Nothing here
// looks for an existing link, so connect a pair once.
void connect(const BoxPtr& from, const BoxPtr& to)
{
    from->addOutConnection(to);
    to->addInConnection(from);
}

// Adds connections to the work and out boxes it is given, so pass fresh ones for each page; reused
// boxes would still be linked to the previous page's source.
QByteArray pageThroughData(const QUrl& page, const BoxPtr& work, const BoxPtr& out)
{
    auto source = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                         WCKSourceObjTypeKeyURLList, QStringLiteral("Page"), {40, 40});
    source->setUrlArray({page.toString()});
    connect(source, work);
    connect(work, out);
    return DocumentFile::dataOfBoxes(BoxList{source, work, out});
}

// Supplies a file export as the last box and leaves the wiring to the overload above. The export
// is not combined, so separate data objects stay in separate files.
QByteArray pageThroughData(const QUrl& page, const BoxPtr& work, const QString& folder,
                           const QString& name)
{
    return pageThroughData(
        page, work,
        fileExport(QStringLiteral("Text"), folder, name, QStringLiteral(".txt"), false, {360, 40}));
}

// Makes eleven boxes and wires them from left to right. The two exports named "lighthouses" share
// a folder and differ only in extension, so changing one extension to match the other would make
// them write to the same file.
BoxList sampleBoxes()
{
    auto pages = directorySource(QStringLiteral("Lighthouse pages"), PagesFolder,
                                 QStringLiteral("html"), {40, 200});
    auto name = textBetween(QStringLiteral("title"), QStringLiteral("<title>"),
                            QStringLiteral("</title>"), {200, 40});
    auto height = textBetween(QStringLiteral("Height"), QStringLiteral("<span class=\"height\">"),
                              QStringLiteral("</span>"), {200, 140});
    auto summary = textBetween(QStringLiteral("Summary"), QStringLiteral("<p class=\"summary\">"),
                               QStringLiteral("</p>"), {200, 240});
    // Stands between the summary and its two receivers, so the feed and the report get text
    // without markup.
    auto plain = stripTags(QStringLiteral("description"), {360, 240});
    auto table = tableToArray(QStringLiteral("Visitor table"), 1, {200, 340});
    auto catalogue =
        fileExport(QStringLiteral("Catalogue"), OutputFolder, QStringLiteral("lighthouses"),
                   QStringLiteral(".csv"), true, {520, 90});
    auto feed = fileExport(QStringLiteral("Feed"), OutputFolder, QStringLiteral("lighthouses"),
                           QStringLiteral(".rdf"), true, {520, 190});
    auto kept = results(QStringLiteral("Visitor figures"), {360, 400});
    auto report = basicReport(QStringLiteral("Lighthouse report"),
                              QStringLiteral("<h1>Lighthouses</h1>"), {520, 290});
    auto reportFile =
        fileExport(QStringLiteral("Report file"), OutputFolder, QStringLiteral("report"),
                   QStringLiteral(".html"), false, {680, 290});

    connect(pages, name);
    connect(pages, height);
    connect(pages, summary);
    connect(pages, table);
    connect(name, catalogue);
    connect(height, catalogue);
    connect(summary, plain);
    connect(name, feed);
    connect(plain, feed);
    connect(plain, report);
    // The table's array goes two ways, to the results box for keeping and to the report for
    // display.
    connect(table, kept);
    connect(table, report);
    connect(report, reportFile);
    // A new box has to be added to this list as well as connected, because the list is what
    // sampleData passes on.
    return {pages, name, height, summary, plain, table, catalogue, feed, kept, report, reportFile};
}

// The sample generator takes an empty result for a failure and then leaves the target file
// unopened.
QByteArray sampleData()
{
    return DocumentFile::dataOfBoxes(sampleBoxes());
}

} // namespace SampleDocument
