#include "engine/sources/PageLoad.h"

#include <QFile>

#include <limits>
#include <new>
#include <utility>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/HeaderText.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/network/NetworkErrors.h"

PageLoad::PageLoad(Owner& owner, const QUrl& url, const QString& shownURL)
    : m_owner(owner), m_url(url), m_shownURL(shownURL)
{
}

PageLoad::~PageLoad() = default;

void PageLoad::readFile()
{
    QFile file;
    QString why;
    // A FIFO would block here and a device never ends: only a regular file is read, under
    // the body's limit below.
    if (!RegularFile::open(file, m_url.toLocalFile(), std::numeric_limits<qint64>::max(), &why)) {
        Console::logRaw(cocoaFormat(QStringLiteral("Error reading file:%@"), {why}));
        m_owner.pageFailed(why, false);
        return;
    }
    // Read in pieces under the same limit as a download: a device such as /dev/zero never
    // ends. A regular file's size is known, so its body grows in one buffer, sized exactly.
    // The pieces pass through one buffer that every read of the thread reuses: the kernel
    // then writes into memory already in use, and only the copy out of it fills the body's
    // fresh memory, which costs far less than the kernel filling fresh memory itself.
    const qint64 size = file.size();
    if (size > 0 && size <= BlockingHttpRequest::bodySizeLimit())
        m_body.reserve(qsizetype(size));
    thread_local QByteArray piece(256 * 1024, Qt::Uninitialized);
    for (qint64 got = file.read(piece.data(), piece.size()); got > 0;
         got = file.read(piece.data(), piece.size())) {
        if (!appendToBody(QByteArrayView(piece.constData(), qsizetype(got))))
            return;
    }
    m_owner.pageReceived(m_body.take(), QString());
}

void PageLoad::startWebLoad(const QString& userAgent)
{
    const qint64 timeout =
        UserDefaults::standardUserDefaults().integerForKey(WKLPrefKeyURLLoadTimeout);
    HttpTransfer::Request request;
    request.url = m_url;
    request.followRedirects = true;
    if (timeout > 0)
        request.stallTimeoutMs = int(qMin<qint64>(timeout, 86400) * 1000);
    QString agent = userAgent;
    if (HeaderText::hasControlCharacters(agent)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("The user agent for %@ holds control characters; the "
                                       "program's own was sent instead."),
                        {m_shownURL}),
            LogPriority::Quiet);
        agent.clear();
    }
    if (agent.isEmpty())
        agent = StringTable::localizedString(QStringLiteral("QUILUserAgent"));
    request.fields = {{"User-Agent", agent.toUtf8()}};
    // The body arrives straight into this load: nothing holds a copy ahead of it.
    HttpTransfer::Handlers handlers;
    handlers.response = [this](const HttpTransfer::Response& response) {
        handleResponse(response);
    };
    handlers.data = [this](QByteArrayView bytes) { return handleData(bytes); };
    handlers.finished = [this](const HttpTransfer::Outcome& outcome) { handleFinished(outcome); };
    m_connection = std::make_unique<HttpTransfer>(HttpSession::shared(), std::move(request),
                                                  std::move(handlers));
}

void PageLoad::cancel()
{
    m_connection.reset();
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Connection cancelled for URL %@"), {m_shownURL}),
        LogPriority::Quiet);
    reset();
}

bool PageLoad::handleData(QByteArrayView bytes)
{
    // Memory may run out before the limit is reached; that fails this load, and nothing is
    // thrown into the event loop.
    try {
        return appendToBody(bytes);
    } catch (const std::bad_alloc&) {
        failOutOfMemory();
        return false;
    }
}

bool PageLoad::appendToBody(QByteArrayView bytes)
{
    if (!bodyHasRoomFor(bytes.size()))
        return false;
    m_body.append(bytes);
    return true;
}

bool PageLoad::bodyHasRoomFor(qsizetype more)
{
    const qint64 limit = BlockingHttpRequest::bodySizeLimit();
    if (qint64(m_body.size()) + more <= limit)
        return true;
    m_connection.reset();
    const QString reason = BlockingHttpRequest::bodyTooLargeText(m_shownURL, limit);
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(QStringLiteral("%@"), {reason}),
                                                 LogPriority::Error);
    failWith(reason, true);
    return false;
}

void PageLoad::failOutOfMemory()
{
    m_connection.reset();
    m_body.clear();
    const QString reason =
        cocoaFormat(QStringLiteral("Not enough memory for the data from URL %@; the load was "
                                   "stopped."),
                    {m_shownURL});
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(QStringLiteral("%@"), {reason}),
                                                 LogPriority::Error);
    failWith(reason, true);
}

void PageLoad::handleResponse(const HttpTransfer::Response& response)
{
    const int code = response.status;
    // A redirect that is being followed is not the answer; the next response is.
    static const QList<int> followed = {301, 302, 303, 307, 308};
    if (followed.contains(code) && !HttpTransfer::field(response.fields, "Location").isNull())
        return;
    const QString phrase = code != 0 && code != 200 ? httpReasonPhrase(code) : QString();
    m_owner.pageAnswered(code, phrase);
    if (!phrase.isNull()) {
        if (code == 404)
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("%d %@ for URL %@"), {code, phrase, m_shownURL}),
                LogPriority::Error);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Connection to URL Got Error Response:code:%d %@"),
                    {code, phrase}),
                LogPriority::Error);
    }
    m_statusCode = code;
    m_responseFields = response.fields;
    m_charset = HttpTransfer::charsetOf(HttpTransfer::field(response.fields, "Content-Type"));
    m_body.clear();
    // With the declared length the body goes into one block. The length is the server's
    // word, so the block is never larger than the limit; room not written to costs no
    // memory.
    const qint64 declared =
        HttpTransfer::field(response.fields, "Content-Length").trimmed().toLongLong();
    if (declared > 0)
        m_body.reserve(qsizetype(qMin<qint64>(declared, BlockingHttpRequest::bodySizeLimit())));
}

void PageLoad::handleFinished(const HttpTransfer::Outcome& outcome)
{
    // A transfer that breaks after the header is as failed as one that never starts: what
    // arrived is only the front of the body.
    if (outcome.failure != HttpTransfer::Failure::None) {
        failWith(outcome.errorString, true);
        return;
    }
    try {
        if (const QString reason =
                shortBodyReason("GET", m_statusCode, m_responseFields, m_body.size());
            !reason.isNull()) {
            failWith(reason, true);
            return;
        }
        QByteArray body = m_body.take();
        reset();
        m_owner.pageReceived(std::move(body), m_charset);
    } catch (const std::bad_alloc&) {
        failOutOfMemory();
        return;
    }
    m_owner.pageDelivered();
}

void PageLoad::failWith(const QString& reason, bool inlinePayload)
{
    reset();
    m_owner.pageFailed(reason, inlinePayload);
}

void PageLoad::reset()
{
    m_connection.reset();
    m_responseFields.clear();
    m_body.clear();
}
