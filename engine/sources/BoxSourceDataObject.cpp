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

const bool dataRegisteredAtStart = (BoxSourceDataObject::initialize(), true);

} // namespace

struct BoxSourceDataObject::Loading
{
    Loading(PageLoad::Owner& owner, const QUrl& url, const QString& shownURL)
        : load(owner, url, shownURL)
    {
    }
    PageLoad load;
    std::function<void()> whenLoaded;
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
            return std::shared_ptr<ArchivableObject>(new BoxSourceDataObject(Unset{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxDataObj>();
        ArchiveClassRegistry::registerClass(info);
    });
}

BoxSourceDataObject::BoxSourceDataObject() : BoxDataObj()
{
    (void)dataRegisteredAtStart;
    initialize();
    m_boxDataDoneLoading = true;
    m_boxDataLoadSuccess = true;
}

BoxSourceDataObject::BoxSourceDataObject(Unset) : BoxDataObj(Unset{})
{
    initialize();
}

BoxSourceDataObject::BoxSourceDataObject(const QUrl& url, const QString& userAgent) : BoxDataObj()
{
    initialize();
    m_boxDataURLObj = url.isLocalFile() ? QUrl::fromLocalFile(url.toLocalFile()) : url;
    // Made piece by piece, the text holds room for about as much again; the load hands it
    // on, and a run may hold many loads.
    QString shown = m_boxDataURLObj.toString(QUrl::FullyEncoded);
    shown.squeeze();
    setBoxSourceURL(shown);
    setBoxDataType(KindSource);
    m_errorString = QStringLiteral("");
    PageLoad::Owner& owner = *this;
    m_loading = std::make_unique<Loading>(owner, m_boxDataURLObj, boxSourceURL());
    if (m_boxDataURLObj.isLocalFile()) {
        m_loading->load.readFile();
        // The file was read whole: the load is over before the object is handed out.
        letGoOfFinishedLoad();
    } else {
        m_loading->load.startWebLoad(userAgent);
    }
}

BoxSourceDataObject::~BoxSourceDataObject()
{
    if (hasRunningConnection()) {
        Console::log(kDataClass, QStringLiteral("dealloc"), Console::Debug,
                     QStringLiteral("lingering NSURLConnection"));
        m_loading.reset();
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

QUrl BoxSourceDataObject::boxDataURLObj() const
{
    return m_urlFromSourceURL ? QUrl(boxSourceURL()) : m_boxDataURLObj;
}

bool BoxSourceDataObject::hasRunningConnection() const
{
    return m_loading && m_loading->load.isRunning();
}

void BoxSourceDataObject::setWhenLoaded(std::function<void()> loaded)
{
    if (m_loading)
        m_loading->whenLoaded = std::move(loaded);
}

void BoxSourceDataObject::letGoOfFinishedLoad()
{
    // Only the load calls back: once it goes, nobody is told of its end.
    if (m_boxDataDoneLoading && !hasRunningConnection())
        m_loading.reset();
}

void BoxSourceDataObject::keepOnlyWhatIsHandedOn()
{
    if (!m_boxDataDoneLoading || !m_boxDataLoadSuccess || m_urlFromSourceURL
        || QUrl(boxSourceURL()) != m_boxDataURLObj)
        return;
    m_boxDataURLObj = QUrl();
    m_urlFromSourceURL = true;
}

void BoxSourceDataObject::pageAnswered(int status, const QString& phrase)
{
    if (!phrase.isNull()) {
        if (inlineErrors())
            setBoxDataObject(phrase);
        m_errorString = phrase;
    }
    m_statusCode = status;
}

void BoxSourceDataObject::pageFailed(const QString& reason, bool inlinePayload)
{
    m_boxDataDoneLoading = true;
    m_errorString = reason;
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
        m_boxDataLoadSuccess = false;
    }
}

void BoxSourceDataObject::pageDelivered()
{
    if (const std::function<void()> loaded =
            m_loading ? std::exchange(m_loading->whenLoaded, {}) : std::function<void()>())
        loaded();
}

void BoxSourceDataObject::finishWithBody(QByteArray body, const QString& charset)
{
    const qsizetype bodySize = body.size();
    m_boxDataDoneLoading = true;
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
    UserDefaults::standardUserDefaults().incrementIntegerForKey(QUILPrefKeyBytesLoadedLifetimeCount,
                                                                bodySize);
}

void BoxSourceDataObject::cancelURLConnectionLoad()
{
    if (!hasRunningConnection()) {
        Console::log(kDataClass, QStringLiteral("cancelURLConnectionLoad"), Console::Warning,
                     QStringLiteral("The connection was nil, nothing to cancel."));
        if (!m_boxDataDoneLoading) {
            m_boxDataDoneLoading = true;
            m_boxDataLoadSuccess = false;
        }
        return;
    }
    m_loading->load.cancel();
    m_boxDataDoneLoading = true;
    m_errorString = StringTable::localizedString(QStringLiteral("URL Connection Cancelled"));
    m_boxDataLoadSuccess = false;
}

void BoxSourceDataObject::handleURLConnectionTimeout()
{
    cancelURLConnectionLoad();
    m_errorString = StringTable::localizedString(QStringLiteral("URL Connection Timed Out"));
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
    m_boxDataLoadSuccess = version >= 1 ? coder.decodeBool() : false;
    m_errorString = QStringLiteral("");
    return !coder.failed();
}
