/*
 * Collects log lines that arrive as notifications, filters them by level, and keeps them in a text
 * buffer, a window and, if the defaults ask, a file. A line runs from handleMessage through
 * logMessageWithPriority, which adds the prefix and filters, to logMessage, which guards the
 * buffer's size and passes it on to the buffer and the file. The buffer works without the window,
 * which is built on first request and then filled from it. The view's pointers are therefore null
 * before loading and after the window is destroyed, and the methods that can run at those times
 * test them.
 */
#include "app/windows/LogWindowController.h"

#include "app/windows/WindowFrameAutosave.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PathExpansion.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Links the number a log line carries with the word put before it and the title in the pop-up. The
// title is also what the defaults store, so changing one makes a stored choice unknown.
struct Level
{
    int priority;
    const char* prefix;
    const char* title;
};
// The pop-up offers every level but the debug one, which its load removes.
constexpr Level Levels[] = {
    {0, "DEBUG: ", "Debug"}, {1, "VERBOSE: ", "Verbose"}, {2, "INFO: ", "Info"},
    {3, "MIN: ", "Minimum"}, {4, "QUIET: ", "Quiet"},     {5, "ERROR: ", "Error"},
};

// A number outside the table still gets a prefix: 9 gives "DEFAULT: ".
QString prefixForPriority(int priority)
{
    for (const Level& level : Levels)
        if (level.priority == priority)
            return QString::fromLatin1(level.prefix);
    return QStringLiteral("DEFAULT: ");
}

// A converter that marks its byte order puts the mark in front of every conversion; in a file
// that grows line by line it belongs only at the start.
QByteArray withoutByteOrderMark(const QByteArray& bytes)
{
    // The four-byte marks come first because FF FE also begins FF FE 00 00: tried the other way
    // round, a UTF-32 mark would leave two zero bytes behind. Those two need their length spelled
    // out, since a zero byte would otherwise end the literal.
    for (const QByteArray& mark : {QByteArray("\x00\x00\xFE\xFF", 4), QByteArray("\xFF\xFE\x00\x00", 4),
                                   QByteArray("\xEF\xBB\xBF"), QByteArray("\xFE\xFF"), QByteArray("\xFF\xFE")})
        if (bytes.startsWith(mark))
            return bytes.mid(mark.size());
    return bytes;
}

// The buffer ends its lines with a carriage return, the view wants line feeds. The exchange is one
// for one, and the buffer itself stays as it is.
QString forView(const QString& text)
{
    QString shown = text;
    shown.replace(QChar(13), QChar(10));
    return shown;
}

}

LogWindowController::LogWindowController(QObject* parent)
    : QObject(parent)
{
    // Observing starts with the controller, not with the window, so lines logged before the window
    // is first opened are there when it loads.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_observer = ObserverHandle(center, center.addObserver(LogWindowMessage, [this](const Notification& note) {
        handleMessage(note);
    }));
}

// The window has no parent widget, so it is deleted here. The controller's members still exist at
// this point, which the handler of the window's destroyed signal needs.
LogWindowController::~LogWindowController()
{
    delete m_window.data();
}

void LogWindowController::handleMessage(const Notification& note)
{
    // A note that carries a bare string is dropped without a word; only lists are log lines.
    if (note.object.typeId() == QMetaType::QString)
        return;
    if (note.object.typeId() == QMetaType::QVariantList) {
        // The list is priority first, then text. A missing element reads as 0 or as empty text,
        // and priority 0 is not kept.
        const QVariantList line = note.object.toList();
        logMessageWithPriority(line.value(1).toString(), line.value(0).toInt());
        return;
    }
    Console::logLine(QStringLiteral("LogWinController:handleMessage:WARNING:UNKNOWN NOTE TYPE!!!"));
}

// Returns the level's number from the item's data, not its index, because removing the debug entry
// shifts the indexes. Without a window it is 0, which lets through every line from priority 1 on.
int LogWindowController::selectedLevel() const
{
    if (!m_logLevelPopUpButton || m_logLevelPopUpButton->currentIndex() < 0)
        return 0;
    return m_logLevelPopUpButton->currentData().toInt();
}

void LogWindowController::logMessageWithPriority(const QString& text, int priority)
{
    const QString prefix = prefixForPriority(priority);
    // Comes before the filter, so the console can get lines that the chosen level keeps out of the
    // buffer and the file.
    echoToConsole(prefix + text, priority);
    // With Info (2) chosen, a line of priority 1 stops here and one of priority 2 goes on.
    // Priority 0 is dropped at any level.
    if (selectedLevel() > priority || priority == 0)
        return;
    logMessage(prefix + text);
}

void LogWindowController::echoToConsole(const QString& line, int priority) const
{
    if (m_consoleEcho == ConsoleEcho::Everything || (m_consoleEcho == ConsoleEcho::Errors && priority == 5))
        Console::logLine(line);
}

void LogWindowController::logMessage(const QString& text)
{
    QString line = text;
    // The size is tested before the line is added, so the buffer may pass the limit by one line;
    // the next line then empties it first.
    if (m_theLog.size() > LOG_WINDOW_MAXIMUM_LENGTH) {
        Console::logLine(cocoaFormat(
            QStringLiteral("LogWindowController:logMessage:DEBUG:LOG_WINDOW_MAXIMUM_LENGTH exceeded (%d)"),
            {int(LOG_WINDOW_MAXIMUM_LENGTH)}));
        doClearLogWindow();
        // The notice becomes part of the line, so it reaches the log file as well as the buffer.
        line.prepend(StringTable::localizedString(
            QStringLiteral("Cleared log window contents in excess of 1MB, log file untouched.\n")));
    }
    logMessageWithoutAppending(line);
    handleAppendLogFileMessage(line);
}

// Adds to the buffer and the view but not to the file, which makes it the way to report trouble
// with the file itself.
void LogWindowController::logMessageWithoutAppending(const QString& text)
{
    const QString added = text + QChar(13);
    m_theLog += added;
    appendToView(added);
}

void LogWindowController::appendToView(const QString& text)
{
    // Only the new line goes into the view: rewriting the whole log per line would cost a
    // megabyte of layout for every line once the buffer is full.
    if (!m_logTextView)
        return;
    // A cursor of its own, so the text the user has selected in the view stays selected.
    QTextCursor cursor(m_logTextView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(forView(text));
    m_logTextView->verticalScrollBar()->setValue(m_logTextView->verticalScrollBar()->maximum());
}

// Read from the defaults on each call, so a changed folder counts from the next line on.
QString LogWindowController::logFilePath()
{
    const QString folder = UserDefaults::standardUserDefaults().stringForKey(QUILPrefKeyLogFilePath);
    return expandTildeInPath(folder) + QStringLiteral("/") + QStringLiteral("Quillmere.log");
}

void LogWindowController::handleAppendLogFileMessage(const QString& text)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(QUILPrefKeyShouldLogToFile))
        return;
    const QString path = logFilePath();
    const quint32 encoding = quint32(defaults.integerForKey(WKLDefaultStringEncoding));
    bool ok = false;
    const QByteArray bytes = StringEncodings::encode(text + QStringLiteral("\n"), encoding, true, &ok);
    // In a one-byte encoding the line feed alone is a single byte, so an empty text ends here as
    // well as a failed conversion.
    if (bytes.size() < 2) {
        Console::logLine(QStringLiteral(
            "LogWindowController:handleAppendLogFileMessage:ERROR:couldn't make outputData (or it was empty)"));
        return;
    }
    QFile file(path);
    // The file is opened and closed for each line, so what was logged is not left in this object's
    // buffers if the program dies.
    if (file.exists() && file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(withoutByteOrderMark(bytes));
        file.close();
        return;
    }
    // The log folder is made with the first line written, not at start-up.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // half-made log. The bytes keep their byte order mark here, as this is the start of the file.
    QSaveFile created(path);
    const bool made = created.open(QIODevice::WriteOnly) && created.write(bytes) == bytes.size()
                      && created.commit();
    if (!made) {
        Console::logLine(cocoaFormat(
            QStringLiteral("LogWindowController:handleAppendLogFileMessage:ERROR:Failed to create log file at path: %@"),
            {path}));
        // Going through logMessage would call this method again, fail again and never end.
        logMessageWithoutAppending(cocoaFormat(
            QStringLiteral("Log Controller:Append Log Message:ERROR:Failed to create log file at path %@"), {path}));
        return;
    }
    // This comes back into this method through logMessage, but by then the file exists and the
    // line is appended, so it ends after one round. With a level above Info the line is filtered
    // out.
    logMessageWithPriority(
        cocoaFormat(QStringLiteral("Log Controller:Append Log Message:Created new log file at path %@"), {path}), 2);
}

// Rewrites the whole view from the buffer, for when the two may differ: after loading and after
// clearing. Single lines go through appendToView.
void LogWindowController::updateUI()
{
    if (!m_logTextView)
        return;
    m_logTextView->setPlainText(forView(m_theLog));
    m_logTextView->verticalScrollBar()->setValue(m_logTextView->verticalScrollBar()->maximum());
}

QWidget* LogWindowController::window()
{
    if (!m_window)
        loadWindow();
    return m_window;
}

void LogWindowController::showWindow()
{
    QWidget* shown = window();
    shown->show();
    shown->raise();
}

void LogWindowController::loadWindow()
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("LogWindow"));
    window->setWindowTitle(QStringLiteral("Quillmere Log"));
    window->resize(640, 420);

    m_logLevelPopUpButton = new QComboBox(window);
    m_logLevelPopUpButton->setObjectName(QStringLiteral("logLevelPopUpButton"));
    for (const Level& level : Levels)
        m_logLevelPopUpButton->addItem(QString::fromLatin1(level.title), level.priority);
    m_logLevelPopUpButton->setCurrentIndex(m_logLevelPopUpButton->findData(2));
    m_logTextView = new QPlainTextEdit(window);
    m_logTextView->setObjectName(QStringLiteral("logTextView"));
    m_logTextView->setReadOnly(true);
    m_logTextView->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    auto* clear = new QPushButton(QStringLiteral("Clear"), window);
    auto* selectAllButton = new QPushButton(QStringLiteral("Select All"), window);
    auto* copy = new QPushButton(QStringLiteral("Copy"), window);
    copy->setToolTip(QStringLiteral("Copy the selection for the next search"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_logLevelPopUpButton);
    bar->addStretch();
    bar->addWidget(selectAllButton);
    bar->addWidget(copy);
    bar->addWidget(clear);
    auto* layout = new QVBoxLayout(window);
    // The menu bar is built only during loading, so an installer has to be set before the window
    // is first asked for.
    if (m_menuInstaller) {
        auto* menus = new QMenuBar(window);
        m_menuInstaller(menus);
        layout->setMenuBar(menus);
    }
    layout->addLayout(bar);
    layout->addWidget(m_logTextView);

    connect(clear, &QPushButton::clicked, this, &LogWindowController::doClearLogWindow);
    connect(selectAllButton, &QPushButton::clicked, this, &LogWindowController::doSelectAll);
    connect(copy, &QPushButton::clicked, this, &LogWindowController::doCopyLogWindowSelectionToFindPasteboard);
    // Has to be set before windowDidLoad, which hands m_window to the frame autosave.
    m_window = window;
    windowDidLoad();
    // Connected after the load, so restoring the stored level does not store it again.
    connect(m_logLevelPopUpButton, &QComboBox::activated, this, &LogWindowController::doHandleLogLevelPopUp);
    // If the window goes before the controller, its child widgets go with it; with the pointers
    // cleared, later lines still reach the buffer.
    connect(window, &QObject::destroyed, this, [this] {
        m_logLevelPopUpButton = nullptr;
        m_logTextView = nullptr;
    });
}

void LogWindowController::windowDidLoad()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QVariant stored = defaults.objectForKey(QUILPrefKeyDefaultLogLevel);
    // Removed before the stored title is looked up, so a stored "Debug" finds nothing. Info,
    // chosen in loadWindow, then stays current, its index moving from 2 to 1.
    m_logLevelPopUpButton->removeItem(m_logLevelPopUpButton->findText(QStringLiteral("Debug")));
    if (!stored.isValid()) {
        m_logLevelPopUpButton->setCurrentIndex(m_logLevelPopUpButton->findText(QStringLiteral("Info")));
        defaults.setObjectForKey(QStringLiteral("Info"), QUILPrefKeyDefaultLogLevel);
    } else {
        const int index = m_logLevelPopUpButton->findText(stored.toString());
        if (index >= 0)
            m_logLevelPopUpButton->setCurrentIndex(index);
    }
    WindowFrameAutosave::install(m_window, QStringLiteral("LogWindow"));
    updateUI();
}

// Stores the title, which windowDidLoad looks up by text. The new level applies to lines still to
// come; those already in the buffer stay.
void LogWindowController::doHandleLogLevelPopUp()
{
    UserDefaults::standardUserDefaults().setObjectForKey(m_logLevelPopUpButton->currentText(),
                                                         QUILPrefKeyDefaultLogLevel);
}

// Empties the buffer and then the view; the log file is not touched. logMessage uses it too when
// the buffer is over its limit.
void LogWindowController::doClearLogWindow()
{
    m_theLog.clear();
    updateUI();
}

void LogWindowController::doSelectAll()
{
    if (!m_logTextView)
        return;
    m_logTextView->selectAll();
    m_logTextView->viewport()->update();
}

void LogWindowController::doCopyLogWindowSelectionToFindPasteboard()
{
    // X11 has no find pasteboard; its primary selection is what the next search pastes.
    if (!m_logTextView)
        return;
    // Going through the fragment gives ordinary line feeds; the cursor's selectedText would have
    // Unicode paragraph separators between the lines.
    const QString selected = m_logTextView->textCursor().selection().toPlainText();
    QApplication::clipboard()->setText(selected, QClipboard::Selection);
}

void LogWindowController::selectAll(const QString& sender)
{
    Console::logLine(cocoaFormat(QStringLiteral("LogWindowController:selectAll:%@"), {sender}));
}
