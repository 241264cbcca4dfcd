// Writes the input and document of run-csv-export.sh into a folder:
//   input/rows.tsv  `rows` tab-delimited rows of two cells (a number and a word; every
//                   seventh word holds a comma or a double quote), without a final line feed
//   csv.quill       that folder → Split "\n" (the lines) → Split "\t" (the cells of each)
//                   → a CSV file export out/rows_N.csv per pass
// quill_make_csv_export_document <folder> [rows=1000000] [return-method] [encoding-method]
// (the export's line-end and encoding settings, to compare the files of two builds)
#include "examples/generator/SampleDocument.h"

#include "document/DocumentFile.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: quill_make_csv_export_document <folder> [rows]\n";
        return 2;
    }
    QTemporaryDir store;
    UserDefaults::setPrivateStorePath(store.filePath(QStringLiteral("defaults.store")));
    registerApplicationDefaults(UserDefaults::standardUserDefaults(), store.path());
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));

    const QDir folder(QDir(args.at(1)).absolutePath());
    const int rows = args.size() > 2 ? args.at(2).toInt() : 1000000;
    const QString input = folder.filePath(QStringLiteral("input"));
    const QString out = folder.filePath(QStringLiteral("out"));
    if (!QDir().mkpath(input) || !QDir().mkpath(out))
        return 1;
    const char* const words[] = {"tide", "gull", "reef", "pier", "a,b", "buoy", "say \"x\""};
    QByteArray text;
    text.reserve(qsizetype(rows) * 14);
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            text += '\n';
        text += QByteArray::number(i) + '\t' + words[i % 7];
    }
    QFile file(input + QStringLiteral("/rows.tsv"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    file.close();

    using namespace SampleDocument;
    auto source = directorySource(QStringLiteral("Rows"), input, QStringLiteral("tsv"), {40, 40});
    auto lines = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                        WCKProcessorTypeKeySplitJoin, QStringLiteral("Lines"), {120, 40});
    lines->setSplitJoinString(QStringLiteral("\\n"));
    lines->setSplitJoinSetting(SplitJoinSplit);
    auto cells = placed(BoxProcessorObject::create(), WCKObjTypeKeyProcessor,
                        WCKProcessorTypeKeySplitJoin, QStringLiteral("Cells"), {200, 40});
    cells->setSplitJoinString(QStringLiteral("\\t"));
    cells->setSplitJoinSetting(SplitJoinSplit);
    auto csv = fileExport(QStringLiteral("CSV"), out, QStringLiteral("rows"),
                          QStringLiteral(".csv"), false, {280, 40});
    if (args.size() > 3)
        csv->setExportReturnMethod(args.at(3).toInt());
    if (args.size() > 4)
        csv->setExportEncodingMethod(args.at(4).toInt());
    connect(source, lines);
    connect(lines, cells);
    connect(cells, csv);
    const QByteArray data = DocumentFile::dataOfBoxes(BoxList{source, lines, cells, csv});
    QFile doc(folder.filePath(QStringLiteral("csv.quill")));
    if (data.isEmpty() || !doc.open(QIODevice::WriteOnly) || doc.write(data) != data.size()) {
        QTextStream(stderr) << "cannot write the document\n";
        return 1;
    }
    return 0;
}
