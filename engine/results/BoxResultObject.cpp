/*
 * Gathers the values delivered during a run into one record and keeps finished records as a
 * history that can be read, searched and archived. A run goes through
 * handleDocumentDidStartProcessing, addResult for each value, then handleDocumentDidEndProcessing,
 * which moves the open record m_curResult into m_results. The history is nested: run records hold
 * entries, and entries hold delivered elements, which allEntryElements flattens for the string,
 * array and search readers. A search ends in openResultWindowForResultObjectScrollToTerm, which
 * opens a window only when the box has a document. The list behind m_results can have other
 * holders, so appending to it and replacing it have different effects.
 */
#include "engine/results/BoxResultObject.h"

#include "engine/BoxDocument.h"
#include "engine/results/ResultsWindowOpener.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/scripting/NSObjectClassTests.h"

namespace {
// Must stay above kRegistered: initialize() reads this string while the file's statics are still
// being set up, and they are built in the order they are written.
const QString kClass = QStringLiteral("BoxResultObject");
const QString kDefaultEncodingKey = QStringLiteral("WKL Pref Key Default String Encoding");

void console(const QString& method, Console::Level level, const QString& text)
{
    Console::log(kClass, method, level, text);
}

// Only a count of exactly 1 drops the "s": 1 gives "1 item", while 0 and 2 give "0 items" and "2
// items".
QString pluralS(qsizetype count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// Strings are taken as they are, so a search sees their own characters and not a description of
// them.
QString elementText(const QVariant& element)
{
    return element.typeId() == QMetaType::QString ? element.toString()
                                                  : ValueDescription::describe(element);
}

// Read afresh on each call, so a changed preference takes effect at the next search. ASCII stands
// in when nothing is stored.
int defaultStringEncoding()
{
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(kDefaultEncodingKey);
    return stored.isValid() ? int(stored.toLongLong()) : int(StringEncodings::ASCII);
}

// The text a search looks in; null when the payload has none (each case says why).
QString searchableText(const QVariant& payload)
{
    if (payload.typeId() == QMetaType::QString)
        return payload.toString();
    // The line breaks keep neighbouring elements apart: ["ab", "cd"] becomes "ab\ncd", so a search
    // for "bc" does not match across the two.
    if (isArray(payload)) {
        QStringList lines;
        for (const QVariant& element : payload.toList())
            lines << elementText(element);
        return lines.join(QLatin1Char('\n'));
    }
    if (payload.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = payload.toByteArray();
        const int encoding = defaultStringEncoding();
        const QString text = StringEncodings::decode(bytes, encoding);
        // Null means the bytes do not decode in this encoding, which differs from an empty text.
        // What follows only logs which encodings might fit; the null text is still returned, and
        // the search passes over the object.
        if (text.isNull()) {
            console(QStringLiteral("handleSearchResults"), Console::Error,
                    QStringLiteral("making innerData into default string encoding:")
                        + StringEncodings::displayName(encoding));
            QVariantList available;
            for (int found : TextProcessor::availableStringEncodingsFromData(bytes))
                available << found;
            console(QStringLiteral("handleSearchResults"), Console::Debug,
                    QStringLiteral("availableStringEncodingsFromData:")
                        + ValueDescription::describe(available));
            console(QStringLiteral("handleSearchResults"), Console::Debug,
                    QStringLiteral("sniffTextEncodingsFromData:(the sniffer's lines follow)"));
            TextProcessor::sniffTextEncodingsFromData(bytes);
        }
        return text;
    }
    // A value of some other type is logged as an error, while an invalid QVariant, meaning no
    // payload at all, falls through to the debug line below.
    if (payload.isValid()) {
        console(QStringLiteral("handleSearchResults"), Console::Error,
                QStringLiteral("unhandled class of data:") + ValueDescription::className(payload));
        return {};
    }
    console(QStringLiteral("handleSearchResults"), Console::Debug,
            QStringLiteral("nil testString"));
    return {};
}

// One bad element rejects the whole list. The empty list returned then looks like an empty
// history, so the caller has to ask coder.failed() to tell them apart.
WickleResultList recordsFromArchive(const QVariantList& elements, Unarchiver& coder)
{
    WickleResultList records;
    for (const QVariant& element : elements) {
        // Gives a null pointer when the element holds another type, so the check below covers
        // wrong types and null records alike.
        const WickleResultPtr record = element.value<WickleResultPtr>();
        if (!record) {
            coder.fail(QStringLiteral("BoxResultObject: a run record that is not a result record"));
            return {};
        }
        records << record;
    }
    return records;
}

// Registers the class when the program loads, so an archive can name it before any box of this
// kind has been constructed.
const bool kRegistered = (BoxResultObject::initialize(), true);
} // namespace

void BoxResultObject::initialize()
{
    // The function-local static runs the lambda once, however many constructors call initialize().
    // The base and record classes are initialized first, ahead of the registration that names
    // BoxBaseObj as superclass.
    static const bool done = [] {
        BoxBaseObj::initialize();
        WickleResultObject::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = kClass;
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
            // Owned by a BoxPtr from the start, which lets weak_from_this() find the box when
            // decoding sets the parents of its records.
            return BoxPtr(new BoxResultObject(Uninitialized{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
        return true;
    }();
    Q_UNUSED(done);
}

BoxResultObject::BoxResultObject() : m_results(std::make_shared<WickleResultList>())
{
    initialize();
}

BoxResultObject::BoxResultObject(Uninitialized)
    : BoxBaseObj(Uninitialized{}), m_results(std::make_shared<WickleResultList>())
{
    initialize();
}

BoxResultObject::~BoxResultObject() = default;

// The list is shared, not copied: runs appended here also show up for its other holders. Null
// becomes a fresh list because the other methods dereference m_results without a check.
void BoxResultObject::setResults(const SharedWickleResultList& results)
{
    m_results = results ? results : std::make_shared<WickleResultList>();
}

void BoxResultObject::setResultsParentObject()
{
    // Empty while no shared pointer owns the box, as during its constructor; the records then keep
    // the parent they had. Call this once the box is owned.
    const BoxPtr self = weak_from_this().lock();
    if (!self)
        return;
    for (const WickleResultPtr& record : *m_results) {
        if (record)
            record->setParentBoxObject(self);
    }
}

// The list is new but the records in it are shared, so changing a record through it changes the
// history, while adding or removing elements does not.
QVariantList BoxResultObject::dataArray() const
{
    QVariantList list;
    list.reserve(m_results->size());
    for (const WickleResultPtr& record : *m_results)
        list << QVariant::fromValue(record);
    return list;
}

QVariantList BoxResultObject::latestContent() const
{
    if (m_results->isEmpty()) {
        Console::log("BoxResultObejct", "latestContents", Console::Debug,
                     QStringLiteral("no current result"));
        return {};
    }
    // The end of a run appends its record, so the last one is the newest.
    return {QVariant::fromValue(m_results->last())};
}

void BoxResultObject::emptyContents()
{
    // Replaces the list instead of clearing it, so another holder of the old list keeps its
    // records.
    m_results = std::make_shared<WickleResultList>();
}

// Just the base settings: the history is not among them and is stored through encodeWithCoder.
std::optional<QVariantMap> BoxResultObject::settings() const
{
    return baseSettings(false, false);
}

void BoxResultObject::configureFromSettings(const QVariantMap& settings)
{
    configureBaseFromSettings(settings, false, false);
}

void BoxResultObject::handleDocumentDidStartProcessing()
{
    setHasError(false);
    // The flag speaks for the latest run alone; it turns true again only when that run commits a
    // record.
    m_hasNewResults = false;
}

// Wraps the value in an entry of its own and adds that to the open run record. Lists go into the
// entry's dataArray and strings into its data; other types fill neither, so the emptiness check
// further down drops them after the warning.
void BoxResultObject::addResult(const QVariant& value)
{
    auto entry = std::make_shared<WickleResultObject>();
    entry->setTitle(procPathName());
    // The first delivery opens the run record, even if its value is dropped below. The end of the
    // run can thus tell "something arrived but was empty" from "nothing arrived".
    if (!m_curResult) {
        m_curResult = std::make_shared<WickleResultObject>();
        m_curResult->setTitle(StringTable::localizedString(QStringLiteral("Process Results")));
        if (const BoxPtr self = weak_from_this().lock())
            m_curResult->setParentBoxObject(self);
    }

    if (isArray(value)) {
        entry->setDataArray(value.toList());
        entry->setType(QStringLiteral("Array"));
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Result Object (%@):Adding Array with %d item%@ to results."),
                {title(), entry->dataArray().size(), pluralS(entry->dataArray().size())}),
            LogPriority::Verbose);
    } else if (value.typeId() == QMetaType::QString) {
        entry->setData(value.toString());
        entry->setType(QStringLiteral("String"));
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Result Object (%@):Adding String with %d character%@ to results."),
                {title(), entry->data().size(), pluralS(entry->data().size())}),
            LogPriority::Verbose);
    } else {
        console(QStringLiteral("addResult"), Console::Error,
                QStringLiteral("Unknown inResult class:") + ValueDescription::className(value));
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("BoxResultObject:addResult:WARNING:Adding an UNKNOWN WKRO type:%@"),
                {entry->type()}),
            LogPriority::Minimum);
    }

    // An empty list or empty string is dropped too. If a run delivers [] and then "a", its record
    // ends up with one entry.
    if (entry->dataArray().isEmpty() && entry->data().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Result Object \"%@\" WARNING: got no data to add, dropping "
                                       "result."),
                        {title()}),
            LogPriority::Verbose);
        return;
    }
    m_curResult->dataArray().append(QVariant::fromValue(entry));
}

void BoxResultObject::addResultFrom(const QVariant& value, const QString& title)
{
    // The title is not kept: addResult titles the entry with procPathName() instead.
    Q_UNUSED(title);
    addResult(value);
}

// Closes the run in one of three ways. A filled record joins the history; a record whose
// deliveries were all dropped is discarded with a warning, but no error is set; with no record,
// the box is in error only if something is connected to it.
void BoxResultObject::handleDocumentDidEndProcessing()
{
    if (m_curResult) {
        if (!m_curResult->dataArray().isEmpty() || !m_curResult->data().isEmpty()) {
            m_results->append(m_curResult);
            m_hasNewResults = true;
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Result Object \"%@\":WARNING:No data was in the final "
                                           "result, it was ignored."),
                            {title()}),
                LogPriority::Quiet);
            m_hasNewResults = false;
        }
        // Without this reset the next run would add its entries to a record already in the
        // history.
        m_curResult.reset();
        return;
    }
    if (!inConnections().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Result object (%@):Warning:There was no result."),
                        {title()}),
            LogPriority::Quiet);
        setHasError(true);
    }
}

// Walks records, then entries, and splices each entry's list into one: entries [a, b] and [c] give
// a, b, c. Just one level is opened, so an element that is itself a list stays a list.
QVariantList BoxResultObject::allEntryElements() const
{
    QVariantList elements;
    for (const WickleResultPtr& record : *m_results) {
        if (!record)
            continue;
        for (const QVariant& entryValue : record->dataArray()) {
            if (const WickleResultPtr entry = entryValue.value<WickleResultPtr>())
                elements.append(entry->dataArray());
        }
    }
    return elements;
}

// Each element ends its own line, even one that adds no text. Objects inside a list are run
// together: an object "x" followed by a list of objects "y" and "z" gives "x\nyz\n".
QString BoxResultObject::resultsAsString() const
{
    QString text;
    for (const QVariant& element : allEntryElements()) {
        if (const auto object = BoxDataObj::fromVariant(element)) {
            text += object->stringValue();
        } else if (isArray(element)) {
            for (const QVariant& inner : element.toList()) {
                if (const auto innerObject = BoxDataObj::fromVariant(inner))
                    text += innerObject->stringValue();
            }
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QVariantList BoxResultObject::resultsAsArray() const
{
    QVariantList texts;
    for (const QVariant& element : allEntryElements()) {
        const auto object = BoxDataObj::fromVariant(element);
        if (!object)
            continue;
        const QVariant payload = object->boxDataObject();
        if (payload.typeId() == QMetaType::QString) {
            texts << payload;
        } else if (isArray(payload)) {
            if (ArrayMan(payload.toList()).arrayContainsOnlyStrings())
                texts << QVariant(payload.toList());
            else
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Result Object (%@):Results included more than just "
                                               "strings, unhandled. (Array)"),
                                {title()}),
                    LogPriority::Error);
        }
    }
    return texts;
}

void BoxResultObject::handleSearchResults(const QString& term)
{
    // An empty term is found nowhere, as with the platform's text search.
    if (term.isEmpty())
        return;
    QList<std::shared_ptr<BoxDataObj>> matches;
    for (const QVariant& element : allEntryElements()) {
        const auto object = BoxDataObj::fromVariant(element);
        if (!object)
            continue;
        const QString text = searchableText(object->boxDataObject());
        // The null check leaves out payloads without searchable text. contains() compares
        // pointers, so two objects with equal text count as two matches, while one object met
        // again counts once and keeps its first place.
        if (!text.isNull() && text.contains(term, Qt::CaseInsensitive) && !matches.contains(object))
            matches << object;
    }
    if (matches.isEmpty())
        return;
    if (matches.size() == 1)
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Found one match for your Spotlight query in Results Object (%@)."),
                {title()}),
            LogPriority::Quiet);
    else
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral(
                            "Found %d matches for your Spotlight query in Results Object (%@), "
                            "only opening the most recent, may be more matches in other elements."),
                        {matches.size(), title()}),
            LogPriority::Quiet);
    // Matches follow the order of allEntryElements, oldest run first, so the pick is taken from
    // the end of the list.
    openResultWindowForResultObjectScrollToTerm(matches.last(), term);
}

void BoxResultObject::openResultWindowForResultObjectScrollToTerm(
    const std::shared_ptr<BoxDataObj>& object, const QString& term)
{
    if (!object)
        return;
    const QVariant payload = object->boxDataObject();
    ResultWindowRequest request;
    request.document = myDocument();
    request.sourceURL = object->boxSourceURL();
    request.term = term;
    // The payload is checked before the document, so data that cannot be shown is reported even in
    // a run without windows. A string asks for a Serial window and a list for a Parallel one.
    if (payload.typeId() == QMetaType::QString) {
        request.windowType = ResultWindowRequest::Serial;
        request.text = payload.toString();
    } else if (isArray(payload)) {
        request.windowType = ResultWindowRequest::Parallel;
        request.array = payload.toList();
    } else {
        Console::logRaw(QStringLiteral("openResultWindowForResultObject:ERROR:Unknown class of "
                                       "inner data:")
                        + ValueDescription::className(payload));
        console(QStringLiteral("openResultWindowForResultObject"), Console::Error,
                QStringLiteral("No usable data from data object (?)"));
        return;
    }
    // The command-line run has no document and so no windows.
    if (!request.document) {
        console(QStringLiteral("openResultWindowForResultObject"), Console::Debug,
                QStringLiteral("no document, not opening a result window"));
        return;
    }

    const QString method = QStringLiteral("openResultWindowForResultObject");
    if (request.windowType == ResultWindowRequest::Serial) {
        // For the text "Report one" and the term "ONE" the position is 7. When the term is absent
        // the position is negative and the window is still opened.
        request.termPosition = request.text.indexOf(term, 0, Qt::CaseInsensitive);
        if (request.termPosition < 0)
            console(method, Console::Debug,
                    QStringLiteral("Didn't find search term in result text."));
    } else {
        // The first string element holding the term wins: in ["x", "Ab", "ab"], "AB" selects row
        // 1. Lists inside the list are only logged, so they cannot be selected.
        for (qsizetype row = 0; row < request.array.size(); ++row) {
            const QVariant& element = request.array.at(row);
            if (element.typeId() == QMetaType::QString) {
                if (element.toString().contains(term, Qt::CaseInsensitive)) {
                    request.rowToSelect = row;
                    break;
                }
            } else if (isArray(element)) {
                Console::logRaw(ArrayMan(element.toList()).arrayContainsOnlyStrings()
                                    ? QStringLiteral("Array within array, all strings (this is "
                                                     "a row of strings?)")
                                    : QStringLiteral("Array within array, and it's not all "
                                                     "strings!"));
            } else {
                console(method, Console::Debug,
                        QStringLiteral("Unknown kind of class in this result:")
                            + ValueDescription::className(element));
            }
        }
        if (request.rowToSelect < 0)
            console(method, Console::Debug, QStringLiteral("did NOT find search term in array"));
    }

    // A null controller means no window came up, and the document is given nothing to keep.
    if (QObject* controller = ResultsWindowOpener::open(request))
        request.document->addResultsWindowController(controller);
}

// Both names lead to the same history list; other keys are left to the base class.
QVariant BoxResultObject::valueForKey(const QString& key) const
{
    if (key == QLatin1String("dataArray") || key == QLatin1String("contents"))
        return dataArray();
    return BoxBaseObj::valueForKey(key);
}

// The base part comes first and the record list second, and decodeWithCoder has to read them in
// that order. A change to one needs the same change in the other.
void BoxResultObject::encodeWithCoder(Archiver& coder) const
{
    BoxBaseObj::encodeWithCoder(coder);
    if (ArchiveClassRegistry::version(kClass) < 0) {
        console(QStringLiteral("encodeWithCoder"), Console::Error, QStringLiteral("Version < 0"));
        return;
    }
    coder.encodeObject(dataArray(), Archiver::Mutability::Mutable);
}

bool BoxResultObject::decodeWithCoder(Unarchiver& coder, int version)
{
    if (!BoxBaseObj::decodeWithCoder(coder, version))
        return false;
    // The version comes from the archive, not from the running class. If it is negative, no list
    // is read and the box keeps the empty history its constructor made.
    if (coder.versionForClassName(kClass) < 0) {
        console(QStringLiteral("initWithCoder"), Console::Error, QStringLiteral("Version < 0"));
        return !coder.failed();
    }
    const WickleResultList records = recordsFromArchive(coder.decodeArray(), coder);
    // Tested before anything is stored, so a failed decode leaves the present history as it was.
    if (coder.failed())
        return false;
    setResults(std::make_shared<WickleResultList>(records));
    // Has to follow setResults, since it walks m_results; before it, the parents would be set on
    // the old list's records.
    setResultsParentObject();
    return true;
}
