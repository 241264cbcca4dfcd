// The run of a source box: its subtype's worker, then the wait for the loads it started.
#include "engine/sources/BoxSourceObject.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <vector>

#include "engine/BoxDocument.h"
#include "engine/sources/BoxSourceDataObject.h"
#include "engine/sources/SourceRegistry.h"
#include "engine/sources/workers/PluginSourceWorker.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/plugins/AppControllerServices.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

// How long an idle pass sleeps at most. Network callbacks and the user's cancel are events
// and wake the wait at once; only the time limits, counted in whole seconds, need the wake.
constexpr int IdleWakeMs = 10;

// The progress line of a long wait came every 100,000 passes of a 5-microsecond sleep. The
// wait now sleeps in the event loop, so the count is kept as the time it stood for.
constexpr qint64 ProgressLineEveryMs = 500;

// How often the wait reads the clock for the per-load time limit.
constexpr qint64 TimeCheckEveryMs = 100;

// Sleeps in the event loop until the next event arrives or IdleWakeMs have passed, handling
// what arrived, so the wait costs little CPU without delaying the loads.
void waitForNextEvent()
{
    QAbstractEventDispatcher* dispatcher =
        QCoreApplication::instance() ? QThread::currentThread()->eventDispatcher() : nullptr;
    if (!dispatcher) {
        QThread::msleep(IdleWakeMs);
        return;
    }
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(IdleWakeMs);
    dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

QString pluralS(qsizetype count)
{
    return count == 1 ? QStringLiteral("") : QStringLiteral("s");
}

bool cancelRequested(const BoxDocument* document)
{
    return document && document->shouldCancelProcessing();
}

} // namespace

AppControllerServices* BoxSourceObject::appControllerHandle(LogMessageSender* sender)
{
    if (!sender->appController())
        sender->sendDocUpdateNote();
    return sender->appController();
}

void BoxSourceObject::runWorker()
{
    const QString kind = subtype();
    if (const SourceRegistry::Entry* entry =
            SubtypeRegistry::find(SourceRegistry::subtypes(), kind)) {
        entry->worker->start(*this);
        return;
    }
    AppControllerServices* controller =
        appControllerHandle(LogMessageSender::sharedLogMessageSender());
    if (QObject* plugin = controller ? controller->pluginWithName(kind) : nullptr)
        PluginSourceWorker(plugin).start(*this);
    else
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):Process:ERROR:Unhandled Source Subtype:%@"),
                {title(), kind}),
            LogPriority::Quiet);
}

void BoxSourceObject::reportFailedLoad(const QString& url, const QString& reason)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object \"%@\":A URL failed to load:%@ Reason:%@"),
                    {title(), url, reason}),
        LogPriority::Error);
    setHasError(true);
}

void BoxSourceObject::process()
{
    LogMessageSender* sender = LogMessageSender::sharedLogMessageSender();
    QElapsedTimer clock;
    clock.start();

    setHasError(false);
    setProcessing(true);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object \"%@\":Process:Start..."), {title()}),
        LogPriority::Verbose);
    sender->sendDocUpdateUI();
    valueArray().clear();
    // Every run starts without loads, so a box whose subtype changed never hands on the
    // loads of an earlier run.
    setPendingLoads({});
    m_foundNothingNew = false;

    runWorker();
    if (!m_pendingLoads.isEmpty())
        waitForPendingLoads(clock);

    setProcessing(false);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object \"%@\":Process:DONE:Passing %d results along."),
                    {title(), valueArray().size()}),
        LogPriority::Verbose);
    sender->sendDocUpdateUI();
}

// The loads the worker started, waited for until each is done, the time is up or the user
// cancels; then they are the box's values. The overall limit counts from the run's start.
void BoxSourceObject::waitForPendingLoads(const QElapsedTimer& clock)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const qint64 overallMs = defaults.integerForKey(WKLPrefKeySourceOverallTimeout) * 1000;
    const qint64 perLoad = defaults.integerForKey(WKLPrefKeyURLLoadTimeout);
    const qsizetype count = m_pendingLoads.size();
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object (%@):Process:%d pending loads..."),
                    {title(), count}),
        LogPriority::Verbose);
    qsizetype unfinished = 0;
    // Each pass looks only at the loads still waiting, and a finished load is counted
    // once: a pass over every load would make a long list quadratic.
    std::vector<std::shared_ptr<BoxSourceDataObject>> waiting(m_pendingLoads.cbegin(),
                                                              m_pendingLoads.cend());
    QSet<QString> failed;
    int succeeded = 0;
    bool overLimit = false;
    bool allDone = false;
    bool cancelled = false;
    qint64 nextProgressLineMs = clock.elapsed() + ProgressLineEveryMs;
    qint64 nextTimeCheckMs = 0;
    while (!overLimit && !allDone && !cancelled) {
        const qint64 timeLeft = overallMs - clock.elapsed();
        // The limits count whole seconds: the clock is read a few times a second, not on
        // every pass. In UTC: local times ask the C library for the time zone each time.
        const bool checkTimes = clock.elapsed() >= nextTimeCheckMs;
        const QDateTime now = checkTimes ? QDateTime::currentDateTimeUtc() : QDateTime();
        if (checkTimes)
            nextTimeCheckMs = clock.elapsed() + TimeCheckEveryMs;
        auto kept = waiting.begin();
        for (const std::shared_ptr<BoxSourceDataObject>& load : waiting) {
            if (load->boxDataDoneLoading()) {
                load->letGoOfFinishedLoad();
                if (load->boxDataLoadSuccess()) {
                    ++succeeded;
                } else if (const QString url = load->boxDataURLObj().toString();
                           !failed.contains(url)) {
                    reportFailedLoad(url, load->errorString());
                    failed.insert(url);
                }
                continue;
            }
            *kept++ = load;
            if (!checkTimes)
                continue;
            if (!load->boxDataStartTime().isValid()) {
                load->setBoxDataStartTime(now);
            } else if (load->boxDataStartTime().secsTo(now) > perLoad) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Source Object (%@):URL exceeded individual URL time "
                                       "limit (%0.0f), cancelling:%@"),
                        {title(), double(perLoad), load->boxDataURLObj().toString()}),
                    LogPriority::Error);
                setHasError(true);
                load->handleURLConnectionTimeout();
            }
        }
        waiting.erase(kept, waiting.end());
        unfinished = qsizetype(waiting.size());
        if (waiting.empty()) {
            allDone = true;
        } else if (clock.elapsed() >= nextProgressLineMs) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Source Object (%@):Still waiting for pending loads, "
                                           "finished %d of %d..."),
                            {title(), succeeded, count}),
                LogPriority::Verbose);
            nextProgressLineMs = clock.elapsed() + ProgressLineEveryMs;
        }
        if (timeLeft < 0) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    StringTable::localizedString(QStringLiteral("LogQuietSourceLoadTimeout")), {}),
                LogPriority::Quiet);
            overLimit = true;
        }
        if (!allDone && !overLimit)
            waitForNextEvent();
        cancelled = cancelRequested(myDocument());
    }
    if (overLimit) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object (%@):Process:WARNING:Went overlimit with %d "
                                       "unfinished item%@"),
                        {title(), unfinished, pluralS(unfinished)}),
            LogPriority::Error);
        for (const std::shared_ptr<BoxSourceDataObject>& load : m_pendingLoads) {
            if (load->boxDataDoneLoading())
                continue;
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Source Object (%@):Process:Cancelling Load of:%@"),
                            {title(), load->boxDataURLObj().toString()}),
                LogPriority::Error);
            load->handleURLConnectionTimeout();
        }
        setHasError(true);
    }
    if (cancelled) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object (%@):process:User cancelled, cancelling loading "
                               "of %d unfinished item%@."),
                {title(), unfinished, pluralS(unfinished)}),
            LogPriority::Quiet);
        for (const std::shared_ptr<BoxSourceDataObject>& load : m_pendingLoads) {
            if (load->boxDataDoneLoading())
                continue;
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):Process:Cancelling Pending Load of URL:%@"),
                    {title(), load->boxDataURLObj().toString()}),
                LogPriority::Verbose);
            load->cancelURLConnectionLoad();
        }
    }
    QVariantList values;
    // At its size: the list is held until the run hands it on, an entry a page.
    values.reserve(m_pendingLoads.size());
    for (const std::shared_ptr<BoxSourceDataObject>& load : m_pendingLoads)
        values << BoxDataObj::toVariant(load);
    setValueArray(values);
    m_loadsMadeValues = m_pendingLoads.size();
    m_pendingLoads = SourceLoadList();
}
