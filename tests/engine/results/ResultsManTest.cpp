/*
 * Checks a store that keeps deliveries per input and answers queries by input, by source, or by
 * both. Deliveries enter one at a time through addResultFrom or all at once through setResults,
 * and stay in the store as they were handed in. From them the store derives flat lists, a grid of
 * inputs against sources, and a verdict on whether that grid is balanced. A table of cases checks
 * that these views agree with each other; the single tests cover order, later changes, elements of
 * the wrong kind and copies.
 */
#include "engine/results/ResultsMan.h"
#include "toolkit/data/BoxDataObj.h"

#include <gtest/gtest.h>

#include "tests/support/ConsoleCapture.h"

namespace {

// The body is the same each time, since these tests tell data objects apart by source or by
// pointer.
QVariant dataFrom(const QString& source)
{
    return BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(QStringLiteral("body"), 1, source));
}

// Returns a marker text when the value holds no data object, so a failed comparison shows what
// went wrong instead of dereferencing null.
QString sourceOf(const QVariant& value)
{
    const auto object = BoxDataObj::fromVariant(value);
    return object ? object->boxSourceURL() : QStringLiteral("<not a data object>");
}

// One delivery: the delivering box's title and the sources of its data objects in order; an
// element written "!text" is delivered as the bare string "text" instead of a data object.
struct Delivery
{
    QString input;
    QStringList elements;
};

// Turns the notation of a Delivery into the list that addResultFrom takes. No elements give an
// empty list, which is still a delivery and still registers its input.
QVariant deliveryList(const QStringList& elements)
{
    QVariantList list;
    for (const QString& element : elements)
        list.append(element.startsWith('!') ? QVariant(element.mid(1)) : dataFrom(element));
    return list;
}

struct GridCase
{
    const char* name;
    QList<Delivery> deliveries;
    QStringList inputs;
    QStringList sources;
    // Per input, the number of data objects for each source in `sources` order.
    QMap<QString, QList<int>> counts;
    // True when each input has exactly one data object for each source. One too many spoils the
    // balance just as one too few does, and a store without inputs counts as balanced.
    bool balanced;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GridCase. It makes failures show the case name rather than the raw bytes of the struct.
void PrintTo(const GridCase& c, std::ostream* out)
{
    *out << c.name;
}

class ResultsManGrid : public ::testing::TestWithParam<GridCase>
{ };

// Fills a store from the case and compares the views of the same data: the rows by input, the
// dictionary by source, and the direct query for an input and a source.
TEST_P(ResultsManGrid, QueriesAgreeWithTheDeliveries)
{
    const GridCase& c = GetParam();
    ResultsMan store;
    for (const Delivery& d : c.deliveries)
        store.addResultFrom(deliveryList(d.elements), d.input);

    EXPECT_EQ(store.inputs(), c.inputs);
    EXPECT_EQ(store.sources(), c.sources);
    EXPECT_EQ(store.gridOfResultsBySourcesIsBalanced(), c.balanced);

    const QVariantMap rows = store.dictOfResultsByInput();
    // Checks the number of rows, so an extra input would be noticed although the loop below only
    // visits the expected ones.
    EXPECT_EQ(rows.keys().size(), c.inputs.size());
    for (const QString& input : c.inputs) {
        SCOPED_TRACE(input.toStdString());
        const QVariantList row = rows.value(input).toList();
        const QList<int> expected = c.counts.value(input);
        // A row has one cell for each source of the whole store, in the order of sources(), even
        // where this input delivered nothing for it. The indexing below relies on that.
        ASSERT_EQ(row.size(), c.sources.size());
        // An input left out of the counts yields an empty list here, so a mistake in the case
        // table stops the test before at(i) runs past the end.
        ASSERT_EQ(expected.size(), c.sources.size());
        for (int i = 0; i < c.sources.size(); ++i) {
            const QString& source = c.sources.at(i);
            const QVariantList matches = store.resultsFromInputAndSource(input, source);
            ASSERT_EQ(matches.size(), expected.at(i)) << source.toStdString();
            for (const QVariant& match : matches)
                EXPECT_EQ(sourceOf(match), source);

            const QVariantMap forSource = store.dictOfResultsForSource(source);
            if (expected.at(i) == 1) {
                // The single match itself, not a list holding it, in both views.
                EXPECT_EQ(BoxDataObj::fromVariant(row.at(i)),
                          BoxDataObj::fromVariant(matches.first()));
                EXPECT_EQ(BoxDataObj::fromVariant(forSource.value(input)),
                          BoxDataObj::fromVariant(matches.first()));
            } else {
                // With no match or several, the cell is a list, possibly an empty one. Code that
                // reads a row has to handle both shapes.
                ASSERT_EQ(row.at(i).typeId(), QMetaType::QVariantList) << source.toStdString();
                const QVariantList cell = row.at(i).toList();
                ASSERT_EQ(cell.size(), matches.size());
                for (int k = 0; k < cell.size(); ++k)
                    EXPECT_EQ(BoxDataObj::fromVariant(cell.at(k)),
                              BoxDataObj::fromVariant(matches.at(k)));
                // The dictionary for a source only lists inputs with exactly one match. None and
                // several look the same there: the input is absent.
                EXPECT_FALSE(forSource.contains(input)) << source.toStdString();
            }
        }
    }
}

// Inputs and sources are expected in the order they first appear: Zed stays ahead of Abe, and "w"
// ahead of "u". Counts add up over deliveries, so "u" delivered twice to A gives 2 and an
// unbalanced grid. Sources differing only in case are two sources, and bare strings count for
// none. The lambda uses the case name as the test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Stores, ResultsManGrid,
    ::testing::Values(GridCase{"Empty", {}, {}, {}, {}, true},
                      GridCase{"DuplicateInOneInput",
                               {{"A", {"u", "u"}}, {"B", {"u"}}},
                               {"A", "B"},
                               {"u"},
                               {{"A", {2}}, {"B", {1}}},
                               false},
                      GridCase{"MissingSource",
                               {{"A", {"u", "v"}}, {"B", {"u"}}},
                               {"A", "B"},
                               {"u", "v"},
                               {{"A", {1, 1}}, {"B", {1, 0}}},
                               false},
                      GridCase{"OneEachInAnyOrder",
                               {{"A", {"u", "v"}}, {"B", {"v", "u"}}},
                               {"A", "B"},
                               {"u", "v"},
                               {{"A", {1, 1}}, {"B", {1, 1}}},
                               true},
                      GridCase{"CaseMakesTwoSources",
                               {{"A", {"http://x/Page", "http://x/page"}}},
                               {"A"},
                               {"http://x/Page", "http://x/page"},
                               {{"A", {1, 1}}},
                               true},
                      GridCase{"InputsInOrderOfFirstDelivery",
                               {{"Zed", {"w"}}, {"Abe", {"u", "w"}}, {"Zed", {"u"}}},
                               {"Zed", "Abe"},
                               {"w", "u"},
                               {{"Zed", {1, 1}}, {"Abe", {1, 1}}},
                               true},
                      GridCase{"SpreadOverDeliveries",
                               {{"A", {"u"}}, {"A", {"u"}}, {"B", {}}, {"B", {"u"}}},
                               {"A", "B"},
                               {"u"},
                               {{"A", {2}}, {"B", {1}}},
                               false},
                      GridCase{"InputThatDeliveredNothing",
                               {{"A", {"u"}}, {"B", {}}},
                               {"A", "B"},
                               {"u"},
                               {{"A", {1}}, {"B", {0}}},
                               false},
                      GridCase{"BareStringsHaveNoSource",
                               {{"A", {"!loose text", "u"}}, {"B", {"u"}}},
                               {"A", "B"},
                               {"u"},
                               {{"A", {1}}, {"B", {1}}},
                               true}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(ResultsMan, FlattensDeliveriesOfAnInputInArrivalOrder)
{
    ResultsMan store;
    const QVariant d1 = dataFrom("u1"), d2 = dataFrom("u2"), d3 = dataFrom("u3");
    store.addResultFrom(QVariantList{d1, d2}, "A");
    store.addResultFrom(QVariantList{dataFrom("other")}, "B");
    // The empty delivery adds nothing to the flat list but is kept as a delivery of its own, which
    // is why the raw count at the end is 3.
    store.addResultFrom(QVariantList{}, "A");
    store.addResultFrom(QVariantList{d3}, "A");

    const QVariantList flat = store.resultsFromInput("A");
    ASSERT_EQ(flat.size(), 3);
    EXPECT_EQ(BoxDataObj::fromVariant(flat.at(0)), BoxDataObj::fromVariant(d1));
    EXPECT_EQ(BoxDataObj::fromVariant(flat.at(1)), BoxDataObj::fromVariant(d2));
    EXPECT_EQ(BoxDataObj::fromVariant(flat.at(2)), BoxDataObj::fromVariant(d3));
    // An unknown input gives an empty list in both queries rather than an error.
    EXPECT_TRUE(store.resultsFromInput("never delivered").isEmpty());
    EXPECT_TRUE(store.resultsFromInputAndSource("never delivered", "u1").isEmpty());
    // The raw deliveries stay as handed in, including the empty one.
    EXPECT_EQ(store.results().value("A").toList().size(), 3);
}

// The queries by source are answered from a grouping made once; every change of the store
// must show in the next answer.
TEST(ResultsMan, QueriesBySourceFollowLaterDeliveries)
{
    ResultsMan store;
    store.addResultFrom(QVariantList{dataFrom("u1")}, "A");
    store.addResultFrom(QVariantList{dataFrom("u1")}, "B");
    // These queries are made before the next delivery on purpose: they cause the grouping to be
    // built, including an empty answer for "u2" that must not persist.
    ASSERT_EQ(store.resultsFromInputAndSource("A", "u1").size(), 1);
    ASSERT_TRUE(store.resultsFromInputAndSource("A", "u2").isEmpty());
    EXPECT_TRUE(store.gridOfResultsBySourcesIsBalanced());

    store.addResultFrom(QVariantList{dataFrom("u2"), dataFrom("u1")}, "A");
    EXPECT_EQ(store.resultsFromInputAndSource("A", "u1").size(), 2);
    EXPECT_EQ(store.resultsFromInputAndSource("A", "u2").size(), 1);
    EXPECT_EQ(store.resultsFromInputAndSource("B", "u1").size(), 1);
    // A now has two data objects from u1, so it disappears from this dictionary and only B, with
    // its single one, remains.
    EXPECT_EQ(store.dictOfResultsForSource("u1").keys(), QStringList{"B"});
    EXPECT_FALSE(store.gridOfResultsBySourcesIsBalanced());

    // The value for an input is a list of deliveries, each itself a list, hence the double
    // nesting. Afterwards A with u3 is the only pair left, so the grid is balanced again.
    store.setResults({{"A", QVariantList{QVariantList{dataFrom("u3")}}}});
    EXPECT_TRUE(store.resultsFromInputAndSource("A", "u1").isEmpty());
    EXPECT_EQ(store.resultsFromInputAndSource("A", "u3").size(), 1);
    EXPECT_TRUE(store.resultsFromInputAndSource("B", "u1").isEmpty());
    EXPECT_TRUE(store.gridOfResultsBySourcesIsBalanced());
}

// The data objects of a source come in the order delivered, however they are interleaved
// with others' and over however many deliveries; the source's list stays apart from the
// delivery it came in, which may change afterwards.
TEST(ResultsMan, ASourcesDataObjectsKeepTheirDeliveryOrder)
{
    // Gives each data object a body of its own, so that the order can be read off as text.
    const auto named = [](const char* body, const char* source) {
        return BoxDataObj::toVariant(
            BoxDataObj::initWithDataOfTypeFromSourceURL(QString::fromLatin1(body), 1, source));
    };
    // Dereferences each object without a null check, so it may only be given lists made up of data
    // objects.
    const auto bodies = [](const QVariantList& found) {
        QStringList texts;
        for (const QVariant& value : found)
            texts << BoxDataObj::fromVariant(value)->stringValue();
        return texts;
    };
    ResultsMan store;
    // Sources u1 and u2 alternate within the first delivery, and u1 goes on in the second.
    // Grouping has to yield a, b, c, d for u1 and x, y for u2.
    store.addResultFrom(QVariantList{named("a", "u1"), named("x", "u2"), named("b", "u1"),
                                     named("y", "u2"), named("c", "u1")},
                        "A");
    store.addResultFrom(QVariantList{named("d", "u1"), named("z", "u3")}, "A");
    EXPECT_EQ(bodies(store.resultsFromInputAndSource("A", "u1")),
              (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(bodies(store.resultsFromInputAndSource("A", "u2")), (QStringList{"x", "y"}));
    EXPECT_EQ(store.sources(), (QStringList{"u1", "u2", "u3"}));
    const QVariantList row = store.dictOfResultsByInput().value("A").toList();
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(bodies(row.at(0).toList()), (QStringList{"a", "b", "c", "d"}));
    // The single match for u3 sits in the row directly, while the other cells are lists, so it is
    // unwrapped without toList().
    EXPECT_EQ(BoxDataObj::fromVariant(row.at(2))->stringValue(), "z");

    // The returned list belongs to the caller: appending to it must not show up in the next query.
    QVariantList found = store.resultsFromInputAndSource("A", "u2");
    found.append(named("w", "u2"));
    EXPECT_EQ(bodies(store.resultsFromInputAndSource("A", "u2")), (QStringList{"x", "y"}));
}

// A delivery that isn't a list is stored but contributes nothing to the queries. Asking for the
// input's results names it on the console.
TEST(ResultsMan, NonListDeliveriesAreSkippedWithAConsoleLine)
{
    struct Case
    {
        const char* name;
        QVariant delivery;
        QString typeName;
    };
    const Case cases[] = {
        {"text", QStringLiteral("just text"), "NSString"},
        {"data object", dataFrom("u"), ""},
        {"dictionary", QVariantMap{{"k", 1}}, "NSDictionary"},
        {"nil", QVariant(), "nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultsMan store;
        store.addResultFrom(c.delivery, "A");
        // A good delivery follows the bad one, so the single result below shows that the bad one
        // is skipped and doesn't end the walk.
        store.addResultFrom(QVariantList{dataFrom("u")}, "A");
        // Capturing starts after both deliveries, so the one expected line comes from the query
        // itself.
        ConsoleCapture console;
        EXPECT_EQ(store.resultsFromInput("A").size(), 1);
        ASSERT_EQ(console.lines().size(), 1);
        EXPECT_TRUE(
            console.lines().first().startsWith("ResultsMan:resultsFromInput:A:NOT AN ARRAY:"))
            << console.lines().first().toStdString();
        // An empty type name means that the end of the line isn't checked for this case.
        if (!c.typeName.isEmpty()) {
            EXPECT_TRUE(console.lines().first().endsWith(c.typeName));
        }
        EXPECT_EQ(store.sources(), QStringList{"u"});
        EXPECT_TRUE(store.gridOfResultsBySourcesIsBalanced());
    }
}

TEST(ResultsMan, BalanceCheckNamesElementsThatAreNotDataObjects)
{
    ResultsMan store;
    store.addResultFrom(QVariantList{QStringLiteral("loose"), dataFrom("u")}, "A");
    ConsoleCapture console;
    // The loose string is reported but left out of the count: A still has exactly one data object
    // from "u", so the grid is balanced.
    EXPECT_TRUE(store.gridOfResultsBySourcesIsBalanced());
    EXPECT_EQ(console.lines(),
              QStringList{"ResultsMan:gridOfResultsBySourceIsBalanced:ERROR:"
                          "thisGridLocResult not Box Data Obj:NSString"});
}

TEST(ResultsMan, SetResultsReplacesTheStore)
{
    ResultsMan store;
    store.addResultFrom(QVariantList{dataFrom("old")}, "Old");
    const QVariant kept = dataFrom("u");
    // B gets one delivery holding one object; A gets no deliveries at all, yet it still counts as
    // an input.
    store.setResults({{"B", QVariantList{QVariantList{kept}}}, {"A", QVariantList{}}});

    // After setResults the inputs come in key order, because a QVariantMap is sorted by key and
    // carries no order of arrival.
    EXPECT_EQ(store.inputs(), (QStringList{"A", "B"}));
    EXPECT_TRUE(store.resultsFromInput("Old").isEmpty());
    EXPECT_EQ(store.sources(), QStringList{"u"});
    const QVariantMap copy = store.results();
    EXPECT_EQ(copy.keys(), (QStringList{"A", "B"}));
    ResultsMan second;
    // What results() returns can be fed straight into another store, which then holds the same
    // data object, as the pointer comparison shows.
    second.setResults(copy);
    ASSERT_EQ(second.resultsFromInput("B").size(), 1);
    EXPECT_EQ(BoxDataObj::fromVariant(second.resultsFromInput("B").first()),
              BoxDataObj::fromVariant(kept));
    // Changing the copy leaves the store alone.
    QVariantMap changed = store.results();
    changed.insert("C", QVariantList{});
    EXPECT_EQ(store.inputs().size(), 2);
}

TEST(ResultsMan, DescriptionWrapsTheDictionary)
{
    ResultsMan store;
    const QString text = store.description();
    // Only the heading and the closing line feeds are fixed here; the dictionary text between them
    // is left open.
    EXPECT_TRUE(text.startsWith("ResultsMan:results:\n\n\t\t")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n\n"));
}

} // namespace
