#pragma once

#include <QAbstractTableModel>
#include <QVariantList>

// The SOAP source's call parameters under edit: rows of {"name", "value"} dictionaries in the
// columns "name" and "value". The list belongs to the sheet, which hands it to the copy at OK.
class SoapParametersTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    SoapParametersTableModel(QVariantList& parameters, QObject* parent = nullptr);

    // Reads the list again after it changed beside the table.
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVariantList& m_parameters;
};
