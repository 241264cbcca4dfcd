/*
 * Looks up terms among the boxes of a document and checks what its window then shows. The fixture
 * fills a new document window with four boxes, and the tests read the outcome from the captured
 * log, the document's sheet-request signal and its list of result windows. Matching is tried on
 * its own first; the other tests go through the query handler, which acts differently for no
 * match, one match and several, or through the search that waits for the window. Expected matches
 * are indices into the fixture's boxes, so their order there matters.
 */
#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "document/resultwindows/ResultWindowOpening.h"
#include "document/resultwindows/ResultsWindowController.h"
#include "document/window/DocumentSearch.h"
#include "document/window/DocumentWindow.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/data/BoxDataObj.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/widgets/FakeDialogs.h"

#include "document/resultwindows/ResultTextView.h"
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

BoxPtr processor(const QString& title)
{
    auto box = std::make_shared<BoxProcessorObject>();
    box->setTitle(title);
    return box;
}

BoxPtr source(const QString& title, const QStringList& urls)
{
    auto box = std::make_shared<BoxSourceObject>();
    box->setTitle(title);
    QVariantList list;
    for (const QString& url : urls)
        list << url;
    box->setUrlArray(list);
    return box;
}

// A results box that kept one run delivering one data object with the text.
BoxPtr results(const QString& title, const QString& text)
{
    auto box = std::make_shared<BoxResultObject>();
    box->setTitle(title);
    // The text lies two levels down: the run holds an entry of type Array, and that entry holds
    // the data object. A search of the kept results has to go through both.
    auto run = std::make_shared<WickleResultObject>();
    auto entry = std::make_shared<WickleResultObject>();
    entry->setType(QStringLiteral("Array"));
    entry->setDataArray({BoxDataObj::toVariant(BoxDataObj::initWithDataOfTypeFromSourceURL(
        text, BoxDataObj::KindSource, QStringLiteral("http://example.org/kept")))});
    run->dataArray() << QVariant::fromValue(entry);
    box->results()->append(run);
    return box;
}

class DocumentSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        opening.installShared();
        window = new DocumentWindow(new MyDocument);
        // Indices 0 to 3 in the expectations follow this order. "Lisbon" stands in the kept text
        // of box 2 and in the title of box 3, which gives a term with several matches.
        window->document()->setBoxes(
            {processor("Tidy Page"), source("Feeds", {"http://news.example.org/rss"}),
             results("Kept", "the weather in Lisbon"), processor("Lisbon Filter")});
    }
    void TearDown() override
    {
        // The window goes while the opener and the fakes still exist. The shared opener is then
        // unset, so that no later test finds one that belonged to this fixture.
        delete window;
        ResultsWindowOpener::install(nullptr);
    }
    const BoxList& boxes() const { return window->document()->mySetOfBoxObjects(); }

    PrivateDefaults store;
    FakeAlerts alerts;
    FakeUrlOpener opener;
    LogCapture log;
    ResultWindowOpening opening;
    DocumentWindow* window = nullptr;
};

TEST_F(DocumentSearchTest, BoxesMatchByTitleURLsAndKeptResults)
{
    struct Case
    {
        const char* term;
        QList<int> matches;
    };
    // Matching ignores case and takes any part of a title, URL or kept text, so "e" finds all four
    // boxes. The empty term finds none, although a plain QString contains() would accept it
    // everywhere.
    const QList<Case> cases = {
        {"tidy", {0}},      {"TIDY PAGE", {0}}, {"news.EXAMPLE", {1}}, {"weather", {2}},
        {"lisbon", {2, 3}}, {"nowhere", {}},    {"e", {0, 1, 2, 3}},   {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        BoxList expected;
        for (int index : c.matches)
            expected.push_back(boxes().at(index));
        EXPECT_EQ(DocumentSearch::matchingBoxes(boxes(), QString::fromUtf8(c.term)), expected);
    }
}

TEST_F(DocumentSearchTest, TheSearchShowsWhereTheTermIs)
{
    // The spy counts over the whole test: a size that stays at 2 further down means that the step
    // opened no edit sheet.
    QSignalSpy sheets(window->document(), &MyDocument::editSheetRequested);

    // Found nowhere.
    DocumentSearch::handleSpotlightSearchQuery(*window, "nowhere");
    EXPECT_EQ(log.prioritisedLines(),
              (QList<LogCapture::Line>{{5, "Search term (nowhere) not found in this document."}}));

    // One box: selected on the canvas and its sheet raised over the document window.
    DocumentSearch::handleSpotlightSearchQuery(*window, "TIDY");
    EXPECT_EQ(window->myWickleView()->currentlySelectedBoxObject(), boxes().at(0));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.at(0).at(0).value<BoxPtr>(), boxes().at(0));
    EXPECT_TRUE(sheets.at(0).at(1).toBool());
    DocumentSearch::handleSpotlightSearchQuery(*window, "news.example");
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(1).at(0).value<BoxPtr>(), boxes().at(1));

    // One results box: a result window on the kept text, scrolled to the term.
    log.clear();
    DocumentSearch::handleSpotlightSearchQuery(*window, "Weather");
    EXPECT_EQ(sheets.size(), 2);
    ASSERT_EQ(window->document()->myResultsWindowControllers().size(), 1u);
    auto* result = qobject_cast<ResultsWindowController*>(
        window->document()->myResultsWindowControllers()[0].get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->textResultView()->selectedText(), "weather");
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{4, "Found one match for your Spotlight query in Results Object (Kept)."}));

    // Several boxes: four log lines and nothing opened.
    log.clear();
    // Boxes 2 and 3 match, and the log names them in document order. The one result window counted
    // at the end is still that of the previous step.
    DocumentSearch::handleSpotlightSearchQuery(*window, "lisbon");
    EXPECT_EQ(
        log.prioritisedLines(),
        (QList<LogCapture::Line>{
            {4, "Spotlight search term (\"lisbon\") found in 2 objects in this document."},
            {2, "Search term (lisbon) in object \"Kept\""},
            {2, "Search term (lisbon) in object \"Lisbon Filter\""},
            {2,
             "Please check the 2 objects listed to find your search term (\"lisbon\") in use"}}));
    EXPECT_EQ(sheets.size(), 2);
    EXPECT_EQ(window->document()->myResultsWindowControllers().size(), 1u);
}

TEST_F(DocumentSearchTest, AResultsBoxMatchedByTitleOpensOnlyWhatHoldsTheTerm)
{
    // The title makes the box a match, but its only kept text lacks the term, so no result window
    // may appear.
    window->document()->setBoxes({results("Lisbon results", "nothing to see")});
    DocumentSearch::handleSpotlightSearchQuery(*window, "lisbon");
    EXPECT_TRUE(window->document()->myResultsWindowControllers().empty());
}

TEST_F(DocumentSearchTest, AWindowOpenedForATermSearchesOnceItShows)
{
    QSignalSpy sheets(window->document(), &MyDocument::editSheetRequested);
    // The call only prepares the search. Events are run while the window is still hidden to show
    // that the request waits for the window and not just for the next turn of the event loop.
    DocumentSearch::searchWhenShown(window, "tidy");
    QCoreApplication::processEvents();
    EXPECT_EQ(sheets.size(), 0);
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheets.size() == 1; }));
    // Once only.
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheets.size(), 1);
}

} // namespace
