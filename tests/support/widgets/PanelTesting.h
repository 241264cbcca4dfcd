#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QMap>
#include <QStringList>
#include <QVariantMap>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "document/editsheet/KindPanel.h"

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

// The settings of each listed subtype of the box, one entry per "subtype: key", so a
// comparison shows any setting that moved. The excluded keys are left out.
template <class Box>
QMap<QString, QVariant> settingsOfSubtypes(Box& box, const QStringList& subtypes,
                                           const QStringList& excludedKeys = {})
{
    const QString current = box.subtype();
    QMap<QString, QVariant> all;
    for (const QString& subtype : subtypes) {
        box.setSubtype(subtype);
        const QVariantMap settings = box.settings().value_or(QVariantMap());
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            if (!excludedKeys.contains(it.key()))
                all.insert(subtype + ": " + it.key(), it.value());
        }
    }
    box.setSubtype(current);
    return all;
}

// One value typed into one control of a subtype's panel and the field it must reach.
template <class Box>
struct TypedValue
{
    QString subtype;
    QString control;
    QVariant typed;
    std::function<QVariant(const Box&)> field;
    QVariant expected;
};

// The subtypes of a kind that have a panel, each with its view name.
using PanelViews = QList<std::pair<QString, QString>>;

inline QString viewOf(const PanelViews& views, const QString& subtype)
{
    for (const auto& [key, view] : views) {
        if (key == subtype)
            return view;
    }
    return {};
}

inline QStringList subtypesOf(const PanelViews& views)
{
    QStringList subtypes;
    for (const auto& [subtype, view] : views)
        subtypes << subtype;
    return subtypes;
}

// What the runners need of a kind.
template <class Box>
struct KindUnderTest
{
    FakeEditSheet& sheet;
    KindPanel& panel;
    Box& box;
    PanelViews views;
    // Sets every field to a value that differs from its default.
    std::function<void(Box&)> storeEverything;
    // All the runners compare, keyed "subtype: key" as settingsOfSubtypes gives them.
    std::function<QMap<QString, QVariant>(Box&)> settings;
};

// Each subtype's panel binds its controls to settings rows that a box of that subtype has,
// by key: a control bound to a row of another subtype, or to none, is never stored.
template <class Box>
void expectBoundKeysAreRowsOfTheirSubtype(const KindPanel& panel, Box& box,
                                          const QStringList& subtypes)
{
    const QString current = box.subtype();
    for (const QString& subtype : subtypes) {
        SCOPED_TRACE(subtype.toStdString());
        box.setSubtype(subtype);
        const QVariantMap settings = box.settings().value_or(QVariantMap());
        const QStringList keys = panel.boundKeys(subtype);
        EXPECT_FALSE(keys.isEmpty());
        for (const QString& key : keys)
            EXPECT_TRUE(key.isEmpty() || settings.contains(key)) << key.toStdString();
    }
    box.setSubtype(current);
}

// Every subtype shows its own view, and OK with nothing typed changes no setting.
template <class Box>
void expectUntouchedOKChangesNothing(const KindUnderTest<Box>& kind)
{
    for (const auto& [subtype, view] : kind.views) {
        SCOPED_TRACE(subtype.toStdString());
        kind.storeEverything(kind.box);
        kind.box.setSubtype(subtype);
        kind.panel.fill(kind.box);
        EXPECT_EQ(kind.sheet.shownName, view);
        const QMap<QString, QVariant> before = kind.settings(kind.box);
        kind.panel.writeBack(kind.box);
        EXPECT_EQ(kind.settings(kind.box), before);
    }
}

// For each case: the box set afresh, its subtype's panel filled, the control set and OK; the
// field holds the expected value and no setting of another subtype moved.
template <class Box>
void expectTypedValues(const KindUnderTest<Box>& kind, const QList<TypedValue<Box>>& cases)
{
    auto othersThan = [&](const QString& subtype) {
        QMap<QString, QVariant> settings = kind.settings(kind.box);
        settings.removeIf([&](auto it) { return it.key().startsWith(subtype + ": "); });
        return settings;
    };
    for (const TypedValue<Box>& c : cases) {
        SCOPED_TRACE((c.subtype + " " + c.control).toStdString());
        kind.storeEverything(kind.box);
        kind.box.setSubtype(c.subtype);
        kind.panel.fill(kind.box);
        const QMap<QString, QVariant> others = othersThan(c.subtype);
        setControl(control(kind.sheet, viewOf(kind.views, c.subtype), c.control), c.typed);
        kind.panel.writeBack(kind.box);
        EXPECT_EQ(c.field(kind.box), c.expected);
        EXPECT_EQ(othersThan(c.subtype), others);
    }
}

} // namespace PanelTesting

// Readable failures for comparisons of settings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QVariant& value, std::ostream* out)
{
    *out << value.toString().toStdString();
}
QT_END_NAMESPACE
