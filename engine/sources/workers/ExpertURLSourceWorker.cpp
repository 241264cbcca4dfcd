#include "engine/sources/workers/ExpertURLSourceWorker.h"

#include <QUrl>

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/network/URLMan.h"

namespace {

// The request URL as the data object names it: scheme, host, the port only when the URL
// names one, path and query. User name and password stay out.
QString rebuiltURL(const QUrl& url)
{
    QString text = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.port() >= 0)
        text += u':' + QString::number(url.port());
    text += url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        text += u'?' + url.query(QUrl::FullyEncoded);
    return text;
}

} // namespace

void ExpertURLSourceWorker::start(BoxSourceObject& box) const
{
    // Every stop below leaves the source without data, so the run reports it as failed.
    const auto fail = [&box](const QString& format, const QVariantList& args = {}) {
        Console::log("BoxSourceObject", "doSubprocessExpertURL", Console::Error,
                     cocoaFormat(format, args));
        box.setHasError(true);
    };
    const QString partial = box.expertURLString();
    const QUrl partialURL(partial, QUrl::StrictMode);
    if (partial.isEmpty() || !partialURL.isValid()) {
        fail(QStringLiteral("couldn't make partial URL "
                            "into NSURL:%@"),
             {partial});
        return;
    }
    // A row left empty in the edit sheet is no argument: it would send a bare "&".
    QStringList args;
    for (const QVariant& arg : box.expertURLArgs()) {
        if (!arg.toString().isEmpty())
            args << arg.toString();
    }
    const QString joined = args.join(u'&');
    const QString method = box.expertURLMethod();
    QString requestText = partial;
    if (!args.isEmpty()) {
        if (method == u"GET") {
            requestText = partial + (partialURL.hasQuery() ? u'&' : u'?') + joined;
        } else if (method != u"POST") {
            Console::log(
                "BoxSourceObject", "doSubprocessExpertURL", Console::Error,
                cocoaFormat(QStringLiteral("urlStringToLoad:UNKNOWN METHOD:%@"), {method}));
            requestText.clear();
        }
    }
    const QString invalidFormat = QStringLiteral("loading:urlStringToLoad is not a valid "
                                                 "NSURL:%@");
    if (requestText.isEmpty()) {
        Console::log("BoxSourceObject", "doSubprocessExpertURL", Console::Error,
                     cocoaFormat(QStringLiteral("urlStringToLoad nil or zero-length"), {}));
        fail(invalidFormat, {requestText});
        return;
    }
    QUrl requestURL(requestText, QUrl::StrictMode);
    if (!requestURL.isValid()) {
        fail(invalidFormat, {requestText});
        return;
    }
    const QString sourceURL = rebuiltURL(requestURL);
    // The edit sheet keeps the user's password in the keyring, out of the URL text.
    if (!requestURL.userName().isEmpty() && requestURL.password().isEmpty()) {
        const QString password = Locksmith::getInternetPasswordForServerAccount(
            requestURL.host(), requestURL.userName());
        if (!password.isEmpty())
            requestURL.setPassword(password);
    }
    const bool withHeader = box.expertURLIncludeResultHeader();

    const bool inlineErrors =
        UserDefaults::standardUserDefaults().boolForKey(WKLPrefKeyInlineErrorMessages);
    QByteArray data;
    QString failure;
    if (method == u"GET") {
        data = URLMan::getURLWithHeaderShouldInlineErrors(requestURL, withHeader, inlineErrors,
                                                          &failure);
    } else if (method == u"POST") {
        if (args.isEmpty()) {
            fail(QStringLiteral("no "
                                "expertURLArgsString to post!"));
            return;
        }
        data = URLMan::postDataToURLWithHeader(joined.toUtf8(), requestURL, withHeader, &failure);
    } else {
        fail(QStringLiteral("loading:UNKNOWN "
                            "METHOD:%@"),
             {method});
        return;
    }
    // The same rule as for a URL list: a failed load (a cut body too) fails the source, and
    // only its inline error text goes on, never what arrived as if it were the page.
    if (!failure.isNull())
        box.reportFailedLoad(sourceURL, failure);
    if (data.isEmpty()) {
        fail(method == u"GET" ? QStringLiteral("loading:GET:resultData == NIL")
                              : QStringLiteral("loading:POST:resultData == nil"));
        return;
    }
    if (!failure.isNull() && !(method == u"GET" && inlineErrors))
        return;
    addData(box, data, sourceURL);
}
