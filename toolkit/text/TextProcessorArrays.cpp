/*
 * Turns nested variant arrays into delimited text or an HTML table. Both delimited entry points
 * run the same recursive walk, which picks a layout from the depth of each element and differs
 * between them only in cell quoting and row numbering. The table builder goes through that walk
 * too when a cell is itself an array, so nested data ends up as plain delimited lines inside one
 * cell. Row numbering for tables is done beforehand, by putting a number in front of each row and
 * passing the result to the plain builder.
 */
#include "toolkit/text/TextProcessor.h"

#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/text/TextProcessorInternal.h"
#include "toolkit/scripting/NSObjectClassTests.h"
#include "toolkit/text/DelimitedCell.h"

#include <QStringList>

using namespace TextProcessorInternal;

namespace {

// A value with no string form becomes empty text but keeps its place, so unquoted "a", an invalid
// value and "b" joined by a comma give "a,,b".
QString joined(const QVariantList& cells, const QString& delimiter, bool quoteCells)
{
    QStringList texts;
    texts.reserve(cells.size());
    for (const QVariant& cell : cells)
        texts.append(quoteCells ? DelimitedCell::written(cell.toString(), delimiter)
                                : cell.toString());
    return texts.join(delimiter);
}

// The plane with each cell as it stands between the delimiters, before its rows are collapsed.
QVariantList quotedPlane(const QVariantList& plane, const QString& delimiter)
{
    QVariantList rows;
    rows.reserve(plane.size());
    for (const QVariant& row : plane) {
        QVariantList cells;
        for (const QVariant& cell : row.toList())
            cells << DelimitedCell::written(cell.toString(), delimiter);
        // The explicit QVariant keeps the row as one nested element; streaming the bare list would
        // splice its cells into the plane and lose a dimension.
        rows << QVariant(cells);
    }
    return rows;
}

// Appends to out and never clears it, which lets the recursion build one text. Elements that are
// neither strings nor arrays are passed over.
void appendArrayText(QString& out, const QVariantList& array, const QString& delimiter,
                     const QString& returns, bool numberingRows, bool quoteCells)
{
    int counter = 0;
    for (const QVariant& element : array) {
        // A bare string is written without delimiter or line end and does not advance the counter.
        if (isString(element)) {
            out.append(element.toString());
            continue;
        }
        if (!isArray(element))
            continue;
        const QVariantList list = element.toList();
        const ArrayMan shape(list);
        if (shape.arrayContainsOnlyStrings()) {
            const QString line = joined(list, delimiter, quoteCells);
            // Numbers start at 0 and are followed by a comma whatever the delimiter is: with a tab
            // delimiter, {{a, b}, {c}} gives "0,a", tab, "b", then "1,c". Only lists of strings
            // get a number.
            if (numberingRows)
                out.append(cocoaFormat(QStringLiteral("%d,%@"), {counter, line}));
            else
                out.append(line);
            out.append(returns);
        } else if (shape.arrayIs2D()) {
            for (const QVariant& row : list)
                out.append(joined(row.toList(), delimiter, quoteCells)).append(returns);
        } else if (shape.arrayIs3D()) {
            // Each plane becomes a single line. Cells are quoted before the collapse, while they
            // are still separate; the outer join must then not quote, or whole collapsed rows
            // would be quoted again.
            for (const QVariant& plane : list) {
                const QVariantList rows =
                    quoteCells ? quotedPlane(plane.toList(), delimiter) : plane.toList();
                out.append(joined(ArrayMan::collapse2DArrayTo1DUsingDelimiter(rows, delimiter),
                                  delimiter, false));
                out.append(returns);
            }
        } else {
            // Deeper or mixed lists are walked element by element, with a counter that starts
            // again at 0.
            appendArrayText(out, list, delimiter, returns, numberingRows, quoteCells);
        }
        // Array elements of any depth count, so a 2D block between two string rows uses up one
        // number.
        ++counter;
    }
}

} // namespace

QString TextProcessor::MDArrayToStringWithDelimiterAndReturnsNumberingRows(
    const QVariantList& array, const QString& delimiter, const QString& returns, bool numberingRows)
{
    // Starting from an empty but non-null string means an array with nothing to write never
    // returns null.
    QString out = QStringLiteral("");
    appendArrayText(out, array, delimiter, returns, numberingRows, false);
    return out;
}

QString DelimitedCell::arrayText(const QVariantList& array, const QString& delimiter,
                                 const QString& returns)
{
    QString out = QStringLiteral("");
    appendArrayText(out, array, delimiter, returns, false, true);
    return out;
}

QString TextProcessor::MDArrayToString(const QVariantList& array)
{
    QString out = QStringLiteral("");
    for (const QVariant& element : array) {
        if (!isArray(element)) {
            Console::log("TextProcessor", "MDArrayToString", Console::Debug,
                         cocoaFormat(QStringLiteral("this item's class:%@"),
                                     {QString::fromLatin1(element.typeName())}));
            continue;
        }
        out.append(joined(element.toList(), QStringLiteral(","), false)).append(u'\n');
    }
    return out;
}

QString TextProcessor::arrayToHTMLTableWithTableAttributes(const QVariantList& array,
                                                           const QString& attributes)
{
    // Only null attributes give the bare tag; an empty, non-null string gives "<table >".
    QString out = attributes.isNull() ? QStringLiteral("<table>")
                                      : cocoaFormat(QStringLiteral("<table %@>"), {attributes});
    for (const QVariant& row : array) {
        if (isString(row)) {
            out.append(cocoaFormat(QStringLiteral("<tr><td>%@</td></tr>"), {row}));
            continue;
        }
        if (!isArray(row)) {
            Console::log("TextProcessor", "arrayToHTMLTable",
                         cocoaFormat(QStringLiteral("rowArray UNKNOWN class:%@"),
                                     {QString::fromLatin1(row.typeName())}));
            continue;
        }
        out.append(u"<tr>");
        for (const QVariant& cell : row.toList()) {
            QString text;
            if (isString(cell)) {
                text = cell.toString();
            } else if (isArray(cell)) {
                text = MDArrayToStringWithDelimiterAndReturnsNumberingRows(
                    cell.toList(), defaultDelimiter(), QStringLiteral("\n"), false);
            } else {
                Console::log("TextProcessor", "arrayToHTMLTable",
                             cocoaFormat(QStringLiteral("aCell:UNKNOWN class:%@"),
                                         {QString::fromLatin1(cell.typeName())}));
                // A skipped cell leaves no td behind, so the cells after it move one column to the
                // left.
                continue;
            }
            out.append(u"<td>").append(text).append(u"</td>");
        }
        out.append(u"</tr>");
    }
    out.append(u"</table>");
    return out;
}

QString TextProcessor::arrayToHTMLTableWithTableAttributesNumberingRows(const QVariantList& array,
                                                                        const QString& attributes,
                                                                        bool numberingRows)
{
    if (!numberingRows)
        return arrayToHTMLTableWithTableAttributes(array, attributes);
    QVariantList numbered;
    numbered.reserve(array.size());
    int number = 1;
    for (const QVariant& row : array) {
        // The number is stored as text because the table builder accepts only strings and arrays
        // as cells. Counting starts at 1, and a row of unknown class still takes its number and
        // appears with that cell alone.
        QVariantList cells{QString::number(number++)};
        if (isArray(row)) {
            cells += row.toList();
        } else if (isString(row)) {
            cells.append(row);
        } else {
            Console::log(
                "TextProc", "arrayToHTMLTable:withAttr:numberingRows", Console::Warning,
                cocoaFormat(QStringLiteral("oldRowObj is unknown class, did not add to array:%@"),
                            {QString::fromLatin1(row.typeName())}));
        }
        // Wrapped so that the row is added as one element instead of being merged into the outer
        // list.
        numbered.append(QVariant(cells));
    }
    return arrayToHTMLTableWithTableAttributes(numbered, attributes);
}
