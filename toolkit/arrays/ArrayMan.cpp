/*
 * Classifies, measures and reshapes nested QVariantLists: flat lists of strings, tables (lists of
 * string rows) and lists of tables. Instance methods work on the list held in m_amArray, while the
 * others take the list as an argument. The shape tests near the top decide which branch
 * collapsedArray and arraySize take, and joinSubElements is the flattening step both rely on. A
 * shape that a method cannot handle leads to an invalid QVariant, zero or an empty container, in
 * some cases with a console message. Moving an element changes the held list in place; the
 * reshaping methods build new lists.
 */
#include "toolkit/arrays/ArrayMan.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/scripting/NSObjectClassTests.h"
#include "toolkit/scripting/SelfTestFailure.h"
#include "toolkit/scripting/ValueDescription.h"

#include <algorithm>
#include <limits>

namespace {
const QString kClass = QStringLiteral("ArrayMan");

// True for an empty list, since no element contradicts it. Callers therefore treat an empty list
// as a list of strings.
bool allStrings(const QVariantList& list)
{
    return std::all_of(list.cbegin(), list.cend(), [](const QVariant& v) { return isString(v); });
}

// Rows may differ in length or be empty, and an empty list also counts as a table. A single cell
// that is not a string makes the answer false.
bool isTable(const QVariantList& list)
{
    return std::all_of(list.cbegin(), list.cend(),
                       [](const QVariant& v) { return isArray(v) && allStrings(v.toList()); });
}

// Unlike the two tests above, this one rejects an empty list. A list holding one empty array still
// passes both here and in isTable, so the order in which callers ask matters.
bool isListOfTables(const QVariantList& list)
{
    return !list.isEmpty() && std::all_of(list.cbegin(), list.cend(), [](const QVariant& v) {
        return isArray(v) && isTable(v.toList());
    });
}

// The newline is used only when no value is stored; a stored empty string stays an empty
// delimiter.
QString defaultDelimiter()
{
    const QVariant value = UserDefaults::standardUserDefaults().objectForKey(
        QStringLiteral("QUIL Pref Key Default Delimiter"));
    return value.isValid() ? value.toString() : QStringLiteral("\n");
}

// Cells go through toString, so numbers are joined in their text form. "a" and "b" with "," give
// "a,b", and no cells give an empty string.
QString joinCells(const QVariantList& cells, const QString& delimiter)
{
    QStringList parts;
    parts.reserve(cells.size());
    for (const QVariant& cell : cells)
        parts << cell.toString();
    return parts.join(delimiter);
}

// Logs a line for each element: the count for arrays, the length for strings, the class name for
// others. The caller passes its own name as method, so both testArray variants can share this.
// Sizes are narrowed to int to suit the %d in the formats.
void listElements(const QVariantList& list, const char* method)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariant& element = list.at(i);
        if (isArray(element))
            Console::log("ArrayMan", method,
                         cocoaFormat(QStringLiteral("element %d is Array with %d elements"),
                                     {int(i), int(element.toList().size())}));
        else if (isString(element))
            Console::log("ArrayMan", method,
                         cocoaFormat(QStringLiteral("element %d is String with %d characters"),
                                     {int(i), int(element.toString().size())}));
        else
            Console::log("ArrayMan", method,
                         cocoaFormat(QStringLiteral("element %d is class %@"),
                                     {int(i), ValueDescription::className(element)}));
    }
}
} // namespace

ArrayMan::ArrayMan(const QVariantList& array) : m_amArray(array) { }

// Anything that is not an array, an invalid QVariant included, leaves the held list empty.
ArrayMan::ArrayMan(const QVariant& arrayOrNil)
{
    if (isArray(arrayOrNil))
        m_amArray = arrayOrNil.toList();
}

bool ArrayMan::arrayContainsOnlyStrings() const
{
    return allStrings(m_amArray);
}

// Looks only at the outer level. The inner arrays may hold anything, so this can be true where
// arrayIs2D is false.
bool ArrayMan::arrayContainsOnlyArrays() const
{
    return std::all_of(m_amArray.cbegin(), m_amArray.cend(),
                       [](const QVariant& v) { return isArray(v); });
}

// Asks only that no element is an array; numbers and other values are accepted, so a 1D list need
// not consist of strings. An empty list is 1D too.
bool ArrayMan::arrayIs1D() const
{
    return std::none_of(m_amArray.cbegin(), m_amArray.cend(),
                        [](const QVariant& v) { return isArray(v); });
}

bool ArrayMan::arrayIs2D() const
{
    return isTable(m_amArray);
}

bool ArrayMan::arrayIs3D() const
{
    return isListOfTables(m_amArray);
}

// Arrays are matched through isArray, other values by exact type id, so an int and a double count
// as different. An empty list matches every object.
bool ArrayMan::arrayContainsOnlyObjectsOfSameTypeAs(const QVariant& object) const
{
    return std::all_of(m_amArray.cbegin(), m_amArray.cend(), [&object](const QVariant& v) {
        if (isArray(object))
            return isArray(v);
        return v.typeId() == object.typeId();
    });
}

// Uses an empty QString as the sample, so elements are compared by type id and not through
// isString as in arrayContainsOnlyStrings.
bool ArrayMan::OLDarrayContainsOnlyStrings() const
{
    // The constant, new and mutable empty strings are all one kind here.
    return arrayContainsOnlyObjectsOfSameTypeAs(QVariant(QString()));
}

// Flattens the held list to one level of strings. [[a, b], [c]] gives [a, b, c], and a list of
// tables is flattened table by table, in order. Mixed shapes give an invalid QVariant, which
// differs from the empty list returned for an empty array.
QVariant ArrayMan::collapsedArray() const
{
    if (arrayContainsOnlyStrings())
        return m_amArray;
    // Asked before the 3D test because a list of empty arrays satisfies both; either branch then
    // gives an empty list.
    if (arrayIs2D())
        return joinSubElements(m_amArray);
    if (arrayIs3D()) {
        QVariantList cells;
        for (const QVariant& table : m_amArray)
            cells += joinSubElements(table.toList());
        return cells;
    }
    return {};
}

// Collects the cell at a zero-based index from each row that has one. Other rows leave no gap:
// column 1 of [[a, b], [c], [d, e]] is [b, e], so positions in the result need not match row
// numbers.
QVariant ArrayMan::extractColumn(int column) const
{
    if (column < 0)
        return {};
    QVariantList cells;
    for (const QVariant& row : m_amArray) {
        if (!isArray(row))
            continue;
        const QVariantList cellsOfRow = row.toList();
        if (cellsOfRow.size() > column)
            cells << cellsOfRow.at(column);
    }
    // An invalid QVariant, not an empty list, tells the caller that no row reached this column.
    if (cells.isEmpty())
        return {};
    return cells;
}

// Adds up string lengths in UTF-16 units; it does not count elements. [one, two, three] gives 3 +
// 3 + 5 = 11, and a table of two such rows gives 22. An empty list counts as strings and gives 0
// without a message.
uint ArrayMan::arraySize() const
{
    const auto lengthOfStrings = [](const QVariantList& list) {
        uint total = 0;
        for (const QVariant& v : list)
            total += uint(v.toString().size());
        return total;
    };
    if (arrayContainsOnlyStrings())
        return lengthOfStrings(m_amArray);
    if (arrayIs2D())
        return lengthOfStrings(joinSubElements(m_amArray));
    if (arrayIs3D()) {
        uint total = 0;
        for (const QVariant& table : m_amArray)
            total += lengthOfStrings(joinSubElements(table.toList()));
        return total;
    }
    // The returned 0 looks the same as the size of an empty list, so this message is what tells
    // the two apart.
    Console::log(
        kClass, QStringLiteral("arraySize"), Console::Error,
        cocoaFormat(
            QStringLiteral("can't determine size of non 1D or 2D array, returning 0 for size:%@"),
            {ValueDescription::describe(m_amArray)}));
    return 0;
}

// Takes the element out first and then inserts it, so to is an index into the shortened list. With
// [a, b, c, d], moving 0 to 2 leaves [b, c, d] and then gives [b, c, a, d].
void ArrayMan::handleMoveObjectInArrayFromObjectToObject(int from, int to)
{
    // The caller is meant to check the index; a bad one changes nothing rather than crash.
    if (from < 0 || from >= m_amArray.size())
        return;
    const QVariant element = m_amArray.takeAt(from);
    // The size is already one smaller here. A to of -1, or one past the end of the shortened list,
    // appends: moving 0 to 3 in a list of four puts the element last.
    if (to != -1 && to >= 0 && to < m_amArray.size())
        m_amArray.insert(to, element);
    else
        m_amArray.append(element);
}

// Applies operation to strings at every depth and keeps the nesting. The held list is not changed;
// the results come back in a new list.
QVariantList ArrayMan::processArrayItemsWithObjectUsingSelector(
    const std::function<QString(const QString&)>& operation) const
{
    QVariantList result;
    result.reserve(m_amArray.size());
    for (const QVariant& element : m_amArray) {
        if (isString(element)) {
            const QString processed = operation(element.toString());
            // A null result removes the string from the list, while an empty but non-null one is
            // kept. The result can thus be shorter than the input.
            if (!processed.isNull())
                result << processed;
        } else if (isArray(element)) {
            // Recurses through a temporary ArrayMan. The explicit QVariant keeps the inner result
            // as one element; streaming a bare QVariantList would append its cells one by one. An
            // inner array that loses all its strings stays as an empty array.
            result << QVariant(
                ArrayMan(element.toList()).processArrayItemsWithObjectUsingSelector(operation));
        } else {
            Console::log(
                kClass, QStringLiteral("processArrayItemsWithObject"), Console::Warning,
                cocoaFormat(QStringLiteral("Unhandled class (%@), passing data along untouched."),
                            {ValueDescription::className(element)}));
            result << element;
        }
    }
    return result;
}

void ArrayMan::testArray() const
{
    listElements(m_amArray, "testArray");
}

// Lists the array passed in, not a held one; the plus sign in the label tells its lines from those
// of the other variant.
void ArrayMan::testArray(const QVariantList& array)
{
    listElements(array, "+testArray");
}

// Goes one level deep: under each array element it prints a raw, tabbed line per cell with row
// index, cell index and class name, such as 1:0: for the first cell of the second element. Arrays
// inside those cells are not opened.
void ArrayMan::whatsInArray() const
{
    for (qsizetype i = 0; i < m_amArray.size(); ++i) {
        const QVariant& element = m_amArray.at(i);
        Console::log("ArrayMan", "whatsInArray",
                     cocoaFormat(QStringLiteral("element %d is %@"),
                                 {int(i), ValueDescription::className(element)}));
        if (!isArray(element))
            continue;
        const QVariantList cells = element.toList();
        for (qsizetype j = 0; j < cells.size(); ++j)
            Console::logRaw(
                cocoaFormat(QStringLiteral("\t%d:%d:%@"),
                            {int(i), int(j), ValueDescription::className(cells.at(j))}));
    }
}

// Keeps the first of equal elements, in the original order. Equality is that of QVariant, which
// compares numbers across types, so 1 and 1.0 count as duplicates. Each element is searched for in
// the result so far, so the cost grows with the square of the number of distinct elements.
QVariantList ArrayMan::uniqueArray(const QVariantList& array)
{
    QVariantList result;
    for (const QVariant& element : array) {
        if (!result.contains(element))
            result << element;
    }
    return result;
}

// Counts one level down, and elements that are not arrays add nothing: [[a, b], c, [d]] gives 3.
int ArrayMan::countSubElements(const QVariantList& array)
{
    int count = 0;
    for (const QVariant& element : array) {
        if (isArray(element))
            count += int(element.toList().size());
    }
    return count;
}

// Removes exactly one level of nesting and drops elements that are not arrays: [[a, b], c, [d]]
// gives [a, b, d]. A list of tables needs one call per table, as in collapsedArray.
QVariantList ArrayMan::joinSubElements(const QVariantList& array)
{
    QVariantList cells;
    for (const QVariant& element : array) {
        if (isArray(element))
            cells += element.toList();
    }
    return cells;
}

// Matches the whole string, with case. Elements of other types never match, even if their text
// form would.
bool ArrayMan::arrayContainsString(const QVariantList& array, const QString& string)
{
    return std::any_of(array.cbegin(), array.cend(), [&string](const QVariant& v) {
        return isString(v) && v.toString() == string;
    });
}

// Makes one string per row, so the result is as long as the input: [[a, b], [c]] with "," gives
// ["a,b", "c"].
QVariantList ArrayMan::collapse2DArrayTo1DUsingDelimiter(const QVariantList& array,
                                                         const QString& delimiter)
{
    QVariantList rows;
    rows.reserve(array.size());
    for (const QVariant& row : array)
        rows << joinCells(row.toList(), delimiter);
    return rows;
}

// Leaves columns of unequal length as they are, so the resulting rows may be unequal too.
QVariantList ArrayMan::transposeColumnsToRows(const QVariantList& columns)
{
    return transposeColumnsToRowsPadMethod(columns, PadIgnore);
}

// Turns columns into rows, with padMethod deciding what happens to unequal ones. For [[a, b, c],
// [d]], PadIgnore gives [a, d], [b], [c]; PadPad gives [a, d], [b, d], [c, d]; PadTrim gives only
// [a, d]. A string among the columns overrides padMethod and yields a single row.
QVariantList ArrayMan::transposeColumnsToRowsPadMethod(const QVariantList& input, int padMethod)
{
    if (input.isEmpty())
        return input;

    qsizetype longest = 0;
    // Starts at the maximum so that the first array replaces it. It is used only when every
    // element is an array, and the input is not empty by then, so it always holds a real length
    // there.
    qsizetype shortest = std::numeric_limits<qsizetype>::max();
    bool anyString = false;
    bool allArrays = true;
    for (const QVariant& element : input) {
        if (isArray(element)) {
            const qsizetype count = element.toList().size();
            longest = std::max(longest, count);
            shortest = std::min(shortest, count);
        } else {
            allArrays = false;
            anyString = anyString || isString(element);
        }
    }

    // Padding and trimming work on this copy, which leaves the caller's list as it was.
    QVariantList columns = input;
    qsizetype rowCount = longest;
    const QString method = QStringLiteral("transposeColumnsToRows");
    // A string has no cells to spread over rows, so everything goes into one row and each array is
    // joined into one cell. With a newline as delimiter, [x, [a, b]] gives the row [x, "a\nb"].
    if (anyString) {
        rowCount = 1;
    } else if (allArrays && padMethod == PadPad) {
        for (QVariant& column : columns) {
            QVariantList cells = column.toList();
            // A column without cells has nothing to repeat: it is padded with empty strings.
            const QVariant filler = cells.isEmpty() ? QVariant(QString()) : cells.constLast();
            while (cells.size() < longest)
                cells << filler;
            column = cells;
        }
    } else if (allArrays && padMethod == PadTrim) {
        // With an empty column, trimming would leave no rows at all. The trim is then skipped,
        // rowCount stays at the longest length and the result is the same as with PadIgnore, apart
        // from the warnings.
        if (shortest > 0) {
            for (QVariant& column : columns)
                column = QVariant(column.toList().mid(0, shortest));
            rowCount = shortest;
        } else {
            for (qsizetype i = 0; i < columns.size(); ++i)
                Console::log(kClass, method, Console::Warning,
                             QStringLiteral("Won't trim the input array to zero length."));
        }
    } else if (allArrays && padMethod != PadIgnore) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            Console::log(kClass, method, Console::Warning,
                         cocoaFormat(QStringLiteral(
                                         "Unknown padding method (%d), treating like \"Ignore\"."),
                                     {padMethod}));
    }

    QVariantList rows;
    rows.reserve(rowCount);
    // The stored preference is read only when arrays have to be joined.
    const QString delimiter = anyString ? defaultDelimiter() : QString();
    for (qsizetype r = 0; r < rowCount; ++r) {
        QVariantList row;
        for (const QVariant& column : columns) {
            if (isArray(column)) {
                const QVariantList cells = column.toList();
                // A column that is too short adds nothing to this row, so cells of later columns
                // move left: [[a], [b, c]] gives [a, b] and then [c]. In the joined case r is 0,
                // so an empty array is left out instead of becoming an empty cell.
                if (cells.size() > r)
                    row << (anyString ? QVariant(joinCells(cells, delimiter)) : cells.at(r));
            } else if (isString(column)) {
                row << column;
            } else {
                // Runs once per row for each such element, which is left out of the row. If the
                // input holds neither strings nor arrays, rowCount is 0 and the result is empty
                // without this message.
                Console::log(kClass, method, Console::Error,
                             QStringLiteral("Unknown type of data in input array."));
            }
        }
        // Wrapped in a QVariant so that the row is added as one nested element and not cell by
        // cell.
        rows << QVariant(row);
    }
    return rows;
}

// Gives the longest and the average string length. [one, two, three] has 11 characters in all, so
// maxCharacters is 5 and avgCharacters about 3.67. The early return for an empty list also keeps
// the division by its size from meeting zero.
QVariantMap ArrayMan::arrayStats(const QVariantList& array)
{
    if (array.isEmpty()) {
        Console::log("ArrayMan", "+arrayStats", Console::Warning,
                     QStringLiteral("Empty array passed in for analysis, returning empty dict."));
        return {};
    }
    // A list with any other type gives the same empty map as an empty list, but without a message.
    if (!allStrings(array))
        return {};
    int maxCharacters = 0;
    qint64 total = 0;
    for (const QVariant& v : array) {
        const int length = int(v.toString().size());
        maxCharacters = std::max(maxCharacters, length);
        total += length;
    }
    return {{QStringLiteral("maxCharacters"), maxCharacters},
            {QStringLiteral("avgCharacters"), float(double(total) / double(array.size()))}};
}

// Checks the three shape tests, each with one list that fits and one that doesn't. The first
// failure throws SelfTestFailure and ends the run, so a PASS line appears only after both checks
// of its pair have held.
void ArrayMan::arrayManTestSuite()
{
    const QVariantList strings{QStringLiteral("one"), QStringLiteral("two"),
                               QStringLiteral("three")};
    QVariantList mixed = strings;
    // Adds the whole list as a single array element after three strings. That one array makes the
    // list not 1D, and the strings beside it make it neither a table nor a list of tables, so it
    // serves as the negative case throughout.
    mixed << QVariant(strings);
    const QVariantList table{QVariant(strings), QVariant(strings)};
    const QVariantList tables{QVariant(table), QVariant(table)};
    const QString prefix = QStringLiteral("ArrayMan:arrayManTestSuite:");

    const auto check = [&prefix](bool holds, const QString& description) {
        if (!holds)
            throw SelfTestFailure(prefix + description);
    };
    check(ArrayMan(strings).arrayIs1D(), QStringLiteral("testIs1DArray:TestOne:FAIL"));
    check(!ArrayMan(mixed).arrayIs1D(), QStringLiteral("testIs1DArray:TestTwo:FAIL"));
    Console::log("ArrayMan", "arrayManTestSuite", QStringLiteral("testIs1DArray (two tests):PASS"));

    check(ArrayMan(table).arrayIs2D(), QStringLiteral("testIs2DArray:TestOne:FAIL"));
    check(!ArrayMan(mixed).arrayIs2D(),
          cocoaFormat(QStringLiteral("testIs2DArray:TestTwo:FAIL:(expected/actual):%@ %@"),
                      {QStringLiteral("NO"), QStringLiteral("YES")}));
    Console::log("ArrayMan", "arrayManTestSuite", QStringLiteral("testIs2DArray (two tests):PASS"));

    check(ArrayMan(tables).arrayIs3D(), QStringLiteral("testIs3DArray:TestOne:FAIL"));
    check(!ArrayMan(mixed).arrayIs3D(), QStringLiteral("testIs3DArray:TestTwo:FAIL"));
    Console::log("ArrayMan", "arrayManTestSuite", QStringLiteral("testIs3DArray (two tests):PASS"));
}
