/*
 * Checks the layer that binds a panel's controls to a box's rows, at two levels. RowControls is
 * tried on bare widgets: fits decides from a control, a form, a type and options whether they pair
 * up, and show and read carry a number to a checkbox and back. SubtypePanels is tried with a
 * made-up box whose bindings are plain functions, so the test sees exactly which rows an OK
 * writes. Order matters there: add installs the bindings, fill shows the box, and writeBack writes
 * the rows whose controls have changed since.
 */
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

// Stands in as the empty option's function; the cases only need one to be set, so its null text
// does not matter.
QString noText()
{
    return {};
}

// A pairing the sheet cannot show stops the program at start-up, so each option must fit
// exactly the controls that honour it: one that fits elsewhere is silently ignored there.
TEST(RowBindingsTest, OptionsFitOnlyTheControlsThatHonourThem)
{
    // The parent owns the controls, directly or through the group, so they live until the test
    // ends and need no delete.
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
    // One pairing to judge; what names it in the failure message, since the cases share a single
    // expectation.
    struct Case
    {
        const char* what;
        QWidget* control;
        Form form;
        QMetaType type;
        Bind::Options options;
        bool fits;
    };
    // Each option appears in a row that fits and in one that does not, so an option accepted
    // everywhere or nowhere fails. Some depend on more than the control: emptyIsNone fits a text
    // field only with an empty text beside it, and a note fits the group for a number but not for
    // a flag.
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

namespace {

// A checkbox bound to a number shows it on only for the row's own "on" value and writes that
// value back, not 1; off is 0.
TEST(RowBindingsTest, ACheckboxForANumberWritesItsOwnOnValue)
{
    QCheckBox checkbox;
    const QMetaType integer = QMetaType::fromType<qint32>();
    struct Case
    {
        int on;
        int stored;
        bool shownOn;
        int written;
    };
    // In the third row the stored 1 is not the row's on value 3, so the box shows off and reads
    // back as 0; with an on value of 1 the same number shows on and reads back as 1.
    const Case cases[] = {
        {3, 3, true, 3},
        {3, 0, false, 0},
        {3, 1, false, 0},
        {1, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << ", stored " << c.stored);
        const RowControls::Spec spec{"key", Form::Number, integer, {.on = c.on}};
        // Starting from the opposite state means show has to change the checkbox; otherwise a show
        // that did nothing could pass.
        checkbox.setChecked(!c.shownOn);
        RowControls::show(&checkbox, spec, c.stored);
        EXPECT_EQ(checkbox.isChecked(), c.shownOn);
        EXPECT_EQ(RowControls::read(&checkbox, spec), QVariant(c.written));
    }
}

// The smallest box SubtypePanels accepts here: two texts and an empty settings table.
struct TwoFields
{
    QString first;
    QString second;
    // No settings rows: the bindings are all the panel has.
    using Field = SettingsTable::Row<TwoFields, QString>;
    static const QList<Field>& settingsTable()
    {
        static const QList<Field> none;
        return none;
    }
};

// What the controls show is taken once every binding has filled its own: a later binding may
// set a control an earlier one shows, and an OK without edits must write neither row.
TEST(RowBindingsTest, AnUntouchedOKWritesNoRowALaterFillChanged)
{
    // Declared before the panels because the bindings hold pointers and references to them.
    QLineEdit firstField;
    QLineEdit secondField;
    QStringList written;
    // The plus sign turns the lambda into a plain function pointer. A subtype's own name serves as
    // its panel name, so "Pair" finds the panel added below.
    SubtypePanels<TwoFields> panels(+[](const QString& subtype) { return subtype; });
    panels.add({QStringLiteral("Pair"),
                {{QStringLiteral("first"),
                  {&firstField},
                  [&](const TwoFields& box) { firstField.setText(box.first); },
                  [&](TwoFields&) { written << QStringLiteral("first"); }},
                 {QStringLiteral("second"),
                  {&secondField},
                  [&](const TwoFields& box) {
                      // This fill changes the first field from "a" to "a/b". Had the first row's
                      // shown text been noted right after its own fill, the OK would take "a/b"
                      // for an edit and write the row.
                      secondField.setText(box.second);
                      // Shown beside the second value, as a panel may.
                      firstField.setText(box.first + u'/' + box.second);
                  },
                  [&](TwoFields&) { written << QStringLiteral("second"); }}}});
    TwoFields box{QStringLiteral("a"), QStringLiteral("b")};
    ASSERT_TRUE(panels.fill(QStringLiteral("Pair"), box));
    ASSERT_TRUE(panels.writeBack(QStringLiteral("Pair"), box));
    EXPECT_EQ(written, QStringList());
    // An edit still writes its row.
    secondField.setText(QStringLiteral("c"));
    // The first field still shows "a/b", as it did after the fill, so only the second row is
    // written.
    ASSERT_TRUE(panels.writeBack(QStringLiteral("Pair"), box));
    EXPECT_EQ(written, QStringList{QStringLiteral("second")});
}

} // namespace
