#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// One run of the mysql client, its standard error with its output, and how it ended.
class QUILL_CORE_EXPORT MySQLClientRun
{
public:
    enum class Failure { None, NotStarted, NotDecoded };

    Failure failure = Failure::None;
    bool exitedZero = false;
    QString output; // decoded; null when the client wrote nothing

    bool succeeded() const { return failure == Failure::None && exitedZero; }
    // What went wrong, as the end of a log line; empty when the client ran and ended well.
    QString problem() const;

    // `input`, when not empty, goes to the client's standard input; `whileWaiting` is
    // called every few milliseconds while the client runs.
    static MySQLClientRun run(const QString& client, const QStringList& arguments,
                              const QByteArray& input, unsigned long encoding,
                              const std::function<void()>& whileWaiting = {});

private:
    QString m_clientOutput; // what the client said before it failed with a non-zero status
};
