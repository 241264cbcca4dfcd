#include "toolkit/sql/MySQLClientRun.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/tasks/FilterRun.h"

#include <limits>

MySQLClientRun MySQLClientRun::run(const QString& client, const QStringList& arguments,
                                   const QByteArray& input, unsigned long encoding,
                                   const std::function<void()>& whileWaiting)
{
    MySQLClientRun result;
    FilterRun::Options options;
    options.errorsWithOutput = true;
    options.whileWaiting = whileWaiting;
    const FilterRun ran =
        FilterRun::run(client, arguments, input, std::numeric_limits<int>::max(), options);
    if (!ran.started) {
        result.failure = Failure::NotStarted;
        return result;
    }
    result.exitedZero = ran.exitedZero;
    if (ran.output.isEmpty())
        return result;
    bool ok = false;
    result.output = StringEncodings::decode(ran.output, encoding, &ok);
    if (!ok) {
        result.output = QString();
        result.failure = Failure::NotDecoded;
    }
    if (!result.exitedZero)
        result.m_clientOutput = result.output.trimmed();
    return result;
}

QString MySQLClientRun::problem() const
{
    switch (failure) {
    case Failure::NotStarted: return QStringLiteral("The mysql client could not be started.");
    case Failure::NotDecoded:
        return QStringLiteral("The mysql client's output could not be read in its encoding.");
    case Failure::None: break;
    }
    if (exitedZero)
        return QString();
    return m_clientOutput.isEmpty()
        ? QStringLiteral("The mysql client ended with a failure status.")
        : cocoaFormat(QStringLiteral("The mysql client ended with a failure status: %@"),
                      {m_clientOutput});
}
