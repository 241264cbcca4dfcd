#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include "tests/support/widgets/FakeEditSheet.h"

// Reaching the controls of a kind's panels by object name, as the user would set them.
namespace PanelTesting {

template <class Control = QWidget>
Control* control(const FakeEditSheet& sheet, const QString& view, const QString& name)
{
    QWidget* panel = sheet.panel(view);
    EXPECT_TRUE(panel) << view.toStdString();
    if (!panel)
        return nullptr;
    auto* found = panel->findChild<Control*>(name);
    EXPECT_TRUE(found) << view.toStdString() << ": " << name.toStdString();
    return found;
}

// The cells of a radio or checkbox group, in row order.
inline QList<QAbstractButton*> cells(QWidget* group)
{
    return group->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
}

inline int checkedRow(QWidget* group)
{
    const QList<QAbstractButton*> all = cells(group);
    for (int row = 0; row < all.size(); ++row) {
        if (all.at(row)->isChecked())
            return row;
    }
    return -1;
}

// Sets a control as typing or clicking would: a text for a field or text view, a boolean
// for a checkbox, a position for a pop-up, a row for a radio group.
inline void setControl(QWidget* widget, const QVariant& value)
{
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        field->setText(value.toString());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        text->setPlainText(value.toString());
    } else if (auto* checkbox = qobject_cast<QCheckBox*>(widget)) {
        checkbox->setChecked(value.toBool());
    } else if (auto* popUp = qobject_cast<QComboBox*>(widget)) {
        popUp->setCurrentIndex(value.toInt());
    } else if (!cells(widget).isEmpty()) {
        cells(widget).at(value.toInt())->setChecked(true);
    } else {
        ADD_FAILURE() << "no way to set " << widget->objectName().toStdString();
    }
}

} // namespace PanelTesting
