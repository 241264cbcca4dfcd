#pragma once

#include <QList>
#include <QMetaType>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <variant>

#include "document/editsheet/FieldBindings.h"
#include "engine/SettingsRows.h"

namespace Bind {

// A console line: the class and method it names and a format that takes the value.
struct Note
{
    const char* className = nullptr;
    const char* method = nullptr;
    const char* format = nullptr;
};

// What a row's control does beyond its form's plain rule.
struct Options
{
    // A text in a line field with its control characters escaped, so that one line can show
    // and take them; a text typed with a backslash is unescaped again.
    bool escaped = false;
    // What a line field shows for an empty text or a zero number.
    QString (*empty)() = nullptr;
    // The empty text is never a value: read back, it leaves the field as it is.
    bool emptyIsNone = false;
    // The tag or number that means on: a flag by a group's cells by tag (tag 0 off, any other
    // on), or a number by a checkbox (0 when off). 0 keeps the form's plain rule.
    int on = 0;
    // Said as an error when the group has no cell for the value.
    Note unshown = {};
    // Controls enabled only while the control's value is enabledAt, kept in step with it.
    QList<QWidget*> enables = {};
    int enabledAt = 0;
};

} // namespace Bind

// How a control shows a settings row's value and reads it back, by the row's form, the
// field's type and the control's kind:
//   Text, Secret        a line field; a Text row also a plain text view, or a pop-up by item
//                       title
//   YesNo, BoolNumber   a checkbox; a group of cells whose first cell means on; a YesNo row of
//                       an options dictionary a checkbox for the row key's entry ("YES" on)
//   Number              a line field (an integer read from the start of the text, or a real
//                       shown with one decimal); a pop-up by item tag, or for a real by item
//                       title with one decimal; a group by cell tag
//   List                a table view whose sheet model edits the list at once
//   ColourData          a colour well
namespace RowControls {

// A settings row as its control sees it.
struct Spec
{
    const char* key;
    SettingsTable::Form form;
    QMetaType type;
    Bind::Options options;
};

// Whether the control can show the row so (a panel bound otherwise is a fault of the panel,
// stopped at once).
bool fits(const QWidget* control, const Spec& spec);
// False for a control that edits the copy's value itself (a table view): OK has nothing to
// take from it.
bool holdsValue(const QWidget* control);
void show(QWidget* control, const Spec& spec, const QVariant& value);
// What the control holds as a value of the field's type; invalid when it holds none (a group
// with no cell on), which leaves the field as it is.
QVariant read(const QWidget* control, const Spec& spec);
// Keeps the controls the row enables in step with the control as the user changes it.
void follow(QWidget* control, const Spec& spec);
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
FieldBinding<Box> row(const char* key, QWidget* control, const Options& options = {})
{
    using R = typename Box::Field;
    const QList<R>& table = Box::settingsTable();
    const auto found = std::find_if(table.cbegin(), table.cend(),
                                    [key](const R& row) { return std::strcmp(row.key, key) == 0; });
    if (found == table.cend())
        RowControls::unfit(key, control);
    const R row = *found;
    const RowControls::Spec spec{row.key, row.form, RowControls::fieldType(row), options};
    if (!RowControls::fits(control, spec))
        RowControls::unfit(key, control);
    RowControls::follow(control, spec);
    FieldBinding<Box> binding{QString::fromLatin1(key),
                              {control},
                              [=](const Box& box) {
                                  RowControls::show(control, spec,
                                                    RowControls::fieldValue(box, row));
                              },
                              [=](Box& box) {
                                  const QVariant value = RowControls::read(control, spec);
                                  if (value.isValid())
                                      RowControls::storeField(box, row, value);
                              }};
    if (!RowControls::holdsValue(control)) {
        binding.controls.clear();
        binding.writeBack = nullptr;
    }
    return binding;
}

} // namespace Bind
