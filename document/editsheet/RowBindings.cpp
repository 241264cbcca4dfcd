#include "document/editsheet/RowBindings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "document/editsheet/processor/SheetControls.h"
#include "document/editsheet/source/PanelControls.h"

namespace RowControls {

namespace {

using SettingsTable::Form;

enum class Kind { Field, TextView, PopUp, Checkbox, Group, Other };

Kind kindOf(const QWidget* control)
{
    if (qobject_cast<const QLineEdit*>(control))
        return Kind::Field;
    if (qobject_cast<const QPlainTextEdit*>(control))
        return Kind::TextView;
    if (qobject_cast<const QComboBox*>(control))
        return Kind::PopUp;
    if (qobject_cast<const QAbstractButton*>(control))
        return Kind::Checkbox;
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

} // namespace

bool fits(const QWidget* control, Form form, QMetaType type)
{
    const bool text = isText(form) && type.id() == QMetaType::QString;
    const bool flag = isFlag(form) && type.id() == QMetaType::Bool;
    const bool number = form == Form::Number && (isInteger(type) || isReal(type));
    switch (kindOf(control)) {
    case Kind::Field: return text || number;
    case Kind::TextView: return text && form == Form::Text;
    case Kind::PopUp: return number && isInteger(type);
    case Kind::Checkbox: return flag;
    case Kind::Group: return flag || (number && isInteger(type));
    case Kind::Other: return false;
    }
    return false;
}

void show(QWidget* control, Form form, const QVariant& value)
{
    switch (kindOf(control)) {
    case Kind::Field: {
        auto* field = static_cast<QLineEdit*>(control);
        if (form != Form::Number)
            field->setText(value.toString());
        else if (isReal(value.metaType()))
            field->setText(QString::asprintf("%3.1f", value.toDouble()).trimmed());
        else
            field->setText(SheetControls::numberText(value.toInt()));
        break;
    }
    case Kind::TextView:
        static_cast<QPlainTextEdit*>(control)->setPlainText(value.toString());
        break;
    case Kind::PopUp:
        SheetControls::selectTag(static_cast<QComboBox*>(control), value.toInt());
        break;
    case Kind::Checkbox: static_cast<QAbstractButton*>(control)->setChecked(value.toBool()); break;
    case Kind::Group:
        if (isFlag(form))
            SheetControls::selectRow(control, value.toBool() ? 0 : 1);
        else
            SheetControls::selectCellTag(control, value.toInt());
        break;
    case Kind::Other: break;
    }
}

QVariant read(const QWidget* control, Form form, QMetaType type)
{
    QVariant value;
    switch (kindOf(control)) {
    case Kind::Field: {
        const QString text = static_cast<const QLineEdit*>(control)->text();
        if (form != Form::Number)
            value = text;
        else if (isReal(type))
            value = PanelControls::leadingDouble(text);
        else
            value = SheetControls::integerValue(text);
        break;
    }
    case Kind::TextView: value = static_cast<const QPlainTextEdit*>(control)->toPlainText(); break;
    case Kind::PopUp:
        value = SheetControls::selectedTag(static_cast<const QComboBox*>(control));
        break;
    case Kind::Checkbox: value = static_cast<const QAbstractButton*>(control)->isChecked(); break;
    case Kind::Group:
        if (isFlag(form)) {
            value = SheetControls::selectedRow(control) == 0;
        } else if (const int tag = SheetControls::selectedCellTag(control); tag >= 0) {
            value = tag;
        }
        break;
    case Kind::Other: break;
    }
    if (value.isValid())
        value.convert(type);
    return value;
}

void unfit(const char* key, const QWidget* control)
{
    qFatal("The edit sheet cannot bind settings row %s to control %s", key,
           control ? qPrintable(control->objectName()) : "(none)");
}

} // namespace RowControls
