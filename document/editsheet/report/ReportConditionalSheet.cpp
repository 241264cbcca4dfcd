/*
 * Fills and reads back the form of a conditional report through a list of bindings. Most rows pair
 * a control with a box key; the input popup and the quantity bring their own conversions. Two rows
 * have an empty key and no controls and exist for their log lines.
 */
#include "document/editsheet/RowBindings.h"
#include "document/editsheet/SubtypeSheet.h"
#include "document/editsheet/processor/SheetControls.h"
#include "document/editsheet/source/PanelControls.h"
#include "engine/reports/BoxReportObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

#include "ui_QUILEditReportConditionalView.h"

namespace {

// The box stores the title shown, so these texts are stored values too: after a change here, a box
// saved with the old title falls back to the first item.
const QStringList reportConditionalInputs = {
    QStringLiteral("Input One"), QStringLiteral("Input Two"), QStringLiteral("Input Three")};

// What the panel would offer for the chosen data type; it offers the same controls for every
// type, so only the diagnostic remains.
void setUpConditionalOptions(const QVariant& sender)
{
    Console::log("WKLEditWindowController", "doSetupConditionalOptions",
                 cocoaFormat(QStringLiteral("sender:%@"), {sender}));
}

// One input's results passed or blocked by a test of their data.
class ReportConditionalSheet : public FormSheet<BoxReportObject, Ui::QUILEditReportConditionalView>
{
public:
    using FormSheet::FormSheet;

    QList<FieldBinding<Box>> bindings() override
    {
        auto& co = m_form;
        // The widgets are taken out as local pointers so that the lambdas below copy them; they
        // run after this method has returned.
        QComboBox* passBlock = co.QUILEditReportTypeConditionalPassBlockPopUp;
        QComboBox* inputs = co.QUILEditReportTypeConditionalInputsPopUp;
        QComboBox* types = co.QUILEditReportTypeConditionalTypesPopUp;
        QLineEdit* quantity = co.QUILEditReportTypeConditionalMatchQuanTextField;
        return {
            {QString(),
             {},
             [=](const Box&) {
                 // This row touches neither the box nor the form: it traces that a conditional
                 // report is being filled and, on writing back, what was chosen.
                 Console::log("WKLEditWindowController", "doHandleEditReport",
                              QStringLiteral("QUILReportObjTypeKeyConditional"));
             },
             [=](Box&) {
                 // These values come from the controls, not from the box, so they show the user's
                 // choice whether or not it has been stored yet.
                 Console::log(
                     "WKLEditWindowController", "QUILEditReportTypeConditionalPassBlockPopUp",
                     cocoaFormat(QStringLiteral("%d"), {SheetControls::selectedTag(passBlock)}));
                 Console::log("WKLEditWindowController", "QUILEditReportTypeConditionalInputsPopUp",
                              cocoaFormat(QStringLiteral("title:%@"), {inputs->currentText()}));
                 Console::log(
                     "WKLEditWindowController", "QUILEditReportTypeConditionalTypesPopUp",
                     cocoaFormat(QStringLiteral("%d"), {SheetControls::selectedTag(types)}));
             }},
            Bind::row<Box>("quilReportConditionalPassBlock", passBlock),
            {"quilReportConditionalWhichInput",
             {inputs},
             [=](const Box& box) {
                 // Each fill builds the items anew; without clearing, a second fill would list the
                 // three inputs twice.
                 inputs->clear();
                 inputs->addItems(reportConditionalInputs);
                 // A stored title that matches no item, such as an empty one, selects the first
                 // item. Writing back then stores "Input One", even if the user touched nothing.
                 if (!SheetControls::selectTitle(inputs, box.quilReportConditionalWhichInput()))
                     SheetControls::selectPosition(inputs, 0);
             },
             [=](Box& box) { box.setQuilReportConditionalWhichInput(inputs->currentText()); }},
            Bind::row<Box>("quilReportConditionalDataType", types),
            {QString(),
             {},
             [=](const Box& box) {
                 // The stored type is logged here, not the one in the popup. The row has no write
                 // function, as the row before it already stores the type.
                 Console::log("WKLEditWindowController", "doHandleEditReport",
                              cocoaFormat(QStringLiteral("quilReportConditionalDataType:%d"),
                                          {box.quilReportConditionalDataType()}));
                 // No control set this off, so the sender is an invalid variant.
                 setUpConditionalOptions(QVariant());
             },
             {}},
            Bind::row<Box>("quilReportConditionalCondition",
                           co.QUILEditReportTypeConditionalConditionPopUp),
            Bind::row<Box>("quilReportConditionalMatchModifier",
                           co.QUILEditReportTypeConditionalMatchModifierPopUp),
            Bind::row<Box>("quilReportConditionalMatchUnits",
                           co.QUILEditReportTypeConditionalMatchModUnitsPopUp),
            Bind::row<Box>("quilReportConditionalModifierType",
                           co.QUILEditReportTypeConditionalMatchTypeRadioButtons),
            {"quilReportConditionalMatchQuantity",
             {quantity},
             [=](const Box& box) {
                 quantity->setText(box.quilReportConditionalMatchQuantity().toString());
             },
             [=](Box& box) {
                 // The box receives the number leadingDouble makes of the text, not the text
                 // itself, so the field can read differently at the next fill.
                 box.setQuilReportConditionalMatchQuantity(
                     PanelControls::leadingDouble(quantity->text()));
             }},
            Bind::row<Box>("quilReportConditionalMatchText",
                           co.QUILEditReportTypeConditionalMatchTextField)};
    }
};

// ReportPanel.cpp returns this same name for QUILReportObjTypeKeyConditional; the two strings have
// to agree for the subtype to reach this sheet.
const SheetEntry<ReportConditionalSheet>
    reportConditionalSheetEntry("QUILEditReportConditionalView");

} // namespace
