// Source workers that make their own HTTP requests: Expert URL, curl and Load If Changed.
#include "engine/sources/BoxSourceObject.h"

#include <QDateTime>
#include <QUrl>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/network/CURLMan.h"
#include "toolkit/network/QUILAnalyst.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/logging/LogLines.h"

namespace {

constexpr int kMadeBySource = 1;

// The request URL as the data object names it: scheme, host, the port only when the URL
// names one, path and query. User name and password stay out.
QString rebuiltURL(const QUrl& url)
{
    // User ann, host h, port 8080, path /a and query b=1 give the scheme followed by h:8080/a?b=1;
    // a fragment is left out too. The encoded forms keep the text plain ASCII, so an international
    // host name appears in its xn-- form.
    QString text = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.port() >= 0)
        text += u':' + QString::number(url.port());
    text += url.path(QUrl::FullyEncoded);
    if (url.hasQuery())
        text += u'?' + url.query(QUrl::FullyEncoded);
    return text;
}

} // namespace

// Builds one GET or POST from the box's settings. A GET carries the arguments in the URL, a POST
// in its body, and the final text is parsed again before anything is sent.
void BoxSourceObject::doSubprocessExpertURL()
{
    // Every stop below leaves the source without data, so the run reports it as failed.
    const auto fail = [this](const QString& line, const QVariantList& args = {}) {
        // Logs and sets the error flag but doesn't leave the worker, so each caller needs its own
        // return.
        LogLines::console(line, args);
        setHasError(true);
    };
    const QString partial = expertURLString();
    // StrictMode rejects text with characters a URL may not hold, such as a space, where the
    // tolerant mode would repair them.
    const QUrl partialURL(partial, QUrl::StrictMode);
    if (partial.isEmpty() || !partialURL.isValid()) {
        fail(QStringLiteral("BoxSourceObject:doSubprocessExpertURL:ERROR:couldn't make partial URL "
                            "into NSURL:%@"),
             {partial});
        return;
    }
    QStringList args;
    for (const QVariant& arg : expertURLArgs())
        args << arg.toString();
    // Arguments are joined as they stand, without escaping: a=1 and b=2 become a=1&b=2. For a GET
    // the strict parse below then refuses a character that isn't allowed in a URL.
    const QString joined = args.join(u'&');
    const QString method = expertURLMethod();
    QString requestText = partial;
    if (!args.isEmpty()) {
        if (method == u"GET") {
            // A path /s becomes /s?a=1&b=2, while /s?q=x already has a query and becomes
            // /s?q=x&a=1&b=2.
            requestText = partial + (partialURL.hasQuery() ? u'&' : u'?') + joined;
        } else if (method != u"POST") {
            LogLines::console(QStringLiteral("BoxSourceObject:doSubprocessExpertURL:ERROR:"
                                             "urlStringToLoad:UNKNOWN METHOD:%@"),
                              {method});
            // Clearing the text sends an unknown method to the empty-text stop below. Without
            // arguments this branch isn't reached, and the unknown method is caught by the last
            // branch of the loading step instead.
            requestText.clear();
        }
    }
    const QString invalidLine = QStringLiteral(
        "BoxSourceObject:doSubprocessExpertURL:ERROR:loading:urlStringToLoad is not a valid "
        "NSURL:%@");
    if (requestText.isEmpty()) {
        LogLines::console(
            QStringLiteral("BoxSourceObject:doSubprocessExpertURL:ERROR:urlStringToLoad "
                           "nil or zero-length"));
        fail(invalidLine, {requestText});
        return;
    }
    QUrl requestURL(requestText, QUrl::StrictMode);
    if (!requestURL.isValid()) {
        fail(invalidLine, {requestText});
        return;
    }
    const QString sourceURL = rebuiltURL(requestURL);
    // The edit sheet keeps the user's password in the keyring, out of the URL text.
    if (!requestURL.userName().isEmpty() && requestURL.password().isEmpty()) {
        // A password in the URL text wins, since the keyring is asked only when there is none.
        // Finding nothing isn't an error: the request goes out with the user name alone.
        const QString password = Locksmith::getInternetPasswordForServerAccount(
            requestURL.host(), requestURL.userName());
        if (!password.isEmpty())
            requestURL.setPassword(password);
    }
    const bool withHeader = expertURLIncludeResultHeader();

    const bool inlineErrors =
        UserDefaults::standardUserDefaults().boolForKey(WKLPrefKeyInlineErrorMessages);
    QByteArray data;
    QString failure;
    if (method == u"GET") {
        data = URLMan::getURLWithHeaderShouldInlineErrors(requestURL, withHeader, inlineErrors,
                                                          &failure);
    } else if (method == u"POST") {
        // A GET may go out without arguments, but a POST without them would have no body, so it
        // stops here.
        if (args.isEmpty()) {
            fail(QStringLiteral("BoxSourceObject:doSubprocessExpertURL:ERROR:no "
                                "expertURLArgsString to post!"));
            return;
        }
        data = URLMan::postDataToURLWithHeader(joined.toUtf8(), requestURL, withHeader, &failure);
    } else {
        fail(QStringLiteral("BoxSourceObject:doSubprocessExpertURL:ERROR:loading:UNKNOWN "
                            "METHOD:%@"),
             {method});
        return;
    }
    // The same rule as for a URL list: a failed load (a cut body too) fails the source, and
    // only its inline error text goes on, never what arrived as if it were the page.
    if (!failure.isNull())
        reportFailedLoad(sourceURL, failure);
    // An empty result fails the source even when no failure was reported, so a page that is really
    // empty gives an error and no value.
    if (data.isEmpty()) {
        fail(method == u"GET" ? QStringLiteral("BoxSourceObject:doSubprocessExpertURL:ERROR:"
                                               "loading:GET:resultData == NIL")
                              : QStringLiteral("BoxSourceObject:doSubprocessExpertURL:ERROR:"
                                               "loading:POST:resultData == nil"));
        return;
    }
    // After a failed load, data pass only for a GET with inline errors on, where they are the
    // error text; the error flag is set all the same. A failed POST adds nothing.
    if (!failure.isNull() && !(method == u"GET" && inlineErrors))
        return;
    valueArray() << BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(data, kMadeBySource, sourceURL));
}

void BoxSourceObject::doSubprocessCURL()
{
    QVariantMap request{{QStringLiteral("URL"), sourceCURLURL()},
                        {QStringLiteral("User"), sourceCURLUser()}};
    // A password without a user name is ignored, and the key is left out of the request when there
    // is none to give.
    const QString password = sourceCURLUser().isEmpty() ? QString() : sourceCURLPassword();
    if (!password.isEmpty())
        request.insert(QStringLiteral("Password"), password);
    // curl would wait for a password on its terminal, which a run does not have.
    const bool mustNotRun = !sourceCURLUser().isEmpty() && password.isEmpty();
    // A user name without a password is warned about here, and the second test of the same flag
    // returns before curl is started.
    if (mustNotRun)
        LogLines::post(
            QStringLiteral("Source Object (%@):WARNING:CURL configured with username but no "
                           "password, will cause CURL to hang waiting."),
            {title()}, 4);
    const auto yesNo = [](bool flag) {
        return flag ? QStringLiteral("YES") : QStringLiteral("NO");
    };
    request.insert(QStringLiteral("DataReturned"), sourceCURLWhatDataReturned());
    request.insert(QStringLiteral("ShouldFollow"), yesNo(sourceCURLShouldFollow()));
    request.insert(QStringLiteral("User-Agent"), sourceCURLUserAgent());
    request.insert(QStringLiteral("Cookie"), sourceCURLCookie());
    request.insert(QStringLiteral("Referer"), sourceCURLReferer());
    request.insert(QStringLiteral("HeaderLines"), sourceCURLHeaderLines());
    request.insert(QStringLiteral("POST"),
                   yesNo(sourceCURLWhichFormMethod() == SourceCURLFormPost));
    request.insert(QStringLiteral("FormData"), sourceCURLFormData());

    if (mustNotRun) {
        LogLines::post(
            QStringLiteral("Source Object (%@):CURL:Error, when using a username, a password "
                           "must also be specified."),
            {title()}, 5);
        setHasError(true);
        return;
    }
    const QString output = CURLMan::doCURL(request);
    // Empty output is the sign of failure used here, so a failed load and an address that answers
    // with nothing are reported alike.
    if (output.isEmpty()) {
        LogLines::post(QStringLiteral("Source Object \"%@\":CURL:Error loading URL %@."),
                       {title(), sourceCURLURL()}, 5);
        setHasError(true);
        return;
    }
    const auto object =
        BoxDataObj::initWithDataOfTypeFromSourceURL(output, kMadeBySource, sourceCURLURL());
    valueArray() << BoxDataObj::toVariant(object);
    LogLines::post(QStringLiteral("Source Object (%@):CURL:Loaded %d bytes from %@"),
                   {title(), object->boxDataSize(), object->boxSourceURL()}, 1);
}

// The page is fetched on every run, and only afterwards is it decided whether it changed, by
// comparing its header and body size with those saved in the box's settings. An unchanged page
// adds no value; a changed one replaces the saved record and is passed on.
void BoxSourceObject::doSubprocessLoadIfChanged()
{
    const QVariantMap record = sourceLoadIfChangedSettings();
    const QString url = record.value(QStringLiteral("url")).toString();
    if (url.isEmpty()) {
        LogLines::console(
            QStringLiteral("BoxSourceObject:doSubprocessLoadIfChanged:ERROR:No URL set."));
        setHasError(true);
        return;
    }
    // curl's output is read as ASCII with bytes >= 0x80 as Latin-1: a UTF-8 page still
    // arrives whole, one character per byte, so its length is its byte count.
    const QString reply =
        CURLMan::doCURL({{QStringLiteral("URL"), url}, {QStringLiteral("DataReturned"), 2}});
    if (reply.isEmpty()) {
        LogLines::console(
            QStringLiteral("BoxSourceObject:doSubprocessLoadIfChanged:ERROR:getting header "
                           "for site %@"),
            {url});
        setHasError(true);
        return;
    }
    QString header;
    QString body;
    // The first blank line ends the header, and the 4 characters of the separator stay with it.
    // For "A: 1", the separator and "hi", the index is 4, the header has 8 characters and the body
    // is "hi"; later blank lines belong to the body.
    const qsizetype endOfHeader = reply.indexOf(QStringLiteral("\r\n\r\n"));
    const bool replyUsable = endOfHeader >= 0;
    if (replyUsable) {
        header = reply.left(endOfHeader + 4);
        body = reply.mid(endOfHeader + 4);
    } else {
        LogLines::console(
            QStringLiteral("BoxSourceObject:doSubprocessLoadIfChanged:DEBUG:WARNING:no "
                           "endOfHeaderRange found:resultString:%@"),
            {reply});
        TextProcessor::doTestCharactersFactory(reply.left(512));
    }

    const QString bodySizeKey = QStringLiteral("bodysize");
    // The page counts as unchanged only if a header was saved, the comparison finds no difference,
    // a size was saved and the sizes are equal. With equal headers and 1200 saved, a body of 1200
    // stops here and one of 1250 loads.
    if (!record.contains(QStringLiteral("header"))) {
        LogLines::post(
            QStringLiteral("Source Object (%@):Load if Changed:No saved header info found, "
                           "will force update."),
            {title()}, 2);
    } else if (!QUILAnalyst::compareHeaderWithHeader(
                    header, record.value(QStringLiteral("header")).toString())
                    .isEmpty()) {
        // A validator changed: load.
    } else if (!record.contains(bodySizeKey)) {
        LogLines::console(
            QStringLiteral("BoxSourceObject:doSubprocessLoadIfChanged:DEBUG:WARNING:No old "
                           "content length? (forcing update)"));
    } else if (body.size() == record.value(bodySizeKey).toLongLong()) {
        LogLines::post(QStringLiteral("Source Object (%@):Load If Changed:URL unchanged:%@"),
                       {title(), url}, 2);
        // Returns without a value, without the error flag and without touching the saved record,
        // so lastcheck keeps the time of the last run that went on to save.
        return;
    }

    // Replaces the whole record, so the address has to be written back with the rest. It happens
    // before the body is looked at: an empty body is remembered too, with size 0.
    setSourceLoadIfChangedSettings({{QStringLiteral("url"), url},
                                    {QStringLiteral("header"), header},
                                    {QStringLiteral("lastcheck"), QDateTime::currentDateTime()},
                                    {bodySizeKey, static_cast<int>(body.size())}});
    if (!replyUsable)
        setHasError(true);
    // An empty body adds no value, but sets the error flag only when no header end was found; in
    // that case header and body are both empty.
    if (body.isEmpty()) {
        LogLines::console(
            QStringLiteral("BoxSourceObject:doSubprocessLoadIfChanged:WARNING:Result body "
                           "was zero-length."));
        return;
    }
    valueArray() << BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(body, kMadeBySource, url));
    LogLines::post(QStringLiteral("Source Object (%@):Load If Changed:Loaded %d bytes from changed "
                                  "URL:%@"),
                   {title(), body.size(), url}, 1);
}
