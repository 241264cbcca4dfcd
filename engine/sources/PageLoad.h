#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

#include <memory>

#include "toolkit/foundation/BodyBuffer.h"
#include "toolkit/network/HttpTransfer.h"

// The load of one URL's body for a data object: a file is read at once, a web URL is fetched
// through toolkit/network on the calling thread's event loop (redirects followed, the shared
// session's cookies, the URL load time-out as the stall bound). Either way the body stays
// under the body-size limit. What happens is told to the owner, which holds what came of it.
class PageLoad
{
public:
    class Owner
    {
    public:
        // The final answer's status (a redirect being followed is none); `phrase` is its
        // reason phrase when the status is neither 0 nor 200, else null.
        virtual void pageAnswered(int status, const QString& phrase) = 0;
        // The load ended without its page; `inlinePayload`: the reason may become the payload.
        virtual void pageFailed(const QString& reason, bool inlinePayload) = 0;
        // The whole body, with the charset the answer named (empty for a file).
        virtual void pageReceived(QByteArray body, const QString& charset) = 0;
        // After pageReceived of a web load, once its body is the payload.
        virtual void pageDelivered() = 0;

    protected:
        ~Owner() = default;
    };

    // `shownURL` names the URL in log lines.
    PageLoad(Owner& owner, const QUrl& url, const QString& shownURL);
    ~PageLoad();
    PageLoad(const PageLoad&) = delete;
    PageLoad& operator=(const PageLoad&) = delete;

    // Reads the file the URL names; the owner hears the outcome before this returns.
    void readFile();
    // Starts the web load; an empty user agent means the string table's "QUILUserAgent".
    void startWebLoad(const QString& userAgent);
    bool isRunning() const { return m_connection != nullptr; }
    // Ends a running connection without a callback to the owner.
    void cancel();

private:
    void handleResponse(const HttpTransfer::Response& response);
    // False when the load ended on these bytes (the limit, or no memory for them).
    bool handleData(QByteArrayView bytes);
    void handleFinished(const HttpTransfer::Outcome& outcome);
    // False, with the load failed, when the bytes would pass the body-size limit.
    bool appendToBody(QByteArrayView bytes);
    // Whether the body may grow by this much; when not, the load fails with the limit's reason.
    bool bodyHasRoomFor(qsizetype more);
    void failOutOfMemory();
    void failWith(const QString& reason, bool inlinePayload);
    void reset();

    Owner& m_owner;
    const QUrl m_url;
    const QString m_shownURL;
    BodyBuffer m_body;
    QString m_charset;
    HttpTransfer::Fields m_responseFields;
    int m_statusCode = 0;
    std::unique_ptr<HttpTransfer> m_connection;
};
