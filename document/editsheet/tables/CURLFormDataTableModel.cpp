/*
 * Shows and edits the form data of a source box as a table of two columns. Each row is itself a
 * list, with the Args text at index 0 and the Values text at index 1. Nothing is cached: each call
 * fetches the rows from the copy under edit, and an edit sets the whole list back. Without a copy
 * the table is empty and edits are dropped.
 */
#include "document/editsheet/tables/CURLFormDataTableModel.h"

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/Console.h"

namespace {
// These names both create the columns and identify them in partOfColumn, so the two uses must
// agree.
const QString ArgsColumn = QStringLiteral("Args");
const QString ValuesColumn = QStringLiteral("Values");

// Gives the index within a row's list, or -1 for an unknown column, which both callers must test
// before indexing.
int partOfColumn(const QString& column)
{
    return column == ArgsColumn ? 0 : column == ValuesColumn ? 1 : -1;
}
} // namespace

CURLFormDataTableModel::CURLFormDataTableModel(QObject* parent)
    : EditSheetTableModel({ArgsColumn, ValuesColumn}, parent)
{
}

int CURLFormDataTableModel::listCount() const
{
    const auto box = copyAs<BoxSourceObject>();
    return box ? int(box->sourceCURLFormData().size()) : 0;
}

QVariant CURLFormDataTableModel::cellText(int row, const QString& column) const
{
    const auto box = copyAs<BoxSourceObject>();
    if (!box)
        return {};
    const QVariantList rows = box->sourceCURLFormData();
    // A row past the end of the current list gives an empty cell.
    if (row >= rows.size())
        return {};
    const int part = partOfColumn(column);
    if (part < 0) {
        Console::log(
            "WKLEditWindowController", "tableView:objectValueForTableColumn", Console::Debug,
            QStringLiteral("ERROR: WKLEditSourceTypeCURLFormDataTable UNKNOWN column:") + column);
        Console::log("WKLEditWindowController", "tableView:objectValueForTableColumn",
                     Console::Debug,
                     QStringLiteral("WARNING:WKLEditSourceTypeCURLFormDataTable returning:NIL!"));
        return {};
    }
    // value, unlike at, accepts an index past the end, so a row with fewer than two parts shows an
    // empty cell.
    return rows.at(row).toList().value(part);
}

void CURLFormDataTableModel::setCellText(int row, const QString& column, const QString& text)
{
    const auto box = copyAs<BoxSourceObject>();
    if (!box)
        return;
    QVariantList rows = box->sourceCURLFormData();
    if (row >= rows.size())
        return;
    const int part = partOfColumn(column);
    if (part < 0) {
        Console::log("WKLEditWindowController", "tableView:setObjectValue", Console::Error,
                     QStringLiteral("WKLEditSourceTypeCURLFormDataTable unknown column:") + column);
        return;
    }
    QVariantList pair = rows.at(row).toList();
    // A new row may hold no parts yet. Typing "x" under Values in an empty row needs index 1, so
    // two empty strings are appended and the result is "", "x".
    while (pair.size() <= part)
        pair.append(QString());
    pair[part] = text;
    rows[row] = pair;
    // pair and rows are local copies, so the edit reaches the box only through this call.
    box->setSourceCURLFormData(rows);
}
