/*
 * Checks the two report behaviours that need a real sheet and document: a template type beyond the
 * pop-up's items survives OK, and the input table lists the boxes connected to the report. Each
 * test prepares the box and its connections, opens the sheet, and looks up controls by name in the
 * sheet's window.
 */
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"

#include "tests/support/widgets/RealEditSheet.h"

#include <QComboBox>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

constexpr int sourceColumn = 0;
constexpr int reportColumn = 4;

class ReportSheetTest : public ::testing::Test
{
protected:
    void open() { bench.open(); }

    RealEditSheet<BoxReportObject> bench{reportColumn};
    MyDocument& doc = bench.doc;
    WKLEditWindowController& sheet = bench.sheet;
    std::shared_ptr<BoxReportObject>& box = bench.box;
};

TEST_F(ReportSheetTest, ATemplateTypePastTheItemsIsKeptByAnUntouchedOK)
{
    ASSERT_TRUE(box);
    box->setSubtype(WCKReportObjTypeKeyTemplate);
    box->setBoxReportTemplateType(5);
    open();
    auto* type = sheet.window()->findChild<QComboBox*>("WKLEditReportTypeTemplateTypePopUp");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->currentIndex(), type->count() - 1);
    // The pop-up shows its last item while the box holds 5, so storing the shown index here would
    // lose the type.
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->boxReportTemplateType(), 5);
}

TEST_F(ReportSheetTest, TheInputTableListsTheRealBoxsInputs)
{
    doc.doAddBox(sourceColumn);
    // The new box is taken from the end of the document's list, so it must be fetched before
    // another box is added.
    const BoxPtr source = doc.mySetOfBoxObjects().last();
    source->setTitle("Headlines");
    // The connection is made before open(), so the table has its one row when it is read.
    doc.connectBoxes(source, box);
    box->setSubtype(WCKReportObjTypeKeyBasic);
    open();
    auto* inputs = sheet.window()->findChild<QTableView*>("WKLEditReportTypeBasicTableView");
    ASSERT_TRUE(inputs && inputs->model());
    ASSERT_EQ(inputs->model()->rowCount(), 1);
    EXPECT_EQ(inputs->model()->index(0, 0).data().toString(), "Headlines");
    sheet.doHandleCancelButtonClick();
}

} // namespace
