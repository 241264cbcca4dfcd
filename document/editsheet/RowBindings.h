#pragma once

#include <QMetaType>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <variant>

#include "document/editsheet/FieldBindings.h"
#include "engine/SettingsTable.h"

// How a control shows a settings row's value and reads it back, by the row's form, the
// field's type and the control's kind:
//   Text, Secret        a line field; a Text row also a plain text view
//   YesNo, BoolNumber   a checkbox; a group of cells whose first cell means on
//   Number              a line field (an integer read from the start of the text, or a real
//                       shown with one decimal); a pop-up by item tag; a group by cell tag
namespace RowControls {

// Whether the control can show a row of the form and field type (a panel bound otherwise is
// a fault of the panel, stopped at once).
bool fits(const QWidget* control, SettingsTable::Form form, QMetaType type);
void show(QWidget* control, SettingsTable::Form form, const QVariant& value);
// What the control holds as a value of the field's type; invalid when it holds none (a group
// with no cell on), which leaves the field as it is.
QVariant read(const QWidget* control, SettingsTable::Form form, QMetaType type);
[[noreturn]] void unfit(const char* key, const QWidget* control);

template <class R>
QMetaType fieldType(const R& row)
{
    return std::visit(
        [](auto member) {
            using Owner = typename R::Owner;
            return QMetaType::fromType<std::decay_t<decltype(std::declval<Owner>().*member)>>();
        },
        row.field);
}

template <class Box, class R>
QVariant fieldValue(const Box& box, const R& row)
{
    if (row.getter)
        return (box.*row.getter)();
    return std::visit([&](auto member) { return QVariant::fromValue(box.*member); }, row.field);
}

template <class Box, class R>
void storeField(Box& box, const R& row, const QVariant& value)
{
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(box.*member)>;
            if constexpr (std::is_same_v<T, QString>) {
                if (row.setter) {
                    (box.*row.setter)(value.toString());
                    return;
                }
            }
            box.*member = value.value<T>();
        },
        row.field);
}

} // namespace RowControls

namespace Bind {

// The box kind's settings row of the key, bound to the control that edits it.
template <class Box>
FieldBinding<Box> row(const char* key, QWidget* control)
{
    using R = typename Box::Field;
    const QList<R>& table = Box::settingsTable();
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [key](const R& row) { return std::strcmp(row.key, key) == 0; });
    if (found == table.cend()
        || !RowControls::fits(control, found->form, RowControls::fieldType(*found)))
        RowControls::unfit(key, control);
    const R row = *found;
    return {QString::fromLatin1(key),
            {control},
            [=](const Box& box) {
                RowControls::show(control, row.form, RowControls::fieldValue(box, row));
            },
            [=](Box& box) {
                const QVariant value =
                    RowControls::read(control, row.form, RowControls::fieldType(row));
                if (value.isValid())
                    RowControls::storeField(box, row, value);
            }};
}

} // namespace Bind
