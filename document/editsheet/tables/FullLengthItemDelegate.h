#pragma once

#include <QStyledItemDelegate>

// The delegate of the sheet's tables: a cell's editor keeps all of what is typed or pasted
// into it, where the default line edit would cut it at 32,767 characters.
class FullLengthItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
};
