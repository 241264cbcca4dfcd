#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program as a filter to its end, started like every other child (ChildProcess):
// the input bytes on its standard input, which is then closed; its standard output
// collected; its standard error discarded. A program that passes the time limit is killed.
struct QUILL_CORE_EXPORT FilterRun
{
    bool started = false;
    bool finished = false; // ended by itself within the time limit
    bool exitedZero = false; // ... with exit status 0
    QByteArray output;

    static FilterRun run(const QString& path, const QStringList& arguments, const QByteArray& input,
                         int timeLimitMilliseconds);
};
