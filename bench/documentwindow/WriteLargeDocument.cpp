// Writes the large document of the window benchmarks, for run-launch.sh.
// quill_write_large_document <file> [boxes=10000]
#include "bench/support/LargeDocument.h"

#include "document/DocumentFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

// Exit status 2 means the file argument is missing, 1 that opening or writing failed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: quill_write_large_document <file> [boxes]\n";
        return 2;
    }
    DocumentFile::registerBoxClasses();
    QFile file(args.at(1));
    // 10000 applies only when the argument is absent; text that is no number gives 0.
    const int count = args.size() > 2 ? args.at(2).toInt() : 10000;
    // Opening comes first, so a bad path fails before the boxes are built; empty data writes 0
    // bytes and fails too.
    if (!file.open(QIODevice::WriteOnly) || file.write(LargeDocument::data(count)) <= 0) {
        QTextStream(stderr) << "cannot write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
