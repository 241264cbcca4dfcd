#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "bench/archive/fuzz/ArchiveFuzzInput.h"
#include "toolkit/foundation/Console.h"

// Every input the reader's fuzzer kept, read again under this build's sanitizers: a fault
// the fuzzer once reached stays reached by every test run.
TEST(ArchiveFuzzCorpus, EveryInputIsReadOrRefusedCleanly)
{
    ArchiveFuzzInput::registerClasses();
    const QDir corpus(QStringLiteral(QUILL_SOURCE_DIR "/bench/archive/fuzz/corpus"));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << corpus.path().toStdString();
    const Console::Sink previous = Console::setSink([](const QString&) {});
    int read = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (ArchiveFuzzInput::readOne(file.readAll()))
            ++read;
    }
    Console::setSink(previous);
    // The corpus holds whole documents as well as broken ones.
    EXPECT_GT(read, 0);
    EXPECT_LT(read, names.size());
}
