/*
 * Ties the sheet's OK button to the lifetime of a cell editor: making one disables the button and
 * destroying it enables the button again.
 */
#include "document/editsheet/tables/CellEditOKDelegate.h"

#include "document/editsheet/EditSheet.h"

CellEditOKDelegate::CellEditOKDelegate(EditSheet& sheet, QObject* parent)
    : FullLengthItemDelegate(parent), m_sheet(sheet)
{
}

QWidget* CellEditOKDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = FullLengthItemDelegate::createEditor(parent, option, index);
    // Without an editor there is nothing to destroy later, so OK would stay disabled.
    if (editor)
        m_sheet.setOKEnabled(false);
    return editor;
}

void CellEditOKDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::destroyEditor(editor, index);
    m_sheet.setOKEnabled(true);
}
