/*
 * Checks the floating palette whose buttons add boxes to documents. Clicks go to the buttons of
 * the one shared controller, and the tests then look at what two open documents did with the
 * choice: both note it, but only the one marked as key adds a box. A second test checks the window
 * flags and focus policies that leave the keyboard with the document window.
 */
#include "app/desktop/windows/ToolPanelController.h"

#include "document/MyDocument.h"
#include "engine/BoxTypeKeys.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ToolPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { RecordingBox::startTest(); }
    static void click(int column)
    {
        QTest::mouseClick(
            ToolPanelController::sharedToolPanelController().toolButtons()->buttonAt(column),
            Qt::LeftButton);
    }
    // Destroyed after the test body, so it outlives the documents a test creates.
    PrivateDefaults store;
};

TEST_F(ToolPanelTest, AClickAddsABoxToTheKeyDocumentOnly)
{
    MyDocument key;
    MyDocument other;
    key.setIsKeyDocument(true);
    // Column 2 gives a results box and column 4 a report box, in click order.
    const int columns[] = {2, 2, 4}; // the same column twice posts twice
    for (int column : columns)
        click(column);
    ASSERT_EQ(key.numberOfBoxObjects(), 3);
    EXPECT_EQ(key.mySetOfBoxObjects().at(0)->type(), WCKObjTypeKeyResults);
    EXPECT_EQ(key.mySetOfBoxObjects().at(1)->type(), WCKObjTypeKeyResults);
    EXPECT_EQ(key.mySetOfBoxObjects().at(2)->type(), WCKObjTypeKeyReport);
    // The other document records the choice and adds nothing.
    EXPECT_EQ(other.numberOfBoxObjects(), 0);
    EXPECT_EQ(other.nextObjectType(), 4);
    EXPECT_EQ(ToolPanelController::sharedToolPanelController().toolButtons()->selectedColumn(), 4);

    // With no key document left, a click adds a box to neither.
    key.setIsKeyDocument(false);
    click(0);
    EXPECT_EQ(key.numberOfBoxObjects(), 3);
    EXPECT_EQ(other.numberOfBoxObjects(), 0);
}

TEST_F(ToolPanelTest, ThePanelNeverTakesTheKeyboard)
{
    ToolPanelController& palette = ToolPanelController::sharedToolPanelController();
    QWidget* panel = palette.window();
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->windowFlags() & Qt::Tool);
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    for (int column = 0; column < ToolButtonMatrix::ColumnCount; ++column)
        EXPECT_EQ(palette.toolButtons()->buttonAt(column)->focusPolicy(), Qt::NoFocus);

    // Capturing has to start before the call below, which writes the expected line.
    ConsoleCapture console;
    EXPECT_FALSE(palette.acceptsFirstResponder());
    EXPECT_TRUE(console.contains("ToolPanelController:acceptsFirstResponder:NO"));
}

} // namespace
