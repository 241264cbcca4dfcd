// Source workers that call web services: the search API, SOAP and the web-command service.
#include "engine/sources/BoxSourceObject.h"

#include <QDateTime>
#include <QLocale>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/network/CURLMan.h"
#include "toolkit/network/SOAPMan.h"
#include "toolkit/network/URLMan.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/logging/LogLines.h"

namespace {

// Goes in as the second argument of every data object made in these methods.
constexpr int kMadeBySource = 1;
// One call asks for at most this many results. The wrapper cuts larger requests to it and the
// batched search moves its start index by it, so both must use the same number or batches would
// leave gaps or overlap.
constexpr int kResultsPerQuery = 10;

// A web-command setting; the registered value when the store has none (after a reset).
QString webCommandSetting(const QString& key, const QString& registered)
{
    // An empty string in the store counts as unset, so a setting cannot be blanked, only replaced.
    const QString value = UserDefaults::standardUserDefaults().stringForKey(key);
    return value.isEmpty() ? registered : value;
}

// "%m/%d/%y %I:%M %p", always in the C locale so that another language's names for AM and
// PM never make a stored date unreadable.
const QString QueryDateFormat = QStringLiteral("MM/dd/yy hh:mm AP");

// Counterpart of queryDateFromText: format and locale must change in both together, or a date
// already stored reads back as invalid.
QString queryDateText(const QDateTime& time)
{
    return QLocale::c().toString(time, QueryDateFormat);
}

// Two-digit years are read as 20xx (the parser alone would give 19xx).
QDateTime queryDateFromText(const QString& text)
{
    // Text that is empty or in another format gives an invalid time, which passes through
    // unchanged for the caller to test. For example "03/05/24 09:15 AM" parses as 1924 and leaves
    // here as 2024.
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

// A valid variant that holds a null pointer, so a null stays distinct from an empty string and
// from a variant that was never set.
QVariant nullObject()
{
    return QVariant::fromValue(nullptr);
}

// Accepts both forms of null: the marker from nullObject() and the invalid variant that a map
// gives for a key it lacks. An empty string is not null and counts as a value.
bool isNullObject(const QVariant& value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Search API

namespace {

// Every result entry shows its URL as: URL = "...";. Only web addresses are kept: a server
// must not make the box read local files.
QVariantList resultURLs(const QString& resultText, const QString& title)
{
    TextProcessor processor;
    // The flags follow the order of the method's name: case is ignored, and neither the start nor
    // the end marker is kept, so each item is the bare address that isWebURL can test from its
    // first character.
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
                4);
    }
    return urls;
}

} // namespace

// Up to ten results take one call; more are fetched in batches and delivered together after the
// last one. On both paths URLs go to doProcessArrayOfURLs, and raw XML becomes one data object in
// valueArray().
void BoxSourceObject::doSubprocessGoogleSearch()
{
    const QString key = googleKey();
    if (googleQuery().isEmpty() || key.isEmpty()) {
        // With both key and query missing, the key alone is reported.
        if (key.isEmpty())
            LogLines::post(
                QStringLiteral("Source Object \"%@\":Google SOAP API Query:ERROR:No Google "
                               "Key, can't perform queries without it!"),
                {title()}, 5);
        else
            LogLines::post(
                QStringLiteral("Source Object \"%@\":Google SOAP API Query:ERROR:No Query Set!"),
                {title()}, 5);
        setHasError(true);
        return;
    }

    const int wanted = googleMaxResults();
    // Zero and negative counts also take this path and reach the wrapper as they are, since it
    // limits from above only.
    if (wanted <= kResultsPerQuery) {
        const QString result =
            doSubprocessGoogleSearchWrapperStartAtMaxResults(googleStartIndex(), wanted);
        // A null string means no answer came. An empty one that is not null goes on as a result of
        // zero length.
        if (result.isNull()) {
            LogLines::post(QStringLiteral("Source Object \"%@\":Google API query result was nil."),
                           {title()}, 5);
            return;
        }
        if (googleResultType() == GoogleResultURLs) {
            const QVariantList urls = resultURLs(result, title());
            LogLines::post(
                QStringLiteral("Source Object \"%@\":Google API SOAP Query returned %d URLs."),
                {title(), urls.size()}, 1);
            doProcessArrayOfURLs(urls);
        } else {
            valueArray() << BoxDataObj::toVariant(
                BoxDataObj::initWithDataOfTypeFromSourceURL(result, kMadeBySource, title()));
            LogLines::post(
                QStringLiteral("Source Object \"%@\":Google API SOAP Query, Result is %d bytes "
                               "of Raw XML."),
                {title(), result.size()}, 1);
        }
        return;
    }

    // The last batch takes what is left over. For 25 results the remainder is 5 and the calls are
    // 2 + 1 = 3; for 20 the remainder is 0 and two full calls do.
    const int remainder = wanted % kResultsPerQuery;
    const int calls = wanted / kResultsPerQuery + (remainder ? 1 : 0);
    QVariantList collected;
    for (int call = 0; call < calls; ++call) {
        // With a start index of 0 and 25 results wanted, the calls ask for 10 from 0, 10 from 10
        // and 5 from 20.
        const int start = googleStartIndex() + call * kResultsPerQuery;
        // The remainder is tested too, because for an exact multiple of ten the last call must ask
        // for ten and not for zero.
        const int count = (call == calls - 1 && remainder) ? remainder : kResultsPerQuery;
        LogLines::post(QStringLiteral("Source Object \"%@\":doing Google searches %d through %d"),
                       {title(), start, start + count}, 1);
        const QString result = doSubprocessGoogleSearchWrapperStartAtMaxResults(start, count);
        // A batch without an answer is logged and the loop goes on, so later batches still count
        // and the collected list may be shorter than asked for, or empty.
        if (result.isNull()) {
            LogLines::post(
                QStringLiteral("BoxSourceObject:doSubprocessGoogleSearch:ERROR:thisSoapResult "
                               "== NIL!!!:%@"),
                {nullObject()}, 5);
        } else if (googleResultType() == GoogleResultURLs) {
            const QVariantList urls = resultURLs(result, title());
            // Appends the addresses one by one, keeping the list flat across batches.
            collected << urls;
            LogLines::post(
                QStringLiteral("Source Object \"%@\":Google API SOAP Query:Added %d URLs"),
                {title(), urls.size()}, 1);
        } else {
            // One entry for each answered call, so the XML documents stay separate.
            collected << result;
            LogLines::post(
                QStringLiteral("Source Object \"%@\":Google API SOAP Query Returning Raw XML, "
                               "have %d bytes of it."),
                {title(), result.size()}, 1);
        }
        // Gives the event loop a turn between two queries. The number of calls is fixed before the
        // loop, but the start index and result type are read again on later passes, so a handler
        // run here must not change them.
        pumpOnePendingEvent();
    }

    if (googleResultType() == GoogleResultURLs) {
        LogLines::post(
            QStringLiteral("Source Object \"%@\":Google SOAP API Query:Used %d Queries and "
                           "added %d URLs."),
            {title(), calls, collected.size()}, 1);
        doProcessArrayOfURLs(collected);
        return;
    }
    QStringList texts;
    // These strings serve the log line's totals; the data object below receives the collected list
    // itself. A batched search thus yields one object holding a list of documents, where a single
    // call yields one holding a string.
    for (const QVariant& text : collected)
        texts << text.toString();
    valueArray() << BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(collected, kMadeBySource, title()));
    LogLines::post(
        QStringLiteral("Source Object \"%@\":Google SOAP API Query:Used %d Queries, added %d "
                       "bytes of XML total in %d documents."),
        {title(), calls, texts.join(u'\n').size(), texts.size()}, 1);
}

// Makes one search call and counts it. Returns a null string when nothing came back, which the
// caller tells apart from an empty answer.
QString BoxSourceObject::doSubprocessGoogleSearchWrapperStartAtMaxResults(int start, int maxResults)
{
    // doSubprocessGoogleSearch stays within the limit by itself; this holds it for any other
    // caller.
    if (maxResults > kResultsPerQuery) {
        LogLines::post(QStringLiteral("Max resuts limited to %d"), {kResultsPerQuery}, 4);
        maxResults = kResultsPerQuery;
    }
    // The request carries the key: SOAPMan never logs a request.
    const QVariantMap parameters{{QStringLiteral("key"), googleKey()},
                                 {QStringLiteral("q"), googleQuery()},
                                 {QStringLiteral("start"), start},
                                 {QStringLiteral("maxResults"), maxResults},
                                 {QStringLiteral("filter"), googleFilter()},
                                 {QStringLiteral("restrict"), googleRestrict()},
                                 {QStringLiteral("safeSearch"), googleSafeSearch()},
                                 {QStringLiteral("lr"), googleLanguage()},
                                 {QStringLiteral("ie"), QStringLiteral("latin1")},
                                 {QStringLiteral("oe"), QStringLiteral("latin1")}};
    const QString result = SOAPMan::stringFromSoapCallForGoogleAPI(parameters);
    if (result.isNull())
        LogLines::post(QStringLiteral("Nothing was returned from a SOAP query."), {}, 5);
    // Both counts rise even when the answer was null: they count calls made, not answers. A search
    // for 25 results adds three.
    incrementGoogleQueryLifetimeCount();
    incrementGoogleQueryDailyCount();
    return result;
}

void BoxSourceObject::incrementGoogleQueryLifetimeCount()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The store keeps the count and the member takes the value that comes back, so the member
    // follows the store and is not counted up separately.
    const qint64 count = defaults.incrementIntegerForKey(WKLPrefKeyGoogleQueriesLifetimeCount);
    m_googleQueryLifetimeCount = int(count);
}

void BoxSourceObject::incrementGoogleQueryDailyCount()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QDateTime now = QDateTime::currentDateTime();
    // Must be read before the current time is stored under the same key below, or the two dates
    // would always match and the count would never start over.
    const QDateTime last = queryDateFromText(defaults.stringForKey(WKLPrefKeyGoogleQueryLastDate));
    // The first query of a new day is itself counted, so the count restarts at 1 and not at 0.
    qint64 count = 1;
    // Only the dates are compared: a query at 11:58 PM and one at 12:01 AM fall on different days,
    // and the second restarts the count. When no readable date is stored, the existing count goes
    // on.
    if (last.isValid() && last.date() != now.date())
        defaults.setIntegerForKey(count, WKLPrefKeyGoogleQueriesDailyCount);
    else
        count = defaults.incrementIntegerForKey(WKLPrefKeyGoogleQueriesDailyCount);
    defaults.setObjectForKey(queryDateText(now), WKLPrefKeyGoogleQueryLastDate);
    LogLines::post(QStringLiteral("Today's Google Query Count:%d"), {count}, 2);
}

// ---------------------------------------------------------------------------------------
// SOAP

void BoxSourceObject::doSubprocessSOAPSource()
{
    // A copy of the settings, reshaped below for SOAPMan: the list of name and value entries
    // becomes a map of values plus a list of names. The source's own settings stay as they are.
    QVariantMap call = sourceSOAPSettings();
    const QVariantList parameters = call.value(QStringLiteral("parameters")).toList();
    const QString endpoint = call.value(QStringLiteral("endpoint")).toString();

    // A QVariantMap sorts by key and so loses the order of the arguments, which this list keeps.
    // Parameters "b" then "a" are held in the map as a, b but listed here as b, a.
    QStringList order;
    QVariantMap values;
    for (const QVariant& entry : parameters) {
        const QVariantMap parameter = entry.toMap();
        const QString name = parameter.value(QStringLiteral("name")).toString();
        const QVariant value = parameter.value(QStringLiteral("value"));
        // An entry that is not a map ends up here too, as it converts to an empty map without a
        // name.
        if (name.isEmpty()) {
            LogLines::post(
                QStringLiteral("Source Object(%@):SOAP Source:Skipped unnamed/null parameter "
                               "with value %@"),
                {title(), value}, 4);
            continue;
        }
        order << name;
        // A null value is still inserted under its name, so every name in the order list has an
        // entry in the map.
        if (isNullObject(value)) {
            LogLines::post(
                QStringLiteral("Source Object(%@):SOAP Source:Inserted NULL for argument named %@"),
                {title(), name}, 1);
            values.insert(name, nullObject());
        } else {
            values.insert(name, value);
        }
    }
    // Replaces the original list under the same key, so it must follow the loop that reads the
    // parameters.
    call.insert(QStringLiteral("parameters"), values);
    call.insert(QStringLiteral("parameterOrder"), order);

    const QString result = SOAPMan::stringFromSoapCallGeneral(call);
    if (result.isNull()) {
        LogLines::post(
            QStringLiteral("Source Object(%@):SOAP Source:Got no result from endpoint %@"),
            {title(), endpoint}, 5);
        setHasError(true);
        return;
    }
    // The endpoint, not the title, is given as the source of the data.
    valueArray() << BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(result, kMadeBySource, endpoint));
}

// ---------------------------------------------------------------------------------------
// Web command

void BoxSourceObject::doSubprocessYubNub()
{
    const QString command = sourceYubNubCommand();
    // Runs before the replacements below, whose own percent signs could otherwise be escaped a
    // second time. A command "a&b+c" ends as "a%26b%2Bc".
    QString escaped = URLMan::stringByAddingPercentEscapes(command);
    if (escaped.isNull()) {
        LogLines::post(
            QStringLiteral("Source Object (%@):YubNub:ERROR:The command holds characters that "
                           "cannot be sent:%@"),
            {title(), command}, 5);
        setHasError(true);
        return;
    }
    // The command is one query value: these would end it, start a fragment or become a blank.
    escaped.replace(u'&', QStringLiteral("%26"))
        .replace(u'#', QStringLiteral("%23"))
        .replace(u'+', QStringLiteral("%2B"));

    // With POST set to NO, the escaped command travels as the value of the "command" field in the
    // query.
    const QVariantMap curl{
        {QStringLiteral("URL"),
         webCommandSetting(QUILPrefKeyWebCommandParserURL, QUILDefaultWebCommandParserURL)},
        {QStringLiteral("DataReturned"), 0},
        {QStringLiteral("ShouldFollow"), QStringLiteral("YES")},
        {QStringLiteral("User-Agent"),
         StringTable::localizedString(QStringLiteral("QUILUserAgent"))},
        {QStringLiteral("POST"), QStringLiteral("NO")},
        {QStringLiteral("FormData"),
         QVariantList{QVariantList{QStringLiteral("command"), escaped}}}};
    const QString output = CURLMan::doCURL(curl);
    // No answer and an answer of zero bytes both count as an error here, whereas the SOAP methods
    // above test for null alone.
    if (output.isEmpty()) {
        LogLines::post(
            QStringLiteral("Source Object (%@):YubNub:Loaded 0 bytes from YubNub command:%@"),
            {title(), command}, 4);
        setHasError(true);
        return;
    }
    // Uses the command as typed, not its escaped form, since the label names the source of the
    // data and is not sent.
    const QString label =
        webCommandSetting(QUILPrefKeyWebCommandServiceName, QUILDefaultWebCommandServiceName)
        + QStringLiteral(" Command: ") + command;
    valueArray() << BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(output, kMadeBySource, label));
    LogLines::post(
        QStringLiteral("Source Object (%@):YubNub:Loaded %d bytes from YubNub command:%@"),
        {title(), output.size(), command}, 1);
}
