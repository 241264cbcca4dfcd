/*
 * Holds one result, either a text or an array, and shows it in a window that is built on first
 * show according to the window type. Callers set the type, source URL and data first; showWindow
 * then creates the views, and the table models call back here for row counts and cell values. The
 * column and row counts taken in setResultArray drive the table's layout, its info line and the
 * answers to the models. Preview works from the stored data instead of the widgets, and writes
 * through PreviewPage.
 */
#include "document/resultwindows/ResultsWindowController.h"

#include "document/dialogs/UrlOpener.h"
#include "document/resultwindows/PreviewPage.h"
#include "document/resultwindows/ResultTableModel.h"
#include "document/resultwindows/ResultTextView.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/ValueDescription.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kClass = QStringLiteral("ResultsWindowController");

// A list of strings has its own type id, so both ids must be tested. toList converts either kind.
bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

bool isText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool isStyled(const QVariant& value)
{
    return value.typeId() == qMetaTypeId<StyledText>();
}

// Gives "1 row" but "0 rows" and "2 rows".
QString plural(int count)
{
    return count == 1 ? QString() : QStringLiteral("s");
}

// The whole text when it has at most `limit` characters, else its first `kept` and "...".
QString truncated(const QString& text, qsizetype limit, qsizetype kept)
{
    if (text.size() <= limit)
        return text;
    return text.left(kept) + QStringLiteral("...");
}

// The scheme is lowered before the lookup in handleClickOnSourceURL, so entries here must be in
// lower case.
const QStringList kOpenableSchemes = {QStringLiteral("http"), QStringLiteral("https"),
                                      QStringLiteral("ftp"), QStringLiteral("file")};

} // namespace

ResultsWindowController::ResultsWindowController()
    : m_resultString(QString()), m_logger(LogMessageSender::sharedLogMessageSender())
{
    m_logger->sendLogMessage(QStringLiteral("ResultsWindowController init done"));
}

ResultsWindowController::~ResultsWindowController()
{
    // The tables go before their models.
    m_window.reset();
}

// The column count is that of the longest inner list, while strings count as one column if nothing
// wider has been seen. An array of a string, a list of 3 and a list of 1 gives 3 rows and 3
// columns. Elements of other types add a row but no column.
void ResultsWindowController::setResultArray(const QVariantList& array)
{
    m_resultArray = array;
    m_maxRows = int(array.size());
    m_maxColumns = 0;
    for (const QVariant& element : array) {
        if (isList(element))
            m_maxColumns = std::max(m_maxColumns, int(element.toList().size()));
        else if (isText(element) && m_maxColumns == 0)
            m_maxColumns = 1;
    }
    m_logger->sendLogMessage(cocoaFormat(
        QStringLiteral("ResultsWindowController:setResultArray:maxRows:%d:maxColumns:%d"),
        {m_maxRows, m_maxColumns}));
    // Must follow the counts, which the model and the layout read. Before the window is built this
    // does nothing, as there is no table yet.
    updateUI();
}

// Accepts a plain string or a StyledText; windowDidLoad and doPreview tell them apart by type. The
// value is only stored, so a window already built keeps showing the old text.
void ResultsWindowController::setResultString(const QVariant& text)
{
    m_resultString = text;
}

void ResultsWindowController::showWindow()
{
    // The content is built once. Later calls bring the same window back to the front, also after
    // it was closed, so a type changed in between does not rebuild the layout.
    if (!m_window) {
        m_window = std::make_unique<QWidget>();
        m_window->setObjectName(QStringLiteral("ResultsWindow"));
        m_window->resize(640, 480);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The result's layout is added before the controls, which puts the Preview row at the
        // bottom.
        windowDidLoad();
        addWindowControls(layout);
        m_window->show();
        // The table's layout divides its visible area, which only a shown window has.
        if (m_resultWindowType == ResultWindowTypeParallel)
            updateUI();
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void ResultsWindowController::windowDidLoad()
{
    // The cast relies on showWindow having given the window a QVBoxLayout just before this call.
    QVBoxLayout* layout = static_cast<QVBoxLayout*>(m_window->layout());
    switch (m_resultWindowType) {
    case ResultWindowTypeText: {
        layout->addWidget(buildTextLayout());
        m_textResultSourceField->setText(m_resultSourceURL);
        if (isStyled(m_resultString)) {
            const StyledText styled = m_resultString.value<StyledText>();
            m_textResultView->setStyledText(styled);
            m_textResultInfoField->setText(cocoaFormat(
                QStringLiteral("%d characters of string data."), {styled.string().size()}));
        } else {
            const QString text = m_resultString.toString();
            m_textResultView->setPlainText(text);
            // The count is of UTF-16 units, so a character outside the basic plane, such as many
            // emoji, counts as two.
            m_textResultInfoField->setText(
                cocoaFormat(QStringLiteral("%d characters of string data."), {text.size()}));
        }
        m_window->setWindowTitle(
            StringTable::localizedString(QStringLiteral("StringResultsTitle")));
        break;
    }
    case ResultWindowTypeParallel:
        layout->addWidget(buildTableLayout());
        // A first pass with the size the viewport has before it is shown; showWindow repeats it
        // with the real one.
        handleSetTableColumns();
        handleSetRowHeight();
        m_tableResultView->setShowGrid(true);
        m_tableResultSourceField->setText(m_resultSourceURL);
        // Reads for example "3 rows  X  1 column", where the column count is the widest row's.
        m_tableResultInfoField->setText(
            cocoaFormat(QStringLiteral("%d row%@  X  %d column%@"),
                        {m_maxRows, plural(m_maxRows), m_maxColumns, plural(m_maxColumns)}));
        m_window->setWindowTitle(StringTable::localizedString(QStringLiteral("ArrayResultsTitle")));
        break;
    case ResultWindowTypeThreeD:
        Console::log("ResultsWindowController", "windowDidLoad", Console::Debug,
                     QStringLiteral("ResultWindowTypeThreeD"));
        layout->addWidget(buildThreeDLayout());
        break;
    default:
        // An unknown type is logged and adds no result views, but the window still opens with its
        // controls.
        Console::logRaw(cocoaFormat(
            QStringLiteral(
                "ResultsWindowController windowDidLoad: ERROR unknown resultWindowType: %d"),
            {m_resultWindowType}));
        break;
    }
    m_window->update();
}

void ResultsWindowController::addWindowControls(QVBoxLayout* layout)
{
    m_previewButton =
        new QPushButton(StringTable::localizedString(QStringLiteral("Preview")), m_window.get());
    m_previewButton->setObjectName(QStringLiteral("resultPreviewButton"));
    // Naming this controller as the receiver lets Qt drop the connection when the controller is
    // destroyed.
    connect(m_previewButton, &QPushButton::clicked, this, &ResultsWindowController::doPreview);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 8);
    row->addStretch();
    row->addWidget(m_previewButton);
    layout->addLayout(row);
    // A result window closes as any window does (every binding of Close), and with Escape, as
    // a panel does.
    for (auto* shortcut : {new QShortcut(QKeySequence::Close, m_window.get()),
                           new QShortcut(QKeySequence(Qt::Key_Escape), m_window.get())})
        connect(shortcut, &QShortcut::activated, m_window.get(), &QWidget::close);
}

// Makes the clickable source line shared by the text and table layouts. The click handler opens
// the stored URL, not the button's text, so changing the label alone does not change where it
// leads.
QPushButton* ResultsWindowController::makeSourceButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    connect(button, &QPushButton::clicked, this, &ResultsWindowController::handleClickOnSourceURL);
    return button;
}

QWidget* ResultsWindowController::buildTextLayout()
{
    m_textResultWindow = new QWidget(m_window.get());
    m_textResultWindow->setObjectName(QStringLiteral("textResultWindow"));
    auto* layout = new QVBoxLayout(m_textResultWindow);
    m_textResultSourceField = makeSourceButton(m_textResultWindow);
    m_textResultSourceField->setObjectName(QStringLiteral("textResultSourceField"));
    m_textResultView = new ResultTextView(m_textResultWindow);
    m_textResultView->setObjectName(QStringLiteral("textResultView"));
    m_textResultInfoField = new QLabel(m_textResultWindow);
    m_textResultInfoField->setObjectName(QStringLiteral("textResultInfoField"));
    layout->addWidget(m_textResultSourceField);
    // The stretch of 1 gives the text view all the spare height, while the source and info lines
    // keep their own.
    layout->addWidget(m_textResultView, 1);
    layout->addWidget(m_textResultInfoField);
    return m_textResultWindow;
}

// Order matters here. The view pointer is stored and given to the model before setModel, because
// the view asks for its row count as soon as it has a model, and numberOfRowsInTableView
// recognises a table by comparing pointers.
QWidget* ResultsWindowController::buildTableLayout()
{
    m_tableResultWindow = new QWidget(m_window.get());
    m_tableResultWindow->setObjectName(QStringLiteral("tableResultWindow"));
    auto* layout = new QVBoxLayout(m_tableResultWindow);
    m_tableResultSourceField = makeSourceButton(m_tableResultWindow);
    m_tableResultSourceField->setObjectName(QStringLiteral("tableResultSourceField"));
    m_tableResultView = new QTableView(m_tableResultWindow);
    m_tableResultView->setObjectName(QStringLiteral("tableResultView"));
    m_tableResultView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableResultView->setWordWrap(true);
    // The view does not own its model, so the controller keeps it in a unique_ptr and must let it
    // outlive the view.
    m_tableModel = std::make_unique<ResultTableModel>(*this, m_maxColumns);
    m_tableModel->setTable(m_tableResultView);
    m_tableResultView->setModel(m_tableModel.get());
    m_tableResultInfoField = new QLabel(m_tableResultWindow);
    m_tableResultInfoField->setObjectName(QStringLiteral("tableResultInfoField"));
    layout->addWidget(m_tableResultSourceField);
    layout->addWidget(m_tableResultView, 1);
    layout->addWidget(m_tableResultInfoField);
    return m_tableResultWindow;
}

// Lays out a narrow list beside a table three times as wide. Both models have one column, and the
// controller answers them with no rows, so the two views stay empty.
QWidget* ResultsWindowController::buildThreeDLayout()
{
    m_threeDResultWindow = new QWidget(m_window.get());
    m_threeDResultWindow->setObjectName(QStringLiteral("threeDResultWindow"));
    auto* layout = new QVBoxLayout(m_threeDResultWindow);
    m_threeDSourceField = new QLabel(m_threeDResultWindow);
    m_threeDSourceField->setObjectName(QStringLiteral("threeDSourceField"));
    auto* tables = new QHBoxLayout;
    m_threeDListView = new QTableView(m_threeDResultWindow);
    m_threeDListView->setObjectName(QStringLiteral("threeDListView"));
    m_threeDTableView = new QTableView(m_threeDResultWindow);
    m_threeDTableView->setObjectName(QStringLiteral("threeDTableView"));
    m_threeDListModel = std::make_unique<ResultTableModel>(*this, 1);
    m_threeDListModel->setTable(m_threeDListView);
    m_threeDListView->setModel(m_threeDListModel.get());
    m_threeDTableModel = std::make_unique<ResultTableModel>(*this, 1);
    m_threeDTableModel->setTable(m_threeDTableView);
    m_threeDTableView->setModel(m_threeDTableModel.get());
    tables->addWidget(m_threeDListView, 1);
    tables->addWidget(m_threeDTableView, 3);
    layout->addWidget(m_threeDSourceField);
    layout->addLayout(tables, 1);
    return m_threeDResultWindow;
}

// The title is the same for every document; the display name goes to the log and nowhere else.
QString ResultsWindowController::windowTitleForDocumentDisplayName(const QString& displayName) const
{
    Console::logRaw(
        QStringLiteral("ResultsWindowController: windowTitleForDocumentDisplayName:displayName = ")
        + displayName);
    return QStringLiteral("ResultsWindow");
}

// Fits the table to the current data and viewport size. Both steps return at once when there is no
// table, so this may be called before the window is built and for text windows.
void ResultsWindowController::updateUI()
{
    handleSetTableColumns();
    handleSetRowHeight();
}

void ResultsWindowController::handleSetTableColumns()
{
    if (!m_tableResultView)
        return;
    // Done before the test for an empty array, so that columns from an earlier array disappear,
    // and before resizing, which needs the sections to exist.
    m_tableModel->setColumns(m_maxColumns);
    // An empty array has no columns, and no width is made from a count of none.
    if (m_maxColumns <= 0)
        return;
    // Equal shares, rounded down: 600 pixels over 7 columns gives 85 each and leaves 5 unused.
    const float width = float(m_tableResultView->viewport()->width()) / float(m_maxColumns);
    QHeaderView* header = m_tableResultView->horizontalHeader();
    // Lowers the header's own minimum, which would otherwise make many narrow columns wider than
    // their share. The width is held to at least 1 for the same range.
    header->setMinimumSectionSize(1);
    header->setDefaultSectionSize(std::max(1, int(width)));
    for (int column = 0; column < m_maxColumns; ++column)
        header->resizeSection(column, std::max(1, int(width)));
}

// Picks one height for all rows from the length of the texts, falling back to an even share of the
// visible height. The result lies between 48 and 200.
float ResultsWindowController::rowHeightForVisibleHeight(float visibleHeight, int rows,
                                                         const QVariantList& array)
{
    // An empty array has no rows, and so nothing to divide the height among.
    const float fit = rows > 0 ? std::max(48.0f, visibleHeight / float(rows)) : 48.0f;
    const QVariantMap stats = ArrayMan::arrayStats(array);
    // Missing statistics count as 0, which makes the text height 0 and leaves the choice to the
    // even share.
    const float m = stats.value(QStringLiteral("maxCharacters"), 0).toFloat();
    const float v = stats.value(QStringLiteral("avgCharacters"), 0).toFloat();
    float h;
    // When the longest text is less than 1.2 times the average, the longest one decides: 400 and
    // 350 give floor(5) * 26 = 130. Otherwise the average decides, so that one long outlier does
    // not stretch every row: 1000 and 160 give 2 * 26 = 52.
    if (v * 0.2f > m - v)
        h = std::floor(m / 80.0f) * 26.0f;
    else
        h = v / 80.0f * 26.0f;
    // A text height under 48 gives way to the even share. The cap then applies to both, so a
    // single row in a 400 pixel view gets 200.
    const float height = h >= 48.0f ? h : fit;
    return std::min(height, 200.0f);
}

void ResultsWindowController::handleSetRowHeight()
{
    if (!m_tableResultView || m_maxRows <= 0)
        return;
    const float height = rowHeightForVisibleHeight(float(m_tableResultView->viewport()->height()),
                                                   m_maxRows, m_resultArray);
    QHeaderView* header = m_tableResultView->verticalHeader();
    header->setMinimumSectionSize(1);
    // Fixed sections cannot be dragged, so every row keeps the common height set below.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultSectionSize(int(height));
}

int ResultsWindowController::numberOfRowsInTableView(const QTableView* table) const
{
    // The null test comes first because views of layouts that were not built are null too, and a
    // null table would match them.
    if (table && table == m_tableResultView)
        return m_maxRows;
    if (table && (table == m_threeDListView || table == m_threeDTableView))
        return 0;
    Console::log("ResultsWindowController", "numberOfRowsInTableView", Console::Error,
                 QStringLiteral("UNKNOWN TABLE VIEW:")
                     + (table ? table->objectName() : QStringLiteral("(null)")));
    return 0;
}

// Answers one cell for whichever table asks. It runs whenever a view fetches display data, so its
// cost and its log messages recur with repainting.
QVariant ResultsWindowController::tableViewObjectValueForTableColumnRow(const QTableView* table,
                                                                        int column, int row) const
{
    if (table && (table == m_threeDListView || table == m_threeDTableView))
        return {};
    if (table && table == m_tableResultView)
        return handleTableResultViewObjectValueForTableColumnRow(column, row);
    Console::log("ResultsWindowController", "objectValueForTableColumn", Console::Error,
                 QStringLiteral("unknown tableView"));
    return {};
}

QVariant ResultsWindowController::handleTableResultViewObjectValueForTableColumnRow(int column,
                                                                                    int row) const
{
    // Checked against the array itself, not the stored row count, since the index comes from the
    // view.
    if (row < 0 || row >= m_resultArray.size())
        return {};
    const QVariant& rowHolder = m_resultArray.at(row);
    // A string row does not look at the column: in a table made wider by other rows its text
    // appears in each column. The longest cell is 1021 characters plus the three dots.
    if (isText(rowHolder))
        return truncated(rowHolder.toString(), 1023, 1021);
    if (!isList(rowHolder)) {
        Console::log("ResultsWinCntrl", "handleTableResultView",
                     QStringLiteral("objValForTabCol:rowHolder is UNKNOWN class:")
                         + ValueDescription::className(rowHolder));
        return {};
    }
    const QVariantList entries = rowHolder.toList();
    // Rows may be shorter than the widest one. A row of 2 entries in a table of 3 columns leaves
    // column 2 blank.
    if (column < 0 || column >= entries.size())
        return {};
    const QVariant& entry = entries.at(column);
    // An entry of 300 characters is cut to 253 plus three dots, which is 256 again.
    if (isText(entry))
        return truncated(entry.toString(), 256, 253);
    if (isList(entry)) {
        const QVariantList inner = entry.toList();
        const ArrayMan shape(inner);
        // A nested list still has to fit one cell: strings are joined, two or three level arrays
        // are written out as a description, and other mixtures stay blank.
        if (shape.arrayContainsOnlyStrings()) {
            QStringList texts;
            for (const QVariant& text : inner)
                texts << text.toString();
            // The delimiter is read from the user defaults for each cell, so a changed preference
            // shows the next time the cell is fetched.
            return texts.join(
                UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyDefaultDelimiter));
        }
        if (shape.arrayIs2D() || shape.arrayIs3D())
            return ValueDescription::describe(entry);
        return {};
    }
    // Entries that are neither text nor list, numbers among them, are logged with their class and
    // shown blank.
    Console::log("ResultsWindowController", "handleTableResultView",
                 cocoaFormat(QStringLiteral("objectValueForTableColumn:%d:UNKNOWN tmpObj class:%@"),
                             {column, ValueDescription::className(entry)}));
    return {};
}

void ResultsWindowController::handleClickOnSourceURL()
{
    // Only the schemes of web pages and files: a result's URL comes from outside.
    const QUrl url(m_resultSourceURL, QUrl::StrictMode);
    const bool openable = url.isValid() && kOpenableSchemes.contains(url.scheme().toLower());
    // The opener is not called for a refused URL. Refusal and a failed open end in the same log
    // message.
    if (!openable || !UrlOpener::shared().open(url))
        Console::logRaw(
            QStringLiteral("Results Window Controller:ERROR using NSWorkspace to open URL ")
            + m_resultSourceURL);
}

// Builds the page from the stored result, writes it and opens it, each step depending on the one
// before. A type with no page to show returns before the write, so the preview file from an
// earlier window stays as it was.
void ResultsWindowController::doPreview()
{
    QString page;
    switch (m_resultWindowType) {
    case ResultWindowTypeText:
        // Text results go out without the source heading that arrays get. A plain string is passed
        // on unchanged, while styled text is first turned into HTML.
        if (isStyled(m_resultString))
            page = PreviewPage::styled(m_resultString.value<StyledText>());
        else
            page = m_resultString.toString();
        break;
    case ResultWindowTypeParallel:
        page = PreviewPage::heading(m_resultSourceURL) + QStringLiteral("<hr>")
            + PreviewPage::table(m_resultArray);
        break;
    case ResultWindowTypeThreeD:
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Results Window:Preview:ERROR:Many dimensional results."),
            LogPriority::Error);
        Console::log("ResultsWindowController", "doPreview", Console::Error,
                     QStringLiteral("previewString was nil"));
        return;
    default:
        Console::log("ResultsWinCtrl", "doPreview", Console::Error,
                     QStringLiteral("UNKNOWN ARRAY TYPE"));
        Console::log("ResultsWindowController", "doPreview", Console::Error,
                     QStringLiteral("previewString was nil"));
        return;
    }
    const PreviewPage::WriteResult written = PreviewPage::write(page);
    // Covers every way a write can fail: the encoding, an empty path, or opening and committing
    // the file. The message names the encoding and the path to help tell them apart.
    if (!written.written) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Results Window Failed to write Preview using %@ string encoding to %@"),
                {StringEncodings::displayName(quint32(written.encoding)), written.path}),
            LogPriority::Error);
        return;
    }
    // The file is already in place here, so a failed open loses nothing and is only reported.
    if (!PreviewPage::open(written.path))
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Results Window Failed to open preview file path:") + written.path,
            LogPriority::Error);
}

// The message goes to the log and changes nothing in the window or its data.
void ResultsWindowController::handleMessageFromAnotherObject(const QString& text)
{
    m_logger->sendLogMessage(QStringLiteral("ResultsWindowController:handleMsgFromAnotherObj:")
                             + text);
}
