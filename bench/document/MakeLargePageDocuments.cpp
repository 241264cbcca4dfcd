// Writes the inputs of run-large-page.sh into a folder:
//   page.html        one page of about the size asked for: a table of rows of four cells
//   table.quill      the page (a file:// URL) → Table, every table as HTML → out/table.txt
//   array.quill      the page → Table, table 1 as a 2-D array → out/array.txt
//   row.quill        the page → Table, row 2 of table 1 as an array → out/row.txt
//   column.quill     the page → Table, column 2 of table 1 as an array → out/column.txt
//   between.quill    the page → the text between <td> and </td> → out/between.txt
//   xpath.quill      the page → XPath //td on the tidied HTML, string values → out/xpath.txt
//   xpath-alone.quill  the same XPath into a processor that only holds its values (it has no
//                    connections of its own): the XPath part of the run, without the file
//                    export's share
//   xpath-predicate.quill, xpath-text.quill, xpath-string.quill  XPath //tr/td[2], //td/text()
//                    and //td[normalize-space(.)='tide'] on the tidied HTML → out/<job>.txt
//   xpath-predicate-xml.quill  //tr/td[2] on the page read as XML, repaired
//   titled.html      the same page with each cell's word in a title attribute too
//   xpath-attribute.quill  titled.html → XPath //td/@title on the tidied HTML
//   table-http.quill the page from http://127.0.0.1:PORT/page.html → Table, as table.quill
//                    (only when a port is given)
// Each document writes one file per data object, so the output is the processor's result
// and nothing else.
// quill_make_large_page_documents <folder> [megabytes of the page=200] [port]
#include "examples/generator/SampleDocument.h"

#include "engine/BoxTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const char* const kWords[] = {"harbour", "tide", "lantern", "keeper", "granite", "shoal",
                              "beacon",  "gull", "cliff",   "quarry", "signal",  "fog",
                              "channel", "buoy", "reef",    "pier"};

// A page of about `bytes` bytes: one table whose rows hold four short cells each; with
// `titled`, each cell's word is in its title attribute too.
bool writePage(const QString& path, qsizetype bytes, bool titled = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    block.reserve(1 << 20);
    quint32 seed = 29;
    qsizetype written = 0;
    auto flush = [&] {
        written += block.size();
        const bool ok = file.write(block) == block.size();
        block.clear();
        return ok;
    };
    block += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Large</title></head>\n"
             "<body>\n<table>\n";
    while (written + block.size() < bytes) {
        block += "<tr>";
        for (int cell = 0; cell < 4; ++cell) {
            seed = seed * 1664525u + 1013904223u;
            const char* const word = kWords[(seed >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
            if (titled) {
                block += "<td title=\"";
                block += word;
                block += "\">";
            } else {
                block += "<td>";
            }
            block += word;
            block += "</td>";
        }
        block += "</tr>\n";
        if (block.size() >= (1 << 20) - 256 && !flush())
            return false;
    }
    block += "</table>\n</body></html>\n";
    return flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr)
            << "usage: quill_make_large_page_documents <folder> [megabytes] [port]\n";
        return 2;
    }
    const QDir folder(QDir(args.at(1)).absolutePath());
    const qsizetype pageBytes = qsizetype(args.size() > 2 ? args.at(2).toInt() : 200) * 1024 * 1024;

    // Fresh defaults: the boxes read the lifetime counters from them.
    QTemporaryDir store;
    UserDefaults::setPrivateStorePath(store.filePath(QStringLiteral("defaults.store")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), store.path());
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));

    const QString outPath = folder.filePath(QStringLiteral("out"));
    const QString pagePath = folder.filePath(QStringLiteral("page.html"));
    const QString titledPath = folder.filePath(QStringLiteral("titled.html"));
    if (!QDir().mkpath(outPath) || !writePage(pagePath, pageBytes)
        || !writePage(titledPath, pageBytes, true)) {
        QTextStream(stderr) << "cannot write the page under " << folder.path() << '\n';
        return 1;
    }

    using namespace SampleDocument;
    const auto processor = [](const QString& subtype, const QString& title) {
        return placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor, subtype, title,
                      {200, 40});
    };

    auto allTables = processor(WCKProcessorTypeKeyTable, QStringLiteral("Tables"));
    allTables->setTableExtractAll(true);
    auto array = tableToArray(QStringLiteral("Rows"), 1, {200, 40});
    // Positions count from 0 in array mode.
    const auto part = [&](const QString& row, const QString& column) {
        auto box = tableToArray(QStringLiteral("Part"), 1, {200, 40});
        box->setTableExtractRowCol(true);
        box->setTableSpecificRow(row);
        box->setTableSpecificCol(column);
        return box;
    };
    auto between = textBetween(QStringLiteral("Cells"), QStringLiteral("<td>"),
                               QStringLiteral("</td>"), {200, 40});
    auto tablesArray = tableToArray(QStringLiteral("Tables"), 1, {200, 40});
    tablesArray->setTableExtractAll(true);
    // A new Table box's settings: the first table as markup; positions count from 1.
    const auto htmlPart = [&](const QString& row, const QString& column) {
        auto box = part(row, column);
        box->setTableMakeHTMLIntoArray(false);
        return box;
    };
    const auto xpathOf = [&](const QString& path, bool tidyHTML) {
        auto xpath = processor(QUILProcessorTypeKeyXpath, QStringLiteral("Cells"));
        xpath->setXpathCommandString(path);
        xpath->setXpathCommandStringMethod(1);
        xpath->setXpathTidyHTML(tidyHTML);
        return xpath;
    };
    const auto cells = [&] { return xpathOf(QStringLiteral("//td"), true); };
    // Read as XML, repaired where the page is no well-formed XML (its meta element is open).
    auto xmlCells = xpathOf(QStringLiteral("//td"), false);
    xmlCells->setXpathTidyXML(true);
    auto xmlSecondCells = xpathOf(QStringLiteral("//tr/td[2]"), false);
    xmlSecondCells->setXpathTidyXML(true);

    QList<QPair<QString, BoxPtr>> jobs{
        {QStringLiteral("table"), allTables},
        {QStringLiteral("array"), array},
        {QStringLiteral("row"), part(QStringLiteral("1"), QString())},
        {QStringLiteral("column"), part(QString(), QStringLiteral("1"))},
        {QStringLiteral("between"), between},
        {QStringLiteral("xpath"), cells()},
        {QStringLiteral("xpath-alone"), cells()},
        {QStringLiteral("tables-array"), tablesArray},
        {QStringLiteral("row-html"), htmlPart(QStringLiteral("2"), QString())},
        {QStringLiteral("column-html"), htmlPart(QString(), QStringLiteral("2"))},
        {QStringLiteral("xpath-count"), xpathOf(QStringLiteral("count(//td)"), true)},
        {QStringLiteral("xpath-xml"), xmlCells},
        {QStringLiteral("xpath-predicate"), xpathOf(QStringLiteral("//tr/td[2]"), true)},
        {QStringLiteral("xpath-text"), xpathOf(QStringLiteral("//td/text()"), true)},
        {QStringLiteral("xpath-string"),
         xpathOf(QStringLiteral("//td[normalize-space(.)='tide']"), true)},
        {QStringLiteral("xpath-predicate-xml"), xmlSecondCells},
        {QStringLiteral("xpath-attribute"), xpathOf(QStringLiteral("//td/@title"), true)},
    };
    // With a port, table-http reads the page from a loopback server there.
    const int port = args.size() > 3 ? args.at(3).toInt() : 0;
    if (port > 0) {
        auto tables = processor(WCKProcessorTypeKeyTable, QStringLiteral("Tables"));
        tables->setTableExtractAll(true);
        jobs.append({QStringLiteral("table-http"), tables});
    }
    const QUrl local = QUrl::fromLocalFile(pagePath);
    const QUrl titled = QUrl::fromLocalFile(titledPath);
    const QUrl served(QStringLiteral("http://127.0.0.1:%1/page.html").arg(port));
    for (const auto& [name, work] : jobs) {
        const QUrl& page = name == QStringLiteral("table-http")
            ? served
            : (name == QStringLiteral("xpath-attribute") ? titled : local);
        // xpath-alone keeps its values in a box that writes nothing: the XPath part alone.
        const QByteArray data = name == QStringLiteral("xpath-alone")
            ? pageThroughData(page, work, stripTags(QStringLiteral("Holder"), {360, 40}))
            : pageThroughData(page, work, outPath, name);
        const QString path = folder.filePath(name + QStringLiteral(".quill"));
        QFile file(path);
        if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            QTextStream(stderr) << "cannot write " << path << '\n';
            return 1;
        }
    }
    QTextStream(stdout) << "Wrote a page of " << QFileInfo(pagePath).size() / (1024 * 1024)
                        << " MB and " << jobs.size() << " documents to " << folder.path() << '\n';
    return 0;
}
