// archive_write_document PATH [boxes=10000]: writes the large document for a run of the
// program (`hyperfine 'Quillmere -f PATH -r'`).
#include "bench/support/LargeDocument.h"
#include "document/DocumentFile.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [boxes]\n", argv[0]);
        return 2;
    }
    DocumentFile::registerBoxClasses();
    const QByteArray data = LargeDocument::data(argc > 2 ? std::atoi(argv[2]) : 10000, false);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (data.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return 1;
    std::printf("%lld bytes\n", static_cast<long long>(data.size()));
    return 0;
}
