#include "engine/sources/BoxSourceDataObject.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <limits>
#include <utility>
#include <mutex>
#include <new>

#include "engine/sources/RtfReader.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/modules/PdfTextService.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/HeaderText.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/BlockingHttpRequest.h"
#include "toolkit/network/NetworkErrors.h"
#include "toolkit/tasks/FilterRun.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/modules/ModuleLoader.h"

namespace {

const QString kDataClass = QStringLiteral("BoxSourceDataObject");

bool inlineErrors()
{
    return UserDefaults::standardUserDefaults().boolForKey(WKLPrefKeyInlineErrorMessages);
}

// The text after the last dot of the last path component of the URL text, query included.
QString extensionOf(const QString& urlText)
{
    const QString last = urlText.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : last.mid(dot + 1);
}

// The body with every byte above 0x7f made a '?': the bytes of its lossy ASCII text. Made in
// place when the body has no other owner, so a large page is never held twice.
QByteArray lossyAsciiBytes(QByteArray body)
{
    const auto high = [](char byte) { return static_cast<unsigned char>(byte) > 0x7f; };
    if (std::none_of(body.cbegin(), body.cend(), high))
        return body;
    std::replace_if(body.begin(), body.end(), high, '?');
    return body;
}

const bool dataRegisteredAtStart = (BoxSourceDataObject::initialize(), true);

} // namespace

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
    setBoxSourceURL(m_boxDataURLObj.toString(QUrl::FullyEncoded));
    setBoxDataType(KindSource);
    m_errorString = QStringLiteral("");
    if (m_boxDataURLObj.isLocalFile())
        readFile();
    else
        startWebLoad(userAgent);
}

BoxSourceDataObject::~BoxSourceDataObject()
{
    if (m_connection) {
        Console::log(kDataClass, QStringLiteral("dealloc"), Console::Debug,
                     QStringLiteral("lingering NSURLConnection"));
        m_connection.reset();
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

void BoxSourceDataObject::readFile()
{
    QFile file;
    QString why;
    // A FIFO would block here and a device never ends: only a regular file is read, under
    // the body's limit below.
    if (!RegularFile::open(file, m_boxDataURLObj.toLocalFile(), std::numeric_limits<qint64>::max(),
                           &why)) {
        Console::logRaw(cocoaFormat(QStringLiteral("Error reading file:%@"), {why}));
        m_errorString = why;
        m_boxDataDoneLoading = true;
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
    finishWithBody(m_body.take(), QString());
    m_boxDataDoneLoading = true;
}

void BoxSourceDataObject::startWebLoad(const QString& userAgent)
{
    const qint64 timeout =
        UserDefaults::standardUserDefaults().integerForKey(WKLPrefKeyURLLoadTimeout);
    HttpTransfer::Request request;
    request.url = m_boxDataURLObj;
    request.followRedirects = true;
    if (timeout > 0)
        request.stallTimeoutMs = int(qMin<qint64>(timeout, 86400) * 1000);
    QString agent = userAgent;
    if (HeaderText::hasControlCharacters(agent)) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("The user agent for %@ holds control characters; the "
                                       "program's own was sent instead."),
                        {boxSourceURL()}),
            LogPriority::Quiet);
        agent.clear();
    }
    if (agent.isEmpty())
        agent = StringTable::localizedString(QStringLiteral("QUILUserAgent"));
    request.fields = {{"User-Agent", agent.toUtf8()}};
    // The body arrives straight into this object: nothing holds a copy ahead of it.
    HttpTransfer::Handlers handlers;
    handlers.response = [this](const HttpTransfer::Response& response) {
        handleResponse(response);
    };
    handlers.data = [this](QByteArrayView bytes) { return handleData(bytes); };
    handlers.finished = [this](const HttpTransfer::Outcome& outcome) { handleFinished(outcome); };
    m_connection = std::make_unique<HttpTransfer>(HttpSession::shared(), std::move(request),
                                                  std::move(handlers));
}

bool BoxSourceDataObject::handleData(QByteArrayView bytes)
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

bool BoxSourceDataObject::appendToBody(QByteArrayView bytes)
{
    if (!bodyHasRoomFor(bytes.size()))
        return false;
    m_body.append(bytes);
    return true;
}

bool BoxSourceDataObject::bodyHasRoomFor(qsizetype more)
{
    const qint64 limit = BlockingHttpRequest::bodySizeLimit();
    if (qint64(m_body.size()) + more <= limit)
        return true;
    stopConnection();
    const QString reason = BlockingHttpRequest::bodyTooLargeText(boxSourceURL(), limit);
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(QStringLiteral("%@"), {reason}),
                                                 LogPriority::Error);
    failWith(reason, true);
    return false;
}

void BoxSourceDataObject::failOutOfMemory()
{
    stopConnection();
    m_body.clear();
    const QString reason =
        cocoaFormat(QStringLiteral("Not enough memory for the data from URL %@; the load was "
                                   "stopped."),
                    {boxSourceURL()});
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(QStringLiteral("%@"), {reason}),
                                                 LogPriority::Error);
    failWith(reason, true);
}

void BoxSourceDataObject::stopConnection()
{
    m_connection.reset();
}

void BoxSourceDataObject::handleResponse(const HttpTransfer::Response& response)
{
    const int code = response.status;
    // A redirect that is being followed is not the answer; the next response is.
    static const QList<int> followed = {301, 302, 303, 307, 308};
    if (followed.contains(code) && !HttpTransfer::field(response.fields, "Location").isNull())
        return;
    if (code != 0 && code != 200) {
        const QString phrase = reasonPhraseForStatusCode(code);
        if (inlineErrors())
            setBoxDataObject(phrase);
        m_errorString = phrase;
        if (code == 404)
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("%d %@ for URL %@"), {code, phrase, boxSourceURL()}),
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

void BoxSourceDataObject::handleFinished(const HttpTransfer::Outcome& outcome)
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
        resetURLConnection();
        if (!answeredWithErrorStatus()) {
            finishWithBody(std::move(body), m_charset);
        } else {
            // An error page is the server's complaint, not the page asked for: it travels
            // only when the user wants errors inline, and the load failed either way.
            if (inlineErrors() && !body.isEmpty())
                finishWithBody(std::move(body), m_charset);
            m_boxDataLoadSuccess = false;
        }
    } catch (const std::bad_alloc&) {
        failOutOfMemory();
        return;
    }
    if (const std::function<void()> loaded = std::exchange(m_whenLoaded, {}))
        loaded();
}

void BoxSourceDataObject::failWith(const QString& reason, bool inlinePayload)
{
    resetURLConnection();
    m_errorString = reason;
    if (inlinePayload && inlineErrors())
        setBoxDataObject(reason);
    m_boxDataLoadSuccess = false;
}

void BoxSourceDataObject::finishWithBody(QByteArray body, const QString& charset)
{
    const qsizetype bodySize = body.size();
    m_boxDataDoneLoading = true;
    if (body.isEmpty())
        return;
    const QString urlText = boxSourceURL();
    const QString extension = extensionOf(urlText);
    QString text;
    // When the text is the body read one byte per character, the text is not made: the body
    // is held in its place, half the memory, and a reader is given the text made afresh.
    bool latin1Reading = false;
    if (extension == QLatin1String("PDF") || extension == QLatin1String("pdf")) {
        text = stringFromPDFData(body);
    } else if (QStringList{QStringLiteral("doc"), QStringLiteral("DOC"), QStringLiteral("rtf"),
                           QStringLiteral("RTF"), QStringLiteral("rtfd"), QStringLiteral("RTFD")}
                   .contains(extension)) {
        text = stringFromDOCorRTFData(body, extension, urlText);
    } else if (body.size() > LargeBodyLimit) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Warning: Data from Source URL %@ is larger than 10MB, resulting "
                               "string will be lossy ASCII instead of %@ as reported by server."),
                {urlText, charset}),
            LogPriority::Quiet);
        latin1Reading = true;
    } else if (charset.isEmpty()) {
        text = TextProcessor::unicodeFromDataWithEncodingHint(body, QString(), &latin1Reading);
    } else {
        text = TextProcessor::unicodeFromDataWithEncodingHint(body, charset, &latin1Reading);
        if (latin1Reading || !text.isNull())
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Converted incoming data from Source URL %@ from %@ text "
                                   "encoding to Unicode."),
                    {urlText, charset}),
                LogPriority::Verbose);
    }
    if (latin1Reading) {
        setLatin1TextPayload(bodySize > LargeBodyLimit ? lossyAsciiBytes(std::move(body))
                                                       : std::move(body));
    } else if (text.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Failed to convert incoming data to a Unicode (or ASCII) string, "
                               "using the raw data returned from the server instead."),
                {}),
            LogPriority::Quiet);
        setBoxDataObject(body);
    } else {
        setBoxDataObject(text);
    }
    m_boxDataLoadSuccess = true;
    UserDefaults::standardUserDefaults().incrementIntegerForKey(QUILPrefKeyBytesLoadedLifetimeCount,
                                                                bodySize);
}

QString BoxSourceDataObject::stringFromPDFData(const QByteArray& body)
{
    // Poppler is loaded only by runs that meet a PDF.
    const PdfTextService* pdf = ModuleLoader::table<PdfTextService>(QStringLiteral("pdf"));
    QString text;
    if (!pdf || !pdf->textOfDocument(body, &text)) {
        Console::log(kDataClass, QStringLiteral("stringFromPDFURL"), Console::Error,
                     QStringLiteral("pdfDoc:NIL!!!"));
        return QStringLiteral("");
    }
    return text;
}

QString BoxSourceDataObject::stringFromDOCorRTFData(const QByteArray& body,
                                                    const QString& extension,
                                                    const QString& urlText)
{
    QString text;
    // Many files named .doc are RTF inside; the content decides.
    if (body.startsWith("{\\rtf")) {
        const int encoding = int(UserDefaults::standardUserDefaults().integerForKey(
            QStringLiteral("WKL Pref Key Default String Encoding")));
        text = RtfReader::plainTextFromRtf(body, encoding);
    } else if (extension.compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0) {
        const QString antiword = QStandardPaths::findExecutable(QStringLiteral("antiword"));
        if (antiword.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                QStringLiteral("Word documents are read with the antiword tool, which is not "
                               "installed."),
                LogPriority::Error);
        } else {
            QTemporaryFile file;
            if (file.open() && file.write(body) == body.size() && file.flush()) {
                // The file name is an argument of its own; no shell sees it.
                const FilterRun run = FilterRun::run(
                    antiword, {QStringLiteral("-m"), QStringLiteral("UTF-8.txt"), file.fileName()},
                    QByteArray(), 30000);
                if (run.exitedZero)
                    text = QString::fromUtf8(run.output);
            }
        }
    }
    if (text.isNull())
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("A source failed to read text from a Doc or RTF URL:%@"),
                        {urlText}),
            LogPriority::Error);
    return text;
}

void BoxSourceDataObject::resetURLConnection()
{
    m_connection.reset();
    m_responseFields.clear();
    m_body.clear();
    m_boxDataDoneLoading = true;
}

void BoxSourceDataObject::cancelURLConnectionLoad()
{
    if (!m_connection) {
        Console::log(kDataClass, QStringLiteral("cancelURLConnectionLoad"), Console::Warning,
                     QStringLiteral("The connection was nil, nothing to cancel."));
        if (!m_boxDataDoneLoading) {
            m_boxDataDoneLoading = true;
            m_boxDataLoadSuccess = false;
        }
        return;
    }
    m_connection.reset();
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Connection cancelled for URL %@"), {boxSourceURL()}),
        LogPriority::Quiet);
    resetURLConnection();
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
    coder.encodeObject(m_boxDataURLObj.isEmpty() ? QVariant() : QVariant(m_boxDataURLObj));
    if (ArchiveClassRegistry::version(className()) >= 1)
        coder.encodeBool(m_boxDataLoadSuccess);
}

bool BoxSourceDataObject::decodeWithCoder(Unarchiver& coder, int version)
{
    if (!BoxDataObj::decodeWithCoder(coder, version))
        return false;
    m_boxDataURLObj = coder.decodeObject().toUrl();
    m_boxDataDoneLoading = true;
    m_boxDataLoadSuccess = version >= 1 ? coder.decodeBool() : false;
    m_errorString = QStringLiteral("");
    return !coder.failed();
}
