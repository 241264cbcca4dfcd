/*
 * Turns Qt's table model calls into three hooks that each table fills in: listCount, cellText and
 * setCellText. Reads pass from data to cellText; edits pass from setData through
 * setObjectValueForTableColumnRow to setCellText, after which the view is told what changed. The
 * list is not cached here, so a change made outside these calls must be followed by reload.
 */
#include "document/editsheet/tables/EditSheetTableModel.h"

EditSheetTableModel::EditSheetTableModel(const QStringList& columnIdentifiers, QObject* parent)
    : QAbstractTableModel(parent), m_columnIdentifiers(columnIdentifiers)
{
}

void EditSheetTableModel::setObjectToEdit(const BoxPtr& copy)
{
    beginResetModel();
    m_objectToEdit = copy;
    endResetModel();
}

void EditSheetTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

int EditSheetTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : listCount();
}

int EditSheetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columnIdentifiers.size());
}

QVariant EditSheetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cellText(index.row(), columnIdentifier(index.column()));
}

bool EditSheetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !cellsEditable())
        return false;
    // An emptied cell's editor may answer a null text; the lists hold empty ones instead.
    const QString text = value.toString();
    setObjectValueForTableColumnRow(text.isNull() ? QStringLiteral("") : text,
                                    columnIdentifier(index.column()), index.row());
    return true;
}

QVariant EditSheetTableModel::objectValueForTableColumnRow(const QString& column, int row) const
{
    // Only negative rows stop here; a row past the end reaches cellText, which has to cope with
    // it.
    return row < 0 ? QVariant() : cellText(row, column);
}

void EditSheetTableModel::setObjectValueForTableColumnRow(const QString& text,
                                                          const QString& column, int row)
{
    if (row < 0 || !cellsEditable())
        return;
    // setCellText reports nothing back, so the counts tell what happened. With 3 rows, a write to
    // row 3 that appends gives 4 and resets the view; one that is ignored leaves 3 and signals
    // nothing.
    const int countBefore = listCount();
    setCellText(row, column, text);
    // A write may add a row; the view then reads the whole list again.
    if (listCount() != countBefore)
        reload();
    else if (row < countBefore)
        Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

QVariant EditSheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnIdentifier(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags EditSheetTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (cellsEditable())
        result |= Qt::ItemIsEditable;
    return result;
}
