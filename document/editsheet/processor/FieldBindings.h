#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <functional>

#include "document/editsheet/EditSheet.h"
#include "document/editsheet/processor/SheetControls.h"

// One control tied to one field of a box: how the fill shows the field and how the
// write-back stores the control. A subtype's panel is a view name and its bindings, in the
// order the fields are written (which matters where one setter depends on another field).
template <class Box>
struct FieldBinding
{
    std::function<void(const Box&)> fill;
    std::function<void(Box&)> writeBack;
};

template <class Box>
struct SubtypePanel
{
    QString viewName;
    QList<FieldBinding<Box>> fields;
};

// The panels of one box kind by subtype. fill and writeBack answer false for a subtype
// without a panel, having touched nothing.
template <class Box>
class SubtypePanels
{
public:
    void add(const QString& subtype, SubtypePanel<Box> panel) { m_panels.insert(subtype, panel); }
    const SubtypePanel<Box>* find(const QString& subtype) const
    {
        const auto it = m_panels.constFind(subtype);
        return it == m_panels.constEnd() ? nullptr : &*it;
    }
    bool fill(const QString& subtype, const Box& box) const
    {
        const SubtypePanel<Box>* panel = find(subtype);
        if (!panel)
            return false;
        for (const FieldBinding<Box>& field : panel->fields) {
            if (field.fill)
                field.fill(box);
        }
        return true;
    }
    bool writeBack(const QString& subtype, Box& box) const
    {
        const SubtypePanel<Box>* panel = find(subtype);
        if (!panel)
            return false;
        for (const FieldBinding<Box>& field : panel->fields) {
            if (field.writeBack)
                field.writeBack(box);
        }
        return true;
    }

private:
    QHash<QString, SubtypePanel<Box>> m_panels;
};

// Builds a Designer form on a new view and hands the view to the sheet's panel cache under
// its object name (the view name).
template <class Form>
Form& installForm(EditSheet& sheet, Form& form)
{
    auto* view = new QWidget;
    form.setupUi(view);
    sheet.addPanel(view->objectName(), view);
    return form;
}

// The plain conversions. Getters and setters are the box's own accessors.
namespace Bind {

template <class Box, class Get, class Set>
FieldBinding<Box> text(QLineEdit* field, Get get, Set set)
{
    return {[=](const Box& box) { field->setText(std::invoke(get, box)); },
            [=](Box& box) { std::invoke(set, box, field->text()); }};
}

template <class Box, class Get, class Set>
FieldBinding<Box> textView(QPlainTextEdit* view, Get get, Set set)
{
    return {[=](const Box& box) { view->setPlainText(std::invoke(get, box)); },
            [=](Box& box) { std::invoke(set, box, view->toPlainText()); }};
}

template <class Box, class Get, class Set>
FieldBinding<Box> number(QLineEdit* field, Get get, Set set)
{
    return {
        [=](const Box& box) { field->setText(SheetControls::numberText(std::invoke(get, box))); },
        [=](Box& box) { std::invoke(set, box, SheetControls::integerValue(field->text())); }};
}

template <class Box, class Get, class Set>
FieldBinding<Box> checkbox(QCheckBox* checkbox, Get get, Set set)
{
    return {[=](const Box& box) { checkbox->setChecked(std::invoke(get, box)); },
            [=](Box& box) { std::invoke(set, box, checkbox->isChecked()); }};
}

template <class Box, class Get, class Set>
FieldBinding<Box> byPosition(QComboBox* popUp, Get get, Set set)
{
    return {[=](const Box& box) { SheetControls::selectPosition(popUp, std::invoke(get, box)); },
            [=](Box& box) { std::invoke(set, box, SheetControls::selectedPosition(popUp)); }};
}

template <class Box, class Get, class Set>
FieldBinding<Box> byTag(QComboBox* popUp, Get get, Set set)
{
    return {[=](const Box& box) { SheetControls::selectTag(popUp, std::invoke(get, box)); },
            [=](Box& box) { std::invoke(set, box, SheetControls::selectedTag(popUp)); }};
}

template <class Box, class Get, class Set>
FieldBinding<Box> rowOf(QWidget* group, Get get, Set set)
{
    return {[=](const Box& box) { SheetControls::selectRow(group, std::invoke(get, box)); },
            [=](Box& box) { std::invoke(set, box, SheetControls::selectedRow(group)); }};
}

template <class Box, class Get, class Set>
FieldBinding<Box> cellTagOf(QWidget* group, Get get, Set set)
{
    return {[=](const Box& box) { SheetControls::selectCellTag(group, std::invoke(get, box)); },
            [=](Box& box) { std::invoke(set, box, SheetControls::selectedCellTag(group)); }};
}

} // namespace Bind
