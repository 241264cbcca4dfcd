#pragma once

#include "document/editsheet/tables/FullLengthItemDelegate.h"

class EditSheet;

// Keeps the sheet's OK button disabled while a cell of its table is being typed into, so OK
// never writes back a list without the text under edit.
class CellEditOKDelegate : public FullLengthItemDelegate
{
    Q_OBJECT
public:
    explicit CellEditOKDelegate(EditSheet& sheet, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

private:
    EditSheet& m_sheet;
};
