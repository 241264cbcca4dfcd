#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>

// One run of the mysql client under the limits every load of a run has: a connect
// time-out, the per-load time limit, the overall time limit counted from the start of the
// box's work, and the load size limit on what the client writes (counted as it is read).
// Its standard error comes with its output.
class QUILL_CORE_EXPORT MySQLClientRun
{
public:
    struct Limits
    {
        qint64 perLoadMs = 0;
        qint64 overallMs = 0;
        qint64 sizeLimit = 0;
        QElapsedTimer since; // the overall limit counts from here

        // From the user defaults, the overall limit counting from now.
        static Limits fromDefaults();
    };

    enum class Failure { None, NotStarted, TimeLimit, OverallTimeLimit, SizeLimit, NotDecoded };

    Failure failure = Failure::None;
    bool exitedZero = false;
    QString output; // decoded; null when the client wrote nothing

    bool succeeded() const { return failure == Failure::None && exitedZero; }
    // What went wrong, as the end of a log line; empty when the client ran and ended well.
    QString problem() const;

    // The client's own options for the limits: its connect time-out, and rows handed on as
    // they come instead of a whole result held in its memory first. They go after the
    // option file argument, which must stay first.
    static QStringList limitArguments(const Limits& limits);

    // `input`, when not empty, goes to the client's standard input; `whileWaiting` is
    // called every few milliseconds while the client runs.
    static MySQLClientRun run(const QString& client, const QStringList& arguments,
                              const QByteArray& input, unsigned long encoding, const Limits& limits,
                              const std::function<void()>& whileWaiting = {});
    // The same with the input made as the client reads it: `nextInput` fills the next piece
    // and returns false once none are left (FilterRun::Options::nextInput).
    static MySQLClientRun runPieceByPiece(const QString& client, const QStringList& arguments,
                                          const std::function<bool(QByteArray& piece)>& nextInput,
                                          unsigned long encoding, const Limits& limits,
                                          const std::function<void()>& whileWaiting = {});

private:
    static MySQLClientRun run(const QString& client, const QStringList& arguments,
                              const QByteArray& input,
                              const std::function<bool(QByteArray& piece)>& nextInput,
                              unsigned long encoding, const Limits& limits,
                              const std::function<void()>& whileWaiting);

    qint64 m_limit = 0; // the limit that was passed, for problem()
    QString m_clientOutput; // what the client said before it failed with a non-zero status
};
