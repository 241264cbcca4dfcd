#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a program as a filter to its end, started like every other child (ChildProcess):
// the input bytes on its standard input, which is then closed; its standard output
// collected; its standard error discarded unless asked for. A program that passes the time
// limit, or whose output passes the output limit, is killed and its output dropped.
struct QUILL_CORE_EXPORT FilterRun
{
    struct Options
    {
        bool errorsWithOutput = false; // standard error mixed into the output
        qint64 outputLimit = -1; // bytes read, >= 0: more than this ends the program
        // Called at least every 50 ms while the program runs (an interface's events).
        std::function<void()> whileWaiting;
        // When set, the input comes from here instead: asked for the next bytes each time
        // all before them are written, it fills `piece` and returns false once none are
        // left. Large inputs then never need to be held whole.
        std::function<bool(QByteArray& piece)> nextInput;
    };

    bool started = false;
    bool finished = false; // ended by itself within the limits
    bool exitedZero = false; // ... with exit status 0
    bool timedOut = false; // killed at the time limit
    bool tooLarge = false; // killed when its output passed the limit
    QByteArray output;

    static FilterRun run(const QString& path, const QStringList& arguments, const QByteArray& input,
                         int timeLimitMilliseconds);
    static FilterRun run(const QString& path, const QStringList& arguments, const QByteArray& input,
                         int timeLimitMilliseconds, const Options& options);
};
