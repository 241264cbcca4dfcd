#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

#include "engine/sources/PageLoad.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/network/NetworkErrors.h"

// A data object that loads one URL by itself. A file URL is read while the object is made;
// a web URL is fetched asynchronously on the main thread's event loop while the source box
// polls boxDataDoneLoading(). The load is a PageLoad; once the body is in, PageBodyDecoder
// makes it text, or it stays raw bytes when no text can be made.
//
// Every way a load can end without data (an unreadable file, a connection that cannot be
// made or fails, a time-out, a cancel) leaves it done and unsuccessful with errorString()
// saying why, so the poller never waits for a load that cannot finish.
class BoxSourceDataObject : public BoxDataObj
{
public:
    static constexpr int ClassVersion = 1;
    static void initialize();

    // A finished, successful, empty object with no URL.
    BoxSourceDataObject();
    // An empty user agent means the string table's "QUILUserAgent" text.
    explicit BoxSourceDataObject(const QUrl& url, const QString& userAgent = QString());
    ~BoxSourceDataObject() override;
    BoxSourceDataObject(const BoxSourceDataObject&) = delete;
    BoxSourceDataObject& operator=(const BoxSourceDataObject&) = delete;

    static std::shared_ptr<BoxSourceDataObject> initWithURL(const QUrl& url);
    static std::shared_ptr<BoxSourceDataObject> initWithURLUsingUserAgent(const QUrl& url,
                                                                          const QString& agent);

    QUrl boxDataURLObj() const;
    void setBoxDataURLObj(const QUrl& url);
    QDateTime boxDataStartTime() const;
    void setBoxDataStartTime(const QDateTime& time);
    bool boxDataDoneLoading() const { return m_boxDataDoneLoading; }
    void setBoxDataDoneLoading(bool done) { m_boxDataDoneLoading = done; }
    bool boxDataLoadSuccess() const { return m_boxDataLoadSuccess; }
    void setBoxDataLoadSuccess(bool success) { m_boxDataLoadSuccess = success; }
    QString errorString() const;
    void setErrorString(const QString& text);
    // Status code of the last response; 0 before one (and for files).
    int responseStatusCode() const { return m_statusCode; }
    // The server answered with a status outside 2xx: the load failed, whatever the body.
    bool answeredWithErrorStatus() const { return isErrorStatus(m_statusCode); }
    bool hasRunningConnection() const;
    // Called once, when the body of a web load has become the payload; never for a load
    // that fails, nor for a file, which is read while the object is made, nor once the load
    // is over.
    void setWhenLoaded(std::function<void()> loaded);

    // A finished load no longer needs what loaded it: its connection, buffers and copies of
    // the URL go. Nothing happens while it still loads.
    void letGoOfFinishedLoad();
    // Once the box its source feeds has taken the data of this finished, successful load (a
    // command-line run works on each page as it arrives), the load keeps only what its source
    // still hands on, counts and archives: the URL object, the start time and the empty error
    // text go as soon as the load itself has gone, the URL made again when asked for from the
    // source URL text, which spells it (all kept when the URL would not come back the same or
    // the load said something).
    void keepOnlyWhatIsHandedOn();

    // Cancels a running connection, then sets the "URL Connection Timed Out" error text.
    void handleURLConnectionTimeout();
    void cancelURLConnectionLoad();

    // The standard reason phrase of an HTTP status code.
    static QString reasonPhraseForStatusCode(int code);

    QString description() const override;
    QString className() const override { return QStringLiteral("BoxSourceDataObject"); }
    void encodeWithCoder(Archiver& coder) const override;
    bool decodeWithCoder(Unarchiver& coder, int version) override;

    // The finishing step on a body, as run when a load completes (exposed for tests of the
    // conversion rules without a server); `charset` is the response's, empty for a file.
    // Taken by value: a body with no other owner becomes the payload without a copy.
    void finishWithBody(QByteArray body, const QString& charset);

private:
    explicit BoxSourceDataObject(Unset);
    // What the load tells its owner (PageLoad::Owner, through the Loading that holds it).
    void pageAnswered(int status, const QString& phrase);
    void pageFailed(const QString& reason, bool inlinePayload);
    void pageReceived(QByteArray body, const QString& charset);
    void pageDelivered();

    // The detail, made again as a handed-on load stands for it when it has gone.
    struct Detail;
    Detail& detail();
    // Lets go of the detail of a handed-on load once nothing in it is more than the source
    // URL text says.
    void dropDetailOnceHandedOn();

    // The URL object, start time, error text and the load while it runs: held until the
    // source has handed a successful load on, as a run holds many finished loads.
    std::unique_ptr<Detail> m_detail;
    int m_statusCode = 0;
    bool m_boxDataDoneLoading = false;
    bool m_boxDataLoadSuccess = false;
    bool m_handedOn = false;
    struct Loading;
};
