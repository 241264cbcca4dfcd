/*
 * Searches the manual for a keyword and shows the page of the match the user selects. Return in
 * the search field runs apropos, whose lines are filtered to sections 1 and 8 and kept as the list
 * behind the table. Selecting a row takes the command name out of its line, looks it up in PATH,
 * asks man for the page's file, unpacks that if needed and has groff format it for the text view.
 * The table model holds no data of its own and reads the controller's list, so the list is
 * replaced between a model reset's two halves.
 */
#include "app/desktop/windows/UnixCmdWindowController.h"

#include "app/desktop/windows/ManualPageFormat.h"
#include "app/desktop/windows/WindowFrameAutosave.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/tasks/FilterRun.h"
#include "toolkit/tasks/TaskMan.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <zlib.h>

namespace {

// The spaces matter: a name such as apt-get contains a hyphen and must not be split there.
const QString Separator = QStringLiteral(" - ");
const QString CommandColumn = QStringLiteral("command");
const QString DescriptionColumn = QStringLiteral("description");
// A manual page is a few hundred kilobytes at most; a larger one is not a page.
constexpr qsizetype MaximumPageBytes = 16 * 1024 * 1024;

// man-db writes in the locale's encoding; UTF-8 reads its ASCII output unchanged and does not
// lose a whole search to one summary with an accented letter.
QString run(const QString& tool, const QStringList& arguments)
{
    TaskMan task;
    return task.runCommandWithArgumentsUsingEncoding(tool, arguments, StringEncodings::UTF8);
}

// Unpacks a gzip stream in pieces of 16384 bytes. The result is null unless the stream reaches its
// proper end, so damaged, cut-off or oversized input never gives half a page.
QByteArray gunzip(const QByteArray& compressed)
{
    // Zeroed fields make zlib use its own memory functions and start with no input.
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip header, not a bare zlib stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    // zlib takes a non-const pointer but does not write to its input. The length fits uInt because
    // readManualPage caps the file's size.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    QByteArray out;
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // Input that ends too early lands here as well: with nothing left to read, inflate reports
        // a buffer error instead of progress.
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        // avail_out is the unused rest of the buffer: with 12000 bytes left over, 4384 are
        // appended.
        out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        // Checked after each piece, so a small file that expands enormously is stopped at most one
        // buffer past the limit. The error status ends the loop and also replaces a stream end
        // reached in the same step.
        if (out.size() > MaximumPageBytes)
            status = Z_MEM_ERROR;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

} // namespace

// The matches, one row per kept line: the command with its section, and its summary.
class UnixCmdTableModel : public QAbstractTableModel
{
public:
    // Keeps a reference, so the controller has to outlive the model. The model belongs to the
    // window, which the controller's destructor deletes.
    UnixCmdTableModel(UnixCmdWindowController& controller, QObject* parent)
        : QAbstractTableModel(parent), m_controller(controller)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat: a valid parent is a cell, and cells have no rows beneath them.
        return parent.isValid() ? 0 : m_controller.numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Other roles get an empty value, which leaves fonts, colours and alignment to the view.
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_controller.tableViewObjectValueForTableColumnRow(
            index.column() == 0 ? CommandColumn : DescriptionColumn, index.row());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Command") : QStringLiteral("Description");
    }
    // Around a change of the controller's list.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

private:
    UnixCmdWindowController& m_controller;
};

UnixCmdWindowController::UnixCmdWindowController(QObject* parent) : QObject(parent) { }

UnixCmdWindowController::~UnixCmdWindowController()
{
    delete m_window;
}

void UnixCmdWindowController::showWindow()
{
    window()->show();
    m_window->raise();
}

QWidget* UnixCmdWindowController::window()
{
    if (!m_window)
        loadWindow();
    return m_window;
}

void UnixCmdWindowController::loadWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("UnixCommandWindow"));
    window->setWindowTitle(QStringLiteral("UNIX Commands"));
    window->resize(720, 560);
    m_unixCmdSearchField = new QLineEdit(window);
    m_unixCmdSearchField->setObjectName(QStringLiteral("unixCmdSearchField"));
    m_unixCmdSearchField->setPlaceholderText(QStringLiteral("Keyword"));
    m_unixCmdSearchField->setClearButtonEnabled(true);
    m_model = new UnixCmdTableModel(*this, window);
    // Made without a parent, like the text view below; the splitter takes ownership of both when
    // they are added.
    m_unixCmdTableView = new QTableView;
    m_unixCmdTableView->setObjectName(QStringLiteral("unixCmdTableView"));
    m_unixCmdTableView->setModel(m_model);
    m_unixCmdTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_unixCmdTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_unixCmdTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_unixCmdTableView->horizontalHeader()->setStretchLastSection(true);
    m_unixCmdTableView->verticalHeader()->hide();
    m_unixCmdTableView->setColumnWidth(0, 200);
    m_unixCmdWhichField = new QLabel(window);
    m_unixCmdWhichField->setObjectName(QStringLiteral("unixCmdWhichField"));
    // The field shows file paths, which must not be read as markup.
    m_unixCmdWhichField->setTextFormat(Qt::PlainText);
    m_unixCmdWhichField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_unixCmdTextView = new QTextEdit;
    m_unixCmdTextView->setObjectName(QStringLiteral("unixCmdTextView"));
    m_unixCmdTextView->setReadOnly(true);

    auto* split = new QSplitter(Qt::Vertical, window);
    split->addWidget(m_unixCmdTableView);
    split->addWidget(m_unixCmdTextView);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(m_unixCmdSearchField);
    layout->addWidget(split);
    layout->addWidget(m_unixCmdWhichField);

    connect(m_unixCmdSearchField, &QLineEdit::returnPressed, this,
            &UnixCmdWindowController::doFindUnixCommand);
    // Has to follow setModel, which creates the selection model this connects to.
    connect(m_unixCmdTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &UnixCmdWindowController::tableViewSelectionDidChange);
    m_window = window;
    WindowFrameAutosave::install(window, QStringLiteral("UnixCommandWindow"));
}

// Keeps "ls (1) - list directory contents" and drops "printf (3) - formatted output conversion".
// The closing bracket is part of the test, so a section such as 1p does not pass. The empty piece
// after the final line break is dropped too.
QStringList UnixCmdWindowController::sectionFilter(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("(1)")) || line.contains(QLatin1String("(8)")))
            kept << line;
    }
    return kept;
}

void UnixCmdWindowController::setLastAproposResult(const QStringList& lines)
{
    // The model exists once the window is loaded; before that the list can be set without telling
    // anyone. The reset makes the table forget its old rows and selection.
    if (m_model)
        m_model->beginReset();
    m_lastAproposResult = lines;
    if (m_model)
        m_model->endReset();
}

QString
UnixCmdWindowController::tableViewObjectValueForTableColumnRow(const QString& columnIdentifier,
                                                               int row) const
{
    // A row outside the list gives an empty value instead of reading past its end.
    if (row < 0 || row >= m_lastAproposResult.size())
        return {};
    // "ls (1) - list directory contents" gives "ls (1)" and "list directory contents". A line
    // without the separator is all command, with an empty description. Trimming removes the
    // padding that apropos uses to line up its columns.
    const QStringList parts = m_lastAproposResult.at(row).split(Separator);
    if (columnIdentifier == CommandColumn)
        return parts.value(0).trimmed();
    if (columnIdentifier == DescriptionColumn)
        return parts.value(1).trimmed();
    Console::log("UnixCmdWindowController", "tableView:objectValueForTableColumn", Console::Error,
                 cocoaFormat(QStringLiteral("UNKNOWN column identifier:%@"), {columnIdentifier}));
    return {};
}

void UnixCmdWindowController::doFindUnixCommand()
{
    window();
    const QString keyword = m_unixCmdSearchField->text();
    // An empty keyword leaves the previous matches in place.
    if (keyword.isEmpty())
        return;
    // "--" keeps a keyword that begins with a dash from being read as an option.
    const QString output = run(AproposPath, {QStringLiteral("--"), keyword});
    // A null output counts as no lines, so the table is emptied rather than left with the matches
    // of an earlier search.
    setLastAproposResult(sectionFilter(output.isNull() ? QStringList() : output.split(u'\n')));
    if (m_lastAproposResult.isEmpty()) {
        m_unixCmdWhichField->setText(StringTable::localizedString(QStringLiteral("No matches.")));
        // The page on show belonged to an earlier match, so it goes along with the rows.
        m_unixCmdTextView->clear();
    }
    m_unixCmdTableView->clearSelection();
    m_unixCmdTableView->viewport()->update();
}

// Lists each executable file of that name in PATH order, so the first is the one a shell would
// normally run. With PATH as "/usr/bin:/bin", the name ls can give both /usr/bin/ls and /bin/ls.
// An unset PATH gives an empty list.
QStringList UnixCmdWindowController::whereCommand(const QString& name)
{
    QStringList found;
    // A slash or a dot name would lead the joined path away from the folder being searched.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return found;
    const QString path = QString::fromLocal8Bit(qgetenv("PATH"));
    for (const QString& folder : path.split(u':')) {
        // An empty entry would mean the working folder, which is no place to trust.
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo candidate(QDir(folder).filePath(name));
        // Folders usually carry the execute permission as well, hence the test for a file.
        if (candidate.isFile() && candidate.isExecutable())
            found << candidate.filePath();
    }
    return found;
}

QString UnixCmdWindowController::manualPagePath(const QString& name)
{
    // man takes a name with a slash as a file to format, not as a page to look up.
    if (name.isEmpty() || name.contains(u'/'))
        return {};
    const QString output = run(ManPath,
                               {QStringLiteral("-w"), QStringLiteral("-s"), QStringLiteral("1,8"),
                                QStringLiteral("--"), name});
    // man may print several paths; the first is used. Requiring an absolute path to an existing
    // file keeps empty output or a message from being taken for a page, and the null result tells
    // the caller that nothing was found.
    const QString first = output.section(u'\n', 0, 0).trimmed();
    return QFileInfo(first).isAbsolute() && QFileInfo(first).isFile() ? first : QString();
}

QByteArray UnixCmdWindowController::readManualPage(const QString& path)
{
    const std::optional<QByteArray> read = RegularFile::read(path, MaximumPageBytes);
    if (!read)
        return {};
    const QByteArray& data = *read;
    // The size limit applies twice: to the file as read, and inside gunzip to the expanded text.
    // The name's ending decides whether to unpack; other files are passed on as they are.
    return path.endsWith(QLatin1String(".gz")) ? gunzip(data) : data;
}

QString UnixCmdWindowController::manualPageHtml(const QString& path)
{
    const QByteArray page = readManualPage(path);
    // Tested before the page itself, so without groff the raw source is shown. It is escaped
    // because a page may contain "<" and "&", which would otherwise be read as markup.
    if (!QFileInfo(GroffPath).isExecutable()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("%@ is not installed: the manual page is shown as plain text."),
                {GroffPath}),
            LogPriority::Minimum);
        return QStringLiteral("<pre>") + QString::fromUtf8(page).toHtmlEscaped()
            + QStringLiteral("</pre>");
    }
    if (page.isNull())
        return {};
    // The terminal device needs no helper (the HTML device calls psselect and others for its
    // pictures); groff's warnings go nowhere, never into the page.
    const FilterRun groff =
        FilterRun::run(GroffPath,
                       {QStringLiteral("-Kutf8"), QStringLiteral("-t"), QStringLiteral("-Tutf8"),
                        QStringLiteral("-P-c"), QStringLiteral("-man")},
                       page, 30000);
    // A run that did not finish may have left part of a page, so its output is not used.
    if (!groff.finished)
        return {};
    return ManualPageFormat::htmlFromOverstrike(QString::fromUtf8(groff.output));
}

void UnixCmdWindowController::tableViewSelectionDidChange()
{
    // Clearing the selection also arrives here, with no rows, and leaves the page as it is.
    const QModelIndexList rows = m_unixCmdTableView->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const QString line = m_lastAproposResult.value(rows.first().row());
    // From "ls (1) - list directory contents" the first cut leaves "ls (1)", the second "ls " and
    // trimming "ls". Cutting at the separator first keeps brackets in the summary out of it.
    const QString name = line.section(Separator, 0, 0).section(u'(', 0, 0).trimmed();

    const QStringList locations = whereCommand(name);
    if (!locations.isEmpty())
        m_unixCmdWhichField->setText(
            cocoaFormat(QStringLiteral("which: %@"), {locations.join(u'\n')}));

    QString pagePath = manualPagePath(name);
    if (pagePath.isNull()) {
        Console::log("UnixCmdWindowController", "tableViewSelectionDidChange", Console::Error,
                     QStringLiteral("Couldn't find man page in man1 or man8"));
        // A last attempt at the usual place for section 8. This path has not been checked, and if
        // it cannot be read the table below is simply empty.
        pagePath = cocoaFormat(QStringLiteral("/usr/share/man/man8/%@.8"), {name});
    }
    const QString html = manualPageHtml(pagePath);
    m_unixCmdTextView->setHtml(
        cocoaFormat(QStringLiteral("<table width=500><tr><td>%@</td></tr></table>"), {html}));
    // The new page opens at its top, wherever the previous one had been scrolled to.
    m_unixCmdTextView->moveCursor(QTextCursor::Start);
    m_unixCmdTextView->ensureCursorVisible();
    m_unixCmdTextView->viewport()->update();
}
