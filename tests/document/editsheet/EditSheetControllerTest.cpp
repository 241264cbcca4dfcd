#include "document/DocumentFile.h"
#include "document/MyDocument.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/WKLEditWindowController.h"
#include "document/editsheet/tables/CellEditOKDelegate.h"
#include "document/undo/DocumentUndo.h"
#include "engine/BoxTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/reports/ReportTypeKeys.h"
#include "toolkit/foundation/StringTable.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QHeaderView>
#include <QTableView>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What the test panels saw, shared by the kinds of one sheet.
struct PanelJournal
{
    // Counted for the source and results panels together, so tests compare against a value read
    // earlier or against a sheet where just one of them can have been called.
    int fills = 0;
    int writeBacks = 0;
    int runEnds = 0;
    // One entry per notification in order of arrival: true for the key going down, false for it
    // coming up.
    QList<bool> commandKeys;
};

// A source panel with one field for the first URL; a results panel with the delete button.
class TestKindPanel : public KindPanel
{
public:
    // Builds the view and registers it with the sheet under viewName. The object names are part of
    // the set-up: the tests find the field, button and table through them, and the button's text
    // is changed from outside this class, which itself does no more than create it.
    TestKindPanel(EditSheet& sheet, PanelJournal& journal, const QString& viewName)
        : m_sheet(sheet), m_journal(journal), m_viewName(viewName)
    {
        auto* view = new QWidget;
        view->setObjectName(viewName);
        auto* layout = new QVBoxLayout(view);
        m_field = new QLineEdit(view);
        m_field->setObjectName("TestURLField");
        layout->addWidget(m_field);
        auto* button = new QPushButton("Delete", view);
        button->setObjectName("WKLEditResultsDeleteButton");
        layout->addWidget(button);
        // Each kind's tables sit in its panels.
        auto* table = new QTableView(view);
        // The results view carries the report inputs table and the other view the URL list table,
        // so the check on prepared tables finds one of each kind in its own panel.
        table->setObjectName(viewName == "WKLEditResultsView"
                                 ? "WKLEditReportTypeBasicTableView"
                                 : "WKLEditSourceTypeURLListTableView");
        layout->addWidget(table);
        sheet.addPanel(viewName, view);
    }
    // Counts the call, loads the first URL when the copy is a source box, then asks the sheet to
    // show this view. An empty URL list gives an empty field, because value(0) past the end yields
    // an invalid variant whose string is empty. A results box leaves the field as it was.
    void fill(BoxBaseObj& copy) override
    {
        ++m_journal.fills;
        if (auto* source = dynamic_cast<BoxSourceObject*>(&copy))
            m_field->setText(source->urlArray().value(0).toString());
        m_sheet.showPanel(m_viewName);
    }
    // The count goes up before the cast, so write-backs of results boxes count too. For a source
    // box the whole URL list is replaced by one entry, even when the field is blank.
    void writeBack(BoxBaseObj& copy) override
    {
        ++m_journal.writeBacks;
        if (auto* source = dynamic_cast<BoxSourceObject*>(&copy))
            source->setUrlArray({m_field->text()});
    }
    // Only records the key. A changed delete button text in a test is therefore the sheet's work
    // and not this panel's.
    void commandKeyChanged(bool down) override { m_journal.commandKeys << down; }
    void documentDidFinishProcessing() override { ++m_journal.runEnds; }

private:
    // Held by reference, like the journal: both must outlive the panel. The journal belongs to the
    // fixture, which outlives the sheets the tests create as locals.
    EditSheet& m_sheet;
    PanelJournal& m_journal;
    QString m_viewName;
    QLineEdit* m_field;
};

// The values are passed to doAddBox as column numbers, so the order of the names decides which
// kind of box a test gets.
enum Column { SourceColumn = 0, ProcessorColumn, ResultsColumn, ExportColumn, ReportColumn };

// Gives each test a fresh document, host window and journal. Sheets are made by the tests
// themselves as locals, so they are destroyed before the document and host they point to.
class EditSheetControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { host.show(); }

    // A sheet with the kinds' own panels.
    std::unique_ptr<WKLEditWindowController> standardSheet()
    {
        return std::make_unique<WKLEditWindowController>(&doc, &host);
    }
    // A sheet whose source and results kinds are the test panels.
    std::unique_ptr<WKLEditWindowController> testSheet()
    {
        KindPanelMakers makers;
        // Capturing the fixture lets both makers hand out the same journal. The processor, export
        // and report kinds get no maker here, and editing their boxes leaves the journal's
        // write-back count alone.
        makers.source = [this](EditSheet& sheet) {
            return std::make_unique<TestKindPanel>(sheet, journal, "WKLEditSourceURLListView");
        };
        makers.results = [this](EditSheet& sheet) {
            return std::make_unique<TestKindPanel>(sheet, journal, "WKLEditResultsView");
        };
        return std::make_unique<WKLEditWindowController>(&doc, &host, makers);
    }
    // Returns the box just added by taking the last one in the document, which holds however many
    // boxes were added before. The modified mark is cleared so that a mark seen later comes from
    // what the test did with the sheet and not from adding the box.
    BoxPtr addBox(int column)
    {
        doc.doAddBox(column);
        doc.setModified(false);
        return doc.mySetOfBoxObjects().last();
    }
    // Hands the box over first and attaches the sheet second. Nothing is checked in between, so a
    // box the sheet refuses is still followed by the attach call; the test of a second open goes
    // through exactly that path.
    static void open(WKLEditWindowController& sheet, const BoxPtr& box)
    {
        sheet.doHandleEditWindowViewChange(box);
        sheet.doAttachSheet();
    }
    // Searches the whole window and returns null when the name is missing. Callers mostly use the
    // result unchecked, so renaming a widget in the sheet means renaming it here as well.
    static QLineEdit* field(WKLEditWindowController& sheet, const char* name)
    {
        return sheet.window()->findChild<QLineEdit*>(name);
    }
    // The test source panel's field (the results panel has one of the same name).
    static QLineEdit* urlField(WKLEditWindowController& sheet)
    {
        return sheet.panel("WKLEditSourceURLListView")->findChild<QLineEdit*>("TestURLField");
    }
    static QComboBox* selector(WKLEditWindowController& sheet)
    {
        return sheet.window()->findChild<QComboBox*>("WKLEditTypeSelectorPopUp");
    }

    // Declared first, so it is constructed before the host and the document and destroyed after
    // them. Keep it ahead of members that may read settings.
    PrivateDefaults defaults;
    QWidget host;
    MyDocument doc;
    PanelJournal journal;
};

// Runs the same sequence for all five columns in one document. The boxes pile up from pass to
// pass, which is why the step count is read afresh after each addition and compared relative to
// that.
TEST_F(EditSheetControllerTest, OKWithoutChangeRecordsNoStepButMarksTheDocument)
{
    for (int column : {SourceColumn, ProcessorColumn, ResultsColumn, ExportColumn, ReportColumn}) {
        SCOPED_TRACE(column);
        const BoxPtr box = addBox(column);
        const std::optional<QVariantMap> before = box->settings();
        // Adding the box was a step of its own.
        const int steps = documentUndoStack(&doc)->count();
        auto sheet = standardSheet();
        open(*sheet, box);
        EXPECT_TRUE(sheet->window()->isVisible());
        EXPECT_TRUE(sheet->runningAsSheet());
        sheet->doHandleOKButtonClick();
        EXPECT_EQ(box->settings(), before);
        EXPECT_EQ(documentUndoStack(&doc)->count(), steps);
        // The mark was cleared in addBox, so it can only have been set since then, although the
        // stack did not grow.
        EXPECT_TRUE(doc.isModified());
        EXPECT_TRUE(sheet->editsEndedWithOK());
        EXPECT_FALSE(sheet->editsEndedWithCancel());
        EXPECT_EQ(sheet->objectToEdit(), nullptr);
        EXPECT_FALSE(sheet->window()->isVisible());
        EXPECT_FALSE(sheet->runningAsSheet());
    }
}

// The rename goes through the sheet's name field and back through the undo stack. An undone step
// leaves the stack altogether: afterwards there is nothing to redo and nothing more to undo.
TEST_F(EditSheetControllerTest, RenamingAResultsBoxIsOneUndoStepWithoutRedo)
{
    const BoxPtr box = addBox(ResultsColumn);
    auto sheet = standardSheet();
    open(*sheet, box);
    EXPECT_FALSE(selector(*sheet)->isEnabled());
    field(*sheet, "WKLEditNameField")->setText("Renamed");
    sheet->doHandleOKButtonClick();
    EXPECT_EQ(box->title(), "Renamed");
    ASSERT_EQ(documentUndoStack(&doc)->count(), 1);
    EXPECT_EQ(documentUndoStack(&doc)->undoText(),
              StringTable::localizedString("UndoResultObjEditsActionName"));
    EXPECT_FALSE(documentUndoStack(&doc)->canRedo());

    // Clearing the mark here makes the renamed state count as the unmodified one, so the undo that
    // follows has to set the mark by moving away from it. The next test takes the opposite
    // direction.
    doc.setModified(false);
    documentUndoStack(&doc)->undo();
    EXPECT_EQ(box->title(), "New Result Object");
    EXPECT_TRUE(doc.isModified());
    EXPECT_FALSE(documentUndoStack(&doc)->canRedo());
    EXPECT_FALSE(documentUndoStack(&doc)->canUndo());
}

// The OK that applied an edit leaves the mark to its step: undone back to the saved document,
// the document is no longer edited. An OK that changed nothing marks it past the steps.
TEST_F(EditSheetControllerTest, UndoingAnOKBackToTheSavedDocumentClearsTheMark)
{
    const BoxPtr box = addBox(ResultsColumn);
    // The unmodified state is fixed before the edit, so undoing the single step leads straight
    // back to it.
    doc.setModified(false);
    auto sheet = standardSheet();
    open(*sheet, box);
    field(*sheet, "WKLEditNameField")->setText("Renamed");
    sheet->doHandleOKButtonClick();
    EXPECT_TRUE(doc.isModified());
    documentUndoStack(&doc)->undo();
    EXPECT_EQ(box->title(), "New Result Object");
    EXPECT_FALSE(doc.isModified());

    // Nothing is typed this time. There is no step that could carry the mark, yet OK has to leave
    // the document modified.
    open(*sheet, box);
    sheet->doHandleOKButtonClick();
    EXPECT_TRUE(doc.isModified());
}

TEST_F(EditSheetControllerTest, WriteBackReachesTheRealBoxAndUndoRestoresIt)
{
    const BoxPtr box = addBox(SourceColumn);
    // Shares the object with box, so reads through source after OK see the real box and not the
    // sheet's copy.
    auto source = std::static_pointer_cast<BoxSourceObject>(box);
    source->setUrlArray({"http://old.example/"});
    auto sheet = testSheet();
    open(*sheet, box);
    EXPECT_EQ(sheet->shownPanelName(), "WKLEditSourceURLListView");
    EXPECT_EQ(urlField(*sheet)->text(), "http://old.example/");
    // Changes the widget only. The text travels from the field to the copy in writeBack when OK is
    // clicked, and from there to the real box.
    urlField(*sheet)->setText("http://new.example/");
    sheet->doHandleOKButtonClick();
    EXPECT_EQ(source->urlArray(), QVariantList{"http://new.example/"});
    EXPECT_EQ(documentUndoStack(&doc)->undoText(),
              StringTable::localizedString("UndoSourceObjEditsActionName"));
    EXPECT_EQ(sheet->shownPanelName(), QString());
    documentUndoStack(&doc)->undo();
    EXPECT_EQ(source->urlArray(), QVariantList{"http://old.example/"});
}

// A one-line field would cut a pasted text at 32,767 characters without a word; the title,
// a panel's field and a table cell's editor keep all of it, through OK and the saved file.
TEST_F(EditSheetControllerTest, LongTextsPastedIntoOneLineFieldsAreSavedWhole)
{
    DocumentFile::registerBoxClasses();
    // 10 characters repeated 9600 times make 96,000, nearly three times the 32,767 at which a
    // plain line edit stops.
    const QString pasted = QString("0123456789").repeated(9600);
    // One place a long text can be pasted. The field function finds the editor in an open sheet;
    // stored reads the value from any box handed to it, and is used both on the sheet's copy and
    // on the box decoded from the saved data.
    struct Case
    {
        const char* name;
        int column;
        std::function<QLineEdit*(WKLEditWindowController&)> field;
        std::function<QString(const BoxBaseObj&)> stored;
        bool inCell = false;
    };
    const Case cases[] = {
        {"title", SourceColumn,
         [](WKLEditWindowController& sheet) { return field(sheet, "WKLEditNameField"); },
         [](const BoxBaseObj& box) { return box.title(); }},
        {"find field", ProcessorColumn,
         [](WKLEditWindowController& sheet) { return field(sheet, "WKLEditFindEntryField"); },
         [](const BoxBaseObj& box) {
             return dynamic_cast<const BoxProcessorObject&>(box).findString();
         }},
        {"URL List cell", SourceColumn,
         [](WKLEditWindowController& sheet) -> QLineEdit* {
             // A cell has no line edit until editing starts, so the editor is opened on the first
             // row and then looked up below the viewport, where item views place their editors.
             // This needs a row to exist, which the short URL set before opening provides.
             auto* table = sheet.panel("WKLEditSourceURLListView")
                               ->findChild<QTableView*>("WKLEditSourceTypeURLListTableView");
             if (!table)
                 return nullptr;
             table->edit(table->model()->index(0, 0));
             return table->viewport()->findChild<QLineEdit*>();
         },
         [](const BoxBaseObj& box) {
             return dynamic_cast<const BoxSourceObject&>(box).urlArray().value(0).toString();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the document so that the saved data holds exactly the one box of this case, as
        // the size check below expects.
        doc.setBoxes({});
        const BoxPtr box = addBox(c.column);
        if (auto* source = dynamic_cast<BoxSourceObject*>(box.get()))
            source->setUrlArray({"http://short.example/"});
        auto sheet = standardSheet();
        open(*sheet, box);
        QLineEdit* into = c.field(*sheet);
        ASSERT_TRUE(into);
        QGuiApplication::clipboard()->setText(pasted);
        // Selecting first makes the paste replace the existing title or URL; otherwise the stored
        // text would be longer than the pasted one and the comparison would fail.
        into->selectAll();
        into->paste();
        if (c.inCell) {
            // Return ends the cell's edit; the view commits it to the copy from the event loop.
            QTest::keyClick(into, Qt::Key_Return);
            // Waits up to five seconds for the copy to stop holding the short URL. Clicking OK
            // right after the key press could come before the event loop has delivered the edit.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return c.stored(*sheet->objectToEdit()) != "http://short.example/"; }, 5000))
                << "the cell's edit was not committed";
        }
        sheet->doHandleOKButtonClick();
        // Encodes the document and decodes it again, so the comparison covers the saved form as
        // well as the box in memory.
        const std::optional<BoxList> saved =
            DocumentFile::boxesFromData(doc.dataRepresentationOfType());
        ASSERT_TRUE(saved && saved->size() == 1);
        // The lengths are compared first so that a cut text fails with two readable numbers. The
        // full comparison uses EXPECT_TRUE to keep 96,000 characters out of the failure message.
        EXPECT_EQ(c.stored(*saved->first()).size(), pasted.size());
        EXPECT_TRUE(c.stored(*saved->first()) == pasted);
    }
    // The clipboard is shared beyond this test, so the long text is not left in it.
    QGuiApplication::clipboard()->clear();
}

// Uses one sheet for both ways out. The second pass also shows that a cancelled sheet can be
// opened again on the same box. The checks after the loop cover both passes at once: no
// write-back, no step, no modified mark.
TEST_F(EditSheetControllerTest, CancelAndEscapeLeaveTheRealBoxAlone)
{
    const BoxPtr box = addBox(SourceColumn);
    const std::optional<QVariantMap> before = box->settings();
    auto sheet = testSheet();
    for (bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape);
        open(*sheet, box);
        urlField(*sheet)->setText("http://typed.example/");
        field(*sheet, "WKLEditNameField")->setText("Typed");
        if (byEscape)
            QTest::keyClick(sheet->window(), Qt::Key_Escape);
        else
            sheet->doHandleCancelButtonClick();
        EXPECT_TRUE(sheet->editsEndedWithCancel());
        EXPECT_FALSE(sheet->editsEndedWithOK());
        EXPECT_EQ(sheet->objectToEdit(), nullptr);
        EXPECT_FALSE(sheet->window()->isVisible());
        EXPECT_EQ(sheet->shownPanelName(), QString());
    }
    EXPECT_EQ(box->settings(), before);
    EXPECT_EQ(journal.writeBacks, 0);
    EXPECT_EQ(documentUndoStack(&doc)->count(), 0);
    EXPECT_FALSE(doc.isModified());
}

// Follows the copy through two switches and an OK. Switching the type changes the copy's subtype
// and refills the panel from the copy, while the real box keeps its subtype until OK.
TEST_F(EditSheetControllerTest, SubtypeSwitchRefillsFromTheCopyAndOKStoresIt)
{
    const BoxPtr box = addBox(SourceColumn);
    std::static_pointer_cast<BoxSourceObject>(box)->setUrlArray({"http://kept.example/"});
    auto sheet = testSheet();
    open(*sheet, box);
    QComboBox* types = selector(*sheet);
    auto* panelBox = sheet->window()->findChild<QGroupBox*>("WKLEditBox");
    EXPECT_TRUE(types->isEnabled());
    EXPECT_EQ(types->currentText(), WCKSourceObjTypeKeyURLList);
    EXPECT_EQ(panelBox->title(), WCKSourceObjTypeKeyURLList);

    // Typed text is not in the copy: switching away and back shows the copy's value again.
    urlField(*sheet)->setText("http://typed.example/");
    // Opening has already filled the panel, so the count is taken here. Each of the two switches
    // below adds one fill, giving fills + 2.
    const int fills = journal.fills;
    types->setCurrentIndex(types->findText(WCKSourceObjTypeKeyCURL));
    EXPECT_EQ(sheet->objectToEdit()->subtype(), WCKSourceObjTypeKeyCURL);
    EXPECT_EQ(panelBox->title(), WCKSourceObjTypeKeyCURL);
    types->setCurrentIndex(types->findText(WCKSourceObjTypeKeyURLList));
    EXPECT_EQ(journal.fills, fills + 2);
    EXPECT_EQ(urlField(*sheet)->text(), "http://kept.example/");

    // The field shows the copy's URL again at this point, so the write-back on OK stores that URL
    // and not the text typed earlier.
    types->setCurrentIndex(types->findText(WCKSourceObjTypeKeyCURL));
    sheet->doHandleOKButtonClick();
    EXPECT_EQ(box->subtype(), WCKSourceObjTypeKeyCURL);
    EXPECT_EQ(std::static_pointer_cast<BoxSourceObject>(box)->urlArray(),
              QVariantList{"http://kept.example/"});
}

// A subtype the pop-up does not offer: the greyed pop-up names the box's own subtype, OK keeps
// it, and only a subtype the program does not know (a missing plug-in's) is an error.
TEST_F(EditSheetControllerTest, SubtypeNotOfferedDisablesTheSelectorShowingItAndIsKept)
{
    const struct
    {
        int column;
        QString subtype;
        bool known;
    } cases[] = {
        {SourceColumn, WCKSourceObjTypeKeyExpertURL, true},
        {SourceColumn, QUILSourceObjTypeKeyPostgres, true},
        {SourceColumn, QStringLiteral("Missing Plugin"), false},
        {ProcessorColumn, WCKProcessorTypeKeyConcatenate, true},
        {ExportColumn, QUILExportObjTypeKeyPostgres, true},
        {ReportColumn, QUILReportObjTypeKeyConditional, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtype.toStdString());
        const BoxPtr box = addBox(c.column);
        box->setSubtype(c.subtype);
        // The source kind's panel is the test panel, which counts its write-backs.
        auto sheet = testSheet();
        // Started after the sheet is built and before it opens the box, so the lines examined are
        // those logged from the opening on.
        LogCapture log;
        open(*sheet, box);
        EXPECT_FALSE(selector(*sheet)->isEnabled());
        EXPECT_EQ(selector(*sheet)->currentText(), c.subtype);
        EXPECT_EQ(sheet->window()->findChild<QGroupBox*>("WKLEditBox")->title(), c.subtype);
        const LogCapture::Line error{
            5,
            "Edit Window:Sorry, \"" + c.subtype
                + "\" is not a valid subtype. (Perhaps a plugin is missing?)"};
        EXPECT_EQ(log.prioritisedLines().contains(error), !c.known);
        // For a known subtype each captured line must stay below priority 5. For the unknown one
        // the condition holds whatever the priority, since its error line is expected.
        for (const LogCapture::Line& line : log.prioritisedLines())
            EXPECT_TRUE(line.priority < 5 || !c.known) << line.text.toStdString();
        field(*sheet, "WKLEditNameField")->setText("Still itself");
        const int writeBacks = journal.writeBacks;
        sheet->doHandleOKButtonClick();
        EXPECT_EQ(box->subtype(), c.subtype);
        EXPECT_EQ(box->title(), "Still itself");
        // Only the source column uses a counting panel in this table, so its three cases add one
        // write-back each and the processor, export and report cases add none.
        EXPECT_EQ(journal.writeBacks, writeBacks + (c.column == SourceColumn ? 1 : 0));
    }
}

// Opens a second box over a running edit, then passes no box at all. Both are refused with a
// priority 4 line, and the first edit's copy, real box and title field stay as they were.
TEST_F(EditSheetControllerTest, SecondOpenKeepsTheFirstEditAndNoBoxOpensNothing)
{
    const BoxPtr first = addBox(SourceColumn);
    const BoxPtr second = addBox(ProcessorColumn);
    auto sheet = testSheet();
    open(*sheet, first);
    // Kept to compare identity: the sheet must still hold this very copy after the refused open,
    // not a new copy of the same box.
    const BoxPtr copy = sheet->objectToEdit();
    LogCapture log;
    open(*sheet, second);
    EXPECT_EQ(sheet->objectToEdit(), copy);
    EXPECT_EQ(sheet->inObjectToEditPointer(), first);
    EXPECT_EQ(field(*sheet, "WKLEditNameField")->text(), "New Source Object");
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        4,
        "There is already an object being edited (New Source Object), please finish "
        "editing it first!"}));
    // Ends the first edit, so that the call without a box meets a sheet with nothing open.
    sheet->doHandleCancelButtonClick();

    ConsoleCapture console;
    // Drops the lines of the refused open. The message checked next must appear in both the
    // console output and the log.
    log.clear();
    sheet->doHandleEditWindowViewChange(nullptr);
    const QString line =
        "WKLEditWindowController:doHandleEditWindowViewChange:ERROR:called with NIL object";
    EXPECT_EQ(sheet->objectToEdit(), nullptr);
    EXPECT_TRUE(console.contains(line));
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{4, line}));
}

// Presses Ctrl in the name field, away from the button, first with the results panel shown and
// then with the source panel shown.
TEST_F(EditSheetControllerTest, CtrlSwitchesTheDeleteButtonOnlyOnTheResultsPanel)
{
    const BoxPtr results = addBox(ResultsColumn);
    const BoxPtr source = addBox(SourceColumn);
    auto sheet = testSheet();
    const auto deleteButton = [&] {
        return sheet->panel("WKLEditResultsView")
            ->findChild<QPushButton*>("WKLEditResultsDeleteButton");
    };
    open(*sheet, results);
    QWidget* name = field(*sheet, "WKLEditNameField");
    QTest::keyPress(name, Qt::Key_Control);
    EXPECT_EQ(deleteButton()->text(), StringTable::localizedString("Delete All"));
    QTest::keyRelease(name, Qt::Key_Control);
    EXPECT_EQ(deleteButton()->text(), StringTable::localizedString("Delete"));
    EXPECT_EQ(journal.commandKeys, (QList<bool>{true, false}));
    sheet->doHandleCancelButtonClick();

    open(*sheet, source);
    // A text the sheet would not set itself, so any switch by the key would show. The hidden
    // results panel still exists and its button can be inspected.
    deleteButton()->setText("untouched");
    QTest::keyPress(name, Qt::Key_Control);
    QTest::keyRelease(name, Qt::Key_Control);
    EXPECT_EQ(deleteButton()->text(), "untouched");
    // Still the two entries from the results box. Both test panels write to this list, so neither
    // was told of the second press and release.
    EXPECT_EQ(journal.commandKeys.size(), 2);
    sheet->doHandleCancelButtonClick();
}

// Edits two boxes, deletes the one whose step lies on top, and undoes twice. The first undo only
// discards the dead step and leaves one; the second restores the other box's title and leaves
// none.
TEST_F(EditSheetControllerTest, StepOfADeletedBoxIsDroppedAndNeverApplied)
{
    BoxPtr box = addBox(ResultsColumn);
    const BoxPtr other = addBox(ResultsColumn);
    auto sheet = standardSheet();
    // The box to be deleted is edited last, which puts its step on top of the stack. The list's
    // own shared pointers end with the loop and do not keep the box alive.
    for (const BoxPtr& edited : {other, box}) {
        open(*sheet, edited);
        field(*sheet, "WKLEditNameField")->setText("Edited");
        sheet->doHandleOKButtonClick();
    }
    ASSERT_EQ(documentUndoStack(&doc)->count(), 2);
    const std::weak_ptr<BoxBaseObj> gone = box;
    doc.deleteBox(box);
    box.reset();
    // Proves that no owner remains, the undo stack included. If a step held a strong reference,
    // the rest of the test would be undoing an edit of a living box.
    ASSERT_TRUE(gone.expired());
    documentUndoStack(&doc)->undo();
    EXPECT_EQ(documentUndoStack(&doc)->count(), 1);
    documentUndoStack(&doc)->undo();
    EXPECT_EQ(other->title(), "New Result Object");
    EXPECT_EQ(documentUndoStack(&doc)->count(), 0);
}

TEST_F(EditSheetControllerTest, BoxDeletedWhileTheSheetIsOpenIsNotWritten)
{
    BoxPtr box = addBox(ResultsColumn);
    auto sheet = standardSheet();
    open(*sheet, box);
    doc.deleteBox(box);
    box.reset();
    // The sheet does not keep the original alive: once the document and the test let go, its
    // pointer reads null. The fields stay usable, and OK just closes the sheet without recording a
    // step.
    EXPECT_EQ(sheet->inObjectToEditPointer(), nullptr);
    field(*sheet, "WKLEditNameField")->setText("Edited");
    sheet->doHandleOKButtonClick();
    EXPECT_EQ(documentUndoStack(&doc)->count(), 0);
    EXPECT_FALSE(sheet->window()->isVisible());
}

// A plug-in's view writes its fields into its box's settings as the sheet's own panels do: a
// long paste into one of its one-line fields stays whole.
TEST_F(EditSheetControllerTest, APlugInViewsOneLineFieldKeepsALongPaste)
{
    // Declared before the sheet and so destroyed after it; the sheet only borrows the view.
    QWidget foreign;
    auto* path = new QLineEdit(&foreign);
    auto sheet = testSheet();
    sheet->window();
    sheet->showForeignView(&foreign);
    const QString pasted = QString("0123456789").repeated(9600);
    QGuiApplication::clipboard()->setText(pasted);
    // The field starts empty, so unlike the earlier paste test nothing has to be selected first.
    path->paste();
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(path->text().size(), pasted.size());
    sheet->showForeignView(nullptr);
}

// Moves a borrowed view in and out of the sheet, then destroys the sheet while it is showing that
// view. The view must survive without a parent, since its owner here is the unique_ptr.
TEST_F(EditSheetControllerTest, ForeignViewLeavesTheSheetUndeleted)
{
    auto foreign = std::make_unique<QWidget>();
    QPointer<QWidget> watched = foreign.get();
    {
        auto sheet = testSheet();
        sheet->window();
        sheet->showForeignView(foreign.get());
        EXPECT_TRUE(sheet->window()->isAncestorOf(foreign.get()));
        // Showing one of the sheet's own panels releases the foreign view, which is left with no
        // parent. Foreign views have no panel name, hence the empty name after the next switch.
        sheet->showPanel("WKLEditSourceURLListView");
        EXPECT_EQ(foreign->parentWidget(), nullptr);
        EXPECT_EQ(sheet->shownPanelName(), "WKLEditSourceURLListView");
        sheet->showForeignView(foreign.get());
        EXPECT_EQ(sheet->shownPanelName(), QString());
    }
    // The QPointer turns null if the widget is deleted, so it is checked before foreign is
    // dereferenced.
    EXPECT_FALSE(watched.isNull());
    EXPECT_EQ(foreign->parentWidget(), nullptr);
}

// Calling window() is enough to have the tables set up; no box is opened. The URL table accepts
// drops only and gets the special cell delegate, whereas the inputs table drags both ways, selects
// one item at a time and keeps its default delegate.
TEST_F(EditSheetControllerTest, TablesArePreparedWhenTheWindowLoads)
{
    auto sheet = testSheet();
    sheet->window();
    auto* urls = sheet->panel("WKLEditSourceURLListView")
                     ->findChild<QTableView*>("WKLEditSourceTypeURLListTableView");
    auto* inputs = sheet->panel("WKLEditResultsView")
                       ->findChild<QTableView*>("WKLEditReportTypeBasicTableView");
    EXPECT_TRUE(urls->acceptDrops());
    EXPECT_EQ(urls->dragDropMode(), QAbstractItemView::DropOnly);
    EXPECT_NE(qobject_cast<CellEditOKDelegate*>(urls->itemDelegate()), nullptr);
    EXPECT_EQ(inputs->dragDropMode(), QAbstractItemView::DragDrop);
    EXPECT_EQ(inputs->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(inputs->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(qobject_cast<CellEditOKDelegate*>(inputs->itemDelegate()), nullptr);
}

TEST_F(EditSheetControllerTest, EndOfARunReachesThePanels)
{
    auto sheet = testSheet();
    sheet->window();
    doc.doProcess();
    // Checked straight after doProcess with no waiting, so the notice must arrive before that call
    // returns. At least one is asked for because two panels share the counter.
    EXPECT_GE(journal.runEnds, 1);
}

TEST_F(EditSheetControllerTest, AnimationMovesOnlyTheBottomEdge)
{
    auto sheet = testSheet();
    QDialog* window = sheet->window();
    window->setGeometry(100, 100, 400, 300);
    for (bool grow : {true, false}) {
        SCOPED_TRACE(grow);
        // Read again in each pass: the first grows the height from 300 to 360, the second starts
        // at 360 and shrinks it to 300. Comparing whole rectangles also catches a shifted top,
        // left or width.
        const QRect start = window->geometry();
        const QRect end(start.left(), start.top(), start.width(),
                        start.height() + (grow ? 60 : -60));
        sheet->testAnimation(grow);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->geometry() == end; }, 5000));
    }
}

// Grown low on the screen, the sheet moves up as far as it must to keep its bottom, and so OK
// and Cancel, on the screen.
TEST_F(EditSheetControllerTest, AnimationKeepsTheGrownSheetOnTheScreen)
{
    auto sheet = testSheet();
    QDialog* window = sheet->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect area = window->screen()->availableGeometry();
    // The bottom edge starts 21 pixels above the bottom of the available area (320 less 299).
    // Growing by 60 would put it 39 pixels below, so the sheet has to move up by at least that
    // much, more if the window has a frame.
    window->setGeometry(100, area.bottom() - 320, 400, 300);
    const QRect start = window->geometry();
    sheet->testAnimation(true);
    const auto inside = [&] {
        // The frame must fit on the screen, but the growth of 60 is measured on the inner
        // geometry, which leaves the frame out. Both are needed, as the position alone could match
        // before the animation has finished.
        return area.contains(window->frameGeometry())
            && window->geometry().height() == start.height() + 60;
    };
    EXPECT_TRUE(QTest::qWaitFor(inside, 5000)) << window->frameGeometry().bottom();
    EXPECT_EQ(window->frameGeometry().bottom(), area.bottom()) << "moved further than needed";
}

} // namespace

namespace {

// Tab goes from the Title into the shown panel's fields, and only after them to Type, Cancel
// and OK.
TEST(EditSheetPanels, TabLeadsFromTheTitleIntoThePanel)
{
    PrivateDefaults defaults;
    WKLEditWindowController sheet;
    QDialog* window = sheet.window();
    window->show();
    // Without an active window there is no focus widget to send the Tab keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    sheet.showPanel(QStringLiteral("WKLEditFindReplaceView"));
    QWidget* panel = sheet.panel(QStringLiteral("WKLEditFindReplaceView"));
    ASSERT_TRUE(panel);
    auto named = [window](const char* name) {
        return window->findChild<QWidget*>(QString::fromLatin1(name));
    };
    named("WKLEditNameField")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();
    // Tabs until focus leaves the panel, whatever number of fields it has. The limit of 40 ends
    // the loop if focus keeps circling inside, and the comparison below then fails.
    for (int i = 0; i < 40 && panel->isAncestorOf(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (const char* next :
         {"WKLEditTypeSelectorPopUp", "WKLEditCancelButton", "QUILEditOKButton"}) {
        EXPECT_EQ(QApplication::focusWidget(), named(next)) << next;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

// The real panels on a tall sheet: a panel of a few fields keeps them at the top in their
// natural heights, the space left below them.
TEST(EditSheetPanels, FewControlsSitAtTheTopInTheirNaturalSizes)
{
    PrivateDefaults defaults;
    WKLEditWindowController sheet;
    QDialog* window = sheet.window();
    window->resize(720, 900);
    window->show();
    for (const char* view :
         {"WKLEditFindReplaceView", "WKLEditStripView", "WKLEditWrapView", "WKLEditFixLinksView",
          "WKLEditExcerptView", "WKLEditSourceDirectoryView"}) {
        SCOPED_TRACE(view);
        sheet.showPanel(view);
        QWidget* panel = sheet.panel(view);
        ASSERT_TRUE(panel);
        // Applies the panel's layout at once, so the heights below are final without running the
        // event loop.
        panel->layout()->activate();
        int lowest = 0;
        for (QWidget* control : panel->findChildren<QWidget*>()) {
            // Only line edits, buttons and combo boxes are measured. Labels and containers may
            // take up spare room without breaking the rule.
            if (!qobject_cast<QLineEdit*>(control) && !qobject_cast<QAbstractButton*>(control)
                && !qobject_cast<QComboBox*>(control))
                continue;
            EXPECT_EQ(control->height(), control->sizeHint().height())
                << control->objectName().toStdString();
            // Bottom edge in the panel's coordinates, which also works for controls nested in
            // inner containers. A control at y 40 that is 24 high gives 64.
            lowest = std::max(lowest, control->mapTo(panel, QPoint(0, control->height())).y());
        }
        // Guards against a panel in which no control was found, which would otherwise pass the
        // next check with 0.
        EXPECT_GT(lowest, 0);
        EXPECT_LT(lowest, panel->height() / 2);
    }

    // Tables and texts get the room: the header lines show more than two rows, and a
    // template is typed on several lines.
    sheet.showPanel("WKLEditSourceCURLView");
    auto* headers = sheet.panel("WKLEditSourceCURLView")
                        ->findChild<QTableView*>("WKLEditSourceTypeCURLHeaderLinesTable");
    ASSERT_TRUE(headers);
    // Much lower than the 900 used above, so the table must get its rows even on a small sheet.
    // With rows of 30 pixels its viewport has to be higher than 60.
    window->resize(720, 400);
    window->layout()->activate();
    EXPECT_GT(headers->viewport()->height(), 2 * headers->verticalHeader()->defaultSectionSize());
    // The lookup matches type as well as name, so a one-line field under this name would not be
    // found.
    EXPECT_TRUE(sheet.panel("WKLEditReportTemplateView")
                    ->findChild<QPlainTextEdit*>("WKLEditReportTypeTemplateURLField"));
}

} // namespace
