/*
 * Drives the processor panels inside a real edit sheet, over a box that sits in a real document. A
 * test stores values in the box, calls open(), reads or changes controls found by object name, and
 * then presses OK through the sheet's handler. It judges the outcome by the box's getters and by
 * the document's undo stack. The box must be set up before open(), because the controls are
 * expected to show its values right after that call.
 */
#include "document/undo/DocumentUndo.h"
#include "engine/processors/BoxProcessorObject.h"

#include "tests/support/FakeAppController.h"
#include "tests/support/widgets/RealEditSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

constexpr int processorColumn = 1;

// The processor panels inside the real sheet, with OK and its undo step.
class ProcessorSheetTest : public ::testing::Test
{
protected:
    // The three references below are bound to parts of bench, so bench has to be declared before
    // them.
    RealEditSheet<BoxProcessorObject> bench{processorColumn};
    MyDocument& doc = bench.doc;
    WKLEditWindowController& sheet = bench.sheet;
    std::shared_ptr<BoxProcessorObject>& box = bench.box;

    void open() { bench.open(); }
    template <class Control>
    Control* control(const char* name)
    {
        return bench.control<Control>(name);
    }
};

TEST_F(ProcessorSheetTest, AnEscapedFindTextReachesTheBoxAsOneUndoStep)
{
    // Stops here if the bench supplied no box, since the next lines dereference it.
    ASSERT_TRUE(box);
    box->setSubtype(WCKProcessorTypeKeyFindReplace);
    box->setFindString("a\tb");
    open();
    // The field shows a stored tab as the two characters backslash and t. Typing x\ny with a
    // literal backslash works the other way round and stores a real line feed at OK.
    auto* find = control<QLineEdit>("WKLEditFindEntryField");
    EXPECT_EQ(find->text(), "a\\tb");
    find->setText("x\\ny");
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->findString(), "x\ny");
    EXPECT_EQ(documentUndoStack(&doc)->count(), 1);
    // The single undo step has to bring back the tab itself, not its escaped form.
    documentUndoStack(&doc)->undo();
    EXPECT_EQ(box->findString(), "a\tb");
}

// A pop-up that shows an item over an empty stored value stores that item at an untouched
// OK; over a stored value it shows, an untouched OK changes nothing.
TEST_F(ProcessorSheetTest, APopUpShowingAnItemOverNothingStoresItAtOK)
{
    box->setSubtype(WCKProcessorTypeKeyUnifyLinefeeds);
    box->setUnifyLFSetting(QString());
    open();
    EXPECT_EQ(control<QComboBox>("WKLEditUnifyLineFeedsPopUp")->currentIndex(), 0);
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->unifyLFSetting(), "\n");
    EXPECT_EQ(documentUndoStack(&doc)->count(), 1);

    // This value is set directly on the box, so the count stays at the 1 left by the first OK
    // unless the second OK pushes a step of its own.
    box->setUnifyLFSetting(QStringLiteral("\r"));
    open();
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->unifyLFSetting(), "\r");
    EXPECT_EQ(documentUndoStack(&doc)->count(), 1) << "an untouched OK over a shown value";
}

// A processor whose subtype has no settings of its own opens with its title and subtype, and
// a rename typed there is one undo step.
TEST_F(ProcessorSheetTest, ASettinglessProcessorOpensWithItsTitleAndKeepsARename)
{
    for (const QString& subtype : {WCKProcessorTypeKeyNOOP, WCKProcessorTypeKeyTEST}) {
        SCOPED_TRACE(subtype.toStdString());
        box->setSubtype(subtype);
        box->setTitle(QStringLiteral("Passing"));
        // An undone command still counts in QUndoStack::count(), so the stack is emptied to let
        // each subtype start from 0.
        documentUndoStack(&doc)->clear();
        open();
        auto* name = control<QLineEdit>("WKLEditNameField");
        EXPECT_EQ(name->text(), "Passing");
        EXPECT_EQ(control<QComboBox>("WKLEditTypeSelectorPopUp")->currentText(), subtype);
        name->setText(QStringLiteral("Renamed"));
        sheet.doHandleOKButtonClick();
        EXPECT_EQ(box->title(), "Renamed");
        EXPECT_EQ(box->subtype(), subtype);
        ASSERT_EQ(documentUndoStack(&doc)->count(), 1);
        documentUndoStack(&doc)->undo();
        EXPECT_EQ(box->title(), "Passing");
    }
}

TEST_F(ProcessorSheetTest, ANewSubtypeIsStoredWithItsFieldsOnly)
{
    box->setSubtype(WCKProcessorTypeKeyFindReplace);
    box->setFindString("kept");
    box->setStripTabs(false);
    open();
    // This text belongs to the subtype that is about to be left, and the last check expects it to
    // be dropped: findString() is still "kept" after OK.
    control<QLineEdit>("WKLEditFindEntryField")->setText("typed, then left");
    auto* selector = control<QComboBox>("WKLEditTypeSelectorPopUp");
    selector->setCurrentIndex(selector->findText(WCKProcessorTypeKeyStrip));
    // The handler is called directly after the index is set, so the Strip panel is in place before
    // its checkbox is changed.
    sheet.doHandleSubtypeSelectorChanged();
    control<QCheckBox>("WKLEditStripTabsCheckbox")->setChecked(true);
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->subtype(), WCKProcessorTypeKeyStrip);
    EXPECT_TRUE(box->stripTabs());
    EXPECT_EQ(box->findString(), "kept");
}

TEST_F(ProcessorSheetTest, TheTagListReachesTheSheetThroughTheRelay)
{
    // The controller and its tags are set up before open(), as the pop-up is expected to hold both
    // tags as soon as the sheet is open.
    FakeAppController controller(FakeAppController::ThroughRelay);
    controller.tags = {"script", "style"};
    box->setSubtype(QUILProcessorTypeKeyFilterTag);
    box->setRemoveTagChosenTagString("style");
    open();
    auto* tags = control<QComboBox>("QUILRemoveTagPopUp");
    EXPECT_EQ(tags->count(), 2);
    EXPECT_EQ(tags->currentText(), "style");
    // Index 0 is "script", the first tag in the controller's list, so OK has to replace the stored
    // "style".
    tags->setCurrentIndex(0);
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->removeTagChosenTagString(), "script");
}

TEST_F(ProcessorSheetTest, ASubtypeWithoutAPanelTitlesThePanelBox)
{
    box->setSubtype(WCKProcessorTypeKeyConcatenate);
    open();
    EXPECT_EQ(control<QGroupBox>("WKLEditBox")->title(), WCKProcessorTypeKeyConcatenate);
    // Taken with the sheet already open, so the comparison covers what OK does and not what
    // opening does.
    const auto before = box->settings();
    sheet.doHandleOKButtonClick();
    EXPECT_EQ(box->settings(), before);
    EXPECT_EQ(box->subtype(), WCKProcessorTypeKeyConcatenate);
}

} // namespace
