#pragma once

#include <QAbstractTableModel>

class QTableView;
class ResultsWindowController;

// The data of one of a result window's tables, answered by the controller cell by cell, so a
// table of any size costs no more than the rows on screen.
class ResultTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ResultTableModel(const ResultsWindowController& controller, int columns);
    // The table the model answers for (the controller tells its tables apart by it).
    void setTable(const QTableView* table) { m_table = table; }
    void setColumns(int columns);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const ResultsWindowController& m_controller;
    const QTableView* m_table = nullptr;
    int m_columns;
};
