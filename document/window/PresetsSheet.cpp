/*
 * Shows the toolbar presets in a one-column table and lets the user delete one at a time. The
 * model holds no rows of its own but reads ToolbarPresets whenever the view asks. A deletion goes
 * through the document, after which the sheet resets the model and updates its Delete button.
 */
#include "document/window/PresetsSheet.h"

#include "document/MyDocument.h"
#include "document/ToolbarPresets.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

int PresetsTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat table, and rows have no children.
    return parent.isValid() ? 0 : ToolbarPresets::count();
}

int PresetsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant PresetsTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const QString title = ToolbarPresets::titleAtRow(index.row());
    // A null title gives an empty cell, while a title that is merely empty is still returned as
    // text.
    return title.isNull() ? QVariant() : QVariant(title);
}

Qt::ItemFlags PresetsTableModel::flags(const QModelIndex& index) const
{
    return QAbstractTableModel::flags(index) & ~Qt::ItemIsEditable;
}

void PresetsTableModel::reloadData()
{
    // Nothing happens between the two calls because the rows live in ToolbarPresets and have
    // already changed. The reset makes the view read the count and titles afresh, and it also
    // clears the selection.
    beginResetModel();
    endResetModel();
}

PresetsSheet::PresetsSheet(MyDocument* document, QWidget* window)
    : QDialog(window), m_document(document), m_model(new PresetsTableModel(this)),
      m_presetsTableView(new QTableView(this)),
      m_presetsDeleteButton(new QPushButton(tr("Delete"), this)),
      m_presetsDoneButton(new QPushButton(tr("Done"), this))
{
    setObjectName(QStringLiteral("presetsEditWindow"));
    setWindowModality(Qt::WindowModal);
    m_presetsTableView->setObjectName(QStringLiteral("presetsTableView"));
    m_presetsDeleteButton->setObjectName(QStringLiteral("presetsDeleteButton"));
    m_presetsDoneButton->setObjectName(QStringLiteral("presetsDoneButton"));
    m_presetsTableView->setModel(m_model);
    m_presetsTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_presetsTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_presetsTableView->horizontalHeader()->hide();
    m_presetsTableView->horizontalHeader()->setStretchLastSection(true);
    m_presetsTableView->verticalHeader()->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_presetsDeleteButton);
    buttons->addStretch();
    buttons->addWidget(m_presetsDoneButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_presetsTableView);
    layout->addLayout(buttons);
    // Return presses Done unless another button has the focus.
    m_presetsDoneButton->setDefault(true);

    connect(m_presetsDeleteButton, &QPushButton::clicked, this,
            &PresetsSheet::doHandleDeletePresetRequest);
    // However the sheet ends, the document refreshes its status line (the window listens).
    connect(m_presetsDoneButton, &QPushButton::clicked, this, &QDialog::accept);
    reloadData();
}

void PresetsSheet::reloadData()
{
    m_model->reloadData();
    // With no presets left there is nothing to delete, so the button is disabled.
    m_presetsDeleteButton->setEnabled(ToolbarPresets::count() > 0);
}

void PresetsSheet::doHandleDeletePresetRequest()
{
    const QModelIndexList rows = m_presetsTableView->selectionModel()->selectedRows();
    // Single selection gives at most one row; -1 tells the document that none is selected.
    m_document->doHandleDeletePresetRequest(rows.isEmpty() ? -1 : rows.first().row());
    // Done whatever the document decided, so the table matches the stored presets again.
    reloadData();
}
