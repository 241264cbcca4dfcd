#pragma once

#include <QAbstractItemModel>
#include <QVariantList>

#include "engine/results/BoxResultObject.h"

// The results outline of the edit sheet: one top-level row per run record of the box under
// edit, and under each the data items that arrived in that run. Columns "Result", "Date" and
// "Size"; nothing is editable. The model reads the records when it is reloaded.
class ResultsOutlineModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { ResultColumn = 0, DateColumn = 1, SizeColumn = 2 };

    // The records of the box under edit, or none (no copy, or not a results box).
    void setResults(const SharedWickleResultList& results);
    SharedWickleResultList results() const { return m_results; }
    // Reads the records and their items again.
    void reload();

    // A record (a QVariant holding WickleResultPtr) or one of its items; invalid for none.
    QVariant itemAt(const QModelIndex& index) const;
    // The data items of a run record: what each of its entries delivered (a data object, a
    // text or an array each), in order.
    static QVariantList itemsOfRecord(const WickleResultObject& record);
    static QString columnIdentifier(int column);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    SharedWickleResultList m_results;
    // Per record, its items as of the last reload.
    QList<WickleResultPtr> m_records;
    QList<QVariantList> m_items;
};
