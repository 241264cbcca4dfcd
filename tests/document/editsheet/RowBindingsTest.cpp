#include "document/editsheet/RowBindings.h"
#include "document/editsheet/source/ColorWell.h"
#include "engine/SettingsTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using SettingsTable::Form;

QString noText()
{
    return {};
}

// A pairing the sheet cannot show stops the program at start-up, so each option must fit
// exactly the controls that honour it: one that fits elsewhere is silently ignored there.
TEST(RowBindingsTest, OptionsFitOnlyTheControlsThatHonourThem)
{
    QWidget parent;
    auto* field = new QLineEdit(&parent);
    auto* popUp = new QComboBox(&parent);
    auto* checkbox = new QCheckBox(&parent);
    auto* well = new ColorWell(&parent);
    auto* table = new QTableView(&parent);
    auto* group = new QWidget(&parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(new QRadioButton(group));
    layout->addWidget(new QRadioButton(group));

    const QMetaType text = QMetaType::fromType<QString>();
    const QMetaType integer = QMetaType::fromType<qint32>();
    const QMetaType real = QMetaType::fromType<float>();
    const QMetaType flag = QMetaType::fromType<bool>();
    const QMetaType options = QMetaType::fromType<QVariantMap>();
    const QMetaType colour = QMetaType::fromType<ColorValue>();
    const QMetaType list = QMetaType::fromType<QVariantList>();
    const Bind::Note note{"Class", "method", "No cell %d"};
    struct Case
    {
        const char* what;
        QWidget* control;
        Form form;
        QMetaType type;
        Bind::Options options;
        bool fits;
    };
    const Case cases[] = {
        {"escaped text in a field", field, Form::Text, text, {.escaped = true}, true},
        {"escaped number in a field", field, Form::Number, integer, {.escaped = true}, false},
        {"escaped text in a pop-up", popUp, Form::Text, text, {.escaped = true}, false},
        {"empty text in a field", field, Form::Number, integer, {.empty = noText}, true},
        {"empty text in a pop-up", popUp, Form::Text, text, {.empty = noText}, false},
        {"empty text that is no value",
         field,
         Form::Text,
         text,
         {.empty = noText, .emptyIsNone = true},
         true},
        {"no value without an empty text", field, Form::Text, text, {.emptyIsNone = true}, false},
        {"flag by a group's tags", group, Form::BoolNumber, flag, {.on = 1}, true},
        {"number by a checkbox", checkbox, Form::Number, integer, {.on = 1}, true},
        {"flag by a checkbox with an on number", checkbox, Form::YesNo, flag, {.on = 1}, false},
        {"on number in a field", field, Form::Number, integer, {.on = 1}, false},
        {"option entry by a checkbox", checkbox, Form::YesNo, options, {}, true},
        {"option entry as a number flag", checkbox, Form::BoolNumber, options, {}, false},
        {"real by a pop-up", popUp, Form::Number, real, {}, true},
        {"text by a pop-up", popUp, Form::Text, text, {}, true},
        {"secret by a pop-up", popUp, Form::Secret, text, {}, false},
        {"note for a group's number", group, Form::Number, integer, {.unshown = note}, true},
        {"note for a group's flag", group, Form::BoolNumber, flag, {.unshown = note}, false},
        {"note for a pop-up", popUp, Form::Number, integer, {.unshown = note}, false},
        {"enabling by a pop-up", popUp, Form::Number, integer, {.enables = {field}}, true},
        {"enabling by a group", group, Form::Number, integer, {.enables = {field}}, true},
        {"enabling by a field", field, Form::Text, text, {.enables = {checkbox}}, false},
        {"colour by a well", well, Form::ColourData, colour, {}, true},
        {"flag by a well", well, Form::YesNo, flag, {}, false},
        {"list by a table", table, Form::List, list, {}, true},
        {"text by a table", table, Form::Text, text, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RowControls::fits(c.control, {"key", c.form, c.type, c.options}), c.fits)
            << c.what;
    }
}

} // namespace
