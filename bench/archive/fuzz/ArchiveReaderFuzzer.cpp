/*
 * Hands libFuzzer's inputs to the shared read-and-rewrite check, after a one-time setup that
 * discards console output and registers the node class the inputs may name.
 */
#include <QByteArray>
#include <QCoreApplication>

#include "bench/archive/fuzz/ArchiveFuzzInput.h"
#include "toolkit/foundation/Console.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    Console::setSink([](const QString&) {});
    ArchiveFuzzInput::registerClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ArchiveFuzzInput::readOne(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
