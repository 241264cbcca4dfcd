/*
 * Checks how ArrayMan classifies, flattens, measures, reorders and transposes nested
 * QVariantLists, and the exact console lines it writes on the way. Small builders turn C strings
 * into variants, and tables of cases pair an input array with the result it must give, with a
 * trace that tells which row failed. Where messages matter, a ConsoleCapture is created before the
 * call and read after it, so its place decides which lines are counted. The transpose tests share
 * a fixture with a private defaults store, because the delimiter used to join nested rows comes
 * from there.
 */
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/scripting/SelfTestFailure.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/ConsoleCapture.h"

namespace {
// Decodes UTF-8, so an accented letter in a test literal is one character and not two bytes, which
// the size test relies on.
QVariant s(const char* text)
{
    return QString::fromUtf8(text);
}
// Returns a variant holding the list, so the result nests as a single element of an outer list.
QVariant list(std::initializer_list<QVariant> items)
{
    return QVariantList(items);
}
// Gives the bare list, to be passed as a whole array; rows inside another array wrap it in
// QVariant.
QVariantList strings(std::initializer_list<const char*> items)
{
    QVariantList out;
    for (const char* item : items)
        out << s(item);
    return out;
}

// One array with the expected answer to each of five shape questions. The answers do not exclude
// each other: the empty array counts as strings only, arrays only, 1-D and 2-D at once.
struct ShapeCase
{
    const char* name;
    QVariantList array;
    bool onlyStrings, onlyArrays, is1D, is2D, is3D;
};

TEST(ArrayManShapes, TableOfShapes)
{
    const QVariantList table{QVariant(strings({"a", "b"})), QVariant(strings({"c"}))};
    // 1-D asks only that no element is an array, so numbers and raw bytes pass. 2-D and 3-D also
    // need strings at the innermost level: rows holding numbers are arrays, yet neither 2-D nor
    // 3-D. An empty row breaks no rule, which is why two empty arrays are both 2-D and 3-D.
    const ShapeCase cases[] = {
        {"empty", {}, true, true, true, true, false},
        {"strings", strings({"a", "b"}), true, false, true, false, false},
        {"numbers", {1, 2.5}, false, false, true, false, false},
        {"2-D with ragged and empty rows",
         {QVariant(strings({"a", "b"})), QVariant(QVariantList())},
         false,
         true,
         false,
         true,
         false},
        {"two empty arrays",
         {QVariant(QVariantList()), QVariant(QVariantList())},
         false,
         true,
         false,
         true,
         true},
        {"3-D", {QVariant(table), QVariant(table)}, false, true, false, false, true},
        {"mixed strings and arrays",
         {s("a"), QVariant(strings({"b"}))},
         false,
         false,
         false,
         false,
         false},
        {"rows holding numbers", {list({1, 2})}, false, true, false, false, false},
        {"4-D", {list({QVariant(table)})}, false, true, false, false, false},
        {"raw bytes are no strings", {QVariant(QByteArray("x"))}, false, false, true, false, false},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrayMan man(c.array);
        EXPECT_EQ(man.arrayContainsOnlyStrings(), c.onlyStrings);
        EXPECT_EQ(man.arrayContainsOnlyArrays(), c.onlyArrays);
        EXPECT_EQ(man.arrayIs1D(), c.is1D);
        EXPECT_EQ(man.arrayIs2D(), c.is2D);
        EXPECT_EQ(man.arrayIs3D(), c.is3D);
    }
}

TEST(ArrayManShapes, SameTypeAndNilConstruction)
{
    EXPECT_TRUE(ArrayMan(strings({"a", "b"})).arrayContainsOnlyObjectsOfSameTypeAs(s("")));
    EXPECT_FALSE(ArrayMan(QVariantList{s("a"), 3}).arrayContainsOnlyObjectsOfSameTypeAs(s("")));
    // A QVariantList and a QStringList count as the same type here, since both are arrays.
    EXPECT_TRUE(ArrayMan(QVariantList{list({}), QVariant(QStringList{"x"})})
                    .arrayContainsOnlyObjectsOfSameTypeAs(QVariant(QVariantList())));
    EXPECT_TRUE(ArrayMan(strings({"a"})).OLDarrayContainsOnlyStrings());
    EXPECT_TRUE(ArrayMan(QVariant()).amArray().isEmpty());
}

TEST(ArrayManCollapse, FlattensEachShapeAndRefusesOthers)
{
    const QVariantList empty;
    EXPECT_EQ(ArrayMan(empty).collapsedArray(), QVariant(empty));
    EXPECT_EQ(ArrayMan(strings({"a"})).collapsedArray(), QVariant(strings({"a"})));
    const QVariantList table{QVariant(strings({"a", "b"})), QVariant(strings({"c"}))};
    EXPECT_EQ(ArrayMan(table).collapsedArray(), QVariant(strings({"a", "b", "c"})));
    // Flattening keeps reading order and repeats: the same table twice gives a, b, c twice.
    EXPECT_EQ(ArrayMan(QVariantList{QVariant(table), QVariant(table)}).collapsedArray(),
              QVariant(strings({"a", "b", "c", "a", "b", "c"})));
    // An invalid variant also converts to an empty list, so validity is asserted first. An invalid
    // result is how a refusal shows, as for the mixed array below.
    const QVariant twoEmpty = ArrayMan(QVariantList{list({}), list({})}).collapsedArray();
    ASSERT_TRUE(twoEmpty.isValid());
    EXPECT_TRUE(twoEmpty.toList().isEmpty());
    EXPECT_FALSE(
        ArrayMan(QVariantList{s("a"), QVariant(strings({"b"}))}).collapsedArray().isValid());
}

TEST(ArrayManColumns, ExtractColumnSkipsShortRows)
{
    const QVariantList rows{QVariant(strings({"a", "b", "c"})), QVariant(strings({"d"})),
                            QVariant(strings({"e", "f", "g", "h"}))};
    // Columns count from 0. The row holding only d has no column 2 and is left out without a
    // placeholder, so g stands at index 1 of the result though it comes from row 2.
    EXPECT_EQ(ArrayMan(rows).extractColumn(2), QVariant(strings({"c", "g"})));
    EXPECT_EQ(ArrayMan(rows).extractColumn(0), QVariant(strings({"a", "d", "e"})));
    const QVariantList shortRows{QVariant(strings({"a", "b"})), QVariant(strings({"c"}))};
    // When no row reaches the column the result is invalid rather than an empty list, and a
    // negative index is answered the same way.
    EXPECT_FALSE(ArrayMan(shortRows).extractColumn(2).isValid());
    EXPECT_FALSE(ArrayMan(rows).extractColumn(-1).isValid());
}

TEST(ArrayManSize, CountsCharactersOfShapedArraysOnly)
{
    const QVariantList table{QVariant(strings({"ab", "c"})), QVariant(strings({"déf"}))};
    EXPECT_EQ(ArrayMan(QVariantList()).arraySize(), 0u);
    EXPECT_EQ(ArrayMan(strings({"ab", "cde"})).arraySize(), 5u);
    // Characters are summed over all rows: 2 for ab, 1 for c and 3 for déf make 6, and the table
    // taken twice below makes 12.
    EXPECT_EQ(ArrayMan(table).arraySize(), 6u);
    EXPECT_EQ(ArrayMan(QVariantList{QVariant(table), QVariant(table)}).arraySize(), 12u);
    ConsoleCapture console;
    // The mixed array gives 0, as an empty array does, so the console line is what tells the two
    // apart.
    EXPECT_EQ(ArrayMan(QVariantList{s("a"), QVariant(strings({"b"}))}).arraySize(), 0u);
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines()[0].startsWith("ArrayMan:arraySize:ERROR:can't determine size of "
                                              "non 1D or 2D array, returning 0 for size:"));
}

TEST(ArrayManMove, MovesOneElement)
{
    struct Case
    {
        int from, to;
        QVariantList expected;
    };
    // The target is a position in the list once the element has been taken out: moving 0 to 1
    // leaves b, c, and inserting a at 1 gives b, a, c. A target outside the list, such as -1 or 5,
    // puts the element last.
    const Case cases[] = {
        {0, 1, strings({"b", "a", "c"})},
        {0, -1, strings({"b", "c", "a"})},
        {0, 5, strings({"b", "c", "a"})},
        {2, 0, strings({"c", "a", "b"})},
        {1, 2, strings({"a", "c", "b"})},
        {7, 0, strings({"a", "b", "c"})}, // an invalid source index changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
        // The move changes the array in place, so each case needs a fresh one.
        ArrayMan man(strings({"a", "b", "c"}));
        man.handleMoveObjectInArrayFromObjectToObject(c.from, c.to);
        EXPECT_EQ(man.amArray(), c.expected);
    }
}

TEST(ArrayManProcess, AppliesToEveryStringAtAnyDepth)
{
    const QVariantList table{QVariant(strings({"a", "drop", "b"})), QVariant(strings({"c"}))};
    // A null QString returned by the callback removes the element: the row a, drop, b comes back
    // as A, B, one shorter.
    const auto upper = [](const QString& t) { return t == "drop" ? QString() : t.toUpper(); };
    ConsoleCapture console;
    // The number is neither a string nor an array. It must keep its place and value, and leave the
    // single warning checked below.
    const QVariantList result = ArrayMan(QVariantList{QVariant(table), 42, s("x")})
                                    .processArrayItemsWithObjectUsingSelector(upper);
    const QVariantList expectedTable{QVariant(strings({"A", "B"})), QVariant(strings({"C"}))};
    EXPECT_EQ(result, (QVariantList{QVariant(expectedTable), 42, s("X")}));
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_EQ(
        console.lines()[0],
        "ArrayMan:processArrayItemsWithObject:WARNING:Unhandled class (NSNumber), passing data "
        "along untouched.");
}

TEST(ArrayManClassOperations, UniqueCountJoinContainsCollapse)
{
    // The first occurrence of each value stays where it was; the result is not sorted.
    EXPECT_EQ(ArrayMan::uniqueArray(strings({"b", "a", "b", "c", "a"})), strings({"b", "a", "c"}));
    const QVariantList mixed{QVariant(strings({"a", "b"})), s("x"), QVariant(strings({"c"}))};
    // Only elements that are arrays contribute: 2 from a, b and 1 from c make 3. The top-level x
    // is neither counted here nor joined below.
    EXPECT_EQ(ArrayMan::countSubElements(mixed), 3);
    EXPECT_EQ(ArrayMan::joinSubElements(mixed), strings({"a", "b", "c"}));
    EXPECT_TRUE(ArrayMan::arrayContainsString(strings({"a", "b"}), "b"));
    EXPECT_FALSE(ArrayMan::arrayContainsString(strings({"a", "b"}), "B"));
    // The empty row becomes an empty string, so the result keeps one entry per row.
    const QVariantList table{QVariant(strings({"a", "b"})), QVariant(strings({"c"})), list({})};
    EXPECT_EQ(ArrayMan::collapse2DArrayTo1DUsingDelimiter(table, ", "), strings({"a, b", "c", ""}));
}

// Points UserDefaults at a file in a temporary folder and registers "|" as the default delimiter,
// so the joined cells expected below do not depend on the settings of whoever runs the tests.
class ArrayManTranspose : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::setPrivateStorePath(m_dir.filePath("defaults.ini"));
        UserDefaults::standardUserDefaults().registerDefaults(
            {{"QUIL Pref Key Default Delimiter", QStringLiteral("|")}});
    }
    // Runs before m_dir is destroyed, so the store path no longer points into the folder when that
    // is deleted.
    void TearDown() override { UserDefaults::setPrivateStorePath({}); }
    QTemporaryDir m_dir;
};

TEST_F(ArrayManTranspose, PadMethodsOnUnequalColumns)
{
    const QVariantList columns{QVariant(strings({"a", "b", "c"})), QVariant(strings({"x"}))};
    struct Case
    {
        int pad;
        QVariantList rows;
        int warnings;
    };
    // The second column is two values short. Ignore leaves the gaps out, so the later rows are
    // shorter; Pad repeats the column's last value, x; Trim stops at the shortest column, which
    // leaves one row. The unknown method 7 gives the rows of Ignore and two warnings, as many as
    // there are gaps.
    const Case cases[] = {
        {ArrayMan::PadIgnore,
         {QVariant(strings({"a", "x"})), QVariant(strings({"b"})), QVariant(strings({"c"}))},
         0},
        {ArrayMan::PadPad,
         {QVariant(strings({"a", "x"})), QVariant(strings({"b", "x"})),
          QVariant(strings({"c", "x"}))},
         0},
        {ArrayMan::PadTrim, {QVariant(strings({"a", "x"}))}, 0},
        {7, {QVariant(strings({"a", "x"})), QVariant(strings({"b"})), QVariant(strings({"c"}))}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        ConsoleCapture console;
        EXPECT_EQ(ArrayMan::transposeColumnsToRowsPadMethod(columns, c.pad), c.rows);
        EXPECT_EQ(console.lines().size(), c.warnings);
        for (const QString& line : console.lines())
            EXPECT_EQ(line,
                      "ArrayMan:transposeColumnsToRows:WARNING:Unknown padding method (7), "
                      "treating like \"Ignore\".");
    }
    // Without a pad method the call must behave as Ignore.
    EXPECT_EQ(ArrayMan::transposeColumnsToRows(columns),
              ArrayMan::transposeColumnsToRowsPadMethod(columns, ArrayMan::PadIgnore));
}

TEST_F(ArrayManTranspose, TrimRefusesZeroLengthAndPadFillsEmptyColumns)
{
    const QVariantList columns{QVariant(strings({"a", "b"})), list({}), QVariant(strings({"x"}))};
    ConsoleCapture console;
    // The shortest column is empty, so trimming would leave nothing; the rows come out as Ignore
    // would give them. The three warnings match the three gaps: the empty column in both rows and
    // x in the second. Since gaps leave no cell, x moves up to the second place of the first row.
    EXPECT_EQ(ArrayMan::transposeColumnsToRowsPadMethod(columns, ArrayMan::PadTrim),
              (QVariantList{QVariant(strings({"a", "x"})), QVariant(strings({"b"}))}));
    EXPECT_EQ(
        console.lines(),
        QStringList(
            3,
            "ArrayMan:transposeColumnsToRows:WARNING:Won't trim the input array to zero length."));
    // An empty column has no last value to repeat, so its cells are filled with empty strings,
    // while the x column repeats x.
    EXPECT_EQ(ArrayMan::transposeColumnsToRowsPadMethod(columns, ArrayMan::PadPad),
              (QVariantList{QVariant(strings({"a", "", "x"})), QVariant(strings({"b", "", "x"}))}));
}

TEST_F(ArrayManTranspose, StringsAndOtherElements)
{
    const QVariantList empty;
    struct Case
    {
        const char* name;
        QVariantList input;
        QVariantList rows;
    };
    // With a plain string among the elements, the input is one row and not a set of columns. A
    // nested array then becomes a single cell, b and c joined as b|c by the fixture's delimiter,
    // and an empty nested array gives no cell at all.
    const Case cases[] = {
        {"strings give one row", strings({"a", "b", "c"}), {QVariant(strings({"a", "b", "c"}))}},
        {"a string and an array",
         {s("a"), QVariant(strings({"b", "c"}))},
         {QVariant(strings({"a", "b|c"}))}},
        {"an empty array among strings",
         {s("a"), list({}), s("b")},
         {QVariant(strings({"a", "b"}))}},
        {"numbers give no rows", {1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ArrayMan::transposeColumnsToRowsPadMethod(c.input, ArrayMan::PadPad), c.rows);
    }
    EXPECT_EQ(ArrayMan::transposeColumnsToRows(empty), empty);

    // Created only now, so messages from the cases above are not counted. The stray 5 costs one
    // error for each of the two rows, and the valid column still comes through.
    ConsoleCapture console;
    EXPECT_EQ(ArrayMan::transposeColumnsToRows({QVariant(strings({"a", "b"})), 5}),
              (QVariantList{QVariant(strings({"a"})), QVariant(strings({"b"}))}));
    EXPECT_EQ(console.lines(),
              QStringList(
                  2, "ArrayMan:transposeColumnsToRows:ERROR:Unknown type of data in input array."));
}

TEST(ArrayManStats, StringsOnly)
{
    ConsoleCapture console;
    EXPECT_TRUE(ArrayMan::arrayStats({}).isEmpty());
    EXPECT_EQ(console.lines(),
              QStringList{"ArrayMan:+arrayStats:WARNING:Empty array passed in for "
                          "analysis, returning empty dict."});
    const QVariantMap stats = ArrayMan::arrayStats(strings({"ab", "abcd", "abcdefg"}));
    EXPECT_EQ(stats.value("maxCharacters"), QVariant(7));
    // The stored type is checked as well as the value, since toFloat() would also accept a double.
    // The average is (2 + 4 + 7) / 3.
    EXPECT_EQ(stats.value("avgCharacters").typeId(), QMetaType::Float);
    EXPECT_FLOAT_EQ(stats.value("avgCharacters").toFloat(), 13.0f / 3.0f);
    // An array of arrays gives an empty map, not statistics about the nested strings.
    EXPECT_TRUE(ArrayMan::arrayStats({QVariant(strings({"a"}))}).isEmpty());
}

TEST(ArrayManListings, ConsoleLinesAndSelfTest)
{
    ConsoleCapture console;
    // One element of each kind the listing tells apart: an array with its element count, a string
    // with its length, and a number named by class.
    const QVariantList array{QVariant(strings({"a", "b"})), s("xyz"), 3};
    ArrayMan(array).testArray();
    ArrayMan::testArray({s("q")});
    // This listing goes one level down, naming each inner element as outer index, inner index and
    // class.
    ArrayMan(QVariantList{QVariant(QVariantList{s("a"), 1})}).whatsInArray();
    EXPECT_EQ(console.lines(),
              (QStringList{
                  "ArrayMan:testArray:element 0 is Array with 2 elements",
                  "ArrayMan:testArray:element 1 is String with 3 characters",
                  "ArrayMan:testArray:element 2 is class NSNumber",
                  "ArrayMan:+testArray:element 0 is String with 1 characters",
                  "ArrayMan:whatsInArray:element 0 is NSArray",
                  "\t0:0:NSString",
                  "\t0:1:NSNumber",
              }));
    // Drops the seven listing lines, so the count of three belongs to the self-test alone.
    console.clear();
    EXPECT_NO_THROW(ArrayMan::arrayManTestSuite());
    EXPECT_EQ(console.lines().size(), 3);
    EXPECT_TRUE(console.lines().last().endsWith("testIs3DArray (two tests):PASS"));
}
} // namespace
