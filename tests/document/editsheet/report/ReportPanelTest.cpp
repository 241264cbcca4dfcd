/*
 * Tests the report panel on its own, against a fake sheet and a box held by the fixture. The
 * constructor stores a value in the fields of all three subtypes; show() then picks a subtype and
 * fills the panel, and writeBack() plays the part of OK. Because the fields of the other subtypes
 * hold values too, a write that strays into them can be noticed. The shared helpers in
 * PanelTesting get everything they need through kind(), while the remaining tests work on single
 * controls and on the console lines.
 */
#include "document/editsheet/KindPanel.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/widgets/FakeEditSheet.h"
#include "tests/support/widgets/PanelTesting.h"

#include <gtest/gtest.h>

#include <memory>

using namespace PanelTesting;

namespace {

using Box = BoxReportObject;

// Pairs each subtype with the name of the view that holds its controls. Control lookups, the
// snapshot in everyGroup() and the shared checks all work from this table, so a subtype left out
// of it is not covered by them.
const PanelViews panelViews = {
    {WCKReportObjTypeKeyBasic, "WKLEditReportBasicView"},
    {WCKReportObjTypeKeyTemplate, "WKLEditReportTemplateView"},
    {QUILReportObjTypeKeyConditional, "QUILEditReportConditionalView"},
};

// Each value here differs from the one typed for the same field in
// TypedValuesReachTheirFieldsAndNoOtherSubtypesFields. The pass block, for example, is stored as 1
// and typed as 0. If a stored value equalled the typed one, that test could pass without any write
// taking place. Keep the two sets apart when changing either.
void storeEverything(Box& box)
{
    box.setBoxReportBasicHeader("<h1>News</h1>");
    box.setBoxReportBasicFooter("<hr>");
    box.setBoxReportBasicShowSource(true);
    box.setBoxReportBasicShowSourceAsLink(true);
    box.setBoxReportTemplateType(1);
    box.setBoxReportTemplate("<html>%body%</html>");
    box.setQuilReportConditionalPassBlock(1);
    box.setQuilReportConditionalWhichInput("Input Two");
    box.setQuilReportConditionalDataType(2);
    box.setQuilReportConditionalCondition(3);
    box.setQuilReportConditionalModifierType(1);
    box.setQuilReportConditionalMatchModifier(2);
    box.setQuilReportConditionalMatchQuantity(2.5);
    box.setQuilReportConditionalMatchUnits(3);
    box.setQuilReportConditionalMatchText("breaking");
}

// Snapshots the settings of all the subtypes in panelViews, not just the current one, so comparing
// two snapshots also reveals a write to a subtype that is not shown.
QMap<QString, QVariant> everyGroup(Box& box)
{
    return settingsOfSubtypes(box, subtypesOf(panelViews));
}

class ReportPanelTest : public ::testing::Test
{
protected:
    // Runs after the member initializers, so box already exists although it is declared last.
    ReportPanelTest() { storeEverything(box); }

    template <class Control = QWidget>
    Control* at(const QString& subtype, const QString& name)
    {
        // The search starts from the view of the given subtype, so a control that sits in another
        // subtype's view is not what the test gets.
        return control<Control>(sheet, viewOf(panelViews, subtype), name);
    }
    // Bundles the fixture for the shared checks. It also passes storeEverything and everyGroup,
    // which let a check refill the box and take a snapshot by itself.
    KindUnderTest<Box> kind()
    {
        return {sheet, *panel, box, panelViews, storeEverything, everyGroup};
    }

    void show(const QString& subtype)
    {
        // The subtype goes in first because fill() chooses the view by it.
        box.setSubtype(subtype);
        panel->fill(box);
    }

    // The panel is built from the sheet, so the sheet is declared first and is destroyed after the
    // panel.
    FakeEditSheet sheet;
    std::unique_ptr<KindPanel> panel = makeReportPanel(sheet);
    Box box;
};

TEST_F(ReportPanelTest, EverySubtypeShowsItsViewAndOKUntouchedChangesNothing)
{
    expectUntouchedOKChangesNothing(kind());
}

TEST_F(ReportPanelTest, ControlsAreBoundToRowsOfTheirSubtype)
{
    expectBoundKeysAreRowsOfTheirSubtype(*panel, box, subtypesOf(panelViews));
}

// Each row gives a subtype, a control, the input, a getter and the value that getter must return.
// The input is a bool for a checkbox, an index for a pop-up or the radio buttons, and text for a
// field. The inputs pop-up is the odd one: index 2 goes in, but the title "Input Three" is what
// gets stored.
TEST_F(ReportPanelTest, TypedValuesReachTheirFieldsAndNoOtherSubtypesFields)
{
    const QString conditional = QUILReportObjTypeKeyConditional;
    // The three quantity rows pin down how text becomes a number. "0.75" is taken whole, " -3e2
    // items" gives -300 because the leading space and the trailing word are ignored and the
    // exponent counts, and "many" gives 0 because it does not start with a number.
    const QList<TypedValue<Box>> cases = {
        {WCKReportObjTypeKeyBasic, "WKLEditReportTypeBasicShowSourceCheckbox", false,
         [](const Box& b) { return b.boxReportBasicShowSource(); }, false},
        {WCKReportObjTypeKeyBasic, "WKLEditReportTypeBasicShowSourceAsLinkCheckbox", false,
         [](const Box& b) { return b.boxReportBasicShowSourceAsLink(); }, false},
        {WCKReportObjTypeKeyBasic, "WKLEditReportTypeBasicHeaderField", "<h2>",
         [](const Box& b) { return b.boxReportBasicHeader(); }, "<h2>"},
        {WCKReportObjTypeKeyBasic, "WKLEditReportTypeBasicFooterField", "",
         [](const Box& b) { return b.boxReportBasicFooter(); }, ""},
        {WCKReportObjTypeKeyTemplate, "WKLEditReportTypeTemplateTypePopUp", 0,
         [](const Box& b) { return b.boxReportTemplateType(); }, 0},
        {WCKReportObjTypeKeyTemplate, "WKLEditReportTypeTemplateURLField", "http://t.example/",
         [](const Box& b) { return b.boxReportTemplate(); }, "http://t.example/"},
        {conditional, "QUILEditReportTypeConditionalPassBlockPopUp", 0,
         [](const Box& b) { return b.quilReportConditionalPassBlock(); }, 0},
        {conditional, "QUILEditReportTypeConditionalInputsPopUp", 2,
         [](const Box& b) { return b.quilReportConditionalWhichInput(); }, "Input Three"},
        {conditional, "QUILEditReportTypeConditionalTypesPopUp", 1,
         [](const Box& b) { return b.quilReportConditionalDataType(); }, 1},
        {conditional, "QUILEditReportTypeConditionalConditionPopUp", 0,
         [](const Box& b) { return b.quilReportConditionalCondition(); }, 0},
        {conditional, "QUILEditReportTypeConditionalMatchModifierPopUp", 1,
         [](const Box& b) { return b.quilReportConditionalMatchModifier(); }, 1},
        {conditional, "QUILEditReportTypeConditionalMatchModUnitsPopUp", 0,
         [](const Box& b) { return b.quilReportConditionalMatchUnits(); }, 0},
        {conditional, "QUILEditReportTypeConditionalMatchTypeRadioButtons", 0,
         [](const Box& b) { return b.quilReportConditionalModifierType(); }, 0},
        {conditional, "QUILEditReportTypeConditionalMatchQuanTextField", "0.75",
         [](const Box& b) { return b.quilReportConditionalMatchQuantity(); }, 0.75},
        {conditional, "QUILEditReportTypeConditionalMatchQuanTextField", " -3e2 items",
         [](const Box& b) { return b.quilReportConditionalMatchQuantity(); }, -300.0},
        {conditional, "QUILEditReportTypeConditionalMatchQuanTextField", "many",
         [](const Box& b) { return b.quilReportConditionalMatchQuantity(); }, 0.0},
        {conditional, "QUILEditReportTypeConditionalMatchTextField", "quiet",
         [](const Box& b) { return b.quilReportConditionalMatchText(); }, "quiet"},
    };
    expectTypedValues(kind(), cases);
}

TEST_F(ReportPanelTest, ATemplateTypePastTheItemsShowsTheLastItem)
{
    auto* type = at<QComboBox>(WCKReportObjTypeKeyTemplate, "WKLEditReportTypeTemplateTypePopUp");
    // 5 lies beyond the last item of the pop-up, so the shown index and the stored type differ
    // from here until an item is chosen.
    box.setBoxReportTemplateType(5);
    show(WCKReportObjTypeKeyTemplate);
    EXPECT_EQ(type->currentIndex(), type->count() - 1);
    // Only a chosen item is stored: an untouched OK keeps the type.
    panel->writeBack(box);
    EXPECT_EQ(box.boxReportTemplateType(), 5);
    // Choosing an item is what makes the next write-back store: the type goes from 5 to 0.
    type->setCurrentIndex(0);
    panel->writeBack(box);
    EXPECT_EQ(box.boxReportTemplateType(), 0);
}

TEST_F(ReportPanelTest, ConditionalInputsAreTheThreeFixedTitles)
{
    auto* inputs =
        at<QComboBox>(QUILReportObjTypeKeyConditional, "QUILEditReportTypeConditionalInputsPopUp");
    // Pairs a stored title with the index it must show. The two known titles select their own
    // item, while an unknown or empty one falls back to index 0, "Input One".
    for (const auto& [stored, shown] : QList<std::pair<QString, int>>{
             {"Input Two", 1}, {"Input Three", 2}, {"Input Nine", 0}, {"", 0}}) {
        SCOPED_TRACE(stored.toStdString());
        box.setQuilReportConditionalWhichInput(stored);
        show(QUILReportObjTypeKeyConditional);
        // The titles are read again after each fill, which would reveal items piling up when the
        // panel is filled repeatedly.
        QStringList titles;
        for (int i = 0; i < inputs->count(); ++i)
            titles << inputs->itemText(i);
        EXPECT_EQ(titles, (QStringList{"Input One", "Input Two", "Input Three"}));
        EXPECT_EQ(inputs->currentIndex(), shown);
    }
}

TEST_F(ReportPanelTest, ConditionalPopUpsSelectByTagAndNothingForAnUnknownTag)
{
    const QString subtype = QUILReportObjTypeKeyConditional;
    auto* condition = at<QComboBox>(subtype, "QUILEditReportTypeConditionalConditionPopUp");
    box.setQuilReportConditionalCondition(2);
    show(subtype);
    EXPECT_EQ(condition->currentIndex(), 2);
    // No item carries the tag 99, so the pop-up ends with no selection, index -1. This differs
    // from the template type, which shows its last item, and from the inputs, which show their
    // first.
    box.setQuilReportConditionalCondition(99);
    show(subtype);
    EXPECT_EQ(condition->currentIndex(), -1);
}

TEST_F(ReportPanelTest, ConditionalFillAndOKWriteTheirDiagnosticsInOrder)
{
    // Capturing starts before the fill, because the first three lines are written by fill()
    // itself. The data type 2 in them comes from storeEverything().
    ConsoleCapture console;
    show(QUILReportObjTypeKeyConditional);
    EXPECT_EQ(console.lines(),
              (QStringList{"WKLEditWindowController:doHandleEditReport:"
                           "QUILReportObjTypeKeyConditional",
                           "WKLEditWindowController:doHandleEditReport:"
                           "quilReportConditionalDataType:2",
                           "WKLEditWindowController:doSetupConditionalOptions:sender:(null)"}));
    // Drops the lines of the fill so that the next comparison sees only those of writeBack().
    // Whole lists are compared, so an extra line or a changed order fails as well.
    console.clear();
    panel->writeBack(box);
    EXPECT_EQ(console.lines(),
              (QStringList{"WKLEditWindowController:QUILEditReportTypeConditionalPassBlockPopUp:1",
                           "WKLEditWindowController:QUILEditReportTypeConditionalInputsPopUp:"
                           "title:Input Two",
                           "WKLEditWindowController:QUILEditReportTypeConditionalTypesPopUp:2"}));
}

TEST_F(ReportPanelTest, UnknownSubtypesLeaveThePanelAndTheFields)
{
    // Gives the panel a known view first. The unknown subtype that follows must leave this one
    // showing.
    show(WCKReportObjTypeKeyBasic);
    ConsoleCapture console;
    show("Weekly Digest");
    EXPECT_EQ(sheet.shownName, "WKLEditReportBasicView");
    EXPECT_TRUE(
        console.contains("doHandleEditReport:ERROR:UNKNOWN/UNHANDLED SUBTYPE:Weekly Digest"));
    // Taken after the failed fill and before the write-back, so it isolates writeBack(), which has
    // to report the subtype and store nothing.
    const QMap<QString, QVariant> before = everyGroup(box);
    panel->writeBack(box);
    EXPECT_TRUE(console.contains(
        "doHandleReportObjectEdits:DEBUG:UNKNOWN/UNHANDLED SUBTYPE:Weekly Digest"));
    EXPECT_EQ(everyGroup(box), before);
}

} // namespace
