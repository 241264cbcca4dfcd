#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include "toolkit/foundation/NotificationCenter.h"

// The toolkit's blocking HTTP client (GET and form POST on the calling thread, see
// BlockingHttpRequest) and its URL string operations. Every text that names a URL shows it
// without user name and password.
class QUILL_CORE_EXPORT URLMan
{
public:
    // The instance form: keeps urlData and observes "URLManHandleReadStreamCallBackData".
    URLMan();
    void handleReadStreamCallBackData(const Notification& note);
    // A copy of all 8192 bytes of the read buffer the requests share.
    QByteArray URLManData() const;
    QByteArray urlData() const { return m_urlData; }

    // The response body, preceded by the header block when asked for. A request that cannot
    // be made gives a null array without inline errors, else an error text; a failed load
    // gives what was read, followed by an error text when inline errors are on.
    // `failure`, when given, becomes why the load failed (a cut body or an answer outside
    // 2xx included), or a null string when it did not: what was read of a failed load is
    // never the whole page. `charset`, when given, becomes the one the answer's Content-Type
    // names, empty when none does: a page is read as text in it unless it declares its own.
    static QByteArray getURLWithHeaderShouldInlineErrors(const QUrl& url, bool withHeader,
                                                         bool shouldInlineErrors,
                                                         QString* failure = nullptr,
                                                         QString* charset = nullptr);
    static QByteArray getURLWithHeader(const QUrl& url, bool withHeader);
    static QByteArray loadURL(const QUrl& url, QString* failure = nullptr,
                              QString* charset = nullptr);
    // A form POST; failures give empty or partial data, and `failure` as for GET.
    static QByteArray postDataToURLWithHeader(const QByteArray& body, const QUrl& url,
                                              bool withHeader, QString* failure = nullptr);

    static bool validateURL(const QString& string);
    static bool validURL(const QString& string);
    static void testURL(const QUrl& url);

    static QString argFromArgValPair(const QString& pair);
    static QString valFromArgValPair(const QString& pair);
    static QString argValPairFromArray(const QVariantList& pair);
    static QString argValPairFromArgAndVal(const QString& arg, const QString& val);

    // Null when a character has no ASCII form. An escape already written ("%20") stays as it
    // is, so escaping twice changes nothing.
    static QString stringByAddingPercentEscapes(const QString& string);
    // Null when the unescaped bytes are not UTF-8. A "%" without two hex digits after it is
    // no escape and stays.
    static QString stringByReplacingPercentEscapes(const QString& string);

    static QString getBackupServer(int index);
    static QString getTestProxyGatewayAddress(int index);

private:
    QByteArray m_urlData;
    ObserverHandle m_observer;
};
