/*
 * Shows a list of name and value dictionaries as an editable two-column table. The model works on
 * its owner's list by reference, so setData() changes that list directly, and the list must
 * outlive the model. Changes made by the owner become visible through reload().
 */
#include "document/editsheet/source/SoapParametersTableModel.h"

#include <QVariantMap>

namespace {
// The position is the column number; the text serves both as dictionary key and as header title.
const QString Columns[] = {QStringLiteral("name"), QStringLiteral("value")};
}

SoapParametersTableModel::SoapParametersTableModel(QVariantList& parameters, QObject* parent)
    : QAbstractTableModel(parent), m_parameters(parameters)
{
}

void SoapParametersTableModel::reload()
{
    // A full reset, because the model is not told which rows changed.
    beginResetModel();
    endResetModel();
}

int SoapParametersTableModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_parameters.size());
}

int SoapParametersTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant SoapParametersTableModel::data(const QModelIndex& index, int role) const
{
    // The list can shrink before reload() is called, so an old index may point past its end.
    if (!index.isValid() || index.row() >= m_parameters.size()
        || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_parameters.at(index.row()).toMap().value(Columns[index.column()]);
}

bool SoapParametersTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_parameters.size() || role != Qt::EditRole)
        return false;
    // Editing one column keeps the other.
    QVariantMap parameter = m_parameters.at(index.row()).toMap();
    const QString text = value.toString();
    parameter.insert(Columns[index.column()], text.isNull() ? QStringLiteral("") : text);
    // toMap() gave a copy, so the edited row has to be put back into the list.
    m_parameters[index.row()] = parameter;
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant SoapParametersTableModel::headerData(int section, Qt::Orientation orientation,
                                              int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return Columns[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SoapParametersTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable
                           : Qt::NoItemFlags;
}
