#include "toolkit/network/HttpTransfer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "toolkit/modules/CurlService.h"
#include "toolkit/modules/ModuleLoader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>
#include <vector>

// The state of one exchange, which can outlive its transfer. libcurl and the timers hold its
// address, so it lives on the heap and must not move.
struct HttpExchange
{
    HttpTransfer* owner = nullptr; // null once its transfer let go
    HttpTransfer::Request request;
    HttpTransfer::Handlers handlers;
    CURL* easy = nullptr; // made when the exchange is let in
    // libcurl reads this list during the transfer without copying it; takeOut frees it after the
    // handle.
    curl_slist* header = nullptr;
    QByteArray urlText;
    // libcurl writes its message here for as long as the handle exists; checkStall writes its own.
    char error[CURL_ERROR_SIZE] = {};
    HttpTransfer::Fields responseFields;
    bool responseGiven = false;
    bool stopped = false; // the data handler refused more
    bool running = false; // in the multi handle
    bool answerPending = false; // a stand-in's answer is on its way
    bool ended = false; // out of the multi handle for good, or never to enter it
    // The stall limit, kept here: libcurl's own low-speed check reads a speed figure it
    // refreshes once a wall-clock second, and so could cut a body that never stopped moving.
    QElapsedTimer sinceMoved;
    // Null when the request sets no stall limit.
    std::unique_ptr<QTimer> stallTimer;
};

namespace {

// Polite to one server, as browsers are; the rest wait in the session's own queue so that a
// list of thousands of pages holds no connection state for the pages still waiting.
constexpr long ConnectionsPerHost = 6;
// Of 20 exchanges for one server, 16 enter the multi handle, at most 6 of them with a connection,
// and 4 wait here without a handle.
constexpr int RunningAtOnce = 16;

// One script for the whole process; while it is empty, libcurl does the work.
HttpTransfer::StandIn& standIn()
{
    static HttpTransfer::StandIn current;
    return current;
}

QByteArray& extraCertificates()
{
    static QByteArray pem;
    return pem;
}

// libcurl, from the module that carries it, initialised once; nullptr when the module
// cannot be loaded (the loader has said why in the log).
const CurlService* loadCurl()
{
    // The static keeps a null result too, so a module that failed to load is not asked for again.
    static const CurlService* const table = [] {
        const CurlService* module = ModuleLoader::table<CurlService>(QStringLiteral("http"));
        if (module)
            module->globalInit(CURL_GLOBAL_DEFAULT);
        return module;
    }();
    return table;
}
// Only reached from a session that has the module.
const CurlService& curl()
{
    return *loadCurl();
}

// The system's trusted roots followed by the extra ones, read once.
const QByteArray& trustedBundle()
{
    static QByteArray bundle;
    static QByteArray madeFor;
    // Rebuilt after setExtraTrustedCertificates has changed the extra text; otherwise the earlier
    // bundle serves each new handle.
    if (madeFor != extraCertificates() || bundle.isEmpty()) {
        QByteArray system;
        if (const char* path = curl().versionInfo(CURLVERSION_NOW)->cainfo) {
            QFile file(QString::fromLocal8Bit(path));
            if (file.open(QIODevice::ReadOnly))
                system = file.readAll();
        }
        // The blob replaces libcurl's default roots instead of adding to them, hence the system
        // file in front. The line break keeps the two texts apart when that file ends without one.
        bundle = system + '\n' + extraCertificates();
        madeFor = extraCertificates();
    }
    return bundle;
}

QByteArrayView withoutLineEnd(QByteArrayView line)
{
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r'))
        line.chop(1);
    return line;
}

// A field with an empty value counts as present, since field returns null only for an absent one.
bool hasField(const HttpTransfer::Fields& fields, const char* name)
{
    return !HttpTransfer::field(fields, name).isNull();
}

HttpTransfer::Failure failureOf(CURLcode code)
{
    using F = HttpTransfer::Failure;
    switch (code) {
    case CURLE_OK: return F::None;
    case CURLE_COULDNT_CONNECT: return F::ConnectFailed;
    case CURLE_COULDNT_RESOLVE_HOST: return F::HostNotFound;
    case CURLE_OPERATION_TIMEDOUT: return F::TimedOut;
    // The one code for which outcomeOf also fetches the verification result.
    case CURLE_PEER_FAILED_VERIFICATION: return F::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CACERT_BADFILE: return F::Tls;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return F::Cut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return F::Unsupported;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_TOO_MANY_REDIRECTS: return F::Protocol;
    // The write error caused by a refused chunk would land here as well, but end reports nothing
    // for a stopped exchange.
    default: return F::Other;
    }
}

} // namespace

// Couples one libcurl multi handle to Qt's notifiers and a timer. An exchange sits in exchanges
// from add until sweep frees it; waiting holds plain pointers to those not started yet, and
// running counts those inside the multi handle.
struct HttpSession::Private
{
    // One notifier per direction, made when libcurl first asks for that direction.
    struct Watch
    {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    explicit Private(bool keepCookies);
    ~Private();

    void add(HttpExchange* exchange);
    void letIn();
    void start(HttpExchange& exchange);
    void act(curl_socket_t socket, int events);
    void watch(curl_socket_t socket, int what);
    void setNotifier(QSocketNotifier*& notifier, curl_socket_t socket, QSocketNotifier::Type type,
                     bool on);
    void collectEnded();
    void end(HttpExchange& exchange, CURLcode code);
    void watchForStall(HttpExchange& exchange);
    void checkStall(HttpExchange& exchange);
    void answerWithoutLibcurl(HttpExchange& exchange);
    void takeOut(HttpExchange& exchange);
    void sweep();
    void afterCallbacks();
    void release(HttpExchange* exchange);

    // Null when the module could not be loaded; add then lets every exchange fail.
    CURLM* multi = nullptr;
    // Null for a session that keeps no cookies.
    CURLSH* share = nullptr;
    QObject context; // receives the notifiers' and timer's signals
    QTimer timer;
    std::map<curl_socket_t, Watch> watches;
    std::vector<std::unique_ptr<HttpExchange>> exchanges;
    std::deque<HttpExchange*> waiting;
    int running = 0;
    int busy = 0; // inside libcurl or a handler: nothing may be freed
    // Exchanges whose transfer let go, still to be freed: a sweep over thousands of running
    // ones on every socket event would make a long list quadratic.
    int released = 0;
};

namespace {

int onSocket(CURL*, curl_socket_t socket, int what, void* session, void*)
{
    static_cast<HttpSession::Private*>(session)->watch(socket, what);
    return 0;
}

// libcurl keeps one timer per multi handle: a negative value cancels it, and 0 means as soon as
// possible, which here is the next pass of the event loop. The cap of one day keeps the value
// within an int.
int onTimer(CURLM*, long timeoutMs, void* session)
{
    QTimer& timer = static_cast<HttpSession::Private*>(session)->timer;
    if (timeoutMs < 0)
        timer.stop();
    else
        timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    return 0;
}

// Runs at the first body bytes, or from end when there was no body. The flag lets the handler see
// one response per exchange.
void giveResponse(HttpExchange& exchange)
{
    if (exchange.responseGiven)
        return;
    exchange.responseGiven = true;
    long status = 0;
    curl().easyGetinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
    if (exchange.owner && exchange.handlers.response)
        exchange.handlers.response({int(status), exchange.responseFields});
}

// libcurl calls this once per header line. The blank line that closes a block has no colon and is
// skipped; returning anything but the full size would fail the transfer.
size_t onHeader(char* bytes, size_t size, size_t count, void* data)
{
    auto& exchange = *static_cast<HttpExchange*>(data);
    exchange.sinceMoved.restart();
    const QByteArrayView line = withoutLineEnd(QByteArrayView(bytes, qsizetype(size * count)));
    // Every status line starts a response of its own: a redirect's or 100 Continue's
    // fields are not the final answer's.
    if (line.startsWith("HTTP/")) {
        exchange.responseFields.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        exchange.responseFields.append(
            {line.first(colon).toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return size * count;
}

// Returning 0 for a chunk makes libcurl break off the transfer, which is how an abandoned or
// refused body is stopped.
size_t onWrite(char* bytes, size_t size, size_t count, void* data)
{
    auto& exchange = *static_cast<HttpExchange*>(data);
    if (!exchange.owner || exchange.stopped)
        return 0;
    exchange.sinceMoved.restart();
    giveResponse(exchange);
    // Asked again because the response handler may have let the transfer go. The exchange itself
    // is still there, as busy holds back the sweep.
    if (!exchange.owner || exchange.stopped)
        return 0;
    if (exchange.handlers.data
        && !exchange.handlers.data(QByteArrayView(bytes, qsizetype(size * count)))) {
        exchange.stopped = true;
        return 0;
    }
    return size * count;
}

// Reads everything from the easy handle, so it has to run before takeOut frees that handle.
HttpTransfer::Outcome outcomeOf(HttpExchange& exchange, CURLcode code)
{
    HttpTransfer::Outcome outcome;
    long status = 0;
    curl().easyGetinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
    outcome.headerReceived = status != 0;
    outcome.failure = failureOf(code);
    if (code == CURLE_OK)
        return outcome;
    long osErrno = 0;
    curl().easyGetinfo(exchange.easy, CURLINFO_OS_ERRNO, &osErrno);
    outcome.osErrno = int(osErrno);
    if (code == CURLE_PEER_FAILED_VERIFICATION)
        curl().easyGetinfo(exchange.easy, CURLINFO_SSL_VERIFYRESULT, &outcome.certificateResult);
    // The buffer holds the more specific message; when it is empty, the general text for the code
    // is used.
    outcome.errorString =
        QString::fromUtf8(exchange.error[0] ? exchange.error : curl().easyStrerror(code));
    return outcome;
}

} // namespace

HttpSession::Private::Private(bool keepCookies)
{
    if (!loadCurl())
        return; // every exchange fails (add)
    multi = curl().multiInit();
    // With these two callbacks libcurl says which sockets and which delay to wait for, and the
    // session needs no polling.
    curl().multiSetopt(multi, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl().multiSetopt(multi, CURLMOPT_SOCKETDATA, this);
    curl().multiSetopt(multi, CURLMOPT_TIMERFUNCTION, onTimer);
    curl().multiSetopt(multi, CURLMOPT_TIMERDATA, this);
    curl().multiSetopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, ConnectionsPerHost);
    // Only cookies are shared between handles; a session without the share passes none from one
    // exchange to another.
    if (keepCookies) {
        share = curl().shareInit();
        curl().shareSetopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    timer.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT tells libcurl that its time is up rather than that a socket is ready.
    QObject::connect(&timer, &QTimer::timeout, &context, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

// The order matters: easy handles leave first, then the multi handle, then the share, which
// libcurl will not free while a handle uses it. Closing connections may still call onSocket, so
// the watches have to exist until then.
HttpSession::Private::~Private()
{
    for (const auto& exchange : exchanges)
        takeOut(*exchange);
    exchanges.clear();
    if (!multi)
        return;
    curl().multiCleanup(multi);
    if (share)
        curl().shareCleanup(share);
}

void HttpSession::Private::add(HttpExchange* exchange)
{
    // From here on the session owns the exchange.
    exchanges.emplace_back(exchange);
    if (standIn() || !multi) {
        exchange->answerPending = true;
        // Delayed so that no handler runs inside the HttpTransfer constructor. The timer holds a
        // plain pointer, and answerPending keeps the sweep from freeing the exchange before it
        // fires.
        QTimer::singleShot(0, &context, [this, exchange] { answerWithoutLibcurl(*exchange); });
        return;
    }
    waiting.push_back(exchange);
    letIn();
}

void HttpSession::Private::letIn()
{
    // libcurl takes no new exchange from inside its own callbacks.
    if (busy > 0)
        return;
    // First come, first served. start raises running, so the loop stops once 16 are in.
    while (running < RunningAtOnce && !waiting.empty()) {
        HttpExchange* exchange = waiting.front();
        waiting.pop_front();
        if (exchange->owner)
            start(*exchange);
    }
}

// Translates the request into an easy handle. Options that point into the exchange rely on it
// staying in place until takeOut.
void HttpSession::Private::start(HttpExchange& exchange)
{
    const HttpTransfer::Request& request = exchange.request;
    CURL* easy = curl().easyInit();
    exchange.easy = easy;
    exchange.urlText = request.url.toEncoded();
    curl().easySetopt(easy, CURLOPT_URL, exchange.urlText.constData());
    // collectEnded uses this pointer to find the exchange of a finished handle.
    curl().easySetopt(easy, CURLOPT_PRIVATE, &exchange);
    curl().easySetopt(easy, CURLOPT_ERRORBUFFER, exchange.error);
    // Keeps libcurl from using process-wide signals for its time-outs.
    curl().easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().easySetopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
    curl().easySetopt(easy, CURLOPT_WRITEDATA, &exchange);
    curl().easySetopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl().easySetopt(easy, CURLOPT_HEADERDATA, &exchange);
    curl().easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A load begun over https fails rather than follow a redirect to plain http.
    curl().easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                      request.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                          ? "https"
                          : "http,https");
    curl().easySetopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // The environment's proxy settings are not the program's.
    curl().easySetopt(easy, CURLOPT_PROXY, "");
    if (request.followRedirects) {
        curl().easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl().easySetopt(easy, CURLOPT_MAXREDIRS, long(HttpTransfer::MaxRedirects));
    }
    // Without this option libcurl sets no limit on the whole transfer.
    if (request.timeoutMs > 0)
        curl().easySetopt(easy, CURLOPT_TIMEOUT_MS, long(request.timeoutMs));
    if (request.stallTimeoutMs > 0) {
        // Also bounds the connection phase, in which no byte can restart the stall clock.
        curl().easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(request.stallTimeoutMs));
        watchForStall(exchange);
    }
    // NOBODY keeps libcurl from waiting for the body that a HEAD answer's Content-Length
    // announces.
    if (request.method == "HEAD") {
        curl().easySetopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET" && request.body.isEmpty()) {
        curl().easySetopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        // The post options below make this a POST; CUSTOMREQUEST changes only the verb, as for PUT
        // or a GET with a body.
        if (request.method != "POST")
            curl().easySetopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
        // libcurl does not copy the body, so it points into the request the exchange keeps. The
        // explicit size lets a body contain zero bytes.
        curl().easySetopt(easy, CURLOPT_POSTFIELDS, request.body.constData());
        curl().easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }
    for (const auto& field : request.fields) {
        // "Name;" is how libcurl is told to send a field with an empty value.
        const QByteArray line =
            field.second.isEmpty() ? field.first + ';' : field.first + ": " + field.second;
        // slistAppend copies the text, so the temporary line may go. An Accept field without a
        // value becomes "Accept;".
        exchange.header = curl().slistAppend(exchange.header, line.constData());
    }
    // A body goes at once, as it always has, without waiting for 100 Continue.
    if (!hasField(request.fields, "Expect"))
        exchange.header = curl().slistAppend(exchange.header, "Expect:");
    curl().easySetopt(easy, CURLOPT_HTTPHEADER, exchange.header);
    // Compressed answers are read as their text unless the caller asked for an encoding.
    if (!hasField(request.fields, "Accept-Encoding"))
        curl().easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    if (share) {
        curl().easySetopt(easy, CURLOPT_COOKIEFILE, "");
        curl().easySetopt(easy, CURLOPT_SHARE, share);
    }
    if (!extraCertificates().isEmpty()) {
        const QByteArray& bundle = trustedBundle();
        // Copied by libcurl, because trustedBundle may rebuild its text while this handle is still
        // in use.
        curl_blob blob{const_cast<char*>(bundle.constData()), size_t(bundle.size()),
                       CURL_BLOB_COPY};
        curl().easySetopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    // Marked before the call, since multiAddHandle may call onTimer at once; the raised busy keeps
    // anything from being freed or let in meanwhile.
    exchange.running = true;
    ++running;
    ++busy;
    curl().multiAddHandle(multi, easy);
    --busy;
}

void HttpSession::Private::watch(curl_socket_t socket, int what)
{
    Watch& watched = watches[socket];
    if (what == CURL_POLL_REMOVE) {
        for (QSocketNotifier* notifier : {watched.read, watched.write}) {
            if (notifier) {
                // Disabled at once because the descriptor may be closed and reused, but deleted
                // later, since this may run inside the notifier's own signal.
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
        watches.erase(socket);
        return;
    }
    setNotifier(watched.read, socket, QSocketNotifier::Read, what & CURL_POLL_IN);
    setNotifier(watched.write, socket, QSocketNotifier::Write, what & CURL_POLL_OUT);
}

// Takes the pointer by reference so that a new notifier is stored in its Watch. An unwanted
// direction is only switched off, ready for the next request.
void HttpSession::Private::setNotifier(QSocketNotifier*& notifier, curl_socket_t socket,
                                       QSocketNotifier::Type type, bool on)
{
    if (!on) {
        if (notifier)
            notifier->setEnabled(false);
        return;
    }
    if (!notifier) {
        notifier = new QSocketNotifier(socket, type, &context);
        const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
        QObject::connect(notifier, &QSocketNotifier::activated, &context,
                         [this, socket, events] { act(socket, events); });
    }
    notifier->setEnabled(true);
}

// Entry point for socket and timer events. The callbacks run inside multiSocketAction; ended
// exchanges are handled only after it returns.
void HttpSession::Private::act(curl_socket_t socket, int events)
{
    int stillRunning = 0;
    ++busy;
    curl().multiSocketAction(multi, socket, events, &stillRunning);
    --busy;
    afterCallbacks();
}

void HttpSession::Private::afterCallbacks()
{
    if (busy > 0)
        return;
    // Collecting comes first because it frees slots, and letIn comes last to fill them. With busy
    // raised nothing happens here, and a later call does the work.
    collectEnded();
    sweep();
    letIn();
}

void HttpSession::Private::collectEnded()
{
    while (multi) {
        int left = 0;
        CURLMsg* message = curl().multiInfoRead(multi, &left);
        if (!message)
            return;
        if (message->msg != CURLMSG_DONE)
            continue;
        HttpExchange* exchange = nullptr;
        curl().easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &exchange);
        // Copied before end, because removing the handle makes the message invalid.
        const CURLcode code = message->data.result;
        end(*exchange, code);
    }
}

// Reports an ended exchange unless its transfer let go or its data handler refused more; those two
// get no finished call.
void HttpSession::Private::end(HttpExchange& exchange, CURLcode code)
{
    const bool answer = exchange.owner && !exchange.stopped;
    HttpTransfer::Outcome outcome;
    if (answer) {
        long status = 0;
        curl().easyGetinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &status);
        ++busy;
        // An answer without a body has not reached the response handler yet.
        if (status != 0)
            giveResponse(exchange);
        --busy;
        outcome = outcomeOf(exchange, code);
    }
    takeOut(exchange);
    // The response handler just called may have let the transfer go, so the owner is tested again.
    if (!answer || !exchange.owner)
        return;
    // The handler may destroy the transfer, and with it this exchange: it runs from here.
    const auto finished = std::move(exchange.handlers.finished);
    exchange.handlers = {};
    if (finished)
        finished(outcome);
}

// The stand-in's answer, or the failure of a session without libcurl.
void HttpSession::Private::answerWithoutLibcurl(HttpExchange& exchange)
{
    exchange.answerPending = false;
    exchange.ended = true;
    // The transfer let go before the answer was due. Its release had to pass the exchange over, so
    // it is freed now.
    if (!exchange.owner) {
        sweep();
        return;
    }
    if (!standIn()) {
        HttpTransfer::Outcome outcome;
        outcome.failure = HttpTransfer::Failure::Other;
        outcome.errorString = QStringLiteral("The http module cannot be loaded.");
        const auto finished = std::move(exchange.handlers.finished);
        exchange.handlers = {};
        if (finished)
            finished(outcome);
        afterCallbacks();
        return;
    }
    const HttpTransfer::StandInReply reply = standIn()(exchange.request);
    ++busy;
    if (exchange.handlers.response)
        exchange.handlers.response({reply.status, reply.fields});
    // Follows the libcurl path: a transfer dropped by the response handler gets no data, and a
    // refused body gets no finished call.
    bool more = exchange.owner != nullptr;
    if (more && exchange.handlers.data && !reply.body.isEmpty())
        more = exchange.handlers.data(reply.body);
    --busy;
    if (more && exchange.owner) {
        HttpTransfer::Outcome outcome;
        outcome.headerReceived = true;
        const auto finished = std::move(exchange.handlers.finished);
        exchange.handlers = {};
        if (finished)
            finished(outcome);
    }
    afterCallbacks();
}

void HttpSession::Private::watchForStall(HttpExchange& exchange)
{
    exchange.sinceMoved.start();
    exchange.stallTimer = std::make_unique<QTimer>();
    exchange.stallTimer->setSingleShot(true);
    QObject::connect(exchange.stallTimer.get(), &QTimer::timeout, &context,
                     [this, &exchange] { checkStall(exchange); });
    exchange.stallTimer->start(exchange.request.stallTimeoutMs);
}

// Each byte only stamps the time; the timer looks again when the limit since the last one
// would be up.
void HttpSession::Private::checkStall(HttpExchange& exchange)
{
    if (!exchange.running)
        return;
    // With a limit of 30000 ms and the last byte at 20000, the timer fires at 30000, finds 20000
    // ms left and looks again at 50000.
    const qint64 left = exchange.request.stallTimeoutMs - exchange.sinceMoved.elapsed();
    if (left > 0) {
        exchange.stallTimer->start(int(left));
        return;
    }
    // Placed in libcurl's message buffer so that outcomeOf reports it with the time-out.
    qsnprintf(exchange.error, sizeof exchange.error, "No data arrived for %d ms",
              exchange.request.stallTimeoutMs);
    // The timer emitting this belongs to the exchange: it is freed only once its signal is
    // over.
    ++busy;
    end(exchange, CURLE_OPERATION_TIMEDOUT);
    --busy;
    // Collecting, freeing and letting in wait for the next pass of the event loop, when the
    // timer's signal is over.
    QTimer::singleShot(0, &context, [this] { afterCallbacks(); });
}

// Can be called more than once: each handle is cleared after it is freed. The easy handle has to
// leave the multi handle before its cleanup, and the header list goes last because the handle
// refers to it.
void HttpSession::Private::takeOut(HttpExchange& exchange)
{
    if (exchange.stallTimer)
        exchange.stallTimer->stop();
    if (exchange.running) {
        curl().multiRemoveHandle(multi, exchange.easy);
        exchange.running = false;
        --running;
    }
    if (exchange.easy) {
        curl().easyCleanup(exchange.easy);
        exchange.easy = nullptr;
    }
    if (exchange.header)
        curl().slistFreeAll(exchange.header);
    exchange.header = nullptr;
    exchange.ended = true;
}

void HttpSession::Private::sweep()
{
    // Skips the scan when no transfer has let go since the last full sweep.
    if (busy > 0 || released == 0)
        return;
    for (const auto& exchange : exchanges) {
        if (!exchange->owner && !exchange->answerPending)
            takeOut(*exchange);
    }
    // Subtracts only what was erased, so an exchange still awaiting its delayed answer stays
    // counted for a later sweep.
    released -= int(std::erase_if(exchanges, [](const std::unique_ptr<HttpExchange>& exchange) {
        return !exchange->owner && exchange->ended;
    }));
}

// Without an owner, no further handler is called. An exchange still waiting leaves the queue
// without having opened a connection, and a running one is removed by the sweep, at once or when
// busy falls to 0.
void HttpSession::Private::release(HttpExchange* exchange)
{
    // Its handlers may be running now: they are freed with it, once nothing is.
    exchange->owner = nullptr;
    ++released;
    std::erase(waiting, exchange);
    sweep();
    letIn();
}

HttpSession::HttpSession(bool keepCookies) : d(std::make_unique<Private>(keepCookies)) { }

HttpSession::~HttpSession() = default;

HttpSession& HttpSession::shared()
{
    // Lives as long as the process: loads still running at the end of a run end with it.
    static auto* session = new HttpSession(true);
    return *session;
}

// Takes effect for exchanges started afterwards; running handles keep the copy they were given.
void HttpSession::setExtraTrustedCertificates(const QByteArray& pem)
{
    extraCertificates() = pem;
}

// add looks at the script, so exchanges already handed to libcurl go on as they are.
void HttpTransfer::setStandIn(StandIn script)
{
    standIn() = std::move(script);
}

// The first match wins. A present field without a value gives an empty but non-null array, which
// callers tell apart from an absent one by isNull.
QByteArray HttpTransfer::field(const Fields& fields, QByteArrayView name)
{
    for (const auto& field : fields) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second.isNull() ? QByteArray("") : field.second;
    }
    return {};
}

// For text/html; Charset="utf-8" the second part matches regardless of case, its first 8
// characters are dropped and the quotes removed, leaving utf-8. Null when no part names a charset.
QString HttpTransfer::charsetOf(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray field = part.trimmed();
        if (field.toLower().startsWith("charset="))
            return QString::fromLatin1(field.mid(8)).remove(QLatin1Char('"')).trimmed();
    }
    return {};
}

// The session takes over the exchange; m_exchange stays valid even after the end, since the sweep
// frees only exchanges without an owner.
HttpTransfer::HttpTransfer(HttpSession& session, Request request, Handlers handlers)
    : m_session(session)
{
    auto* exchange = new HttpExchange;
    exchange->owner = this;
    exchange->request = std::move(request);
    exchange->handlers = std::move(handlers);
    m_exchange = exchange;
    session.d->add(exchange);
}

HttpTransfer::~HttpTransfer()
{
    abort();
}

void HttpTransfer::abort()
{
    if (!m_exchange)
        return;
    // The member is cleared before the release, so a second abort or the destructor finds nothing
    // to do.
    m_session.d->release(std::exchange(m_exchange, nullptr));
}
