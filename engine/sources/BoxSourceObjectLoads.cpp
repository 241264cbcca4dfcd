// The URL loads of a source's run: started for the run to wait for, each told to the arrival
// watcher as soon as its data are in.
#include "engine/sources/BoxSourceObject.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include "engine/sources/BoxSourceDataObject.h"
#include "engine/sources/PauseBetweenLoads.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/plugins/AppControllerServices.h"

// Starts one load per usable item and returns without waiting for them to finish; process() waits
// for what is in m_pendingLoads and makes values of it in the same order. The list is taken by
// value so that its entries can be emptied as the loop goes. That happens only while no other list
// shares the data, because writing to a shared one would copy it whole.
void BoxSourceObject::doProcessArrayOfURLs(QVariantList items)
{
    setPendingLoads({});
    const qsizetype count = items.size();
    // An entry for each item: held until the run hands the loads on.
    m_pendingLoads.reserve(count);
    const double delay =
        UserDefaults::standardUserDefaults().doubleForKey(QUILPrefKeyDelayBetweenURLLoads);
    bool delayLogged = false;
    // The chosen agent's text, from the application controller's table of named agents.
    const QString agentName = baseSettingsDict().value(QUILSourceObjKeyURLListUserAgent).toString();
    QString agent;
    // An agent name that isn't in the table, or no controller, leaves the text empty, and an empty
    // text starts the loads without a chosen agent.
    if (!agentName.isEmpty()) {
        if (AppControllerServices* controller =
                appControllerHandle(LogMessageSender::sharedLogMessageSender()))
            agent = controller->userAgents().value(agentName).toString();
    }
    // Each pass through the events also finishes the loads whose bodies are in, decoding
    // them: pumped on every item, that held back the requests still to start, and the
    // connections waited for them. At most once per interval, every request is under way
    // at once and the bodies are decoded while later ones are still coming in.
    EventPumpThrottle events;
    for (qsizetype index = 0; index < count; ++index) {
        const int i = int(index + 1);
        // A long list's texts are held no longer than it takes to start their loads.
        const QString item = items.isDetached() ? std::exchange(items[index], QVariant()).toString()
                                                : items.at(index).toString();
        events.pump();
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":Processing URL %d of %d:%@"),
                        {title(), i, count, item}),
            LogPriority::Verbose);
        // An empty item is logged and skipped without the error flag, unlike an item that can't be
        // made into a URL.
        if (item.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Source Object \"%@\":URL %d of %d was empty."),
                            {title(), i, count}),
                LogPriority::Error);
            continue;
        }
        QUrl url;
        bool usable = false;
        if (item.startsWith(QLatin1String("file://")) || item.startsWith(QLatin1Char('~'))
            || item.startsWith(QLatin1Char('/'))) {
            QString path = item;
            if (path.startsWith(QLatin1String("file://")))
                path = path.mid(7);
            if (path.startsWith(QLatin1Char('~')))
                path = QDir::homePath() + path.mid(1);
            const QFileInfo info(path);
            if (!info.exists()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Source Object \"%@\":No file found at path:%@"),
                                {title(), path}),
                    LogPriority::Error);
            } else if (info.isDir()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Source Object \"%@\":Item %d is a directory, can't make a "
                                       "File URL from it:%@."),
                        {title(), i, item}),
                    LogPriority::Error);
            } else {
                url = QUrl::fromLocalFile(info.absoluteFilePath());
                usable = url.isValid();
                if (!usable) {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Source Object \"%@\":Sorry, unable to make a usable "
                                           "URL from item %d:%@."),
                            {title(), i, item}),
                        LogPriority::Error);
                    url = QUrl();
                }
            }
        } else {
            QString address = item;
            if (address.startsWith(QLatin1String("feed://"))) {
                address = QStringLiteral("http://") + address.mid(7);
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Source Object \"%@\":Converted feed:// to http://"),
                                {title()}),
                    LogPriority::Verbose);
            }
            const QString escaped = URLMan::stringByAddingPercentEscapes(address);
            if (escaped.isNull()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Source Object \"%@\":Unable to make item %d into a URL:%@."),
                                {title(), i, item}),
                    LogPriority::Error);
            } else {
                // The URL is kept even when validation fails, so that the block below can tell an
                // address that parsed but was refused from one that made no URL.
                url = QUrl(escaped, QUrl::TolerantMode);
                if (!URLMan::validateURL(escaped))
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Source Object \"%@\":URL Failed Validation:%@."),
                            {title(), item}),
                        LogPriority::Error);
                else
                    usable = url.isValid();
            }
        }
        // Each unusable item sets the error flag, but the loop goes on, so the other items still
        // load and the box can have values and an error at once. A missing file or a directory
        // left url empty and gets the first message as well.
        if (!usable) {
            if (!url.isValid() || url.isEmpty()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Source Object (%@):ERROR:Sorry, unable to make URL from: %@"),
                                {title(), item}),
                    LogPriority::Error);
                setHasError(true);
            }
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object (%@):ERROR:Sorry, unable to access URL:%@"),
                    {title(), item}),
                LogPriority::Error);
            setHasError(true);
            continue;
        }
        std::shared_ptr<BoxSourceDataObject> load = agent.isEmpty()
            ? BoxSourceDataObject::initWithURL(url)
            : BoxSourceDataObject::initWithURLUsingUserAgent(url, agent);
        // Must come before the move below, which empties load. The load may already be done at
        // this point, and watchForArrival() handles that case too.
        if (m_arrival)
            watchForArrival(load);
        m_pendingLoads << std::move(load);
        // One item needs no spacing, and 0 turns it off. A negative setting gets through this test
        // but is cut to 0 before the pause. Items skipped above by continue don't reach it, so
        // they cost no delay.
        if (count != 1 && delay != 0) {
            if (!delayLogged) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Source Object \"%@\":Using delay of %0.2f second%@ between "
                                       "loading each of these %d URLs"),
                        {title(), delay, delay == 1.0 ? QStringLiteral("") : QStringLiteral("s"),
                         count}),
                    LogPriority::Info);
                delayLogged = true;
            }
            // The pause blocks on purpose: it spaces the requests out for the server.
            PauseBetweenLoads::pause(qMax(0.0, delay));
        }
    }
}

// Needs m_arrival to be set, which the caller tests. When the watcher returns true for a load,
// that load is told to keep only what is handed on.
void BoxSourceObject::watchForArrival(const std::shared_ptr<BoxSourceDataObject>& load)
{
    if (!load->boxDataDoneLoading()) {
        // The callback is handed to the load itself, so a strong pointer in it could make the load
        // own itself; the weak one gives null once the load is gone. The watcher is copied, so the
        // callback doesn't reach back into this object.
        load->setWhenLoaded([arrival = m_arrival, weak = std::weak_ptr(load)] {
            if (const std::shared_ptr<BoxSourceDataObject> loaded = weak.lock();
                loaded && arrival(loaded))
                loaded->keepOnlyWhatIsHandedOn();
        });
    } else if (load->boxDataLoadSuccess() && m_arrival(load)) {
        // A load that finished before it could be watched is told to the watcher at once, provided
        // it succeeded.
        load->keepOnlyWhatIsHandedOn();
    }
}
