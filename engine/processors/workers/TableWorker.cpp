#include "engine/processors/workers/TableWorker.h"

#include "engine/processors/BoxProcessorObject.h"

#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/text/PageText.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/text/TextTable.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

#include <algorithm>
#include <functional>
#include <span>

using namespace ProcessorWorkerSupport;

namespace {

// The element at a zero-based index, or a null QString when there is none.
QString elementAt(const QVariantList& list, qsizetype index)
{
    if (index < 0 || index >= list.size())
        return QString();
    return list.at(index).toString();
}

bool rowAndColumnGiven(const BoxProcessorObject& box)
{
    return box.tableExtractRowCol() && !box.tableSpecificRow().isEmpty()
        && !box.tableSpecificCol().isEmpty();
}

// A specific table is cut as markup unless it is to become an array, and a single cell is
// always cut as markup.
bool usesStringMode(const BoxProcessorObject& box)
{
    return !box.tableExtractAll() && (!box.tableMakeHTMLIntoArray() || rowAndColumnGiven(box));
}

// The rows of the specific table as string mode reads them, each TR element with its tags,
// made one at a time.
struct TableRows
{
    bool nested; // the table holds another one
    qsizetype count;
    std::function<QString(qsizetype row)> at;

    QString rowAt(qsizetype row) const { return row >= 0 && row < count ? at(row) : QString(); }
};

TableRows rowsOfTable(TextProcessor& tp, const QString& table)
{
    const QVariantList rows =
        tp.doStackParseThisTagInThisHTMLOmittingTheTag(QStringLiteral("TR"), table, false);
    return {tp.doSubstr_CountInString(QStringLiteral("<table"), table) >= 2, rows.size(),
            [rows](qsizetype row) { return rows.at(row).toString(); }};
}

// The string-mode result of the specific table, cut out already (a null text when there is
// no such table); its rows, when a row or column is asked for, come from rowsOf.
QString tableStringOf(const BoxProcessorObject& box, TextProcessor& tp, const QString& table,
                      const std::function<TableRows()>& rowsOf = {})
{
    QString result;

    if (!box.tableExtractRowCol()) {
        if (table.isNull())
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object (%@):Table:WARNING:Requested specific table "
                                   "(%@) out of range."),
                    {box.title(), box.tableSpecific()}),
                LogPriority::Quiet);
        else
            result = table;
    } else if (table.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):Table:Extract Row/Column from Specific "
                               "Table to HTML:Requested Specific Table is Out of Range."),
                {box.title()}),
            LogPriority::Verbose);
    } else {
        // Positions typed by the user count from 1 here.
        const qsizetype row = qsizetype(leadingInteger(box.tableSpecificRow())) - 1;
        const qsizetype column = qsizetype(leadingInteger(box.tableSpecificCol())) - 1;
        const bool rowGiven = !box.tableSpecificRow().isEmpty();
        const bool columnGiven = !box.tableSpecificCol().isEmpty();
        const TableRows rows = rowsOf ? rowsOf() : rowsOfTable(tp, table);
        auto cellsOf = [&tp](const QString& rowHTML) {
            return tp.doStackParseThisTagInThisHTMLOmittingTheTag(QStringLiteral("TD"), rowHTML,
                                                                  false);
        };

        if (rows.nested) {
            // A table holding another one can only give a cell.
            if (rows.count > 0) {
                const QString rowHTML = rows.rowAt(row);
                if (rowHTML.isNull()) {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Processor Object (%@):Table:Extract Row/Column from "
                                           "Specific Table:Requested Specific Row is Out of "
                                           "Range."),
                            {box.title()}),
                        LogPriority::Verbose);
                } else {
                    result = elementAt(cellsOf(rowHTML), column);
                    if (result.isNull())
                        LogMessageSender::sendLogMessageWithPriority(
                            cocoaFormat(
                                QStringLiteral("Processor Object (%@):Table:Extract Row/Column "
                                               "from Specific Table:Requested Specific Column is "
                                               "Out of Range."),
                                {box.title()}),
                            LogPriority::Verbose);
                }
            }
        } else if (rowGiven && columnGiven) {
            const QString rowHTML = rows.rowAt(row);
            if (!rowHTML.isNull()) {
                result = elementAt(cellsOf(rowHTML), column);
                if (result.isNull())
                    Console::log(
                        "BoxProcessorObject", "doSubprocessTableReturningString", Console::Warning,
                        cocoaFormat(QStringLiteral("Requested COL out of range, ignoring."), {}));
            }
        } else if (rowGiven) {
            result = rows.rowAt(row);
        } else if (columnGiven) {
            // A column is as long as the table: measured first, so the text is made once
            // at its size rather than grown by copies.
            const QString open = QStringLiteral("<TABLE>\n");
            const QString close = QStringLiteral("</TABLE>\n");
            const QString rowOpen = QStringLiteral("<TR>");
            const QString rowClose = QStringLiteral("</TR>\n");
            const auto cellAt = [&](qsizetype at) {
                return elementAt(cellsOf(rows.at(at)), column);
            };
            qsizetype length = open.size() + close.size();
            for (qsizetype at = 0; at < rows.count; ++at) {
                const QString cell = cellAt(at);
                if (!cell.isNull())
                    length += rowOpen.size() + cell.size() + rowClose.size();
            }
            result.reserve(length);
            result += open;
            for (qsizetype at = 0; at < rows.count; ++at) {
                const QString cell = cellAt(at);
                if (!cell.isNull())
                    result += rowOpen + cell + rowClose;
            }
            result += close;
        } else {
            Console::log(
                "BoxProcessorObject", "doSubprocessTableReturningString", Console::Debug,
                cocoaFormat(QStringLiteral("ExtractRowCol, but both not specified...should have "
                                           "been caught prior to this..."),
                            {}));
        }
    }

    if (result.isNull())
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):Table:Returning an empty (nil) value."),
                {box.title()}),
            LogPriority::Verbose);
    return result;
}

void logZeroResults(const BoxProcessorObject& box, qsizetype characters)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Processor Object (%@):WARNING:Table subprocessor returned zero "
                                   "results from %d characters of input."),
                    {box.title(), qint64(characters)}),
        LogPriority::Quiet);
}

// No row of the table has the column asked for.
void logColumnOutOfRange(const BoxProcessorObject& box, int column)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Processor Object (%@):Unable to extract column %d (out "
                                   "of range?)."),
                    {box.title(), column}),
        LogPriority::Quiet);
}

// The rows of cells of one table as the array mode reads them, from a list of lists or from
// a table of texts.
struct TableCells
{
    qsizetype rows;
    std::function<qsizetype(qsizetype row)> cellCount;
    std::function<QVariant(qsizetype row, qsizetype column)> cell;
    std::function<QVariant(qsizetype row)> row;
};

// What the row and column settings take from the cells of one table, into res.
void appendRowOrColumn(const BoxProcessorObject& box, const TableCells& cells, QVariantList& res)
{
    // Positions count from 0 in array mode.
    const int row = leadingInteger(box.tableSpecificRow());
    const int column = leadingInteger(box.tableSpecificCol());
    const bool rowGiven = !box.tableSpecificRow().isEmpty();
    const bool columnGiven = !box.tableSpecificCol().isEmpty();
    if (rowGiven && columnGiven) {
        if (row >= 0 && row < cells.rows) {
            const qsizetype count = cells.cellCount(row);
            if (column >= 0 && column < count)
                res.append(cells.cell(row, column));
            else
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Processor Object (%@):Table:Extract Row/Col:"
                                               "Requested Column Too High (Requested:%d / "
                                               "Total:%d), skipping."),
                                {box.title(), column, qint64(count)}),
                    LogPriority::Error);
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Processor Object (%@):Table:Extract Row/Col:Requested "
                                           "Row Too High (Requested:%d Total:%d), skipping."),
                            {box.title(), row, qint64(cells.rows)}),
                LogPriority::Error);
        }
    } else if (rowGiven) {
        if (row >= 0 && row < cells.rows)
            res.append(cells.row(row));
        else
            Console::log("BoxProcessorObject", "doSubprocessTableReturningArray:ExtractRow",
                         Console::Warning,
                         cocoaFormat(QStringLiteral("Requested ROW too high, skipping."), {}));
    } else if (columnGiven) {
        QVariantList extracted;
        for (qsizetype at = 0; column >= 0 && at < cells.rows; ++at) {
            if (cells.cellCount(at) > column)
                extracted << cells.cell(at, column);
        }
        if (!extracted.isEmpty())
            res.append(QVariant(extracted));
        else
            logColumnOutOfRange(box, column);
    } else {
        Console::log("BoxProcessorObject", "doSubprocessTableReturningArray", Console::Error,
                     cocoaFormat(QStringLiteral("Requested ExtractRowCol from All Tables as Array, "
                                                "but didn't specify row or column."),
                                 {}));
    }
}

void logArrayMade(const BoxProcessorObject& box, qsizetype rows)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Processor Object(%@):Table to Array:FINISH:Made array with %d "
                                   "rows."),
                    {box.title(), qint64(rows)}),
        LogPriority::Verbose);
}

// The tables of an input as tablesAsArrays reads them: the text of the table of an index,
// cut out of the input so that only the tables used are ever copied; whether it holds another
// table; and its rows, each TR element with its tags.
struct InputTables
{
    qsizetype count;
    std::function<QString(qsizetype table)> text;
    std::function<bool(qsizetype table)> holdsTables;
    std::function<TableRows(qsizetype table)> rows;
    qsizetype characters; // of the whole input
};

// The array-mode result over the tables of an input.
QVariantList tablesAsArrays(const BoxProcessorObject& box, TextProcessor& tp,
                            const InputTables& tables)
{
    const int wanted = leadingInteger(box.tableSpecific());
    // Positions count from 0 in array mode.
    const int row = leadingInteger(box.tableSpecificRow());
    const int column = leadingInteger(box.tableSpecificCol());
    const bool rowGiven = !box.tableSpecificRow().isEmpty();
    const bool columnGiven = !box.tableSpecificCol().isEmpty();
    QVariantList res;

    for (qsizetype index = 0; index < tables.count; ++index) {
        if (!box.tableExtractAll() && index + 1 != wanted)
            continue;

        if (box.tableMakeHTMLIntoArray()) {
            const QVariantList cells = tp.htmlTableToArray(tables.text(index));
            logArrayMade(box, cells.size());
            if (!box.tableExtractRowCol()) {
                if (box.tableExtractAll())
                    res.append(QVariant(cells));
                else
                    res.append(cells);
            } else {
                appendRowOrColumn(box,
                                  {cells.size(),
                                   [&](qsizetype at) { return cells.at(at).toList().size(); },
                                   [&](qsizetype at, qsizetype column) {
                                       return cells.at(at).toList().at(column);
                                   },
                                   [&](qsizetype at) { return cells.at(at); }},
                                  res);
            }
        } else if (!box.tableExtractRowCol()) {
            res.append(tables.text(index));
        } else if (!tables.holdsTables(index)) {
            const TableRows rows = tables.rows(index);
            if (rowGiven && columnGiven) {
                if (row >= 0 && row < rows.count) {
                    const QVariantList rowCells = tp.doStackParseThisTagInThisHTMLOmittingTheTag(
                        QStringLiteral("TD"), rows.at(row), false);
                    if (column >= 0 && column < rowCells.size())
                        res.append(rowCells.at(column));
                    else
                        LogMessageSender::sendLogMessageWithPriority(
                            cocoaFormat(
                                QStringLiteral("Processor Object (%@):Table:Requested Column Out "
                                               "of Range (Requested:%d Count:%d)"),
                                {box.title(), column, qint64(rowCells.size())}),
                            LogPriority::Quiet);
                } else {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Processor Object (%@):Table:Requested Row Out of "
                                           "Range (Requested:%d Count:%d)"),
                            {box.title(), row, qint64(rows.count)}),
                        LogPriority::Quiet);
                }
            } else if (rowGiven) {
                if (row >= 0 && row < rows.count)
                    res.append(rows.at(row));
                else
                    Console::log(
                        "BoxProcessorObject", "doSubprocessTableReturningArray",
                        cocoaFormat(QStringLiteral(
                                        "HTML-ROW:WARNING:Requested ROW Out Of Range, ignored..."),
                                    {}));
            } else if (columnGiven) {
                Console::log(
                    "BoxProcessorObject", "doSubprocessTableReturningArray:VAZ", Console::Warning,
                    cocoaFormat(
                        QStringLiteral("Can't extract column from HTML Table as HTML (yet)"), {}));
            } else {
                Console::log(
                    "BoxProcessorObject", "doSubprocessTableReturningArray", Console::Error,
                    cocoaFormat(QStringLiteral("Requested ExtractRowCol from All Tables as HTML, "
                                               "but didn't specify row or column."),
                                {}));
            }
        }
    }

    if (res.isEmpty())
        logZeroResults(box, tables.characters);
    return res;
}

// A column of every row of the table, as appendRowOrColumn gives it (one list of its cells)
// and with its log lines, but as one more row of texts in cells: a column is as long as the
// table, and a QVariant and a QString per cell cost several times its text. Room is taken for
// it when `sized`, else the buffers grow as they go.
void appendColumnAsRow(const BoxProcessorObject& box, const TextTable& rows, TextTable& cells,
                       bool sized)
{
    const int column = leadingInteger(box.tableSpecificCol());
    qsizetype texts = 0;
    qsizetype length = 0;
    for (qsizetype row = 0; column >= 0 && row < rows.size(); ++row) {
        if (rows.endText(row) - rows.firstText(row) > column) {
            ++texts;
            length +=
                rows.visitText(rows.firstText(row) + column, [](auto view) { return view.size(); });
        }
    }
    if (texts == 0) {
        logColumnOutOfRange(box, column);
        return;
    }
    if (sized)
        cells.reserve(texts, length, 1);
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows.endText(row) - rows.firstText(row) <= column)
            continue;
        const qsizetype text = rows.firstText(row) + column;
        if (rows.isLatin1()) {
            const QLatin1StringView latin1 = rows.latin1At(text);
            cells.appendLatin1(QByteArrayView(latin1.data(), latin1.size()));
        } else {
            cells.append(rows.utf16At(text));
        }
    }
    cells.endRow();
}

// Every table of the page as rows of cells, in one table of tables. As lists of lists of
// strings the cells of a page took nine times the page.
QVariant tablesAsTables(const BoxProcessorObject& box, TextProcessor& tp, const PageText& page,
                        const std::vector<TextRange>& tables)
{
    if (tables.empty()) {
        logZeroResults(box, page.textLength());
        return QVariant(QVariantList());
    }
    // Sized for every table at once: grown table by table, the buffers would move each time.
    TextProcessor::TableSize all;
    for (const TextRange& table : tables) {
        if (const std::optional<TextProcessor::TableSize> size = tp.htmlTableSize(page, table)) {
            all.texts += size->texts;
            all.characters += size->characters;
            all.rows += size->rows;
        }
    }
    TextTable cells(TextTable::Shape::Tables);
    cells.reserve(all.texts, all.characters, all.rows, qsizetype(tables.size()));
    for (const TextRange& table : tables) {
        const qsizetype rowsBefore = cells.rowCount();
        if (!tp.appendHTMLTableRows(page, table, cells)) {
            // A table holding another one is read from its text, as a text input is.
            const QVariantList rows = tp.htmlTableToArray(page.text(table.location, table.length));
            for (const QVariant& row : rows) {
                for (const QVariant& cell : row.toList())
                    cells.append(cell.toString());
                cells.endRow();
            }
        }
        cells.endTable();
        logArrayMade(box, cells.rowCount() - rowsBefore);
    }
    return QVariant::fromValue(cells);
}

// What the row and column settings take in array mode from every table of a page, or the one
// asked for: each table cut from the page's bytes into one table of texts in turn, and only
// what is taken made strings of their own (a column as one more table of texts). Nothing when
// a table holds another one.
std::optional<QVariant> partsOfPageTables(const BoxProcessorObject& box, TextProcessor& tp,
                                          const PageText& page, std::span<const TextRange> tables)
{
    if (std::any_of(tables.begin(), tables.end(),
                    [&](const TextRange& table) { return tp.htmlTableHoldsTables(page, table); }))
        return std::nullopt;
    const bool columnOnly = box.tableSpecificRow().isEmpty() && !box.tableSpecificCol().isEmpty();
    const auto textsOf = [](const TextTable& rows, qsizetype row) {
        QVariantList texts;
        for (qsizetype text = rows.firstText(row); text < rows.endText(row); ++text)
            texts << rows.textAt(text);
        return QVariant(texts);
    };
    QVariantList res;
    TextTable columns(TextTable::Shape::Rows);
    for (const TextRange& table : tables) {
        TextTable rows(TextTable::Shape::Rows);
        tp.htmlTableToTable(page, table, rows);
        logArrayMade(box, rows.size());
        if (columnOnly) {
            appendColumnAsRow(box, rows, columns, tables.size() == 1);
            continue;
        }
        appendRowOrColumn(box,
                          {rows.size(),
                           [&](qsizetype row) { return rows.endText(row) - rows.firstText(row); },
                           [&](qsizetype row, qsizetype column) {
                               return QVariant(rows.textAt(rows.firstText(row) + column));
                           },
                           [&](qsizetype row) { return textsOf(rows, row); }},
                          res);
    }
    if (columnOnly ? columns.isEmpty() : res.isEmpty()) {
        logZeroResults(box, page.textLength());
        return QVariant(QVariantList());
    }
    return columnOnly ? QVariant::fromValue(columns) : QVariant(res);
}

// The array-mode result of a page for the settings whose work is as large as the page, every
// table as markup or as rows of cells, or the one table as rows of cells, or a row or a
// column of every table or of the one: cut straight from the page's bytes into tables of
// texts. Nothing for the other settings, which keep a few pieces.
std::optional<QVariant> pageTablesAsTable(const BoxProcessorObject& box, TextProcessor& tp,
                                          const PageText& page,
                                          const std::vector<TextRange>& tables)
{
    if (box.tableExtractAll() && !box.tableMakeHTMLIntoArray()) {
        if (box.tableExtractRowCol())
            return std::nullopt;
        qsizetype bytes = 0;
        for (const TextRange& table : tables)
            bytes += table.length;
        TextTable markup;
        markup.reserve(qsizetype(tables.size()), bytes);
        for (const TextRange& table : tables)
            page.appendTextTo(markup, table.location, table.length);
        if (markup.isEmpty()) {
            logZeroResults(box, page.textLength());
            return QVariant(QVariantList());
        }
        return QVariant::fromValue(markup);
    }
    if (!box.tableMakeHTMLIntoArray())
        return std::nullopt;
    if (box.tableExtractAll())
        return box.tableExtractRowCol() ? partsOfPageTables(box, tp, page, tables)
                                        : tablesAsTables(box, tp, page, tables);
    const qsizetype index = qsizetype(leadingInteger(box.tableSpecific())) - 1;
    const bool found = index >= 0 && index < qsizetype(tables.size());
    if (box.tableExtractRowCol()) {
        return partsOfPageTables(box, tp, page,
                                 found ? std::span(tables).subspan(size_t(index), 1)
                                       : std::span<const TextRange>());
    }
    TextTable rows(TextTable::Shape::Rows);
    if (found) {
        if (!tp.htmlTableToTable(page, tables[size_t(index)], rows))
            return std::nullopt;
        logArrayMade(box, rows.size());
    }
    if (rows.isEmpty()) {
        logZeroResults(box, page.textLength());
        return QVariant(QVariantList());
    }
    return QVariant::fromValue(rows);
}

// The rows of a table of the page, each TR element with its tags, each decoded when it is
// used: the table as one text and a text per row took six times the page.
TableRows rowsOfPageTable(TextProcessor& tp, const PageText& page, TextRange range)
{
    const PageText tableBytes(
        QByteArray::fromRawData(page.bytes().constData() + range.location, range.length),
        PageText::Reading::Latin1);
    std::vector<TextRange> rows =
        tp.doStackParseRangesOfThisTagInThisPage(QStringLiteral("TR"), tableBytes);
    const bool nested = tp.htmlTableHoldsTables(page, range);
    const qsizetype count = qsizetype(rows.size());
    return TableRows{nested, count, [&page, range, rows = std::move(rows)](qsizetype row) {
                         const TextRange& r = rows[size_t(row)];
                         return page.text(range.location + r.location, r.length);
                     }};
}

// The result for a page (raw bytes, or a text held as its Latin-1 bytes) read a byte per
// character; only the tables used are decoded. Invalid when string mode finds nothing.
QVariant pageResult(BoxProcessorObject& box, bool stringMode, const QByteArray& bytes)
{
    const PageText page(bytes, PageText::Reading::Latin1);
    TextProcessor tp;
    if (stringMode) {
        const std::vector<TextRange> tables = tp.doParseHTMLTableRanges(page);
        const qsizetype index = qsizetype(leadingInteger(box.tableSpecific())) - 1;
        const bool found = index >= 0 && index < qsizetype(tables.size());
        // A row or a column is cut from the table's rows found in the page's bytes.
        const bool part = found && box.tableExtractRowCol();
        const QString table = found && !part
            ? page.text(tables[size_t(index)].location, tables[size_t(index)].length)
            : found ? QStringLiteral("")
                    : QString();
        const auto rowsInPage = [&] { return rowsOfPageTable(tp, page, tables[size_t(index)]); };
        const QString result =
            part ? tableStringOf(box, tp, table, rowsInPage) : tableStringOf(box, tp, table);
        return result.isNull() ? QVariant() : QVariant(result);
    }
    const std::vector<TextRange> tables =
        tp.doStackParseRangesOfThisTagInThisPage(QStringLiteral("table"), page);
    if (std::optional<QVariant> table = pageTablesAsTable(box, tp, page, tables))
        return *table;
    return QVariant(tablesAsArrays(
        box, tp,
        {qsizetype(tables.size()),
         [&](qsizetype i) {
             return page.text(tables[size_t(i)].location, tables[size_t(i)].length);
         },
         [&](qsizetype i) { return tp.htmlTableHoldsTables(page, tables[size_t(i)]); },
         [&](qsizetype i) { return rowsOfPageTable(tp, page, tables[size_t(i)]); },
         page.textLength()}));
}

} // namespace

QString TableWorker::tableAsString(BoxProcessorObject& box, const QString& html)
{
    TextProcessor tp;
    const QVariantList tables = tp.doParseHTMLTables(html);
    return tableStringOf(box, tp,
                         elementAt(tables, qsizetype(leadingInteger(box.tableSpecific())) - 1));
}

QVariantList TableWorker::tableAsArray(BoxProcessorObject& box, const QString& html)
{
    TextProcessor tp;
    const std::vector<TextRange> tables =
        tp.doStackParseRangesOfThisTagInThisHTML(QStringLiteral("table"), html);
    const auto tableAt = [&](qsizetype i) {
        return html.mid(tables[size_t(i)].location, tables[size_t(i)].length);
    };
    return tablesAsArrays(
        box, tp,
        {qsizetype(tables.size()), tableAt,
         [&](qsizetype i) {
             return tp.doSubstr_CountInString(QStringLiteral("<table"), tableAt(i)) >= 2;
         },
         [&](qsizetype i) { return rowsOfTable(tp, tableAt(i)); }, html.size()});
}

QVariantList TableWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    const bool stringMode = usesStringMode(box);
    if (input.isEmpty())
        return input;

    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = dataObjectOrReport(
            element, "doSubprocessTable", QStringLiteral("UNKNOWN dataElement class:%@"));
        if (!d)
            continue;
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        // A text held as its Latin-1 bytes is worked on as those, never widened whole.
        const QByteArray latin1 = d->latin1TextPayload();
        const QVariant payload = latin1.isNull() ? d->boxDataObject() : QVariant();

        if (!latin1.isNull()) {
            const QVariant result = pageResult(box, stringMode, latin1);
            if (result.isValid())
                n->setBoxDataObject(result);
        } else if (isRawBytes(payload)) {
            n->setBoxDataObject(pageResult(box, stringMode, payload.toByteArray()));
        } else if (isString(payload)) {
            if (stringMode) {
                const QString result = tableAsString(box, payload.toString());
                if (!result.isNull())
                    n->setBoxDataObject(result);
            } else {
                n->setBoxDataObject(QVariant(tableAsArray(box, payload.toString())));
            }
        } else if (isArray(payload)) {
            QVariantList results;
            for (const QVariant& item : payload.toList()) {
                if (isString(item)) {
                    if (!stringMode) {
                        results.append(QVariant(tableAsArray(box, item.toString())));
                        continue;
                    }
                    const QString result = tableAsString(box, item.toString());
                    if (result.isNull())
                        Console::log(
                            "BoxProcessorObject", "doSubprocessTable", Console::Warning,
                            cocoaFormat(
                                QStringLiteral("doSubprocessTableReturningString returned NIL"),
                                {}));
                    else
                        results.append(result);
                } else if (isArray(item)) {
                    const QVariantList cells = item.toList();
                    QVariantList row;
                    if (!allStrings(cells)) {
                        Console::log(
                            "BoxProcessorObject", "doSubprocessTable", Console::Error,
                            cocoaFormat(
                                QStringLiteral(
                                    "VAZ:Can't process array greater than 2-D at this time..."),
                                {}));
                    } else if (!stringMode) {
                        Console::log(
                            "BoxProcessorObject", "doSubprocessTable", Console::Error,
                            cocoaFormat(QStringLiteral("VAZ:Can't Process a 2-D array's elements "
                                                       "into additional arrays..."),
                                        {}));
                    } else {
                        for (const QVariant& cell : cells) {
                            const QString result = tableAsString(box, cell.toString());
                            if (result.isNull())
                                Console::log(
                                    "BoxProcessorObejct", "doSubprocessTable", Console::Warning,
                                    cocoaFormat(
                                        QStringLiteral(
                                            "doSubprocessTableReturningString returned nil"),
                                        {}));
                            else
                                row.append(result);
                        }
                    }
                    results.append(QVariant(row));
                } else {
                    Console::log("BoxProcessorObject", "doSubprocessTable", Console::Error,
                                 cocoaFormat(QStringLiteral("UNKNOWN subdataElement class:%@"),
                                             {ValueDescription::className(item)}));
                }
            }
            n->setBoxDataObject(QVariant(results));
        } else {
            Console::log("BoxProcessorObject", "doSubprocessTable", Console::Error,
                         cocoaFormat(QStringLiteral("UNKNOWN dataElement class:%@"),
                                     {ValueDescription::className(payload)}));
        }
        output.append(BoxDataObj::toVariant(n));
    }
    return output;
}
