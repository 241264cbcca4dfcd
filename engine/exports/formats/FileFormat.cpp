// The file formats as one table: each row says what its files hold for each shape of data.
#include "engine/exports/formats/FileFormat.h"

#include <QStringList>

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/markup/TagMan.h"
#include "toolkit/text/DelimitedCell.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/text/TextTable.h"
#include "toolkit/xml/HtmlActiveContent.h"

namespace {

// The writer for single texts in every format except the feed. It leaves the text's own line ends
// as they are and does not use the chosen one.
QString asItCame(const QString& text, const FormatInput&)
{
    return text;
}

// An item that has no text form becomes an empty string and is not dropped, so the count and the
// positions stay the same.
QStringList texts(const QVariantList& list)
{
    QStringList items;
    for (const QVariant& item : list)
        items << item.toString();
    return items;
}

// ---- Plain text: one item or cell on each line ----

std::optional<QString> plainList(const QVariantList& list, const FormatInput& in)
{
    // The line end also closes the last item: "a" and "b" with LF give "a\nb\n". An empty list
    // gives a single line end.
    return texts(list).join(in.lineEnd) + in.lineEnd;
}

// The line end is passed both as cell and as row delimiter, which puts every cell on its own line.
// The last argument turns row numbering off.
std::optional<QString> plainTable(const QVariantList& table, const FormatInput& in)
{
    return TextProcessor::MDArrayToStringWithDelimiterAndReturnsNumberingRows(table, in.lineEnd,
                                                                              in.lineEnd, false);
}

// Rows for the combined file. Unlike plainTable(), this keeps a row on one line with tabs between
// its cells.
QString tabRows(const QVariantList& rows, const QString& lineEnd)
{
    return DelimitedCell::arrayText(rows, QStringLiteral("\t"), lineEnd);
}

// The counterpart of plainTable() for a table held as one buffer. It must pass the same
// delimiters, or the layout would depend on how the table happened to be stored.
ExportText plainTextTable(const TextTable& table, const QString& lineEnd)
{
    return ExportText::ofTable(table, lineEnd, lineEnd, false);
}

// ---- Comma-separated values ----

std::optional<QString> csvList(const QVariantList& list, const FormatInput& in)
{
    // A list makes one record, not one line for each item. The items go through DelimitedCell
    // before the join, since afterwards a comma inside an item could not be told from a separator.
    QStringList items = texts(list);
    for (QString& item : items)
        item = DelimitedCell::written(item, u",");
    return items.join(u',') + in.lineEnd;
}

// Differs from csvList() in that each inner list is a record of its own; commaRows() uses the same
// layout for the combined file.
std::optional<QString> csvTable(const QVariantList& table, const FormatInput& in)
{
    return DelimitedCell::arrayText(table, QStringLiteral(","), in.lineEnd);
}

QString commaRows(const QVariantList& rows, const QString& lineEnd)
{
    return DelimitedCell::arrayText(rows, QStringLiteral(","), lineEnd);
}

ExportText csvTextTable(const TextTable& table, const QString& lineEnd)
{
    return ExportText::ofTable(table, QStringLiteral(","), lineEnd, true);
}

// ---- HTML tables ----

// Cells are written as markup, so that users may build tables of links and emphasis; but
// downloaded text must not become a script in the user's browser.
QVariantList inertCells(const QVariantList& cells)
{
    // Builds a new list of the same length and order. A cell that is itself a list is handled by
    // calling this again, so one function serves lists and tables. Every HTML writer below has to
    // pass its data through it before making the markup.
    QVariantList inert;
    inert.reserve(cells.size());
    for (const QVariant& cell : cells) {
        if (cell.typeId() == QMetaType::QString)
            inert << HtmlActiveContent::inert(cell.toString());
        else if (cell.typeId() == QMetaType::QVariantList)
            inert << QVariant(inertCells(cell.toList()));
        else
            inert << cell;
    }
    return inert;
}

std::optional<QString> htmlList(const QVariantList& list, const FormatInput&)
{
    return TextProcessor().arrayToHTMLTableWithTableAttributes(inertCells(list), QString());
}

std::optional<QString> htmlTable(const QVariantList& table, const FormatInput&)
{
    return TextProcessor().arrayToHTMLTableWithTableAttributesNumberingRows(inertCells(table),
                                                                            QString(), false);
}

// Each call returns a complete table, so the combined file holds one table for each source. The
// chosen line end plays no part in markup.
QString htmlRows(const QVariantList& rows, const QString&)
{
    return TextProcessor().arrayToHTMLTableWithTableAttributes(inertCells(rows), QString());
}

// ---- XML-tagged arrays ----

std::optional<QString> xmlList(const QVariantList& list, const FormatInput&)
{
    // The tags separate the items, so neither XML writer uses the line end from the input.
    return TagMan::tag1DArrayOfStrings(list);
}

std::optional<QString> xmlTable(const QVariantList& table, const FormatInput&)
{
    return TagMan::tag2DArrayOfStrings(table);
}

// ---- RSS 2.0 feeds ----

QString feedText(const QString& text, const FormatInput& in)
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Export Object (%@):Single File, RDF Format, %d items."),
                    {in.boxTitle, 1}),
        LogPriority::Verbose);
    return TagMan::rssFromArrayWithChannelInfo(QVariantList{text}, in.channel());
}

std::optional<QString> feedList(const QVariantList& list, const FormatInput& in)
{
    return TagMan::rssFromArrayWithChannelInfo(list, in.channel());
}

// A feed has a flat list of items, so a table is refused: the reason goes to the console and
// nullopt tells the caller that there is nothing to write.
std::optional<QString> feedTable(const QVariantList&, const FormatInput&)
{
    Console::log("BoxExportObject", "handleExportFileMethod", Console::Error,
                 QStringLiteral(" RSS EXPORT UNHANDLED (for 2D array)"));
    return std::nullopt;
}

// ---- An extension the table does not know ----

std::optional<QString> unknownList(const QVariantList&, const FormatInput&)
{
    Console::log("BoxExportObject", "handleExportFileMethod", Console::Error,
                 QStringLiteral(" Unknown Export Extension String when exporting 1D array"));
    return std::nullopt;
}

std::optional<QString> unknownTable(const QVariantList&, const FormatInput&)
{
    Console::log("BoxExportObject", "handleExportFileMethod", Console::Error,
                 QStringLiteral(" Unknown Export Extension String when exporting 2D array"));
    return std::nullopt;
}

// Extension and title are separate because a file without an extension still needs a readable name
// in the menu.
FileFormat plain(const QString& extension, const QString& title)
{
    return {extension, title, asItCame, plainList, plainTable, tabRows, plainTextTable};
}

// The buffer writer stays null, so a table held in a buffer is written as a list and passes
// through inertCells(). The closing false and true mean that it is no feed and that its header
// rule is markup.
FileFormat html(const QString& extension,
                QString (*combinedRows)(const QVariantList&, const QString&))
{
    return {extension,    extension, asItCame, htmlList, htmlTable,
            combinedRows, nullptr,   false,    true};
}

} // namespace

const QList<FileFormat>& FileFormat::all()
{
    // The HTML form of ".htm" and the XML form write no combined file.
    static const QList<FileFormat> formats = {
        plain(QStringLiteral(""), QStringLiteral("(none)")),
        plain(QStringLiteral(".txt"), QStringLiteral(".txt")),
        html(QStringLiteral(".html"), htmlRows),
        html(QStringLiteral(".htm"), nullptr),
        {QStringLiteral(".xml"), QStringLiteral(".xml"), asItCame, xmlList, xmlTable},
        {QStringLiteral(".csv"), QStringLiteral(".csv"), asItCame, csvList, csvTable, commaRows,
         csvTextTable},
        {QStringLiteral(".rdf"), QStringLiteral(".rdf"), feedText, feedList, feedTable, nullptr,
         nullptr, true},
    };
    return formats;
}

// Searches the rows in order with an exact, case-sensitive comparison. For ".HTML" no row matches,
// so a text is written as it came while a list or table gives nullopt. The reference returned is
// to a static object and stays valid.
const FileFormat& FileFormat::of(const QString& extension)
{
    // The members left out keep their defaults, so an unknown extension writes no rows to a
    // combined file either.
    static const FileFormat unknown{QString(), QString(), asItCame, unknownList, unknownTable};
    for (const FileFormat& format : all()) {
        if (format.extension == extension)
            return format;
    }
    return unknown;
}
