/*
 * Runs the mysql client under a time limit per run, an overall time limit and an output size
 * limit, and turns the outcome into a result or a sentence for the user. Limits::fromDefaults
 * reads the limits and starts the clock, so runs given the same Limits draw on one overall
 * allowance. Both public ways to feed input end in one private run, which records what stopped the
 * client; problem then words it.
 */
#include "toolkit/sql/MySQLClientRun.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/tasks/FilterRun.h"

#include <algorithm>

namespace {

constexpr qint64 kDefaultPerLoadSeconds = 180;
constexpr qint64 kDefaultOverallSeconds = 600;
constexpr qint64 kLongestSeconds = 24 * 3600;

// Whole seconds from the store; a value that is no positive number stands for the default.
qint64 secondsOf(const UserDefaults& defaults, const QString& key, qint64 fallback)
{
    // Zero and negative values give the fallback and 100000 is cut to 86400. That cap also keeps
    // the milliseconds, at most 86400000, within the int that the private run passes on.
    const qint64 seconds = defaults.integerForKey(key);
    return std::min(seconds > 0 ? seconds : fallback, kLongestSeconds);
}

} // namespace

MySQLClientRun::Limits MySQLClientRun::Limits::fromDefaults()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    Limits limits;
    limits.perLoadMs = secondsOf(defaults, WKLPrefKeyURLLoadTimeout, kDefaultPerLoadSeconds) * 1000;
    limits.overallMs =
        secondsOf(defaults, WKLPrefKeySourceOverallTimeout, kDefaultOverallSeconds) * 1000;
    // The leading :: is needed because the member sizeLimit would otherwise hide the function of
    // that name.
    limits.sizeLimit =
        ::sizeLimit(defaults, QUILPrefKeyURLLoadSizeLimit, QUILDefaultURLLoadSizeLimit);
    limits.since.start();
    return limits;
}

QStringList MySQLClientRun::limitArguments(const Limits& limits)
{
    const qint64 ms = std::min(limits.perLoadMs, limits.overallMs - limits.since.elapsed());
    // Rounds up to whole seconds and never goes below 1: 1500 ms left gives 2, and an allowance
    // already used up still gives 1. With --quick the client prints rows as they arrive instead of
    // collecting the whole result first.
    const qint64 seconds = std::max<qint64>(1, (ms + 999) / 1000);
    return {QStringLiteral("--connect-timeout=%1").arg(seconds), QStringLiteral("--quick")};
}

MySQLClientRun MySQLClientRun::run(const QString& client, const QStringList& arguments,
                                   const QByteArray& input, unsigned long encoding,
                                   const Limits& limits, const std::function<void()>& whileWaiting)
{
    return run(client, arguments, input, {}, encoding, limits, whileWaiting);
}

MySQLClientRun
MySQLClientRun::runPieceByPiece(const QString& client, const QStringList& arguments,
                                const std::function<bool(QByteArray& piece)>& nextInput,
                                unsigned long encoding, const Limits& limits,
                                const std::function<void()>& whileWaiting)
{
    return run(client, arguments, QByteArray(), nextInput, encoding, limits, whileWaiting);
}

// Takes both forms of input; each public caller leaves the other one empty.
MySQLClientRun MySQLClientRun::run(const QString& client, const QStringList& arguments,
                                   const QByteArray& input,
                                   const std::function<bool(QByteArray& piece)>& nextInput,
                                   unsigned long encoding, const Limits& limits,
                                   const std::function<void()>& whileWaiting)
{
    MySQLClientRun result;
    const qint64 overallLeft = limits.overallMs - limits.since.elapsed();
    // Remembers which limit is the tighter one, so that a timeout is blamed on the right one. With
    // limits of 180 and 600 seconds and 500 gone, 100 are left: the run gets 100 seconds, and the
    // message names the configured 600.
    const bool overallFirst = overallLeft < limits.perLoadMs;
    const qint64 timeLimit = std::max<qint64>(0, std::min(overallLeft, limits.perLoadMs));
    result.m_limit = overallFirst ? limits.overallMs : limits.perLoadMs;
    // With the overall time used up the client is not started at all.
    if (timeLimit <= 0) {
        result.failure = Failure::OverallTimeLimit;
        return result;
    }
    FilterRun::Options options;
    options.errorsWithOutput = true;
    options.outputLimit = limits.sizeLimit;
    options.whileWaiting = whileWaiting;
    options.nextInput = nextInput;
    const FilterRun ran = FilterRun::run(client, arguments, input, int(timeLimit), options);
    if (!ran.started) {
        result.failure = Failure::NotStarted;
    } else if (ran.tooLarge) {
        result.failure = Failure::SizeLimit;
        // From here m_limit counts bytes, while for the time limits it counts milliseconds;
        // problem relies on failure to tell which.
        result.m_limit = limits.sizeLimit;
    } else if (ran.timedOut) {
        result.failure = overallFirst ? Failure::OverallTimeLimit : Failure::TimeLimit;
    }
    if (result.failure != Failure::None)
        return result;
    // A failure status from the client is not a Failure: failure stays None and the output is
    // kept, so callers must look at exitedZero or problem as well.
    result.exitedZero = ran.exitedZero;
    if (ran.output.isEmpty())
        return result;
    bool ok = false;
    result.output = StringEncodings::decode(ran.output, encoding, &ok);
    if (!ok) {
        result.output = QString();
        result.failure = Failure::NotDecoded;
    }
    // The client's own words are kept apart for problem. When nothing was printed, the return
    // above leaves them empty and problem uses its plain sentence.
    if (!result.exitedZero)
        result.m_clientOutput = result.output.trimmed();
    return result;
}

// An empty string means success. The recorded failure is looked at first, and the exit status
// counts only when there is none.
QString MySQLClientRun::problem() const
{
    switch (failure) {
    case Failure::NotStarted: return QStringLiteral("The mysql client could not be started.");
    case Failure::TimeLimit:
        return cocoaFormat(QStringLiteral("The mysql client passed the time limit of %d seconds "
                                          "and was stopped."),
                           {m_limit / 1000});
    case Failure::OverallTimeLimit:
        return cocoaFormat(QStringLiteral("The mysql client passed the overall time limit of %d "
                                          "seconds and was stopped."),
                           {m_limit / 1000});
    case Failure::SizeLimit:
        return cocoaFormat(QStringLiteral("The mysql client's output passed the limit of %d bytes "
                                          "and the client was stopped."),
                           {m_limit});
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
