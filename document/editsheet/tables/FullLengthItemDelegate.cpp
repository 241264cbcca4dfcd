/*
 * Lifts the length limits as soon as the stock editor exists, before the view fills it, so a long
 * stored text is not cut either.
 */
#include "document/editsheet/tables/FullLengthItemDelegate.h"

#include "document/editsheet/FullLengthFields.h"

QWidget* FullLengthItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    FullLengthFields::liftLengthLimits(editor);
    return editor;
}
