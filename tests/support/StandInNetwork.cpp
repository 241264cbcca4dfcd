/*
 * Answers network requests from a script without opening a socket. The manager asks the script as
 * each request is created, and the reply then plays that answer through the usual QNetworkReply
 * signals.
 */
#include "tests/support/StandInNetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <cstring>

#include "toolkit/network/NetworkAccess.h"

namespace {

// Plays its scripted answer from the event loop, as a reply from the network would.
class StandInReply : public QNetworkReply
{
public:
    StandInReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                 const StandInNetwork::Reply& answer, QObject* parent)
        : QNetworkReply(parent), m_answer(answer)
    {
        setOperation(operation);
        setRequest(request);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // Playing waits for the event loop so that the caller can connect to the signals first.
        // With the reply as context, the timer does nothing once the reply is deleted.
        QTimer::singleShot(0, this, [this] { play(); });
    }

    void abort() override
    {
        // An abort before play() has run marks the reply finished, and play() then returns without
        // delivering anything.
        if (isFinished())
            return;
        m_answer.body.clear();
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        finish();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // Zero until play() releases the body; with 100 bytes released and 40 read, 60 remain
        // here, plus whatever the base class holds.
        return m_available - m_read + QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, m_available - m_read);
        std::memcpy(data, m_answer.body.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }

private:
    void play()
    {
        if (isFinished())
            return;
        // Status and headers are set before metaDataChanged, and the body is released before
        // readyRead, so handlers find the data in place. The body's size is not compared with a
        // declared length, so a short body ends without an error.
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_answer.status);
        for (const auto& field : m_answer.headers)
            setRawHeader(field.first, field.second);
        Q_EMIT metaDataChanged();
        m_available = m_answer.body.size();
        if (m_available > 0)
            Q_EMIT readyRead();
        finish();
    }
    void finish()
    {
        // The finished state is set first, so handlers of either signal already see it.
        setFinished(true);
        if (error() != NoError)
            Q_EMIT errorOccurred(error());
        Q_EMIT finished();
    }

    StandInNetwork::Reply m_answer;
    qint64 m_available = 0;
    qint64 m_read = 0;
};

class StandInManager : public QNetworkAccessManager
{
public:
    explicit StandInManager(StandInNetwork::Script script) : m_script(std::move(script)) { }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice*) override
    {
        // The manager is the reply's parent and deletes it at the latest with itself.
        return new StandInReply(operation, request, m_script(request), this);
    }

private:
    StandInNetwork::Script m_script;
};

} // namespace

StandInNetwork::StandInNetwork(Script script)
{
    NetworkAccess::setMaker([script] { return std::make_unique<StandInManager>(script); });
}

StandInNetwork::~StandInNetwork()
{
    NetworkAccess::setMaker({});
}
