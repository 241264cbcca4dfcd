#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QStringList>

#include "toolkit/foundation/StringEncodings.h"

// Runs a command-line program synchronously on the main thread, with an argument list and
// never through a shell. Standard error is mixed into standard output. One instance serves
// any number of runs, one at a time; every run has ended (child waited for) on return.
class QUILL_CORE_EXPORT TaskMan
{
public:
    TaskMan() = default;

    // One way: no input of ours, all output read to its end and decoded. A null string when
    // there is no output, when it does not decode, or when the program cannot be started
    // (then with a log line; the caller goes on). `report`, when given, tells those cases
    // from a program that ran and printed nothing. Output past `outputLimit` bytes (>= 0)
    // ends the program and gives a null string.
    struct OneWayReport
    {
        bool failed = false; // not started, not read, not decoded, or past the limit
        bool tooLarge = false; // the output passed the limit
        // The program's own exit status; -1 when it did not end by itself (a signal, or
        // ended by the runner) or never ran.
        int exitStatus = -1;
        bool exitedNonZero() const { return !failed && exitStatus != 0; }
    };
    QString runCommandWithArguments(const QString& path, const QStringList& arguments);
    QString runCommandWithArgumentsUsingEncoding(const QString& path, const QStringList& arguments,
                                                 unsigned long encoding,
                                                 OneWayReport* report = nullptr,
                                                 qint64 outputLimit = -1);
    // The same run, its output as the bytes it printed (empty when there is none).
    QByteArray runCommandWithArgumentsForBytes(const QString& path, const QStringList& arguments,
                                               OneWayReport* report = nullptr,
                                               qint64 outputLimit = -1);

    // Feeds text to the program's standard input and replaces it in place by the output.
    // A text that does not end with a line feed gets one appended before the run. One
    // pending event is dispatched on every pass of the write-and-read loop.
    void runCommandWithArgsOnTextInPlace(const QString& path, const QStringList& arguments,
                                         QString& text);
    void runCommandWithArgsOnTextInPlaceWithDebugInfo(const QString& path,
                                                      const QStringList& arguments, QString& text,
                                                      bool debug);
    void runCommandWithArgsOnTextInPlaceUsingEncodingWithDebugInfo(const QString& path,
                                                                   const QStringList& arguments,
                                                                   QString& text,
                                                                   unsigned long encoding,
                                                                   bool debug);

    // The self-test: fails with an assertion failure, writes ":PASS" console lines.
    void taskManTestSuite();

    // The text runner's read buffer: text length + 1, within [4096, 4 MiB].
    static qsizetype bufferSizeForTextLength(qsizetype length);
};
