/*
 * Drives result windows through their public calls and checks what their views show, what they log
 * and what their preview writes. A test sets the window type and then the array or text, calls
 * showWindow to get the views, and reads them back through the controller. Previews go to a file
 * whose path is kept in the defaults, so the fixture's store decides where they land. Opened URLs,
 * console output and log lines are gathered by fixture members that live as long as one test, so
 * loops clear them between cases.
 */
#include "document/resultwindows/ResultsWindowController.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/archive/StyleValues.h"
#include "toolkit/foundation/archive/StyledText.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QImage>
#include <QHeaderView>
#include <QLabel>
#include "document/resultwindows/ResultTextView.h"
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Only the length of an entry matters to the layout rules, so the texts are runs of one letter:
// texts({3, 4}) gives "aaa" and "aaaa".
QVariantList texts(std::initializer_list<int> lengths)
{
    QVariantList list;
    for (int length : lengths)
        list << QString(length, QLatin1Char('a'));
    return list;
}

// The path is read from the defaults on each call, so a changed preference is followed. A file
// that cannot be opened gives a null array, which the three-dimensional case relies on to show
// that no preview was written.
QByteArray previewBytes(const PrivateDefaults& store)
{
    QFile file(store.defaults().stringForKey(WKLPrefKeyPreviewTmpFilePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so defaults, opened URLs and captured lines do
// not carry over from one test to the next. They do carry over between the blocks and loop passes
// inside one test.
class ResultsWindowTest : public ::testing::Test
{
protected:
    PrivateDefaults store;
    FakeUrlOpener opener;
    ConsoleCapture console;
    LogCapture log;
};

TEST_F(ResultsWindowTest, CountsRowsAndColumnsAndWritesTheSizeLine)
{
    struct Case
    {
        const char* name;
        QVariantList array;
        int rows;
        int columns;
        const char* info;
    };
    const QVariantList two = {QStringLiteral("a"), QStringLiteral("b")};
    const QVariantList five = texts({1, 1, 1, 1, 1});
    // The column count is that of the widest row, so rows of 2 and 5 entries give 5. A text row
    // counts as one column and a number as none, yet a number still counts as a row: {3, 4.5} is 2
    // rows and 0 columns. The size line uses the singular for exactly 1, and the plural for 0.
    const QList<Case> cases = {
        {"three texts", texts({10, 12, 11}), 3, 1, "3 rows  X  1 column"},
        {"rows of 2 and 5 entries", {QVariant(two), QVariant(five)}, 2, 5, "2 rows  X  5 columns"},
        {"one text", texts({4}), 1, 1, "1 row  X  1 column"},
        {"numbers count for nothing", {QVariant(3), QVariant(4.5)}, 2, 0, "2 rows  X  0 columns"},
        {"empty", {}, 0, 0, "0 rows  X  0 columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a log line left by the case before could satisfy the check below.
        log.clear();
        ResultsWindowController controller;
        controller.setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
        controller.setResultArray(c.array);
        // The counts are ready as soon as the array is set, before any window exists.
        EXPECT_EQ(controller.maxRows(), c.rows);
        EXPECT_EQ(controller.maxColumns(), c.columns);
        EXPECT_TRUE(log.contains(
            QStringLiteral("ResultsWindowController:setResultArray:maxRows:%1:maxColumns:%2")
                .arg(c.rows)
                .arg(c.columns)));
        controller.showWindow();
        EXPECT_EQ(controller.tableResultInfoField()->text(), QString::fromUtf8(c.info));
        // The model must agree with the controller's counts, since both are derived from the same
        // array.
        QAbstractItemModel* model = controller.tableResultView()->model();
        EXPECT_EQ(model->rowCount(), c.rows);
        EXPECT_EQ(model->columnCount(), c.columns);
        EXPECT_EQ(controller.window()->windowTitle(), "Table Result");
    }
}

TEST_F(ResultsWindowTest, RowHeightFollowsTheTextLengths)
{
    struct Case
    {
        const char* name;
        float visible;
        QVariantList array;
        float height;
    };
    // With short texts the rows share the visible height, 300 / 3 = 100, but never drop below 48:
    // 120 / 3 = 40 becomes 48. Longer texts fit the average length / 80 * 26. Lengths of 400 give
    // 5 * 26 = 130, and one of 1000 with nine of 100 averages 190, which gives 2.375 * 26 = 61.75.
    // An average of 790 would give 256.75 and is held at 200. An empty array must return 48
    // without dividing by its count.
    const QList<Case> cases = {
        {"short texts fit a visible height of 300", 300, texts({10, 12, 11}), 100},
        {"short texts at least 48 high", 120, texts({10, 12, 11}), 48},
        {"long even texts at most 200", 300, texts({800, 780, 790}), 200},
        {"even texts of 400 give five lines of 26", 300, texts({400, 400}), 130},
        {"uneven texts go by the average", 300,
         texts({1000, 100, 100, 100, 100, 100, 100, 100, 100, 100}), 61.75f},
        {"uneven long texts", 100, texts({1000, 400, 400, 400}), 178.75f},
        {"numbers have no lengths", 300, {QVariant(1), QVariant(2), QVariant(3)}, 100},
        {"an empty array divides nothing", 300, {}, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ResultsWindowController::rowHeightForVisibleHeight(
                            c.visible, int(c.array.size()), c.array),
                        c.height);
    }
}

TEST_F(ResultsWindowTest, TheShownTableUsesTheComputedLayout)
{
    ResultsWindowController controller;
    controller.setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
    const QVariantList row = {QStringLiteral("one"), QStringLiteral("two"),
                              QStringLiteral("three")};
    controller.setResultArray({QVariant(row), QVariant(row)});
    controller.showWindow();
    QTableView* table = controller.tableResultView();
    // The height is computed from the viewport of the shown table, because that is the space the
    // rows share; the figure is not known before showWindow has laid the window out.
    const float expected = ResultsWindowController::rowHeightForVisibleHeight(
        float(table->viewport()->height()), 2, controller.resultArray());
    // Section sizes are whole pixels, so the computed float is cut, not rounded. The width is an
    // integer division too: a viewport of 500 over 3 columns gives 166 each.
    EXPECT_EQ(table->verticalHeader()->sectionSize(0), int(expected));
    EXPECT_EQ(table->horizontalHeader()->sectionSize(1), table->viewport()->width() / 3);
    EXPECT_TRUE(table->showGrid());

    // A new array after the window was built lays the table out again.
    controller.setResultArray(texts({5, 5, 5, 5}));
    // The view pointer was fetched before the array changed, so the same table has to be refilled
    // and not replaced. Its one remaining column then takes the full viewport width.
    EXPECT_EQ(table->model()->rowCount(), 4);
    EXPECT_EQ(table->model()->columnCount(), 1);
    EXPECT_EQ(table->horizontalHeader()->sectionSize(0), table->viewport()->width());
}

TEST_F(ResultsWindowTest, CellsAreTruncatedAtTheirBoundaries)
{
    // The two limits differ by one in kind. A text row is cut from 1024 characters on, to 1021
    // plus three dots, so 1023 is the longest shown whole. An entry inside a row is still whole at
    // 256 and is cut from 257 on, to 253 plus the dots.
    const QString dots = QStringLiteral("...");
    const QString t1023(1023, QLatin1Char('r'));
    const QString t1024(1024, QLatin1Char('r'));
    const QString t256(256, QLatin1Char('c'));
    const QString t257(257, QLatin1Char('c'));
    const QVariantList flat = {QStringLiteral("x"), QStringLiteral("y")};
    const QVariantList square = {QVariant(flat), QVariant(flat)};
    const QVariantList numbers = {1, 2};
    // One entry for each kind of cell content: a text at the limit, a text over it, a list of
    // texts, a list of lists, a list of numbers and a bare number. The six entries also set the
    // table's column count to 6.
    const QVariantList entries = {t256, t257, QVariant(flat), QVariant(square), QVariant(numbers),
                                  42};
    ResultsWindowController controller;
    controller.setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
    controller.setResultArray({t1023, t1024, QVariant(entries), QVariant(7)});
    controller.showWindow();
    QAbstractItemModel* model = controller.tableResultView()->model();
    // Reads through the model as the view does. The model pointer is reused after the array is
    // replaced further down, so the controller has to keep the same model object.
    auto cell = [&](int row, int column) {
        return model->data(model->index(row, column)).toString();
    };

    EXPECT_EQ(cell(0, 0), t1023);
    EXPECT_EQ(cell(1, 0), t1024.left(1021) + dots);
    // A text row shows the same text in every column.
    EXPECT_EQ(cell(1, 3), cell(1, 0));
    EXPECT_EQ(cell(2, 0), t256);
    EXPECT_EQ(cell(2, 1), t257.left(253) + dots);
    // A list of texts is joined with line breaks. For a list of lists only some content is
    // required, while a list of numbers gives an empty cell.
    EXPECT_EQ(cell(2, 2), QStringLiteral("x\ny"));
    EXPECT_FALSE(cell(2, 3).isEmpty());
    EXPECT_TRUE(cell(2, 4).isEmpty());
    // Showing the table may already have asked for these cells, so the capture is emptied to tie
    // the messages to the reads that follow.
    console.clear();
    EXPECT_TRUE(cell(2, 5).isEmpty());
    EXPECT_TRUE(console.contains("ResultsWindowController:handleTableResultView:"
                                 "objectValueForTableColumn:5:UNKNOWN tmpObj class:"));
    // A row that is neither text nor list is reported by a different message from an unknown entry
    // inside a list row.
    EXPECT_TRUE(cell(3, 0).isEmpty());
    EXPECT_TRUE(console.contains(
        "ResultsWinCntrl:handleTableResultView:objValForTabCol:rowHolder is UNKNOWN class:"));

    // Cells past the end of a shorter row are empty.
    controller.setResultArray({QVariant(flat), QVariant(texts({1, 1, 1, 1, 1}))});
    // The widest row sets the count, so the row of 2 is asked for a fifth cell it does not have
    // and must answer without reading past its end.
    EXPECT_EQ(model->columnCount(), 5);
    EXPECT_TRUE(cell(0, 4).isEmpty());
    EXPECT_EQ(cell(1, 4), QStringLiteral("a"));

    // Other tables are answered with nothing and a console line.
    QTableView stranger;
    console.clear();
    EXPECT_EQ(controller.numberOfRowsInTableView(&stranger), 0);
    EXPECT_FALSE(controller.tableViewObjectValueForTableColumnRow(&stranger, 0, 0).isValid());
    EXPECT_TRUE(console.contains(
        "ResultsWindowController:numberOfRowsInTableView:ERROR:UNKNOWN TABLE VIEW:"));
    EXPECT_TRUE(console.contains(
        "ResultsWindowController:objectValueForTableColumn:ERROR:unknown tableView"));
}

TEST_F(ResultsWindowTest, TextWindowsShowTheirTextAndLength)
{
    {
        // No window type is set here, so this also fixes text as the default type. Such a window
        // has no table view at all, hence the null pointer below.
        ResultsWindowController controller;
        EXPECT_TRUE(log.bareLines().contains("ResultsWindowController init done"));
        controller.setResultString(QStringLiteral("hello world"));
        controller.setResultSourceURL(QStringLiteral("http://example.org/page"));
        controller.showWindow();
        EXPECT_EQ(controller.textResultView()->toPlainText(), "hello world");
        EXPECT_EQ(controller.textResultInfoField()->text(), "11 characters of string data.");
        EXPECT_EQ(controller.textResultSourceField()->text(), "http://example.org/page");
        EXPECT_EQ(controller.window()->windowTitle(), "Text Result");
        EXPECT_EQ(controller.tableResultView(), nullptr);
    }
    {
        // An archived colour paints its run; the font's name and size leave the view's own.
        const QVariantMap red{
            {QStringLiteral("NSFont"),
             QVariant::fromValue(FontValue{QStringLiteral("Courier"), 30})},
            {QStringLiteral("NSColor"), QVariant::fromValue(ColorValue::fromRgb(255, 0, 0))}};
        ResultsWindowController controller;
        controller.setResultString(QVariant::fromValue(StyledText(QStringLiteral("MMMMMM"), red)));
        controller.showWindow();
        EXPECT_EQ(controller.textResultView()->toPlainText(), "MMMMMM");
        EXPECT_EQ(controller.textResultInfoField()->text(), "6 characters of string data.");
        // The colour is checked on the painted pixels, because the view's plain text would be the
        // same without it. The thresholds leave room for smoothed glyph edges, and the scan stops
        // at the first red pixel.
        const QImage shown = controller.textResultView()->viewport()->grab().toImage();
        bool sawRed = false;
        for (int y = 0; y < shown.height() && !sawRed; ++y)
            for (int x = 0; x < shown.width() && !sawRed; ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                sawRed = pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80;
            }
        EXPECT_TRUE(sawRed);
    }
    {
        ResultsWindowController controller;
        // This type gets a window with two empty views. Its preview is refused with a log line of
        // priority 5, and neither the file nor the URL opener is touched.
        controller.setResultWindowType(ResultsWindowController::ResultWindowTypeThreeD);
        controller.showWindow();
        EXPECT_TRUE(
            console.contains("ResultsWindowController:windowDidLoad:DEBUG:ResultWindowTypeThreeD"));
        EXPECT_EQ(controller.threeDListView()->model()->rowCount(), 0);
        EXPECT_EQ(controller.threeDTableView()->model()->rowCount(), 0);
        log.clear();
        controller.doPreview();
        EXPECT_TRUE(log.prioritisedLines().contains(
            LogCapture::Line{5, "Results Window:Preview:ERROR:Many dimensional results."}));
        EXPECT_TRUE(previewBytes(store).isNull());
        EXPECT_TRUE(opener.opened.isEmpty());
    }
    {
        ResultsWindowController controller;
        // A type outside the known ones still has to survive showWindow and doPreview. Both report
        // it on the console, the first with the number itself.
        controller.setResultWindowType(7);
        controller.showWindow();
        EXPECT_TRUE(console.contains(
            "ResultsWindowController windowDidLoad: ERROR unknown resultWindowType: 7"));
        controller.doPreview();
        EXPECT_TRUE(console.contains("ResultsWinCtrl:doPreview:ERROR:UNKNOWN ARRAY TYPE"));
    }
    // The returned title ignores the document's name, which appears only in the console line. No
    // window has to be shown for this call.
    ResultsWindowController controller;
    EXPECT_EQ(controller.windowTitleForDocumentDisplayName("Doc"), "ResultsWindow");
    EXPECT_TRUE(console.contains(
        "ResultsWindowController: windowTitleForDocumentDisplayName:displayName = Doc"));
}

TEST_F(ResultsWindowTest, TheSourceButtonOpensOnlyWebAndFileURLs)
{
    struct Case
    {
        const char* url;
        bool opens;
    };
    // The scheme decides. ftp is let through along with http, https and file, while a path without
    // a scheme and an empty string are refused like the other schemes.
    const QList<Case> cases = {
        {"http://example.org/a", true},
        {"https://example.org/a", true},
        {"ftp://example.org/f", true},
        {"file:///tmp/result.txt", true},
        {"javascript:alert(1)", false},
        {"mailto:a@example.org", false},
        {"", false},
        {"/tmp/no-scheme", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The opener and the console belong to the fixture, so both are emptied to make the counts
        // below those of a single click.
        opener.opened.clear();
        console.clear();
        ResultsWindowController controller;
        controller.setResultSourceURL(QString::fromUtf8(c.url));
        controller.showWindow();
        controller.textResultSourceField()->click();
        // A click has exactly one of two outcomes: one URL opened and no error line, or an error
        // line and nothing opened. An empty URL is not silently ignored.
        EXPECT_EQ(opener.opened.size(), c.opens ? 1 : 0);
        EXPECT_EQ(console.contains("Results Window Controller:ERROR using NSWorkspace to open URL"),
                  !c.opens);
    }
}

TEST_F(ResultsWindowTest, TheWindowPreviewsAndClosesWithItsKeys)
{
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier},
        {"Escape", Qt::Key_Escape, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultsWindowController controller;
        controller.setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
        controller.setResultArray({QVariantList{QStringLiteral("a"), QStringLiteral("b")}});
        controller.showWindow();
        QWidget* window = controller.window();
        // An assertion that ends the test, since the click below would use the null pointer.
        ASSERT_NE(controller.previewButton(), nullptr);
        opener.opened.clear();
        QTest::mouseClick(controller.previewButton(), Qt::LeftButton);
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_TRUE(previewBytes(store).contains("<table")) << previewBytes(store).data();

        // Qt delivers window shortcuts to the active window only, so the window is made active
        // before the key is sent. The key goes to the table, which shows that closing works while
        // a child view has the focus.
        QApplication::setActiveWindow(window);
        QTest::keyClick(controller.tableResultView(), c.key, c.modifiers);
        // The pointer is used after the window closed, so closing must hide the widget without
        // deleting it at once.
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(ResultsWindowTest, PreviewsReplaceTheSharedPreviewFile)
{
    // This path holds for the blocks up to the one that stores another. They share one file, so
    // each preview has to replace the content left by the block before.
    const QString path = store.defaults().stringForKey(WKLPrefKeyPreviewTmpFilePath);
    ASSERT_FALSE(path.isEmpty());
    {
        // A plain text is the page itself.
        ResultsWindowController controller;
        controller.setResultString(QStringLiteral("just <b>text</b>"));
        // The preview is made from the controller's data, so it works without showWindow. The tags
        // in the text reach the file unchanged.
        controller.doPreview();
        EXPECT_EQ(previewBytes(store), "just <b>text</b>");
        ASSERT_EQ(opener.opened.size(), 1);
        EXPECT_EQ(opener.opened.first().toLocalFile(), path);
    }
    {
        // A table has the heading with its URL escaped, a rule and numbered rows.
        ResultsWindowController controller;
        controller.setResultWindowType(ResultsWindowController::ResultWindowTypeParallel);
        // The URL holds each character that needs escaping in the heading: & becomes &amp;, the
        // quote &quot;, and the angle brackets &gt; and &lt;. The same escaped form is expected
        // both in the link target and in the link text.
        controller.setResultSourceURL(QStringLiteral("http://x.org/?a=1&b=\"><script>"));
        controller.setResultArray(texts({3, 4}));
        controller.doPreview();
        const QString page = QString::fromLatin1(previewBytes(store));
        const QString url = QStringLiteral("http://x.org/?a=1&amp;b=&quot;&gt;&lt;script&gt;");
        EXPECT_TRUE(
            page.startsWith(QStringLiteral("Results From: <a href=\"%1\">%1</a><hr>").arg(url)))
            << page.toStdString();
        EXPECT_FALSE(page.contains("<script>"));
        EXPECT_TRUE(page.contains("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"));
        // The rows are "aaa" and "aaaa", so only the second can match and the whole array must
        // have been written.
        EXPECT_TRUE(page.contains("aaaa"));
    }
    {
        ResultsWindowController controller;
        controller.setResultString(QVariant::fromValue(StyledText(
            QStringLiteral("styled"),
            QVariantMap{{QStringLiteral("NSFont"),
                         QVariant::fromValue(FontValue{QStringLiteral("Courier"), 12})}})));
        controller.doPreview();
        const QByteArray page = previewBytes(store);
        // Either form of the styled page is accepted. No source URL was set, so the page must not
        // have the heading.
        EXPECT_TRUE(page.startsWith("<font face=\"Monospace\" size=\"1\">")
                    || page.startsWith("<pre>styled</pre>"))
            << page.toStdString();
        EXPECT_FALSE(page.contains("Results From:"));
    }
    {
        // A text the default encoding cannot hold writes nothing and says so.
        store.defaults().setObjectForKey(StringEncodings::ASCII, WKLDefaultStringEncoding);
        ResultsWindowController controller;
        controller.setResultString(QStringLiteral("caf\u00e9 \u4e2d"));
        log.clear();
        opener.opened.clear();
        controller.doPreview();
        EXPECT_TRUE(log.contains("Results Window Failed to write Preview using"));
        EXPECT_TRUE(opener.opened.isEmpty());
        // An earlier block's page may still be in the file, so the check is that the new text is
        // absent, not that the file is.
        EXPECT_FALSE(previewBytes(store).contains("caf"));
    }
    {
        // An unwritable path fails with the same line and opens nothing.
        TempDir dir;
        // The temporary folder exists but the folders below it do not, and the preview must not
        // create them. The text itself fits the encoding, so the path is the only cause of the
        // failure.
        store.defaults().setObjectForKey(dir.filePath("missing/folder/preview.html"),
                                         WKLPrefKeyPreviewTmpFilePath);
        ResultsWindowController controller;
        controller.setResultString(QStringLiteral("text"));
        log.clear();
        controller.doPreview();
        EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
            5,
            "Results Window Failed to write Preview using " + StringEncodings::displayName(1)
                + " string encoding to " + dir.filePath("missing/folder/preview.html")}));
        EXPECT_TRUE(opener.opened.isEmpty());
    }
}

} // namespace

#include "document/resultwindows/ResultWindowOpening.h"

namespace {

TEST_F(ResultsWindowTest, EngineRequestsOpenWindowsMarkingTheTerm)
{
    ResultWindowOpening opening;
    ResultWindowRequest text;
    text.text = QStringLiteral("alpha beta Gamma delta");
    text.term = QStringLiteral("gamma");
    // The position is a character offset: "alpha " is 6 and "beta " is 5, so the word starts at
    // 11. The term is in lower case while the selection keeps the text's own "Gamma".
    text.termPosition = 11;
    text.sourceURL = QStringLiteral("http://example.org/");
    // The test owns the returned object and destroys it at the end, so the views reached through
    // it must not be used after that.
    std::unique_ptr<QObject> first(opening.openResultWindow(text));
    auto* window = qobject_cast<ResultsWindowController*>(first.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->textResultView()->selectedText(), "Gamma");
    EXPECT_EQ(window->textResultSourceField()->text(), "http://example.org/");

    ResultWindowRequest table;
    table.windowType = ResultWindowRequest::Parallel;
    table.array = texts({1, 2, 3});
    table.rowToSelect = 2;
    std::unique_ptr<QObject> second(opening.openResultWindow(table));
    auto* tableWindow = qobject_cast<ResultsWindowController*>(second.get());
    ASSERT_NE(tableWindow, nullptr);
    EXPECT_EQ(tableWindow->maxRows(), 3);
    // Rows count from 0, so 2 is the third. With no selection value(0) gives an invalid index
    // whose row is -1, and the check fails instead of reading past the list.
    EXPECT_EQ(tableWindow->tableResultView()->selectionModel()->selectedRows().value(0).row(), 2);
}

} // namespace

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

namespace {

TEST_F(ResultsWindowTest, TheTextViewShowsLongTextsLineByLine)
{
    QStringList lines;
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    // The 5000 short lines and this one make 5001. The marker at its end lies 100000 characters to
    // the right, which only sideways scrolling can bring into view.
    lines << QString(100000, QLatin1Char('w')) + QStringLiteral("END");
    const QString text = lines.join(QLatin1Char('\n'));
    ResultsWindowController controller;
    controller.setResultString(text);
    controller.showWindow();
    ResultTextView* view = controller.textResultView();
    EXPECT_EQ(view->lineCount(), 5001);
    EXPECT_EQ(view->toPlainText(), text);
    EXPECT_EQ(view->firstVisibleLine(), 0);

    // A selection far down is scrolled to and kept.
    const qsizetype at = text.indexOf(QStringLiteral("line 4321"));
    view->setSelection(at, 9);
    EXPECT_EQ(view->selectedText(), "line 4321");
    // The selected line must lie in the visible range: not above the first visible line, and
    // before that line plus one page. The page step of the scroll bar is counted in lines.
    EXPECT_LE(view->firstVisibleLine(), 4321);
    EXPECT_GT(view->firstVisibleLine() + view->verticalScrollBar()->pageStep(), 4321);
    EXPECT_FALSE(view->viewport()->grab().isNull());

    // The end of the longest line is reached by scrolling sideways.
    view->setSelection(text.size() - 3, 3);
    EXPECT_EQ(view->selectedText(), "END");
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
    EXPECT_FALSE(view->viewport()->grab().isNull());

    // A selection past the end is cut to the text.
    view->setSelection(text.size() + 10, 5);
    EXPECT_TRUE(view->selectedText().isEmpty());

    // The mouse selects what it is dragged over; Ctrl+C copies it, Ctrl+A takes everything.
    view->verticalScrollBar()->setValue(0);
    view->horizontalScrollBar()->setValue(0);
    const int line = view->fontMetrics().lineSpacing();
    const int advance = view->fontMetrics().horizontalAdvance(QLatin1Char('M'));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(4, line + line / 2));
    // QTest moves the mouse with no button held: the drag is sent as the platform sends it.
    QMouseEvent drag(QEvent::MouseMove, QPointF(4 + 4 * advance, line + line / 2),
                     view->viewport()->mapToGlobal(QPointF(4 + 4 * advance, line + line / 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drag);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {},
                        QPoint(4 + 4 * advance, line + line / 2));
    EXPECT_EQ(view->selectedText(), "line");
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "line");
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view->selectedText(), text);

    // An empty text has one empty line.
    view->setPlainText(QString());
    EXPECT_EQ(view->lineCount(), 1);
    EXPECT_FALSE(view->viewport()->grab().isNull());
}

} // namespace
