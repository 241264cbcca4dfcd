/*
 * Tests the results panel, which lists the runs of a results box as an outline and deletes,
 * previews, exports or opens them. The fixture files two runs in a real box and fills the panel
 * from a copy that shares the same list, so a deletion made through the panel shows up in the real
 * box. Alerts, the file chooser and the URL opener are fakes that record what they were asked, and
 * log and console output are captured. After a test changes the list itself, it calls
 * documentDidFinishProcessing() before reading the outline again. A last test repeats a deletion
 * inside the real sheet and then cancels it.
 */
#include "document/MyDocument.h"
#include "document/editsheet/results/ResultsOutlineModel.h"
#include "document/editsheet/results/ResultsPanel.h"
#include "document/resultwindows/ResultsWindowController.h"
#include "engine/results/BoxResultObject.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/archive/StyledText.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"
#include "tests/support/widgets/FakeEditSheet.h"

#include <QFile>
#include <QFont>
#include <QItemSelectionModel>
#include "document/resultwindows/ResultTextView.h"
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Wraps a payload the way a source delivers it, together with the URL it came from. The outline
// shows that URL as the item's title.
QVariant dataObject(const QVariant& payload, const QString& url)
{
    return BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(payload, BoxDataObj::KindSource, url));
}

// A run record as a results box files it: one array entry per delivery.
WickleResultPtr record(const QString& title, const QDateTime& date, const QVariantList& delivered)
{
    // The nesting has two levels: the run's array holds one entry of type "Array", and that
    // entry's array holds the delivered items. The outline shows the items directly below the run,
    // without a row for the entry between them.
    auto run = std::make_shared<WickleResultObject>();
    run->setTitle(title);
    run->setDatestamp(date);
    auto entry = std::make_shared<WickleResultObject>();
    entry->setType(QStringLiteral("Array"));
    entry->setDataArray(delivered);
    run->dataArray() << QVariant::fromValue(entry);
    return run;
}

class ResultsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Two rows of two texts each, used as the table item of the second run.
        const QVariantList rows = {
            QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")}),
            QVariant(QVariantList{QStringLiteral("c"), QStringLiteral("d")})};
        first = record(
            QStringLiteral("First run"), QDateTime(QDate(2026, 3, 4), QTime(13, 5)),
            {dataObject(QStringLiteral("page text"), QStringLiteral("http://example.org/one"))});
        // The second run mixes the kinds of item the outline has to tell apart: a data object with
        // text, one with a table, a bare text and a bare list. Tests refer to them as children 0
        // to 3 of row 1.
        second =
            record(QStringLiteral("Second run"), QDateTime(QDate(2026, 3, 5), QTime(9, 30)),
                   {dataObject(QStringLiteral("hello"), QStringLiteral("http://example.org/two")),
                    dataObject(QVariant(rows), QStringLiteral("http://example.org/table")),
                    QVariant(QStringLiteral("plain")),
                    QVariant(QVariantList{QStringLiteral("x"), QStringLiteral("y")})});
        box->results()->append(first);
        box->results()->append(second);
        // The sheet's copy shares the real box's list of runs.
        copy->setResults(box->results());
        // The panel is filled only after the copy has taken over the shared list, so both runs are
        // there from the start.
        panel.fill(*copy);
    }

    // Selects the item at the row (and the row of its child, when given).
    void select(int row, int child = -1)
    {
        QModelIndex index = panel.model()->index(row, 0);
        if (child >= 0)
            index = panel.model()->index(child, 0, index);
        // Replaces the earlier selection and selects whole rows, so the panel finds exactly one
        // selected item.
        panel.outline()->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString cell(int row, int child, int column) const
    {
        // For a run, the wanted column is part of this first index. For an item, the index only
        // serves as the parent and stays in column 0, where the model keeps its children; the
        // column is applied in the second step.
        QModelIndex index = panel.model()->index(row, child < 0 ? column : 0);
        if (child >= 0)
            index = panel.model()->index(child, column, index);
        return index.data().toString();
    }
    ResultsWindowController* lastWindow() const
    {
        // Windows are appended as they open, so the last one belongs to the latest double click.
        // The result is null when there are none or when the last controller is of another class.
        const auto& windows = document.myResultsWindowControllers();
        return windows.empty() ? nullptr
                               : qobject_cast<ResultsWindowController*>(windows.back().get());
    }
    QByteArray previewFile() const
    {
        // The path is read from the defaults at each call, so this follows a test that changes the
        // preference. A file that cannot be opened gives an empty array, the same as an empty
        // file.
        QFile file(store.defaults().stringForKey(WKLPrefKeyPreviewTmpFilePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are built in this order and destroyed in reverse. The private defaults, the fakes
    // and the captures are therefore in place before the document, the sheet and the panel are
    // built, and they outlive them.
    PrivateDefaults store;
    FakeAlerts alerts;
    FakeFileChooser chooser;
    FakeUrlOpener opener;
    ConsoleCapture console;
    LogCapture log;
    MyDocument document;
    FakeEditSheet sheet{&document};
    ResultsPanel panel{sheet};
    BoxResultPtr box = std::make_shared<BoxResultObject>();
    BoxResultPtr copy = std::make_shared<BoxResultObject>();
    WickleResultPtr first;
    WickleResultPtr second;
};

TEST_F(ResultsPanelTest, TheOutlineListsRunsAndTheirItems)
{
    // The view was shown by the fill in SetUp().
    EXPECT_EQ(sheet.shownName, "WKLEditResultsView");
    EXPECT_EQ(panel.deleteButton()->text(), "Delete");
    ResultsOutlineModel* model = panel.model();
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole), "Result");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole), "Date");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole), "Size");
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 1);
    // Four delivered items give four children; the array entry that holds them in the record adds
    // no row.
    EXPECT_EQ(model->rowCount(model->index(1, 0)), 4);

    struct Case
    {
        int row, child;
        const char *result, *date, *size;
    };
    // A child of -1 means the run itself. Runs have a date and no size. Among the items, "hello"
    // and "plain" have the size 5, their length in characters, while a bare list shows its item
    // count in the title and leaves the size blank. Dates appear as month, day and two-digit year
    // with a 12-hour clock, so 13:05 on 4 March 2026 reads "03/04/26 01:05 PM".
    const QList<Case> cases = {
        {0, -1, "First run", "03/04/26 01:05 PM", ""},
        {1, -1, "Second run", "03/05/26 09:30 AM", ""},
        {1, 0, "http://example.org/two", "", "5"},
        {1, 2, "plain", "", "5"},
        {1, 3, "Array (2 items)", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(cell(c.row, c.child, 0), c.result);
        EXPECT_EQ(cell(c.row, c.child, 1), c.date);
        EXPECT_EQ(cell(c.row, c.child, 2), c.size);
    }
    // Items never expand, and no cell is editable.
    EXPECT_FALSE(model->hasChildren(model->index(0, 0, model->index(1, 0))));
    EXPECT_FALSE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
    // The newest run opens, the oldest stays closed.
    EXPECT_TRUE(panel.outline()->isExpanded(model->index(1, 0)));
    EXPECT_FALSE(panel.outline()->isExpanded(model->index(0, 0)));

    // Out of range asks give nothing and say why.
    EXPECT_FALSE(model->index(5, 0).isValid());
    EXPECT_TRUE(console.contains("index out of range"));

    // A run added while the sheet is open shows once the document's run ends.
    box->results()->append(
        record(QStringLiteral("Third run"), QDateTime::currentDateTime(), {QVariant("t")}));
    // Appending to the shared list does not tell the outline anything; this call makes it take in
    // the third run.
    panel.documentDidFinishProcessing();
    EXPECT_EQ(model->rowCount(), 3);

    // Another kind of box shows no runs.
    BoxBaseObj* other = new BoxBaseObj;
    panel.fill(*other);
    // The box is deleted before the row count is read, so the model must not need it any more.
    delete other;
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(ResultsPanelTest, AnEmptyRunWarnsEachTimeItIsAsked)
{
    auto empty = std::make_shared<WickleResultObject>();
    // Joins the two runs of the fixture, which puts the empty run at row 2.
    box->results()->append(empty);
    panel.documentDidFinishProcessing();
    // Refreshing may already have asked for the children, so the log is emptied to tie the warning
    // to the explicit rowCount() call below.
    log.clear();
    EXPECT_EQ(panel.model()->rowCount(panel.model()->index(2, 0)), 0);
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{4,
                         "WKLEditWindowController:outlineView:numberOfChildrenOfItem "
                         "(WickleResultObject):WARNING:0 elements in "
                         "item dataArray"}));
}

// Runs each button title against a selection and the Ctrl state. For deletion Ctrl decides, not
// the title: "Delete All" without Ctrl acts like "Delete", and "Delete" with Ctrl asks about all
// runs, even with nothing selected or with a single item selected. Ctrl makes no difference to
// exporting a whole run, which is refused either way.
TEST_F(ResultsPanelTest, ButtonsDecideBySelectionAndCtrl)
{
    const QString nothingSelected =
        "Result Object Edit Window:ERROR:There was nothing selected on which to take action.";
    const QString nothingToDelete =
        "Result Object Edit Window:ERROR:There was nothing selected to delete.";
    const QString wholeRun =
        "VAZ:Can't Preview or Export the complete collection of results, only individual elements";
    const QString oneItem =
        "VAZ:Can't delete an individual elements, only the complete root results collection object";
    // None, Run and Item stand for no selection, the second run as a whole, and that run's first
    // item.
    enum Selection { None, Run, Item };
    enum Outcome { LogsLine, AsksDeleteOne, AsksDeleteAll, Previews, AsksExportFile, Nothing };
    struct Case
    {
        Selection selection;
        const char* title;
        bool ctrl;
        Outcome outcome;
        // Filled in only for outcomes that log a line. For the others the check below expects that
        // no priority 4 line with this text was logged.
        QString line;
    };
    const QList<Case> cases = {
        {None, "Preview", false, LogsLine, nothingSelected},
        {None, "Export...", false, LogsLine, nothingSelected},
        {None, "Delete", false, LogsLine, nothingToDelete},
        {None, "Delete All", false, LogsLine, nothingToDelete},
        {None, "Delete", true, AsksDeleteAll, {}},
        {Run, "Preview", false, LogsLine, wholeRun},
        {Run, "Export...", true, LogsLine, wholeRun},
        {Run, "Delete", false, AsksDeleteOne, {}},
        {Run, "Delete All", true, AsksDeleteAll, {}},
        {Item, "Preview", false, Previews, {}},
        {Item, "Export...", false, AsksExportFile, {}},
        {Item, "Delete", false, LogsLine, oneItem},
        {Item, "Delete", true, AsksDeleteAll, {}},
        {Item, "Other", true, Nothing, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + (c.ctrl ? " with Ctrl, selection " : ", selection ")
                     + std::to_string(c.selection));
        // Clears what the previous case selected, which the None cases depend on.
        panel.outline()->clearSelection();
        if (c.selection == Run)
            select(1);
        else if (c.selection == Item)
            select(1, 0);
        log.clear();
        // The fakes add up their calls, so they are emptied before each click to make the sizes
        // below count this case alone.
        alerts.asked.clear();
        chooser.asked.clear();
        opener.opened.clear();
        panel.handleResultsButtonClick(QString::fromUtf8(c.title), c.ctrl);
        // Each of the four checks holds for every case, so a click that triggers its expected
        // outcome and another one besides still fails.
        EXPECT_EQ(log.prioritisedLines().contains(LogCapture::Line{4, c.line}),
                  c.outcome == LogsLine);
        EXPECT_EQ(alerts.asked.size(),
                  c.outcome == AsksDeleteOne || c.outcome == AsksDeleteAll ? 1 : 0);
        EXPECT_EQ(chooser.asked.size(), c.outcome == AsksExportFile ? 1 : 0);
        EXPECT_EQ(opener.opened.size(), c.outcome == Previews ? 1 : 0);
        // The alerts were answered Cancel: nothing is deleted.
        EXPECT_EQ(box->results()->size(), 2);
    }
    // Asking and being refused must not mark the document as changed, whatever the number of
    // clicks.
    EXPECT_FALSE(document.isModified());
}

TEST_F(ResultsPanelTest, DeletingRunsChangesTheRealBoxAndTheDocument)
{
    // The one-run alert deletes with its default button.
    alerts.answer = QMessageBox::Yes;
    // Row 0 is "First run", so the second run is the one that must remain.
    select(0);
    panel.handleResultsButtonClick("Delete", false);
    ASSERT_EQ(box->results()->size(), 1);
    // Compares pointers: the box must keep the very same record, not an equal one.
    EXPECT_EQ(box->results()->first(), second);
    EXPECT_TRUE(alerts.asked.contains("Delete"));
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{1, "Result Object:Deleting result:First run"}));
    EXPECT_EQ(panel.model()->rowCount(), 1);
    EXPECT_TRUE(document.isModified());

    // A record that is no run of the box is refused.
    panel.doDeleteResult(first);
    EXPECT_TRUE(log.contains("VAZ:Can only delete a root collection of results"));
    EXPECT_TRUE(console.contains("WKLEditWindowController:handleResultsButtonClick:WARNING:VAZ:Can "
                                 "only delete a root collection of results"));

    // The all-runs alert keeps them with its default button, and deletes with the other.
    document.setModified(false);
    alerts.answer = QMessageBox::Cancel;
    panel.handleResultsButtonClick("Delete All", true);
    EXPECT_EQ(box->results()->size(), 1);
    EXPECT_FALSE(document.isModified());
    // The same click is repeated and only the answer differs, so the emptied list is due to the
    // answer.
    alerts.answer = QMessageBox::Yes;
    panel.handleResultsButtonClick("Delete All", true);
    EXPECT_TRUE(box->results()->isEmpty());
    EXPECT_EQ(panel.model()->rowCount(), 0);
    EXPECT_TRUE(document.isModified());
}

TEST_F(ResultsPanelTest, CtrlRetitlesAndDrivesTheDeleteButton)
{
    // The title follows the key in both directions, without any click.
    panel.commandKeyChanged(true);
    EXPECT_EQ(panel.deleteButton()->text(), "Delete All");
    panel.commandKeyChanged(false);
    EXPECT_EQ(panel.deleteButton()->text(), "Delete");

    // The button decides by the Ctrl key of the click itself.
    panel.view()->show();
    // At this moment the title reads "Delete", as Ctrl was released above. The alert still appears
    // because the click carries the Ctrl modifier.
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(alerts.asked.size(), 1);
    QTest::mouseClick(panel.deleteButton(), Qt::LeftButton);
    // The second click has no modifier and nothing is selected, so it logs a line instead of
    // asking, and the count stays at 1.
    EXPECT_EQ(alerts.asked.size(), 1);
    EXPECT_TRUE(log.contains("There was nothing selected to delete."));
}

TEST_F(ResultsPanelTest, DoubleClicksOpenWindowsByKindOfItem)
{
    // One row with two texts, the smallest value that opens as a table. Its two columns are what
    // maxColumns() is compared with further down.
    const QVariantList textRows = {
        QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")})};
    // Rows whose cells are themselves lists have one level too many for a table.
    const QVariantList threeD = {QVariant(textRows), QVariant(textRows)};
    const QVariantList mixed = {QStringLiteral("a"), 3};
    QFont bold;
    bold.setBold(true);
    // Tells whether a window is really shown. With KeptNotShown the document still gains a
    // controller, but its window() is null; the other two also name the view that must exist.
    enum Opens { NoWindowKept, KeptNotShown, TextWindow, TableWindow };
    struct Case
    {
        const char* name;
        QVariant item;
        Opens opens;
        QString line;
        QString text;
    };
    // An item opens by what it holds, bare or inside a data object: texts, styled texts and bytes
    // in a text window, a list of text lists in a table window. Other arrays keep a controller
    // without a window, and only the mixed one has an error line to check. The byte count in the
    // first line is the length of "some text", 9. A case without a line skips the log check.
    const QList<Case> cases = {
        {"a text", QVariant(QStringLiteral("some text")), TextWindow,
         "WKLEditWindowController:handleResultsOutlineClick:result has string data: 9 bytes",
         "some text"},
        {"an array of lists of texts",
         QVariant(textRows),
         TableWindow,
         "WKLEditWindowController:handleResultsOutlineClick:result has array data: 1 elements",
         {}},
        {"a three-dimensional array", QVariant(threeD), KeptNotShown, {}, {}},
        {"an array mixing texts and numbers",
         QVariant(mixed),
         KeptNotShown,
         "WKLEditWindowController:handleResultsOutlineClick:ERROR:Unknown Array Type or Mismatched "
         "Elements",
         {}},
        {"a data object of size 0",
         dataObject(QString(), "http://e.org/0"),
         TextWindow,
         "This result holds no data.",
         {}},
        {"a data object with text",
         dataObject(QStringLiteral("body"), "http://e.org/t"),
         TextWindow,
         {},
         "body"},
        {"a data object with styled text",
         dataObject(QVariant::fromValue(StyledText("bold", QVariantMap{{"NSFont", bold}})),
                    "http://e.org/s"),
         TextWindow,
         {},
         "bold"},
        {"a data object with bytes",
         dataObject(QByteArray("raw bytes"), "http://e.org/b"),
         TextWindow,
         {},
         "raw bytes"},
        {"a data object with an array",
         dataObject(QVariant(textRows), "http://e.org/a"),
         TableWindow,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = record(QStringLiteral("run"), QDateTime::currentDateTime(), {c.item});
        // Empties the list in place, so the panel's copy, which shares it, sees the change too.
        box->results()->clear();
        box->results()->append(run);
        panel.documentDidFinishProcessing();
        // The refresh comes first, as the selection needs the outline's new rows: run 0 and its
        // only item.
        select(0, 0);
        log.clear();
        // Controllers pile up in the document from case to case, so the check is for one more than
        // before and not for a fixed number.
        const size_t before = document.myResultsWindowControllers().size();
        panel.handleResultsOutlineClick();
        ASSERT_EQ(document.myResultsWindowControllers().size(), before + 1);
        ResultsWindowController* window = lastWindow();
        EXPECT_EQ(window->window() != nullptr, c.opens == TextWindow || c.opens == TableWindow);
        if (c.opens == TextWindow) {
            // Ends the test if the view is missing, as the next line would dereference a null
            // pointer.
            ASSERT_NE(window->textResultView(), nullptr);
            EXPECT_EQ(window->textResultView()->toPlainText(), c.text);
        }
        if (c.opens == TableWindow) {
            ASSERT_NE(window->tableResultView(), nullptr);
            EXPECT_EQ(window->maxColumns(), 2);
        }
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(log.contains(c.line)) << log.texts().join('\n').toStdString();
        }
    }

    // A double click on a run opens nothing.
    select(0);
    // Taken again because the loop has added a controller for each case.
    const size_t before = document.myResultsWindowControllers().size();
    panel.handleResultsOutlineClick();
    EXPECT_EQ(document.myResultsWindowControllers().size(), before);
    // Nor with nothing selected, which says so.
    panel.outline()->clearSelection();
    panel.handleResultsOutlineClick();
    EXPECT_TRUE(log.contains(
        "Edit Window:Results Outline:Doubleclick on unknown kind of object in results."));
}

// Covers both ways out of the panel: the preview, which writes a page to the path in the
// preferences and opens it, and the export, which writes text to a chosen file. After the normal
// cases it provokes failures by pointing each path at a place that cannot be written.
TEST_F(ResultsPanelTest, PreviewAndExportWriteTheItem)
{
    QFont bold;
    bold.setBold(true);
    const QVariantList rows = {QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")})};
    // The ampersand of the URL must arrive escaped both in the link target and in the visible
    // text, so e.org/?q=1&r=2 appears twice with &amp;.
    const QString heading =
        "Results From: <a href=\"http://e.org/?q=1&amp;r=2\">http://e.org/?q=1&amp;r=2</a><hr>";
    struct Case
    {
        const char* name;
        QVariant payload;
        const char* starts;
    };
    // Each expected start begins with the rule that closes the heading, so it also shows that the
    // payload follows directly after it.
    const QList<Case> cases = {
        {"text", QStringLiteral("the text"), "<hr>the text"},
        {"bytes", QByteArray("the bytes"), "<hr>the bytes"},
        {"array", QVariant(rows), "<hr><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"},
        {"styled text", QVariant::fromValue(StyledText("bold", QVariantMap{{"NSFont", bold}})), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto object = BoxDataObj::fromVariant(dataObject(c.payload, "http://e.org/?q=1&r=2"));
        opener.opened.clear();
        // Called directly with the object, so neither the selection nor the button logic plays a
        // part here.
        panel.doPreviewResult(*object);
        const QString page = QString::fromUtf8(previewFile());
        // A case without an expected start only has its page checked for the absence of the
        // heading.
        if (QByteArray(c.starts).isEmpty()) {
            EXPECT_FALSE(page.contains("Results From:"));
        } else {
            // The heading ends in <hr> and the expected start begins with it, so those 4
            // characters are cut from the heading to avoid expecting the rule twice.
            EXPECT_TRUE(
                page.startsWith(heading.left(heading.size() - 4) + QString::fromUtf8(c.starts)))
                << page.toStdString();
        }
        EXPECT_EQ(opener.opened.size(), 1);
    }

    // A payload with no page says so and writes nothing.
    const QByteArray before = previewFile();
    log.clear();
    panel.doPreviewResult(*BoxDataObj::fromVariant(dataObject(QVariant(7), "http://e.org/n")));
    EXPECT_TRUE(
        log.prioritisedLines().contains(LogCapture::Line{4, "ERROR:dataToPreview was NIL"}));
    EXPECT_EQ(previewFile(), before);

    // A preview path that cannot be written tells whether a file was there.
    TempDir dir;
    // The folder "none" is never created, so the write fails and there is no earlier file at that
    // path.
    store.defaults().setObjectForKey(dir.filePath("none/preview.html"),
                                     WKLPrefKeyPreviewTmpFilePath);
    panel.doPreviewResult(*BoxDataObj::fromVariant(dataObject(QStringLiteral("t"), "u")));
    EXPECT_TRUE(log.contains("Error writing to non-existent temporary file, Preview unavailable."));
    const QString readOnly = dir.makeFolder("locked");
    const QString existing = dir.writeFile("locked/preview.html", QByteArray("old"));
    // Takes the write permission from the folder, not from the file, so no new file can be created
    // in it while the old one stays in place.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    store.defaults().setObjectForKey(existing, WKLPrefKeyPreviewTmpFilePath);
    panel.doPreviewResult(*BoxDataObj::fromVariant(dataObject(QStringLiteral("t"), "u")));
    // The superuser is not held back by permission bits, so for that user the write can succeed
    // and the message is not expected.
    if (::geteuid() != 0) {
        EXPECT_TRUE(log.contains(
            "Preview Unavailable due to Error writing to already existing temporary file at path:"
            + existing));
    }
    // Gives the folder its write permission back; without it the files inside could not be removed
    // when the temporary folder is cleaned up.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Export writes the item's text to the chosen file, with the text extension.
    chooser.savePath = dir.filePath("exported");
    panel.doExportResult(*BoxDataObj::fromVariant(dataObject(QStringLiteral("export me"), "u")));
    EXPECT_EQ(dir.readFile("exported.txt"), "export me");
    // The missing folder makes the write fail. The log is emptied next, so the error line must
    // come from this export.
    chooser.savePath = dir.filePath("none/x.txt");
    log.clear();
    panel.doExportResult(*BoxDataObj::fromVariant(dataObject(QStringLiteral("export me"), "u")));
    EXPECT_TRUE(
        log.prioritisedLines().contains(LogCapture::Line{4, "ERROR: Export result failed."}));
    // Cancelling writes nothing.
    chooser.savePath.clear();
    log.clear();
    panel.doExportResult(*BoxDataObj::fromVariant(dataObject(QStringLiteral("export me"), "u")));
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace

#include "document/editsheet/WKLEditWindowController.h"
#include "engine/BoxTypeKeys.h"

#include <QDialog>

namespace {

// Repeats a deletion in the real sheet, which works on a copy of the box. Cancel normally throws
// the sheet's edits away, but the runs are shared with the real box, so a deleted run stays
// deleted and the document stays modified.
TEST(ResultsPanelInTheSheet, DeletedRunsStayDeletedAfterCancel)
{
    // The defaults and the fake alerts are created before the document and the sheet, and as
    // locals they are destroyed after them.
    PrivateDefaults store;
    FakeAlerts alerts;
    QWidget host;
    host.show();
    MyDocument document;
    auto box = std::make_shared<BoxResultObject>();
    box->setType(WCKObjTypeKeyResults);
    box->setTitle(QStringLiteral("Kept"));
    box->results()->append(
        record(QStringLiteral("First run"), QDateTime::currentDateTime(), {QVariant("a")}));
    box->results()->append(
        record(QStringLiteral("Second run"), QDateTime::currentDateTime(), {QVariant("b")}));
    document.insertBox(box);
    // Inserting the box may have marked the document, so the flag is cleared to leave the deletion
    // as the reason for the final check.
    document.setModified(false);

    WKLEditWindowController sheet(&document, &host);
    // The box is handed to the sheet before the sheet is attached, so the results view is already
    // chosen when it appears.
    sheet.doHandleEditWindowViewChange(box);
    sheet.doAttachSheet();
    // The panel's widgets are looked up by object name, since this test holds only the sheet and
    // not the panel object.
    QWidget* view = sheet.panel(QStringLiteral("WKLEditResultsView"));
    ASSERT_NE(view, nullptr);
    auto* outline = view->findChild<QTreeView*>(QStringLiteral("WKLEditResultsOutlineView"));
    auto* deleteButton =
        view->findChild<QPushButton*>(QStringLiteral("WKLEditResultsDeleteButton"));
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(deleteButton, nullptr);
    // Ends the test unless both runs are listed, because row 0 is selected further down.
    ASSERT_EQ(outline->model()->rowCount(), 2);

    // Ctrl held in the sheet retitles the button.
    QTest::keyPress(sheet.window(), Qt::Key_Control);
    EXPECT_EQ(deleteButton->text(), "Delete All");
    QTest::keyRelease(sheet.window(), Qt::Key_Control);
    EXPECT_EQ(deleteButton->text(), "Delete");

    // Set before the click, because the alert is answered while the click is being handled.
    alerts.answer = QMessageBox::Yes;
    outline->selectionModel()->select(outline->model()->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect
                                          | QItemSelectionModel::Rows);
    // Clicked without Ctrl, so this deletes the selected run only. The outline drops to one row
    // right away, before the sheet is closed.
    QTest::mouseClick(deleteButton, Qt::LeftButton);
    EXPECT_EQ(outline->model()->rowCount(), 1);
    sheet.doHandleCancelButtonClick();
    // Reads the box that was inserted into the document, not the sheet's copy. The size is
    // asserted first, as first() must not be called on an empty list.
    ASSERT_EQ(box->results()->size(), 1);
    EXPECT_EQ(box->results()->first()->title(), "Second run");
    EXPECT_TRUE(document.isModified());
}

} // namespace
