#pragma once

#include <QAbstractTableModel>
#include <QDialog>

class MyDocument;
class QPushButton;
class QTableView;

// The rows of the presets table: one title per preset, in the dictionary's order; rows
// cannot be edited in place.
class PresetsTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reloadData();
};

// The sheet that lists the user's presets and deletes them: a table of titles, a delete
// button enabled while there is a preset, and a done button.
class PresetsSheet : public QDialog
{
    Q_OBJECT
public:
    PresetsSheet(MyDocument* document, QWidget* window);

    QTableView* presetsTableView() const { return m_presetsTableView; }
    QPushButton* presetsDeleteButton() const { return m_presetsDeleteButton; }
    QPushButton* presetsDoneButton() const { return m_presetsDoneButton; }
    void reloadData();

private:
    void doHandleDeletePresetRequest();

    MyDocument* m_document;
    PresetsTableModel* m_model;
    QTableView* m_presetsTableView;
    QPushButton* m_presetsDeleteButton;
    QPushButton* m_presetsDoneButton;
};
