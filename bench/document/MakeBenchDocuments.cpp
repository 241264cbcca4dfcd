// Writes the inputs of run-document-jobs.sh into a folder:
//   pages/page-NNN.html  the pages, each about the size asked for, with one
//                        <h2 class="headline">...</h2> in the middle of filler text
//   local.quill          the pages folder → text between the headline tags → out/local.txt
//   http.quill           the same pages as a URL list from http://127.0.0.1:PORT/ → out/http.txt
//   xpath.quill          the pages folder → XPath //h2[@class='headline'] on the tidied HTML,
//                        string values → out/xpath.txt
//   xslt.quill           the pages folder → XSLT (the headlines' texts) on the tidied HTML
//                        → out/xslt.txt
//   headline.xsl         the same stylesheet for the peer, each headline ended by a line feed
//                        (the export ends each page's row with one)
//   big/big.html         one page of the size asked for, with "&amp;" between words
//   big.quill            that page → strip tags → "&amp;" to "&" → REGEX "[a-z]+ & [a-z]+"
//                        → out/big.txt
//   static.quill         one static text → standard output
// quill_make_bench_documents <folder> [pages=200] [kilobytes per page=100] [port=8000]
//                            [megabytes of the big page=20]
#include "examples/generator/SampleDocument.h"

#include "document/DocumentFile.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The page loop picks a headline word with i % 16, so the table must keep at least sixteen
// entries; the two fillers take their bound from its size. Words of at most seven letters keep a
// paragraph within the spare room the fillers reserve.
const char* const kWords[] = {"harbour", "tide", "lantern", "keeper", "granite", "shoal",
                              "beacon",  "gull", "cliff",   "quarry", "signal",  "fog",
                              "channel", "buoy", "reef",    "pier"};

// Filler text of about `bytes` bytes in paragraphs; the same for the same seed.
QByteArray filler(qsizetype bytes, quint32 seed)
{
    QByteArray out;
    // Whole paragraphs are added until the size is reached, so the result may run over by less
    // than one paragraph. The longest is 3 + 12 × 8 + 5 = 104 bytes, which the 128 spare bytes
    // cover without a reallocation.
    out.reserve(bytes + 128);
    while (out.size() < bytes) {
        out += "<p>";
        for (int i = 0; i < 12; ++i) {
            // Unsigned arithmetic wraps at 32 bits, so a seed gives the same text on every run.
            // The word comes from the upper half because the low bits of such a generator repeat
            // quickly; the lowest just alternates.
            seed = seed * 1664525u + 1013904223u;
            out += kWords[(seed >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
            out += ' ';
        }
        out += "</p>\n";
    }
    return out;
}

// Filler whose paragraphs join some words with an escaped ampersand, for the REGEX job.
QByteArray ampersandFiller(qsizetype bytes)
{
    QByteArray out;
    // A paragraph here is at most 13 + 10 × (7 + 12) + 5 = 208 bytes, the 12 being the bold "and"
    // with its spaces, so 256 spare bytes are enough.
    out.reserve(bytes + 256);
    quint32 seed = 17;
    while (out.size() < bytes) {
        out += "<p class=\"x\">";
        for (int i = 0; i < 10; ++i) {
            seed = seed * 1664525u + 1013904223u;
            out += kWords[(seed >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
            // About one gap in seven gets the escaped ampersand that the REGEX job has to find,
            // and another one in seven a bold "and", which gives the tag stripper work inside a
            // paragraph and must not match.
            out += (seed >> 8) % 7 == 0 ? " &amp; " : (seed >> 8) % 7 == 1 ? " <b>and</b> " : " ";
        }
        out += "</p>\n";
    }
    return out;
}

// Replaces an existing file. A short write counts as failure just as a failed open does; the
// parent folder must already exist, since QFile does not make it.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr)
            << "usage: quill_make_bench_documents <folder> [pages] [kilobytes per page] [port]"
               " [megabytes of the big page]\n";
        return 2;
    }
    // The folder's paths are stored in the documents, so they are made absolute here; a relative
    // one would depend on the working directory of the later run.
    const QDir folder(QDir(args.at(1)).absolutePath());
    const int pages = args.size() > 2 ? args.at(2).toInt() : 200;
    const qsizetype pageBytes = (args.size() > 3 ? args.at(3).toInt() : 100) * 1024;
    const int port = args.size() > 4 ? args.at(4).toInt() : 8000;
    // The cast comes before the multiplications so that they are done in qsizetype: 20 becomes
    // 20,971,520, and sizes of 2048 MB and up do not overflow an int.
    const qsizetype bigBytes = qsizetype(args.size() > 5 ? args.at(5).toInt() : 20) * 1024 * 1024;

    // Fresh defaults: the boxes read the lifetime counters from them.
    QTemporaryDir store;
    // The private path is set before the first use of the standard defaults, so the registration
    // below goes to the temporary store and not to the user's own. The store's folder is removed
    // when main returns.
    UserDefaults::setPrivateStorePath(store.filePath(QStringLiteral("defaults.store")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), store.path());

    // Source boxes take their curl user agent from the string table: the build's own.
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));

    const QString pagesPath = folder.filePath(QStringLiteral("pages"));
    const QString bigPath = folder.filePath(QStringLiteral("big"));
    const QString outPath = folder.filePath(QStringLiteral("out"));
    // The output folder is made here too, so the exports find it in place. mkpath makes missing
    // parents and accepts a folder that exists, leaving its contents alone.
    for (const QString& path : {pagesPath, bigPath, outPath})
        if (!QDir().mkpath(path)) {
            QTextStream(stderr) << "cannot make " << path << '\n';
            return 1;
        }

    QVariantList urls;
    for (int i = 0; i < pages; ++i) {
        // Padding to four digits makes names sort in page order up to 9999: page 7 is
        // page-0007.html.
        const QByteArray number = QByteArray::number(i).rightJustified(4, '0');
        // The page number seeds the first half and the number plus 7919 the second, so the halves
        // of a page differ while a rerun gives the same bytes. Page 17 has the headline "Item 0017
        // tide", as 17 % 16 is 1.
        const QByteArray half = filler(pageBytes / 2, quint32(i));
        const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Page "
            + number + "</title></head>\n<body>\n" + half + "<h2 class=\"headline\">Item " + number
            + " " + kWords[i % 16] + "</h2>\n" + filler(pageBytes / 2, quint32(i) + 7919u)
            + "</body></html>\n";
        const QString name =
            QStringLiteral("page-") + QString::fromLatin1(number) + QStringLiteral(".html");
        if (!writeFile(pagesPath + u'/' + name, page))
            return 1;
        // The URL has no folder part, so the server must have the pages folder as its root and
        // listen on this port, which becomes fixed in the document.
        urls << QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(name);
    }
    const QByteArray big =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Big</title></head>\n<body>\n"
        + ampersandFiller(bigBytes) + "</body></html>\n";
    if (!writeFile(bigPath + QStringLiteral("/big.html"), big))
        return 1;

    using namespace SampleDocument;
    // Both helpers make a new box on each call, so that no two documents share one. The tags given
    // here must match the page template above letter for letter, or the job finds no headline.
    const auto headlines = [&](const QString& title) {
        return textBetween(title, QStringLiteral("<h2 class=\"headline\">"),
                           QStringLiteral("</h2>"), {200, 40});
    };
    // The name keeps the jobs' results apart in the common output folder: "local" ends up in
    // out/local.txt.
    const auto combinedText = [&](const QString& name) {
        return fileExport(QStringLiteral("Text"), outPath, name, QStringLiteral(".txt"), true,
                          {360, 40});
    };

    // Each job gets a source box of its own even where the folder is the same. Connections are
    // made between the box objects, so a shared source would tie one document to the boxes of
    // another.
    auto localPages =
        directorySource(QStringLiteral("Pages"), pagesPath, QStringLiteral("html"), {40, 40});
    auto localNames = headlines(QStringLiteral("Headlines"));
    auto localText = combinedText(QStringLiteral("local"));
    connect(localPages, localNames);
    connect(localNames, localText);

    auto xpathPages =
        directorySource(QStringLiteral("Pages"), pagesPath, QStringLiteral("html"), {40, 40});
    auto xpathNames = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                             QUILProcessorTypeKeyXpath, QStringLiteral("Headlines"), {200, 40});
    xpathNames->setXpathCommandString(QStringLiteral("//h2[@class='headline']"));
    xpathNames->setXpathCommandStringMethod(1);
    // The pages leave their meta tag unclosed, as HTML allows, and so are not well-formed XML;
    // tidying gives the XPath a proper tree to search.
    xpathNames->setXpathTidyHTML(true);
    auto xpathText = combinedText(QStringLiteral("xpath"));
    connect(xpathPages, xpathNames);
    connect(xpathNames, xpathText);

    // The argument is placed inside the for-each, after the headline's text, and so is repeated
    // for each headline. Output method "text" keeps an XML declaration and escaping out of the
    // result.
    const auto headlineStylesheet = [](const QByteArray& after) {
        return "<xsl:stylesheet version=\"1.0\" "
               "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
               "<xsl:output method=\"text\"/>\n"
               "<xsl:template match=\"/\"><xsl:for-each select=\"//h2[@class='headline']\">"
               "<xsl:value-of select=\".\"/>"
            + after + "</xsl:for-each></xsl:template>\n</xsl:stylesheet>\n";
    };
    const QByteArray stylesheet = headlineStylesheet({});
    // The line feed has to sit in xsl:text: elsewhere in a stylesheet, text of nothing but white
    // space is stripped before the transformation.
    if (!writeFile(folder.filePath(QStringLiteral("headline.xsl")),
                   headlineStylesheet("<xsl:text>&#10;</xsl:text>")))
        return 1;
    auto xsltPages =
        directorySource(QStringLiteral("Pages"), pagesPath, QStringLiteral("html"), {40, 40});
    auto xsltNames = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                            QUILProcessorTypeKeyXSLT, QStringLiteral("Headlines"), {200, 40});
    // These settings go in as a nested map instead of through setters as for the XPath box, with
    // the tidy switch given as the string YES.
    xsltNames->setBaseSettingsDict(
        {{QUILProcessorObjKeyXSLTSettings,
          QVariantMap{{QUILProcessorObjKeyXSLTStylesheet, QString::fromUtf8(stylesheet)},
                      {QStringLiteral("NSXMLDocumentTidyHTML"), QStringLiteral("YES")}}}});
    auto xsltText = combinedText(QStringLiteral("xslt"));
    connect(xsltPages, xsltNames);
    connect(xsltNames, xsltText);

    auto httpPages = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                            WCKSourceObjTypeKeyURLList, QStringLiteral("Pages"), {40, 40});
    // The list holds the same pages in the same order as they were written, so this job differs
    // from the local one in how the pages are fetched.
    httpPages->setUrlArray(urls);
    auto httpNames = headlines(QStringLiteral("Headlines"));
    auto httpText = combinedText(QStringLiteral("http"));
    connect(httpPages, httpNames);
    connect(httpNames, httpText);

    // The order of this chain matters. "tide &amp; reef" must become "tide & reef" before the
    // pattern, which wants a space right after the ampersand, can match it; "tide <b>and</b> reef"
    // loses its tags and stays unmatched.
    auto bigPage =
        directorySource(QStringLiteral("Big page"), bigPath, QStringLiteral("html"), {40, 40});
    auto plain = stripTags(QStringLiteral("Plain"), {120, 40});
    auto ampersands =
        placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor, WCKProcessorTypeKeyFindReplace,
               QStringLiteral("Ampersands"), {200, 40});
    ampersands->setFindString(QStringLiteral("&amp;"));
    ampersands->setReplaceString(QStringLiteral("&"));
    auto pairs = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                        WCKProcessorTypeKeyRegex, QStringLiteral("Pairs"), {280, 40});
    pairs->setRegexString(QStringLiteral("[a-z]+ & [a-z]+"));
    pairs->setRegexExtended(true);
    pairs->setRegexIgnoreCase(true);
    auto bigText = combinedText(QStringLiteral("big"));
    connect(bigPage, plain);
    connect(plain, ampersands);
    connect(ampersands, pairs);
    connect(pairs, bigText);

    auto greeting = placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource,
                           QUILSourceObjTypeKeyStaticText, QStringLiteral("Greeting"), {40, 40});
    // The text ends with its own line feed and is held in the document, so this job needs none of
    // the pages.
    greeting->setSourceStaticText(QStringLiteral("hello\n"));
    auto out = placed(std::make_shared<BoxExportObject>(), WCKObjTypeKeyExport,
                      QUILExportObjTypeKeyStdOut, QStringLiteral("Out"), {200, 40});
    connect(greeting, out);

    // The writer is given these lists, so a box added to a chain above must be entered here as
    // well as connected.
    const QList<QPair<QString, BoxList>> documents{
        {QStringLiteral("local.quill"), BoxList{localPages, localNames, localText}},
        {QStringLiteral("http.quill"), BoxList{httpPages, httpNames, httpText}},
        {QStringLiteral("xpath.quill"), BoxList{xpathPages, xpathNames, xpathText}},
        {QStringLiteral("xslt.quill"), BoxList{xsltPages, xsltNames, xsltText}},
        {QStringLiteral("big.quill"), BoxList{bigPage, plain, ampersands, pairs, bigText}},
        {QStringLiteral("static.quill"), BoxList{greeting, out}},
    };
    for (const auto& [name, boxes] : documents) {
        const QByteArray data = DocumentFile::dataOfBoxes(boxes);
        // Empty data counts as a failure and is tested first, so an existing document is not cut
        // to nothing. The first failure ends the program; documents written before it remain.
        if (data.isEmpty() || !writeFile(folder.filePath(name), data)) {
            QTextStream(stderr) << "cannot write " << folder.filePath(name) << '\n';
            return 1;
        }
    }
    // The divisions undo the multiplications above, so the sizes are reported in the units of the
    // arguments.
    QTextStream(stdout) << "Wrote " << pages << " pages of " << pageBytes / 1024
                        << " KB, a page of " << bigBytes / (1024 * 1024)
                        << " MB and six documents to " << folder.path() << '\n';
    return 0;
}
