/*
 * Loads one URL into the payload of a data object and records how that ended. The URL constructor
 * makes a Detail holding a Loading, whose PageLoad reports back through it: the answer with its
 * status, then the body or a failure, then the delivery. The status has to be known before the
 * body arrives, because it decides whether the body counts as a success. The Detail can be given
 * up after a successful load; the getters then answer from the source URL text, and detail()
 * builds it again for a writer.
 */
#include "engine/sources/BoxSourceDataObject.h"

#include <mutex>
#include <utility>

#include "engine/sources/PageBodyDecoder.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

const QString kDataClass = QStringLiteral("BoxSourceDataObject");

bool inlineErrors()
{
    return UserDefaults::standardUserDefaults().boolForKey(WKLPrefKeyInlineErrorMessages);
}

// Registers the class with the archive during start-up, so an archive can be decoded before any
// object of this class has been constructed.
const bool dataRegisteredAtStart = (BoxSourceDataObject::initialize(), true);

} // namespace

// The load and who hears of its end, only while it may still end.
struct BoxSourceDataObject::Loading final : PageLoad::Owner
{
    // The reference is declared before the load and so is bound first; the load receives this
    // half-made owner in its own constructor.
    Loading(BoxSourceDataObject& data, const QUrl& url, const QString& shownURL)
        : data(data), load(*this, url, shownURL)
    {
    }
    void pageAnswered(int status, const QString& phrase) override
    {
        data.pageAnswered(status, phrase);
    }
    void pageFailed(const QString& reason, bool inlinePayload) override
    {
        data.pageFailed(reason, inlinePayload);
    }
    void pageReceived(QByteArray body, const QString& charset) override
    {
        data.pageReceived(std::move(body), charset);
    }
    void pageDelivered() override { data.pageDelivered(); }

    BoxSourceDataObject& data;
    PageLoad load;
    std::function<void()> whenLoaded;
};

struct BoxSourceDataObject::Detail
{
    QUrl url;
    QDateTime startTime;
    QString errorString;
    std::unique_ptr<Loading> loading;
};

void BoxSourceDataObject::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        BoxDataObj::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxSourceDataObject");
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxDataObj");
        info.factory = [] {
            // Plain new, since the Unset constructor is private and std::make_shared could not
            // reach it. The object stays unfinished until decodeWithCoder() fills it.
            return std::shared_ptr<ArchivableObject>(new BoxSourceDataObject(Unset{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxDataObj>();
        ArchiveClassRegistry::registerClass(info);
    });
}

BoxSourceDataObject::BoxSourceDataObject() : BoxDataObj(), m_detail(std::make_unique<Detail>())
{
    (void)dataRegisteredAtStart;
    initialize();
    m_boxDataDoneLoading = true;
    m_boxDataLoadSuccess = true;
}

BoxSourceDataObject::BoxSourceDataObject(Unset)
    : BoxDataObj(Unset{}), m_detail(std::make_unique<Detail>())
{
    initialize();
}

BoxSourceDataObject::BoxSourceDataObject(const QUrl& url, const QString& userAgent)
    : BoxDataObj(), m_detail(std::make_unique<Detail>())
{
    initialize();
    Detail& held = *m_detail;
    held.url = url.isLocalFile() ? QUrl::fromLocalFile(url.toLocalFile()) : url;
    // Made piece by piece, the text holds room for about as much again; the load hands it
    // on, and a run may hold many loads.
    QString shown = held.url.toString(QUrl::FullyEncoded);
    shown.squeeze();
    setBoxSourceURL(shown);
    setBoxDataType(KindSource);
    // Empty but not null, meaning no error so far; dropDetailOnceHandedOn() keeps a detail whose
    // error text is null.
    held.errorString = QStringLiteral("");
    // The load is stored before it is started, because a file is read within readFile() and the
    // callbacks look for the load through m_detail.
    held.loading = std::make_unique<Loading>(*this, held.url, boxSourceURL());
    if (held.url.isLocalFile()) {
        held.loading->load.readFile();
        // The file was read whole: the load is over before the object is handed out.
        letGoOfFinishedLoad();
    } else {
        held.loading->load.startWebLoad(userAgent);
    }
}

BoxSourceDataObject::~BoxSourceDataObject()
{
    // A load still running is released while this object is whole, since the Loading refers back
    // to it.
    if (hasRunningConnection()) {
        Console::log(kDataClass, QStringLiteral("dealloc"), Console::Debug,
                     QStringLiteral("lingering NSURLConnection"));
        m_detail->loading.reset();
    }
}

std::shared_ptr<BoxSourceDataObject> BoxSourceDataObject::initWithURL(const QUrl& url)
{
    return std::make_shared<BoxSourceDataObject>(url);
}

std::shared_ptr<BoxSourceDataObject>
BoxSourceDataObject::initWithURLUsingUserAgent(const QUrl& url, const QString& agent)
{
    return std::make_shared<BoxSourceDataObject>(url, agent);
}

// Writers come through here, while the const getters test m_detail themselves and give the same
// answers without making it again: the URL parsed from the source text, a null start time and an
// empty error text.
BoxSourceDataObject::Detail& BoxSourceDataObject::detail()
{
    if (!m_detail) {
        // As the handed-on load answered without it.
        m_detail = std::make_unique<Detail>();
        m_detail->url = QUrl(boxSourceURL());
        m_detail->errorString = QStringLiteral("");
    }
    return *m_detail;
}

QUrl BoxSourceDataObject::boxDataURLObj() const
{
    return m_detail ? m_detail->url : QUrl(boxSourceURL());
}

void BoxSourceDataObject::setBoxDataURLObj(const QUrl& url)
{
    detail().url = url;
}

QDateTime BoxSourceDataObject::boxDataStartTime() const
{
    return m_detail ? m_detail->startTime : QDateTime();
}

void BoxSourceDataObject::setBoxDataStartTime(const QDateTime& time)
{
    detail().startTime = time;
}

QString BoxSourceDataObject::errorString() const
{
    return m_detail ? m_detail->errorString : QStringLiteral("");
}

void BoxSourceDataObject::setErrorString(const QString& text)
{
    detail().errorString = text;
}

bool BoxSourceDataObject::hasRunningConnection() const
{
    return m_detail && m_detail->loading && m_detail->loading->load.isRunning();
}

void BoxSourceDataObject::setWhenLoaded(std::function<void()> loaded)
{
    if (m_detail && m_detail->loading)
        m_detail->loading->whenLoaded = std::move(loaded);
}

void BoxSourceDataObject::letGoOfFinishedLoad()
{
    // Only the load calls back: once it goes, nobody is told of its end.
    if (m_boxDataDoneLoading && !hasRunningConnection() && m_detail) {
        m_detail->loading.reset();
        dropDetailOnceHandedOn();
    }
}

void BoxSourceDataObject::keepOnlyWhatIsHandedOn()
{
    // A failed load keeps its detail, because its error text could not be made again. For a
    // successful one the flag is remembered, so this call and letGoOfFinishedLoad() may come in
    // either order.
    if (!m_boxDataDoneLoading || !m_boxDataLoadSuccess)
        return;
    m_handedOn = true;
    dropDetailOnceHandedOn();
}

// The detail goes only if the getters would answer the same without it. After setBoxDataURLObj()
// with another address, for instance, the URL parsed from the source text differs from the held
// one and the detail stays.
void BoxSourceDataObject::dropDetailOnceHandedOn()
{
    // A web load tells its arrival from inside the load, which goes only afterwards. The
    // start time goes with the rest: only a load still running is timed.
    if (!m_handedOn || !m_detail || m_detail->loading || m_detail->errorString.isNull()
        || !m_detail->errorString.isEmpty() || QUrl(boxSourceURL()) != m_detail->url)
        return;
    m_detail.reset();
}

void BoxSourceDataObject::pageAnswered(int status, const QString& phrase)
{
    // A null phrase means there is nothing to report. With inline errors on, the phrase becomes a
    // provisional payload: a non-empty error body replaces it in pageReceived(), an empty one
    // leaves it standing. The load is not marked done here, as the body is still to come.
    if (!phrase.isNull()) {
        if (inlineErrors())
            setBoxDataObject(phrase);
        detail().errorString = phrase;
    }
    m_statusCode = status;
}

void BoxSourceDataObject::pageFailed(const QString& reason, bool inlinePayload)
{
    m_boxDataDoneLoading = true;
    detail().errorString = reason;
    // Both the load and the user's preference must agree before the reason becomes the payload;
    // the error text is set regardless.
    if (inlinePayload && inlineErrors())
        setBoxDataObject(reason);
    m_boxDataLoadSuccess = false;
}

void BoxSourceDataObject::pageReceived(QByteArray body, const QString& charset)
{
    m_boxDataDoneLoading = true;
    if (!answeredWithErrorStatus()) {
        finishWithBody(std::move(body), charset);
    } else {
        // An error page is the server's complaint, not the page asked for: it travels only
        // when the user wants errors inline, and the load failed either way.
        if (inlineErrors() && !body.isEmpty())
            finishWithBody(std::move(body), charset);
        // Has to follow finishWithBody(), which sets success to true for any body it stores.
        m_boxDataLoadSuccess = false;
    }
}

void BoxSourceDataObject::pageDelivered()
{
    // The function is moved out before it runs, so it cannot run twice, and the local copy stays
    // alive even if the callback releases the load that held it.
    if (const std::function<void()> loaded = m_detail && m_detail->loading
            ? std::exchange(m_detail->loading->whenLoaded, {})
            : std::function<void()>())
        loaded();
}

void BoxSourceDataObject::finishWithBody(QByteArray body, const QString& charset)
{
    // Taken now, because the body is moved into the decoder below.
    const qsizetype bodySize = body.size();
    m_boxDataDoneLoading = true;
    // An empty body ends the load without storing or counting anything. The success flag stays as
    // it was, which is false for a load just begun from a URL.
    if (body.isEmpty())
        return;
    PageBodyDecoder::Payload payload =
        PageBodyDecoder::decode(std::move(body), charset, boxSourceURL());
    switch (payload.form) {
    case PageBodyDecoder::Payload::Form::Latin1Text:
        setLatin1TextPayload(std::move(payload.bytes));
        break;
    case PageBodyDecoder::Payload::Form::Bytes: setBoxDataObject(std::move(payload.bytes)); break;
    case PageBodyDecoder::Payload::Form::Text: setBoxDataObject(std::move(payload.text)); break;
    }
    m_boxDataLoadSuccess = true;
    // Counts bytes as received, not characters: an "é" sent as UTF-8 adds two.
    UserDefaults::standardUserDefaults().incrementIntegerForKey(QUILPrefKeyBytesLoadedLifetimeCount,
                                                                bodySize);
}

void BoxSourceDataObject::cancelURLConnectionLoad()
{
    if (!hasRunningConnection()) {
        Console::log(kDataClass, QStringLiteral("cancelURLConnectionLoad"), Console::Warning,
                     QStringLiteral("The connection was nil, nothing to cancel."));
        // A load that never got a connection is closed as failed, so a poller stops waiting; one
        // already finished keeps its result.
        if (!m_boxDataDoneLoading) {
            m_boxDataDoneLoading = true;
            m_boxDataLoadSuccess = false;
        }
        return;
    }
    // The connection is stopped before the outcome is written. The load object itself stays until
    // letGoOfFinishedLoad() or destruction.
    m_detail->loading->load.cancel();
    m_boxDataDoneLoading = true;
    m_detail->errorString =
        StringTable::localizedString(QStringLiteral("URL Connection Cancelled"));
    m_boxDataLoadSuccess = false;
}

void BoxSourceDataObject::handleURLConnectionTimeout()
{
    cancelURLConnectionLoad();
    // Written after the cancel, which puts its own text there when a connection was running.
    detail().errorString = StringTable::localizedString(QStringLiteral("URL Connection Timed Out"));
}

QString BoxSourceDataObject::reasonPhraseForStatusCode(int code)
{
    return httpReasonPhrase(code);
}

QString BoxSourceDataObject::description() const
{
    return cocoaFormat(QStringLiteral("%@\n\tretain count:%d\n\tboxDataDoneLoading:%@\n"
                                      "\tboxDataLoadSuccess:%@"),
                       {BoxDataObj::description(), 1,
                        m_boxDataDoneLoading ? QStringLiteral("YES") : QStringLiteral("NO"),
                        m_boxDataLoadSuccess ? QStringLiteral("YES") : QStringLiteral("NO")});
}

void BoxSourceDataObject::encodeWithCoder(Archiver& coder) const
{
    BoxDataObj::encodeWithCoder(coder);
    // Asked through the getter, so a load whose detail has gone archives its URL too.
    // decodeWithCoder() must read in this same order: base part, URL, success flag.
    const QUrl url = boxDataURLObj();
    coder.encodeObject(url.isEmpty() ? QVariant() : QVariant(url));
    if (ArchiveClassRegistry::version(className()) >= 1)
        coder.encodeBool(m_boxDataLoadSuccess);
}

bool BoxSourceDataObject::decodeWithCoder(Unarchiver& coder, int version)
{
    if (!BoxDataObj::decodeWithCoder(coder, version))
        return false;
    setBoxDataURLObj(coder.decodeObject().toUrl());
    m_boxDataDoneLoading = true;
    // An archive of version 0 holds no flag; reading one would take the next value in the stream,
    // so the load counts as unsuccessful.
    m_boxDataLoadSuccess = version >= 1 ? coder.decodeBool() : false;
    detail().errorString = QStringLiteral("");
    return !coder.failed();
}
