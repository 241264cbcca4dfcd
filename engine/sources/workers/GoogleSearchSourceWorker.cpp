/*
 * Queries the Google search API through SOAPMan and hands the box either the result URLs to load
 * or the raw answer text. start() checks key and query, then makes a single call for up to ten
 * results or splits a larger wish into several calls, gathering the answers before passing them on
 * once. Its calls go through query(), which caps the size, sends the request and updates two
 * counters: one on the box and, through countQueryToday(), one for the day in the user defaults.
 * In URL mode, resultURLs() filters the answers before the box sees them.
 */
#include "engine/sources/workers/GoogleSearchSourceWorker.h"

#include <QDateTime>
#include <QLocale>

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/workers/SourceWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/SOAPMan.h"
#include "toolkit/text/TextProcessor.h"

using SourceWorkerSupport::nullObject;

namespace {

// Both the splitting in start() and the cap in query() rest on this value. If they differed,
// query() could cut a call short and leave gaps between the result ranges.
constexpr int kResultsPerQuery = 10;

// "%m/%d/%y %I:%M %p", always in the C locale so that another language's names for AM and
// PM never make a stored date unreadable.
const QString QueryDateFormat = QStringLiteral("MM/dd/yy hh:mm AP");

// Writes the form that queryDateFromText() reads back, so both must keep using the same format. A
// stored date that no longer parses makes countQueryToday() continue the old count instead of
// starting a new day.
QString queryDateText(const QDateTime& time)
{
    return QLocale::c().toString(time, QueryDateFormat);
}

// Two-digit years are read as 20xx (the parser alone would give 19xx).
QDateTime queryDateFromText(const QString& text)
{
    // For example, a stored year 24 read as 1924 becomes 2024 after the added century. An invalid
    // date is returned unchanged, and the caller has to check for it.
    QDateTime time = QLocale::c().toDateTime(text, QueryDateFormat);
    if (time.isValid() && time.date().year() < 2000)
        time = time.addYears(100);
    return time;
}

bool isWebURL(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Every result entry shows its URL as: URL = "...";. Only web addresses are kept: a server
// must not make the box read local files.
QVariantList resultURLs(const QString& resultText, const QString& title)
{
    // The search ignores case and leaves out both markers, so each item is the bare address
    // between the quotes. isWebURL() depends on that, as it looks at the very first characters.
    TextProcessor processor;
    const QVariantList found =
        processor
            .doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                resultText, QStringLiteral("URL = \""), QStringLiteral("\";"), true, false, false);
    QVariantList urls;
    for (const QVariant& item : found) {
        if (isWebURL(item.toString()))
            urls << item;
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Source Object \"%@\":Google API SOAP Query:Refused a "
                                           "result URL that is not http or https:%@"),
                            {title, item}),
                LogPriority::Quiet);
    }
    return urls;
}

} // namespace

void GoogleSearchSourceWorker::start(BoxSourceObject& box) const
{
    const QString key = box.googleKey();
    // A missing key is reported ahead of a missing query, so when both are empty only the key is
    // mentioned. Neither case reaches query(), so no counter moves.
    if (box.googleQuery().isEmpty() || key.isEmpty()) {
        if (key.isEmpty())
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":Google SOAP API Query:ERROR:No Google "
                                   "Key, can't perform queries without it!"),
                    {box.title()}),
                LogPriority::Error);
        else
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Source Object \"%@\":Google SOAP API Query:ERROR:No Query Set!"),
                            {box.title()}),
                LogPriority::Error);
        box.setHasError(true);
        return;
    }

    const int wanted = box.googleMaxResults();
    // Ten or fewer results fit in one call, and a wanted count of zero or below takes this branch
    // as well.
    if (wanted <= kResultsPerQuery) {
        const QString result = query(box, box.googleStartIndex(), wanted);
        if (result.isNull()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Source Object \"%@\":Google API query result was nil."),
                            {box.title()}),
                LogPriority::Error);
            return;
        }
        if (box.googleResultType() == GoogleResultURLs) {
            const QVariantList urls = resultURLs(result, box.title());
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":Google API SOAP Query returned %d URLs."),
                    {box.title(), urls.size()}),
                LogPriority::Verbose);
            // The list goes on even when it is empty, for instance when every result URL was
            // refused.
            box.doProcessArrayOfURLs(urls);
        } else {
            addData(box, result, box.title());
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":Google API SOAP Query, Result is %d bytes "
                                   "of Raw XML."),
                    {box.title(), result.size()}),
                LogPriority::Verbose);
        }
        return;
    }

    // With 25 wanted, remainder is 5 and calls is 3; with 20 wanted, remainder is 0 and calls is
    // 2, so no empty extra call is made.
    const int remainder = wanted % kResultsPerQuery;
    const int calls = wanted / kResultsPerQuery + (remainder ? 1 : 0);
    QVariantList collected;
    for (int call = 0; call < calls; ++call) {
        // For 25 results from start index 0, the calls ask for 10 from 0, 10 from 10 and 5 from
        // 20. When the total divides evenly, the last call is a full one too.
        const int start = box.googleStartIndex() + call * kResultsPerQuery;
        const int count = (call == calls - 1 && remainder) ? remainder : kResultsPerQuery;
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Source Object \"%@\":doing Google searches %d through %d"),
                        {box.title(), start, start + count}),
            LogPriority::Verbose);
        const QString result = query(box, start, count);
        // A call without an answer is logged and skipped; the loop goes on, so the results of the
        // other calls are kept.
        if (result.isNull()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("BoxSourceObject:doSubprocessGoogleSearch:ERROR:thisSoapResult "
                                   "== NIL!!!:%@"),
                    {nullObject()}),
                LogPriority::Error);
        } else if (box.googleResultType() == GoogleResultURLs) {
            const QVariantList urls = resultURLs(result, box.title());
            collected << urls;
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":Google API SOAP Query:Added %d URLs"),
                    {box.title(), urls.size()}),
                LogPriority::Verbose);
        } else {
            // Each raw answer stays a separate item, unlike the URLs above, which are merged into
            // one flat list.
            collected << result;
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Source Object \"%@\":Google API SOAP Query Returning Raw XML, "
                                   "have %d bytes of it."),
                    {box.title(), result.size()}),
                LogPriority::Verbose);
        }
        // Runs after each call, the last one included. The number of calls was fixed before the
        // loop, but the start index and result type are read from the box again on each turn.
        pumpOnePendingEvent();
    }

    if (box.googleResultType() == GoogleResultURLs) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Source Object \"%@\":Google SOAP API Query:Used %d Queries and "
                               "added %d URLs."),
                {box.title(), calls, collected.size()}),
            LogPriority::Verbose);
        box.doProcessArrayOfURLs(collected);
        return;
    }
    // texts serves only the log message below. addData gets the collected list itself, with one
    // item for each call that answered.
    QStringList texts;
    for (const QVariant& text : collected)
        texts << text.toString();
    addData(box, collected, box.title());
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object \"%@\":Google SOAP API Query:Used %d Queries, added %d "
                           "bytes of XML total in %d documents."),
            {box.title(), calls, texts.join(u'\n').size(), texts.size()}),
        LogPriority::Verbose);
}

QString GoogleSearchSourceWorker::query(BoxSourceObject& box, int start, int maxResults)
{
    // start() already keeps within the limit; the cap matters for other callers of this public
    // method, who get at most ten results and a log message instead of a refusal.
    if (maxResults > kResultsPerQuery) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Max resuts limited to %d"), {kResultsPerQuery}),
            LogPriority::Quiet);
        maxResults = kResultsPerQuery;
    }
    // The request carries the key: SOAPMan never logs a request.
    const QVariantMap parameters{{QStringLiteral("key"), box.googleKey()},
                                 {QStringLiteral("q"), box.googleQuery()},
                                 {QStringLiteral("start"), start},
                                 {QStringLiteral("maxResults"), maxResults},
                                 {QStringLiteral("filter"), box.googleFilter()},
                                 {QStringLiteral("restrict"), box.googleRestrict()},
                                 {QStringLiteral("safeSearch"), box.googleSafeSearch()},
                                 {QStringLiteral("lr"), box.googleLanguage()},
                                 {QStringLiteral("ie"), QStringLiteral("latin1")},
                                 {QStringLiteral("oe"), QStringLiteral("latin1")}};
    const QString result = SOAPMan::stringFromSoapCallForGoogleAPI(parameters);
    if (result.isNull())
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Nothing was returned from a SOAP query."), {}),
            LogPriority::Error);
    // Both counters move even when the result is null, so they count calls made, not answers
    // received.
    box.incrementGoogleQueryLifetimeCount();
    countQueryToday();
    return result;
}

void GoogleSearchSourceWorker::countQueryToday()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QDateTime now = QDateTime::currentDateTime();
    // Must be read before the new date is stored at the end; otherwise the two dates would agree
    // and the count would not restart.
    const QDateTime last = queryDateFromText(defaults.stringForKey(WKLPrefKeyGoogleQueryLastDate));
    qint64 count = 1;
    // Only the calendar dates are compared: a last query at 11:58 PM and one at 12:01 AM fall on
    // different days, so the count restarts at 1, which is the present query. With no readable
    // last date, the stored count is increased instead.
    if (last.isValid() && last.date() != now.date())
        defaults.setIntegerForKey(count, WKLPrefKeyGoogleQueriesDailyCount);
    else
        count = defaults.incrementIntegerForKey(WKLPrefKeyGoogleQueriesDailyCount);
    defaults.setObjectForKey(queryDateText(now), WKLPrefKeyGoogleQueryLastDate);
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Today's Google Query Count:%d"), {count}), LogPriority::Info);
}
