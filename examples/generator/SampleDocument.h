#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <memory>

#include "engine/BoxBaseObj.h"
#include "toolkit/foundation/PreferenceKeys.h"

class BoxExportObject;
class BoxProcessorObject;
class BoxReportObject;
class BoxResultObject;
class BoxSourceObject;

// The sample document of examples/ and the box makers it is built from (the benchmark
// generator uses the same makers). Paths stay relative: the document runs from the
// repository root, so it reads "examples/pages" and writes under "build/sample-output".
//
// Boxes read the installation's lifetime counters from the user defaults when they are made;
// make them with fresh defaults so that the archive is the same on every machine.
namespace SampleDocument {

inline const QString PagesFolder = QStringLiteral("examples/pages");
inline const QString OutputFolder = QStringLiteral("build/sample-output");

// A "Directory of Files" source over the files of one extension in the folder.
std::shared_ptr<BoxSourceObject> directorySource(const QString& title, const QString& folder,
                                                 const QString& extension, QPointF at);
// The text between two strings, without the strings themselves.
std::shared_ptr<BoxProcessorObject> textBetween(const QString& title, const QString& start,
                                                const QString& end, QPointF at);
std::shared_ptr<BoxProcessorObject> stripTags(const QString& title, QPointF at);
// The page's HTML table of that number (from 1) as a 2-D array.
std::shared_ptr<BoxProcessorObject> tableToArray(const QString& title, int number, QPointF at);
std::shared_ptr<BoxResultObject> results(const QString& title, QPointF at);
std::shared_ptr<BoxReportObject> basicReport(const QString& title, const QString& header,
                                             QPointF at);
// A UTF-8 file export named `name` + `extension` in `folder`, overwriting earlier runs.
// Combined: one file at the end of the run with a row per source; otherwise one file per
// data object, numbered.
std::shared_ptr<BoxExportObject> fileExport(const QString& title, const QString& folder,
                                            const QString& name, const QString& extension,
                                            bool combined, QPointF at);
void connect(const BoxPtr& from, const BoxPtr& to);
// The document file of one page (a URL List source of its URL) → work → a plain-text file
// export of a file per data object, named `name` in `folder`: its output is what the work
// hands on and nothing else.
QByteArray pageThroughData(const QUrl& page, const BoxPtr& work, const QString& folder,
                           const QString& name);
// The same with another box than the file export after the work.
QByteArray pageThroughData(const QUrl& page, const BoxPtr& work, const BoxPtr& out);

// The sample graph: the pages → title, height, summary (tags stripped) and visitor table →
// a CSV catalogue, an RSS feed, a results box and a basic report written as HTML. An RSS
// item's elements are named after the boxes that deliver them, hence "title" and
// "description".
BoxList sampleBoxes();
// The document file of the sample graph.
QByteArray sampleData();

// The box, typed, titled, enabled and placed at the default box size.
template <typename Box>
std::shared_ptr<Box> placed(std::shared_ptr<Box> box, const QString& type, const QString& subtype,
                            const QString& title, QPointF at)
{
    box->setType(type);
    box->setSubtype(subtype);
    box->setTitle(title);
    box->setIsEnabled(true);
    box->setRect(QRectF(at, QSizeF(WKLDefaultObjectBoxSize, WKLDefaultObjectBoxSize)));
    return box;
}

} // namespace SampleDocument
