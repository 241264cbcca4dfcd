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
    const int countBefore = listCount();
    setCellText(index.row(), columnIdentifier(index.column()), value.toString());
    // A write may append a row; the view then reads the whole list again.
    if (listCount() != countBefore)
        reload();
    else
        Q_EMIT dataChanged(this->index(index.row(), 0),
                           this->index(index.row(), columnCount() - 1));
    return true;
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
