/*
 * Adapts a result window's controller to Qt's table views without copying any cells. Only the
 * column count is held here; row counts and cell values are fetched from the controller on demand,
 * with the table pointer saying which view is asking.
 */
#include "document/resultwindows/ResultTableModel.h"

#include "document/resultwindows/ResultsWindowController.h"

ResultTableModel::ResultTableModel(const ResultsWindowController& controller, int columns)
    : m_controller(controller), m_columns(columns)
{
}

void ResultTableModel::setColumns(int columns)
{
    // The full reset also makes the view ask for the row count again, which matters when the
    // controller's array has changed.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_controller.numberOfRowsInTableView(m_table);
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return m_controller.tableViewObjectValueForTableColumnRow(m_table, index.column(), index.row());
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Columns carry no identifier; they are known by their position.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}
