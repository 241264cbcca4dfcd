#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <memory>

#include "engine/BoxBaseObj.h"

// The base of the edit sheet's tables: each shows one list of the box under edit and reads
// it afresh whenever the view asks, so the table holds no state of its own. The box is held
// weakly (the sheet owns its copy); with no box the table is empty.
class EditSheetTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The identifiers of the columns, also shown as their titles.
    explicit EditSheetTableModel(const QStringList& columnIdentifiers, QObject* parent = nullptr);

    // The copy under edit; none between edits. Resets the table.
    void setObjectToEdit(const BoxPtr& copy);
    BoxPtr objectToEdit() const { return m_objectToEdit.lock(); }
    // Reads the list again after it changed beside the table ("+", "-", a panel's fill).
    void reload();

    QString columnIdentifier(int column) const { return m_columnIdentifiers.value(column); }
    // One cell by column identifier; a row outside the list gets the table's own rule (a
    // stale editor, or a row the "+" button has not added to the list yet).
    QVariant objectValueForTableColumnRow(const QString& column, int row) const;
    void setObjectValueForTableColumnRow(const QString& text, const QString& column, int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    // The copy under edit as the kind of box the table serves, or none.
    template <class Box>
    std::shared_ptr<Box> copyAs() const
    {
        return std::dynamic_pointer_cast<Box>(objectToEdit());
    }
    // The length of the shown list.
    virtual int listCount() const = 0;
    // The text of one cell, or an invalid value for an empty cell.
    virtual QVariant cellText(int row, const QString& column) const = 0;
    // Writes an edited cell into the list by the table's own rule.
    virtual void setCellText(int row, const QString& column, const QString& text) = 0;
    virtual bool cellsEditable() const { return true; }

private:
    QStringList m_columnIdentifiers;
    std::weak_ptr<BoxBaseObj> m_objectToEdit;
};
