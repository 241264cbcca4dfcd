/*
 * Moves one settings value between a box's field and the widget that edits it. kindOf sorts the
 * widget into a kind, fits refuses at binding time a row, type or option that kind cannot carry,
 * and show and read then switch on the kind and rely on that check. A value read back is converted
 * to the field's type, while an invalid one means the control holds nothing and the field stays as
 * it was. Followers are enabled from what read returns, after a show and on each change the user
 * makes.
 */
#include "document/editsheet/RowBindings.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "document/editsheet/processor/SheetControls.h"
#include "document/editsheet/source/ColorWell.h"
#include "document/editsheet/source/PanelControls.h"
#include "document/editsheet/tables/EditSheetTableModel.h"
#include "engine/SettingsTable.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/text/TextProcessor.h"

namespace RowControls {

namespace {

using SettingsTable::Form;

enum class Kind { Field, TextView, PopUp, Colour, Checkbox, Group, Table, Other };

// The first matching class wins. A null control matches none of the casts and comes out as Other,
// which fitsKind refuses, so binding a missing control ends in unfit.
Kind kindOf(const QWidget* control)
{
    if (qobject_cast<const QLineEdit*>(control))
        return Kind::Field;
    if (qobject_cast<const QPlainTextEdit*>(control))
        return Kind::TextView;
    if (qobject_cast<const QComboBox*>(control))
        return Kind::PopUp;
    // A colour well is a button too: asked first.
    if (qobject_cast<const ColorWell*>(control))
        return Kind::Colour;
    if (qobject_cast<const QAbstractButton*>(control))
        return Kind::Checkbox;
    if (qobject_cast<const QAbstractItemView*>(control))
        return Kind::Table;
    if (control && !SheetControls::cells(control).isEmpty())
        return Kind::Group;
    return Kind::Other;
}

bool isFlag(Form form)
{
    return form == Form::YesNo || form == Form::BoolNumber;
}

bool isText(Form form)
{
    return form == Form::Text || form == Form::Secret;
}

bool isReal(QMetaType type)
{
    return type.id() == QMetaType::Float || type.id() == QMetaType::Double;
}

bool isInteger(QMetaType type)
{
    return type.id() == QMetaType::Int;
}

// A YesNo row of an options dictionary: the row key's entry.
bool isOption(const Spec& spec)
{
    return spec.form == Form::YesNo && spec.type.id() == QMetaType::QVariantMap;
}

QString realText(const char* format, const QVariant& value)
{
    return QString::asprintf(format, value.toDouble()).trimmed();
}

QString fieldText(const Spec& spec, const QVariant& value)
{
    const Bind::Options& options = spec.options;
    // A zero number counts as empty, so with options.empty set a 0 shows that function's text in
    // place of the digit.
    const bool empty =
        spec.form == Form::Number ? value.toDouble() == 0 : value.toString().isEmpty();
    if (options.empty && empty)
        return options.empty();
    if (spec.form != Form::Number)
        return options.escaped ? TextProcessor::convertFromControlChars(value.toString())
                               : value.toString();
    if (isReal(value.metaType()))
        return realText("%3.1f", value);
    return SheetControls::numberText(value.toInt());
}

QVariant fieldValue(const Spec& spec, const QString& text)
{
    const Bind::Options& options = spec.options;
    // An invalid result makes the binding skip storeField. fitsOptions refuses emptyIsNone without
    // empty, so there is a function to call here.
    if (options.emptyIsNone && text == options.empty())
        return {};
    if (spec.form != Form::Number) {
        if (options.escaped && text.contains(u'\\'))
            return TextProcessor::convertToControlChars(text);
        return text;
    }
    if (isReal(spec.type))
        return PanelControls::leadingDouble(text);
    return SheetControls::integerValue(text);
}

void note(const Bind::Note& line, const QVariant& value)
{
    if (line.format)
        Console::log(line.className, line.method, Console::Error,
                     cocoaFormat(QString::fromLatin1(line.format), {value}));
}

// A flag with on at 0 goes by position: row 0 is true, row 1 false. With on at 2, true selects the
// cell tagged 2 and false the one tagged 0. A number selects its own tag, and a tag no cell has is
// reported through the unshown note.
void showGroup(QWidget* group, const Spec& spec, const QVariant& value)
{
    if (isFlag(spec.form) && spec.options.on == 0)
        SheetControls::selectRow(group, value.toBool() ? 0 : 1);
    else if (isFlag(spec.form))
        SheetControls::selectCellTag(group, value.toBool() ? spec.options.on : 0);
    else if (!SheetControls::selectCellTag(group, value.toInt()))
        note(spec.options.unshown, value);
}

QVariant groupValue(const QWidget* group, const Spec& spec)
{
    if (isFlag(spec.form) && spec.options.on == 0)
        return SheetControls::selectedRow(group) == 0;
    if (isFlag(spec.form))
        return SheetControls::selectedCellTag(group) != 0;
    // A negative tag is taken as no cell on and gives the invalid value, so the number in the
    // field survives OK.
    if (const int tag = SheetControls::selectedCellTag(group); tag >= 0)
        return tag;
    return {};
}

void showPopUp(QComboBox* popUp, const Spec& spec, const QVariant& value)
{
    if (spec.form == Form::Text)
        PanelControls::selectTitle(popUp, value.toString());
    else if (isReal(spec.type))
        PanelControls::selectTitle(popUp, realText("%1.1f", value));
    else
        SheetControls::selectTag(popUp, value.toInt());
}

QVariant popUpValue(const QComboBox* popUp, const Spec& spec)
{
    if (spec.form == Form::Text)
        return popUp->currentText();
    if (!isReal(spec.type))
        return SheetControls::selectedTag(popUp);
    if (popUp->currentIndex() < 0)
        return {};
    return PanelControls::leadingDouble(popUp->currentText());
}

void showCheckbox(QAbstractButton* checkbox, const Spec& spec, const QVariant& value)
{
    if (isOption(spec)) {
        const QVariant option = value.toMap().value(QString::fromLatin1(spec.key));
        // A missing entry leaves the box unchecked, as does one that is not a string or is spelt
        // other than "YES".
        checkbox->setChecked(option.typeId() == QMetaType::QString
                             && option.toString() == QLatin1String("YES"));
    } else if (spec.form == Form::Number) {
        // With on at 4, a 4 checks the box and any other number leaves it clear; checkboxValue
        // gives back 4 or 0.
        checkbox->setChecked(value.toInt() == spec.options.on);
    } else {
        checkbox->setChecked(value.toBool());
    }
}

QVariant checkboxValue(const QAbstractButton* checkbox, const Spec& spec)
{
    const bool on = checkbox->isChecked();
    // OK replaces the whole dictionary by one holding this option alone.
    if (isOption(spec))
        return QVariantMap{
            {QString::fromLatin1(spec.key), on ? QStringLiteral("YES") : QStringLiteral("NO")}};
    if (spec.form == Form::Number)
        return on ? spec.options.on : 0;
    return on;
}

void enableFollowers(const QWidget* control, const Spec& spec)
{
    // Goes through read, so the followers go by the value OK would store. A flag counts as 1 or 0
    // against enabledAt, and a control holding no value disables them.
    const QVariant value = read(control, spec);
    const bool enabled = value.isValid() && value.toInt() == spec.options.enabledAt;
    for (QWidget* follower : spec.options.enables)
        follower->setEnabled(enabled);
}

// Keeps show and read from meeting a pair they have no rule for. Secret text goes to a line field
// alone, a checkbox with on set needs an int field, and a real has no group, since cells go by
// integer tag.
bool fitsKind(Kind kind, const Spec& spec)
{
    const bool text = isText(spec.form) && spec.type.id() == QMetaType::QString;
    const bool flag = isFlag(spec.form) && spec.type.id() == QMetaType::Bool;
    const bool number = spec.form == Form::Number && (isInteger(spec.type) || isReal(spec.type));
    const bool integer = number && isInteger(spec.type);
    switch (kind) {
    case Kind::Field: return text || number;
    case Kind::TextView: return text && spec.form == Form::Text;
    case Kind::PopUp: return number || (text && spec.form == Form::Text);
    case Kind::Colour: return spec.form == Form::ColourData;
    case Kind::Checkbox: return spec.options.on != 0 ? integer : flag || isOption(spec);
    case Kind::Group: return flag || integer;
    case Kind::Table: return spec.form == Form::List;
    case Kind::Other: return false;
    }
    return false;
}

// The options a kind of control can take.
bool fitsOptions(Kind kind, const Spec& spec)
{
    const Bind::Options& options = spec.options;
    const bool field = kind == Kind::Field;
    if ((options.escaped && (!field || spec.form == Form::Number))
        || ((options.empty || options.emptyIsNone) && !field)
        || (options.emptyIsNone && !options.empty))
        return false;
    // on is read in two places: as the number a checkbox stands for and as the tag of a flag
    // group's true cell. Elsewhere it would be silently ignored, so it is refused.
    if (options.on != 0 && kind != Kind::Checkbox && !(kind == Kind::Group && isFlag(spec.form)))
        return false;
    if (options.unshown.format && !(kind == Kind::Group && !isFlag(spec.form)))
        return false;
    // follow connects to a pop-up's index or to a group's cells; it has no signal to keep
    // followers in step with another kind.
    return options.enables.isEmpty() || kind == Kind::PopUp || kind == Kind::Group;
}

} // namespace

bool fits(const QWidget* control, const Spec& spec)
{
    const Kind kind = kindOf(control);
    return fitsKind(kind, spec) && fitsOptions(kind, spec);
}

bool holdsValue(const QWidget* control)
{
    return kindOf(control) != Kind::Table;
}

void show(QWidget* control, const Spec& spec, const QVariant& value)
{
    switch (kindOf(control)) {
    case Kind::Field: static_cast<QLineEdit*>(control)->setText(fieldText(spec, value)); break;
    case Kind::TextView:
        static_cast<QPlainTextEdit*>(control)->setPlainText(value.toString());
        break;
    case Kind::PopUp: showPopUp(static_cast<QComboBox*>(control), spec, value); break;
    case Kind::Colour: static_cast<ColorWell*>(control)->setValue(value.value<ColorValue>()); break;
    case Kind::Checkbox: showCheckbox(static_cast<QAbstractButton*>(control), spec, value); break;
    case Kind::Group: showGroup(control, spec, value); break;
    case Kind::Table:
        // The list's model reads the copy afresh.
        if (auto* model = qobject_cast<EditSheetTableModel*>(
                static_cast<QAbstractItemView*>(control)->model()))
            model->reload();
        break;
    case Kind::Other: break;
    }
    // Setting a control to what it already shows emits no change signal, so the followers are
    // brought in step here and not left to follow.
    if (!spec.options.enables.isEmpty())
        enableFollowers(control, spec);
}

QVariant read(const QWidget* control, const Spec& spec)
{
    QVariant value;
    switch (kindOf(control)) {
    case Kind::Field:
        value = fieldValue(spec, static_cast<const QLineEdit*>(control)->text());
        break;
    case Kind::TextView: value = static_cast<const QPlainTextEdit*>(control)->toPlainText(); break;
    case Kind::PopUp: value = popUpValue(static_cast<const QComboBox*>(control), spec); break;
    case Kind::Colour:
        value = QVariant::fromValue(static_cast<const ColorWell*>(control)->value());
        break;
    case Kind::Checkbox:
        value = checkboxValue(static_cast<const QAbstractButton*>(control), spec);
        break;
    case Kind::Group: value = groupValue(control, spec); break;
    case Kind::Table:
    case Kind::Other: break;
    }
    // Brings the value to the field's own type, such as a double to float. An invalid value must
    // skip this, being the sign that leaves the field alone.
    if (value.isValid())
        value.convert(spec.type);
    return value;
}

void follow(QWidget* control, const Spec& spec)
{
    if (spec.options.enables.isEmpty())
        return;
    // The lambda keeps its own copy of spec, as the caller's is gone when the signal comes. The
    // pop-up or cell is the connection's context, so the connection ends with it.
    const auto update = [control, spec] { enableFollowers(control, spec); };
    if (auto* popUp = qobject_cast<QComboBox*>(control)) {
        QObject::connect(popUp, &QComboBox::currentIndexChanged, popUp, update);
        return;
    }
    for (QAbstractButton* cell : SheetControls::cells(control))
        QObject::connect(cell, &QAbstractButton::toggled, cell, update);
}

// Reached from Bind::row for a key the table lacks or a control that fits refuses. qFatal ends the
// program, so a wrong binding shows when its panel is made, not at the first OK.
void unfit(const char* key, const QWidget* control)
{
    qFatal("The edit sheet cannot bind settings row %s to control %s", key,
           control ? qPrintable(control->objectName()) : "(none)");
}

} // namespace RowControls
