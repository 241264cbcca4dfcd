// Writes the inputs of run-end-to-end.sh into a folder:
//   pages/page-NNN.html   the pages, each about the size asked for, with one
//                         <h1 class="name">...</h1> in the middle of filler text
//   end-to-end.quill      the pages → text between the heading tags → out/pages.csv
//   startup-page/one.html and startup.quill, a trivial document: one small page → results
// quill_make_bench_documents <folder> [pages=200] [kilobytes per page=100]
#include "examples/generator/SampleDocument.h"

#include "document/DocumentFile.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

const char* const kWords[] = {"harbour", "tide", "lantern", "keeper", "granite", "shoal",
                              "beacon", "gull", "cliff", "quarry", "signal", "fog",
                              "channel", "buoy", "reef", "pier"};

// Filler text of about `bytes` bytes in paragraphs; the same for the same seed.
QByteArray filler(qsizetype bytes, quint32 seed)
{
    QByteArray out;
    out.reserve(bytes + 128);
    while (out.size() < bytes) {
        out += "<p>";
        for (int i = 0; i < 12; ++i) {
            seed = seed * 1664525u + 1013904223u;
            out += kWords[(seed >> 16) % (sizeof(kWords) / sizeof(kWords[0]))];
            out += ' ';
        }
        out += "</p>\n";
    }
    return out;
}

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
        QTextStream(stderr) << "usage: quill_make_bench_documents <folder> [pages] [kilobytes per page]\n";
        return 2;
    }
    const QDir folder(QDir(args.at(1)).absolutePath());
    const int pages = args.size() > 2 ? args.at(2).toInt() : 200;
    const qsizetype pageBytes = (args.size() > 3 ? args.at(3).toInt() : 100) * 1024;

    // Fresh defaults: the boxes read the lifetime counters from them.
    QTemporaryDir store;
    UserDefaults::setPrivateStorePath(store.filePath(QStringLiteral("defaults.store")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), store.path());

    // Source boxes take their curl user agent from the string table: the build's own.
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));

    const QString pagesPath = folder.filePath(QStringLiteral("pages"));
    const QString startupPath = folder.filePath(QStringLiteral("startup-page"));
    for (const QString& path : {pagesPath, startupPath, folder.filePath(QStringLiteral("out"))})
        if (!QDir().mkpath(path)) {
            QTextStream(stderr) << "cannot make " << path << '\n';
            return 1;
        }

    for (int i = 0; i < pages; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(3, '0');
        const QByteArray half = filler(pageBytes / 2, quint32(i));
        const QByteArray page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Page " + number
                                + "</title></head>\n<body>\n" + half + "<h1 class=\"name\">Item " + number + " "
                                + kWords[i % 16] + "</h1>\n" + filler(pageBytes / 2, quint32(i) + 7919u)
                                + "</body></html>\n";
        if (!writeFile(pagesPath + QStringLiteral("/page-") + QString::fromLatin1(number) + QStringLiteral(".html"), page))
            return 1;
    }

    using namespace SampleDocument;
    auto source = directorySource(QStringLiteral("Pages"), pagesPath, QStringLiteral("html"), {40, 40});
    auto names = textBetween(QStringLiteral("Names"), QStringLiteral("<h1 class=\"name\">"),
                             QStringLiteral("</h1>"), {200, 40});
    auto csv = fileExport(QStringLiteral("CSV"), folder.filePath(QStringLiteral("out")), QStringLiteral("pages"),
                          QStringLiteral(".csv"), true, {360, 40});
    connect(source, names);
    connect(names, csv);

    if (!writeFile(startupPath + QStringLiteral("/one.html"), "<html><body><p>one page</p></body></html>\n"))
        return 1;
    auto small = directorySource(QStringLiteral("One page"), startupPath, QStringLiteral("html"), {40, 40});
    auto kept = results(QStringLiteral("Kept"), {200, 40});
    connect(small, kept);

    const QByteArray endToEnd = DocumentFile::dataOfBoxes(BoxList{source, names, csv});
    const QByteArray startup = DocumentFile::dataOfBoxes(BoxList{small, kept});
    if (endToEnd.isEmpty() || startup.isEmpty()
        || !writeFile(folder.filePath(QStringLiteral("end-to-end.quill")), endToEnd)
        || !writeFile(folder.filePath(QStringLiteral("startup.quill")), startup)) {
        QTextStream(stderr) << "cannot write the documents in " << folder.path() << '\n';
        return 1;
    }
    QTextStream(stdout) << "Wrote " << pages << " pages of " << pageBytes / 1024 << " KB and two documents to "
                        << folder.path() << '\n';
    return 0;
}
