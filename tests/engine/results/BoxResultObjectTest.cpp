/*
 * Checks how a results box collects what is delivered to it and what it hands back. Values go in
 * through addResult or addResultFrom and gather in a current run record;
 * handleDocumentDidEndProcessing moves that record into the results list, or drops it when it
 * holds no data. Other tests read the committed list as a flat string, as an array, through an
 * archive round trip, and through a text search that asks the installed window opener to show a
 * match. Two recording subclasses take the place of the document and the opener. Log and console
 * texts are compared too, so rewording such a message breaks tests here.
 */
#include "engine/BoxDocument.h"
#include "engine/BoxTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/results/ResultsWindowOpener.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

#include <QObject>
#include <gtest/gtest.h>

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"

namespace {

// Returns the data object wrapped in a QVariant, because deliveries are QVariantLists. The default
// source serves tests that don't look at the URL.
QVariant dataObject(const QVariant& payload, const QString& source = QStringLiteral("http://x/"))
{
    return BoxDataObj::toVariant(BoxDataObj::initWithDataOfTypeFromSourceURL(payload, 1, source));
}

BoxResultPtr makeBox(const QString& title = QStringLiteral("Keeper"))
{
    auto box = std::make_shared<BoxResultObject>();
    box->setType(WCKObjTypeKeyResults);
    box->setTitle(title);
    return box;
}

// An index outside the list yields an invalid QVariant and so a null pointer. Callers dereference
// the result directly, which is why they assert the size of dataArray first.
WickleResultPtr entryAt(const WickleResultPtr& record, int index)
{
    return record->dataArray().value(index).value<WickleResultPtr>();
}

// Matches a captured line only when both priority and text are equal; a longer line that merely
// holds the text doesn't count.
bool hasLine(const LogCapture& log, int priority, const QString& text)
{
    return log.lines().contains(LogCapture::Line{priority, text});
}

// Keeps the window controllers it is given so that tests can count them, and never asks for
// processing to be cancelled.
class RecordingDocument : public BoxDocument
{
public:
    // The document owns the controllers: RecordingOpener creates them with new and keeps no
    // pointer to them.
    ~RecordingDocument() override { qDeleteAll(controllers); }
    bool shouldCancelProcessing() const override { return false; }
    void addResultsWindowController(QObject* controller) override { controllers << controller; }
    std::shared_ptr<const ObjectSpecifier> objectSpecifier() const override { return nullptr; }
    QList<QObject*> controllers;
};

// Registers itself as the installed opener for as long as it lives. There is one installed opener
// at a time, and the destructor installs null, so two overlapping instances would leave none
// installed once either is gone.
class RecordingOpener : public ResultsWindowOpener
{
public:
    RecordingOpener() { install(this); }
    ~RecordingOpener() override { install(nullptr); }
    QObject* openResultWindow(const ResultWindowRequest& request) override
    {
        // Stores a copy, so tests can read the request after the call that made it has returned.
        requests << request;
        return new QObject;
    }
    QList<ResultWindowRequest> requests;
};

TEST(BoxResultObject, NewBoxAndSettings)
{
    const auto box = makeBox("Watch");
    EXPECT_EQ(box->curResultCount(), 0);
    EXPECT_EQ(box->curResult(), nullptr);
    // Even a box that never ran hands out a list, empty but not null, so callers can read its size
    // without a null check.
    ASSERT_NE(box->results(), nullptr);
    EXPECT_TRUE(box->results()->isEmpty());
    EXPECT_FALSE(box->hasNewResults());

    const std::optional<QVariantMap> settings = box->settings();
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->keys(), (QStringList{"title", "type"}));
    EXPECT_EQ(settings->value("title"), "Watch");
    EXPECT_EQ(settings->value("type"), WCKObjTypeKeyResults);

    const auto other = std::make_shared<BoxResultObject>();
    // Only title and type are taken over. The subtype and baseSettingsDict entries are dropped,
    // and settings() on the new box lists the same two keys as the one above.
    other->configureFromSettings({{"title", "Copied"},
                                  {"type", "Results"},
                                  {"subtype", "X"},
                                  {"baseSettingsDict", QVariantMap{{"k", "v"}}}});
    EXPECT_EQ(other->title(), "Copied");
    EXPECT_EQ(other->type(), "Results");
    EXPECT_TRUE(other->baseSettingsDict().isEmpty());
    EXPECT_EQ(other->settings()->keys(), (QStringList{"title", "type"}));
}

// Follows two whole runs. Each start and end pair gives one run record, and each delivery within
// it gives one entry, whatever the number of items delivered.
TEST(BoxResultObject, OneRunRecordPerRunWithAnEntryPerDelivery)
{
    PrivateDefaults defaults;
    const auto box = makeBox();
    LogCapture log;
    box->handleDocumentDidStartProcessing();
    const QVariant a = dataObject("from a"), b1 = dataObject("b1"), b2 = dataObject("b2");
    // The path name set here becomes the title of the entry added next, so it has to be set before
    // the delivery. The second argument of addResultFrom doesn't title the entry: the one
    // delivered as "Strip" is titled "Source B-Strip-".
    box->setProcPathName("Source A-");
    box->addResultFrom(QVariantList{a}, "Source A");
    box->setProcPathName("Source B-Strip-");
    box->addResultFrom(QVariantList{b1, b2}, "Strip");
    box->handleSourceObjectDidFinishPass();
    ASSERT_NE(box->curResult(), nullptr);
    // The end of a source's pass doesn't commit anything; only the end of the document's
    // processing does.
    EXPECT_TRUE(box->results()->isEmpty()) << "nothing is committed before the run ends";
    box->handleDocumentDidEndProcessing();

    EXPECT_EQ(box->curResult(), nullptr);
    EXPECT_TRUE(box->hasNewResults());
    ASSERT_EQ(box->results()->size(), 1);
    const WickleResultPtr run = box->results()->first();
    EXPECT_EQ(run->title(), StringTable::localizedString("Process Results"));
    EXPECT_EQ(run->parentBoxObject(), box);
    ASSERT_EQ(run->dataArray().size(), 2);
    EXPECT_EQ(entryAt(run, 0)->title(), "Source A-");
    EXPECT_EQ(entryAt(run, 1)->title(), "Source B-Strip-");
    EXPECT_EQ(entryAt(run, 1)->type(), "Array");
    // Only the run record points back to the box. The entries inside it have no parent box.
    EXPECT_EQ(entryAt(run, 1)->parentBoxObject(), nullptr);
    // Compares object pointers: the entry holds the very data object that was delivered, not a
    // rebuilt one.
    EXPECT_EQ(BoxDataObj::fromVariant(entryAt(run, 1)->dataArray().at(1)),
              BoxDataObj::fromVariant(b2));
    // The message has a singular and a plural form, so both counts are checked.
    EXPECT_TRUE(hasLine(log, 1, "Result Object (Keeper):Adding Array with 1 item to results."));
    EXPECT_TRUE(hasLine(log, 1, "Result Object (Keeper):Adding Array with 2 items to results."));

    // A second run adds a second record; the first stays as it was.
    box->handleDocumentDidStartProcessing();
    // Starting a run clears the flag that the previous run set, before anything new arrives.
    EXPECT_FALSE(box->hasNewResults());
    box->addResult(QStringLiteral("text"));
    box->handleDocumentDidEndProcessing();
    ASSERT_EQ(box->results()->size(), 2);
    // The record is still the same object, so committing the second run neither rebuilt nor
    // reordered the first.
    EXPECT_EQ(box->results()->first(), run);
    // A text entry holds its value in data(), while a list entry holds its items in dataArray().
    EXPECT_EQ(entryAt(box->results()->last(), 0)->data(), "text");
    // latestContent is a list whose first element is the newest run record, not that record's
    // entries.
    EXPECT_EQ(box->latestContent().value(0).value<WickleResultPtr>(), box->results()->last());
}

// Delivers one value per case to a fresh box. Strings and non-empty lists become an entry typed
// "String" or "Array"; empty values and values of other classes are dropped with a log line, and
// the latter also write to the console.
TEST(BoxResultObject, WhatAnEntryKeepsOfEachValue)
{
    struct Case
    {
        const char* name;
        QVariant value;
        QString type; // null: the entry is dropped
        QString logLine; // priority 1 unless dropped for an unknown class
        QString consoleLine;
    };
    const QString dropped =
        QStringLiteral("Result Object \"Keeper\" WARNING: got no data to add, dropping result.");
    const Case cases[] = {
        {"one text character",
         QStringLiteral("x"),
         "String",
         "Result Object (Keeper):Adding String with 1 character to results.",
         {}},
        {"text",
         QStringLiteral("abc"),
         "String",
         "Result Object (Keeper):Adding String with 3 characters to results.",
         {}},
        {"string list",
         QStringList{"p", "q"},
         "Array",
         "Result Object (Keeper):Adding Array with 2 items to results.",
         {}},
        {"empty list", QVariantList{}, {}, dropped, {}},
        {"empty text", QString(""), {}, dropped, {}},
        {"number",
         5,
         {},
         dropped,
         "BoxResultObject:addResult:ERROR:Unknown inResult class:NSNumber"},
        {"nil",
         QVariant(),
         {},
         dropped,
         "BoxResultObject:addResult:ERROR:Unknown inResult class:nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each case keeps the entry counts independent of the cases before it.
        const auto box = makeBox();
        LogCapture log;
        ConsoleCapture console;
        box->addResult(c.value);
        EXPECT_TRUE(log.contains(c.logLine)) << log.texts().join('\n').toStdString();
        // Set only for values of an unknown class. An empty list or an empty text is a known class
        // without content, so it is dropped without this console line.
        if (!c.consoleLine.isNull()) {
            EXPECT_EQ(console.lines(), QStringList{c.consoleLine});
            EXPECT_TRUE(
                log.contains("BoxResultObject:addResult:WARNING:Adding an UNKNOWN WKRO type:"));
            // The unknown class warning comes first, at priority 3; the line about dropping the
            // result follows at priority 1.
            EXPECT_EQ(log.prioritisedLines().first().priority, 3);
        }
        // The run record exists even if the value was dropped, and although no start was
        // signalled: adding a value opens a record when there is none.
        ASSERT_NE(box->curResult(), nullptr);
        if (c.type.isNull()) {
            EXPECT_TRUE(box->curResult()->dataArray().isEmpty());
            EXPECT_TRUE(hasLine(log, 1, dropped));
        } else {
            ASSERT_EQ(box->curResult()->dataArray().size(), 1);
            EXPECT_EQ(entryAt(box->curResult(), 0)->type(), c.type);
        }
    }
}

// Tells apart three ways for a run to end with nothing to commit. An empty delivery warns but is
// no error; a connected box that received nothing warns and sets the error flag; an unconnected
// box stays silent.
TEST(BoxResultObject, EndOfRunWithoutData)
{
    struct Case
    {
        const char* name;
        bool connected;
        bool deliverEmpty;
        bool hasError;
        QString warning; // priority 4; null for none
    };
    const Case cases[] = {
        {"empty delivery", true, true, false,
         "Result Object \"Keeper\":WARNING:No data was in the final result, it was ignored."},
        {"connected, nothing came", true, false, true,
         "Result object (Keeper):Warning:There was no result."},
        {"unconnected, nothing came", false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = makeBox();
        const auto upstream = std::make_shared<BoxBaseObj>();
        if (c.connected)
            box->addInConnection(upstream);
        // Both flags are raised beforehand, so the false values expected below prove that the run
        // clears them rather than that they were never set.
        box->setHasNewResults(true);
        box->setHasError(true);
        box->handleDocumentDidStartProcessing();
        EXPECT_FALSE(box->hasError());
        if (c.deliverEmpty)
            box->addResultFrom(QVariantList{}, "Up");
        // Capturing starts after the delivery, because adding an empty list logs a line of its
        // own. Only what the end of the run writes is compared below.
        LogCapture log;
        box->handleDocumentDidEndProcessing();
        EXPECT_TRUE(box->results()->isEmpty());
        EXPECT_FALSE(box->hasNewResults());
        EXPECT_EQ(box->hasError(), c.hasError);
        EXPECT_EQ(box->curResult(), nullptr);
        if (c.warning.isNull())
            EXPECT_TRUE(log.lines().isEmpty());
        else
            EXPECT_EQ(log.lines(), (QList<LogCapture::Line>{{4, c.warning}}));
    }
}

TEST(BoxResultObject, EmptyContentsStartsANewHistoryWithoutTouchingASharedOne)
{
    const auto box = makeBox();
    box->addResult(QStringLiteral("one"));
    box->handleDocumentDidEndProcessing();
    // Holds on to the list itself, not a copy of its records, so the test can see afterwards
    // whether emptyContents cleared it in place.
    const SharedWickleResultList old = box->results();
    const auto copy = makeBox("Copy");
    copy->setResults(old);
    EXPECT_EQ(copy->results(), box->results());

    box->emptyContents();
    EXPECT_TRUE(box->results()->isEmpty());
    // The box moved to a new list and left the old one with its single record. Clearing the shared
    // list instead would have erased the history of the other box as well.
    EXPECT_EQ(old->size(), 1);
    ConsoleCapture console;
    // With no committed run the answer is an empty list and one console line, which is compared
    // character for character.
    EXPECT_TRUE(box->latestContent().isEmpty());
    EXPECT_EQ(console.lines(),
              QStringList{"BoxResultObejct:latestContents:DEBUG:no current result"});
    box->addResult(QStringLiteral("two"));
    box->handleDocumentDidEndProcessing();
    ASSERT_EQ(box->results()->size(), 1);
    EXPECT_EQ(entryAt(box->results()->first(), 0)->data(), "two");
    // Setting null leaves the box with a usable list, which keeps results() from ever being null
    // in this test.
    copy->setResults(nullptr);
    ASSERT_NE(copy->results(), nullptr);
}

// Archives a box with two runs and reads it back. Each run holds a list entry, itself containing a
// data object and a nested list, and a text entry, so both ways of storing a value pass through
// the archive.
TEST(BoxResultObject, ArchiveKeepsRunRecordsAndRestoresTheirParent)
{
    const auto box = makeBox("Archived");
    box->setRect(QRectF(10, 20, 64, 64));
    for (const QString& text : {QStringLiteral("first run"), QStringLiteral("second run")}) {
        box->handleDocumentDidStartProcessing();
        box->setProcPathName("Feed-");
        box->addResult(
            QVariantList{dataObject(text, "http://x/" + text), QVariantList{dataObject("row")}});
        box->addResult(QStringLiteral("note"));
        box->handleDocumentDidEndProcessing();
    }
    const QByteArray data = Archiver::archivedDataWithRootObject(box);
    ASSERT_FALSE(data.isEmpty());
    const auto back = std::dynamic_pointer_cast<BoxResultObject>(
        Unarchiver::unarchiveArchivableObjectWithData(data));
    ASSERT_NE(back, nullptr);

    EXPECT_EQ(back->title(), "Archived");
    EXPECT_EQ(back->settings(), box->settings());
    EXPECT_EQ(back->rect(), QRectF(10, 20, 64, 64));
    // The restored box has no run in progress and reports nothing new, although the original had
    // just finished a run with data.
    EXPECT_EQ(back->curResult(), nullptr);
    EXPECT_FALSE(back->hasNewResults());
    ASSERT_EQ(back->results()->size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const WickleResultPtr run = back->results()->at(i);
        // The parent must be the restored box, not the original one. Entries stay without a
        // parent, as they were before archiving.
        EXPECT_EQ(run->parentBoxObject(), back);
        EXPECT_EQ(run->title(), box->results()->at(i)->title());
        EXPECT_EQ(run->datestamp(), box->results()->at(i)->datestamp());
        ASSERT_EQ(run->dataArray().size(), 2);
        const WickleResultPtr arrayEntry = entryAt(run, 0);
        EXPECT_EQ(arrayEntry->parentBoxObject(), nullptr);
        EXPECT_EQ(arrayEntry->title(), "Feed-");
        ASSERT_EQ(arrayEntry->dataArray().size(), 2);
        const auto object = BoxDataObj::fromVariant(arrayEntry->dataArray().at(0));
        ASSERT_NE(object, nullptr);
        // Ties each record to its run by its source, so records restored in swapped order would
        // fail here.
        EXPECT_EQ(object->boxSourceURL(), i == 0 ? "http://x/first run" : "http://x/second run");
        EXPECT_EQ(entryAt(run, 1)->data(), "note");
    }
    EXPECT_EQ(back->resultsAsString(), box->resultsAsString());
    // The run records are addressed through the box by scripting.
    EXPECT_EQ(back->valueForKey("dataArray").toList().size(), 2);
}

// Writes the base layout and then a list of texts where the run records belong.
class ForgedResultsBox : public BoxResultObject
{
public:
    // Calls the BoxBaseObj version directly and so skips what BoxResultObject would write. The
    // list is encoded as mutable and holds a text where a record is expected.
    void encodeWithCoder(Archiver& coder) const override
    {
        BoxBaseObj::encodeWithCoder(coder);
        coder.encodeObject(QVariantList{QStringLiteral("not a record")},
                           Archiver::Mutability::Mutable);
    }
};

TEST(BoxResultObject, ArchiveRefusesRunRecordsOfAnotherKind)
{
    const auto forged = std::make_shared<ForgedResultsBox>();
    forged->setTitle("Forged");
    const QByteArray data = Archiver::archivedDataWithRootObject(forged);
    // Encoding itself must succeed, so that the null below can only come from decoding.
    ASSERT_FALSE(data.isEmpty());
    // Decoding fails as a whole: the caller gets null, not a box titled "Forged" with an empty
    // history.
    EXPECT_EQ(Unarchiver::unarchiveArchivableObjectWithData(data), nullptr);
}

TEST(BoxResultObject, ResultsAsStringAndAsArray)
{
    PrivateDefaults defaults;
    const auto box = makeBox("Flat");
    // Five kinds of element in one delivery: a text, a list of texts, a nested list of data
    // objects, a bare string, and a list mixing a string with a number.
    box->addResult(QVariantList{dataObject("alpha"), dataObject(QStringList{"r1", "r2"}),
                                QVariantList{dataObject("in"), dataObject("side")},
                                QStringLiteral("bare"),
                                dataObject(QVariantList{QStringLiteral("ok"), 7})});
    box->addResult(QStringLiteral("text entries are left out"));
    box->handleDocumentDidEndProcessing();

    // One line feed per element; a bare string and a payload without text add only that.
    ConsoleCapture console;
    // Piece by piece: "alpha" and its line feed; "r1" and "r2" on a line each; the nested pair
    // joined without a separator as "inside"; then a lone line feed each for the bare string and
    // the mixed list. The separate text entry adds nothing.
    EXPECT_EQ(box->resultsAsString(), "alpha\nr1\nr2\ninside\n\n\n");

    LogCapture log;
    const QVariantList array = box->resultsAsArray();
    // Only the text and the list made up of strings survive. The other elements are left out, and
    // a log line at priority 5 says so.
    EXPECT_EQ(array, (QVariantList{QStringLiteral("alpha"), QVariantList{"r1", "r2"}}));
    EXPECT_TRUE(hasLine(log, 5,
                        "Result Object (Flat):Results included more than just strings, "
                        "unhandled. (Array)"));
}

// Members are destroyed in reverse order, so the box goes before the opener and the document. Keep
// the document declared before the box, which is given a raw pointer to it.
struct SearchFixture : ::testing::Test
{
    PrivateDefaults defaults;
    RecordingDocument document;
    RecordingOpener opener;
    BoxResultPtr box = makeBox("Found");

    // Each call makes one run: the value is added and the run ended at once, so two calls give two
    // records.
    void deliver(const QVariantList& values)
    {
        box->addResult(values);
        box->handleDocumentDidEndProcessing();
    }
};

// Three delivered elements contain the word, yet the message reports 2, so the figure isn't a
// total over both runs. The window opened is for the newer run.
TEST_F(SearchFixture, OpensTheMostRecentMatchAndCountsThem)
{
    box->setMyDocument(&document);
    const QVariant older = dataObject("an Apple a day", "http://x/old");
    const QVariant newer = dataObject("APPLE pie", "http://x/new");
    deliver({older, dataObject("nothing here")});
    deliver({newer, newer});
    LogCapture log;
    box->handleSearchResults("apple");

    EXPECT_TRUE(hasLine(log, 4,
                        "Found 2 matches for your Spotlight query in Results Object (Found), "
                        "only opening the most recent, may be more matches in other elements."));
    ASSERT_EQ(opener.requests.size(), 1);
    const ResultWindowRequest& request = opener.requests.first();
    EXPECT_EQ(request.sourceURL, "http://x/new");
    EXPECT_EQ(request.windowType, ResultWindowRequest::Serial);
    EXPECT_EQ(request.text, "APPLE pie");
    EXPECT_EQ(request.termPosition, 0);
    EXPECT_EQ(request.document, &document);
    // The controller returned by the opener was passed on to the document.
    EXPECT_EQ(document.controllers.size(), 1);

    // The newest run doesn't contain "day", so the match comes from the older one. Position 11 is
    // the zero-based index of the "d" in "an Apple a day".
    log.clear();
    box->handleSearchResults("day");
    EXPECT_TRUE(
        hasLine(log, 4, "Found one match for your Spotlight query in Results Object (Found)."));
    EXPECT_EQ(opener.requests.last().termPosition, 11);
    box->handleSearchResults("absent");
    // An empty term opens nothing, just like a term that isn't found; the count stays at the two
    // earlier requests.
    box->handleSearchResults("");
    EXPECT_EQ(opener.requests.size(), 2);
}

TEST_F(SearchFixture, ATableMatchOpensATableWindow)
{
    box->setMyDocument(&document);
    deliver({dataObject(QStringList{"first row", "row with the Needle", "needle again"},
                        "http://x/table")});
    box->handleSearchResults("NEEDLE");
    ASSERT_EQ(opener.requests.size(), 1);
    EXPECT_EQ(opener.requests.first().windowType, ResultWindowRequest::Parallel);
    // Rows count from zero: "row with the Needle" is row 1, and it wins over row 2, which matches
    // as well. Case is ignored.
    EXPECT_EQ(opener.requests.first().rowToSelect, 1);
    EXPECT_EQ(opener.requests.first().sourceURL, "http://x/table");
}

// Calls the opening method directly, without a search, to check which row is selected. Rows that
// aren't strings are never selected but still count: in the second case the nested list is row 0
// and the number row 1, so the string is row 2. Without a matching string the window still opens,
// with row -1.
TEST_F(SearchFixture, TablesSelectTheFirstStringRowHoldingTheTerm)
{
    box->setMyDocument(&document);
    struct Case
    {
        const char* name;
        QVariantList rows;
        qsizetype row;
        QString consoleFragment;
    };
    const Case cases[] = {
        {"second string", {QStringLiteral("one"), QStringLiteral("Two Needles")}, 1, {}},
        {"rows before it count",
         {QVariantList{"needle in a row"}, 5, QStringLiteral("needle")},
         2,
         "Array within array, all strings"},
        {"no string holds it",
         {QStringLiteral("hay"), QVariantList{1}},
         -1,
         "did NOT find search term in array"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture console;
        const auto object = BoxDataObj::initWithDataOfTypeFromSourceURL(c.rows, 1, "http://t/");
        box->openResultWindowForResultObjectScrollToTerm(object, "needle");
        // The expected rows differ from case to case, so a request left over from the previous
        // case would not pass.
        const ResultWindowRequest& request = opener.requests.last();
        EXPECT_EQ(request.windowType, ResultWindowRequest::Parallel);
        EXPECT_EQ(request.rowToSelect, c.row);
        EXPECT_EQ(request.array, c.rows);
        if (!c.consoleFragment.isNull()) {
            EXPECT_TRUE(console.contains(c.consoleFragment))
                << console.lines().join('\n').toStdString();
        }
    }
}

// Byte payloads are turned into text for the search, using the encoding stored in the defaults.
// The first payload matches "CRÈME" in another case; the second can't be decoded, which is
// reported on the console.
TEST_F(SearchFixture, SearchReadsBytesInTheDefaultEncoding)
{
    box->setMyDocument(&document);
    defaults.defaults().setIntegerForKey(4, "WKL Pref Key Default String Encoding");
    deliver(
        {dataObject(QByteArray("caf\xc3\xa9 cr\xc3\xa8me")), dataObject(QByteArray("\xff\xfe"))});
    ConsoleCapture console;
    box->handleSearchResults(QString::fromUtf8("CRÈME"));
    EXPECT_TRUE(console.contains("BoxResultObject:handleSearchResults:ERROR:making innerData "
                                 "into default string encoding:"));
    // A byte payload opens no window: only texts and tables can be shown.
    EXPECT_TRUE(opener.requests.isEmpty());
    // This line comes from the opening step, which shows that the search did find the match and
    // that only the display was refused.
    EXPECT_TRUE(console.contains("BoxResultObject:openResultWindowForResultObject:ERROR:No "
                                 "usable data from data object (?)"));
}

// First the box has an opener but no document, then a document but no opener. Neither opens a
// window.
TEST_F(SearchFixture, NoDocumentOrNoOpenerMeansNoWindow)
{
    deliver({dataObject("needle")});
    ConsoleCapture console;
    box->handleSearchResults("needle");
    EXPECT_TRUE(opener.requests.isEmpty());

    box->setMyDocument(&document);
    // Removes the fixture's opener while it still exists. Its destructor installs null once more,
    // which changes nothing.
    ResultsWindowOpener::install(nullptr);
    box->handleSearchResults("needle");
    // Without an opener no controller is added to the document, not even a null one.
    EXPECT_TRUE(document.controllers.isEmpty());
    EXPECT_TRUE(console.contains("ResultsWindowOpener:open:DEBUG:"));
}

} // namespace
