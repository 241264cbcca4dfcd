/*
 * Shows the recorded log in a window that is built only when first asked for. The recorder reaches
 * the view through three callbacks, which ask for the chosen level, append a line or redraw
 * everything. They may come before the window exists, so each copes with missing widgets. Loading
 * creates the widgets, restores the stored level and then fills the view from the log, which is
 * how earlier lines appear. The level is stored by its title, and only when the user picks one or
 * none was stored yet.
 */
#include "app/desktop/windows/LogWindowController.h"

#include "app/desktop/windows/WindowFrameAutosave.h"

#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Turns carriage returns into line feeds on a copy, so the view breaks its lines there and the log
// text stays as it was.
QString forView(const QString& text)
{
    QString shown = text;
    shown.replace(QChar(13), QChar(10));
    return shown;
}

} // namespace

LogWindowController::LogWindowController(QObject* parent) : QObject(parent)
{
    m_recorder.setView({[this] { return selectedLevel(); },
                        [this](const QString& added) { appendToView(added); },
                        [this] { updateUI(); }});
}

LogWindowController::~LogWindowController()
{
    // The window has no parent widget, so it is deleted here. Doing it in the destructor's body
    // means the members that the destroyed handler resets still exist. If no window was loaded,
    // the pointer is null and delete does nothing.
    delete m_window.data();
}

int LogWindowController::selectedLevel() const
{
    // Without a popup or a selected item the level is 0, which is also the answer before the
    // window is loaded.
    if (!m_logLevelPopUpButton || m_logLevelPopUpButton->currentIndex() < 0)
        return 0;
    return m_logLevelPopUpButton->currentData().toInt();
}

void LogWindowController::appendToView(const QString& text)
{
    // Only the new line goes into the view: rewriting the whole log per line would cost a
    // megabyte of layout for every line once the buffer is full.
    if (!m_logTextView)
        return;
    // A cursor of its own inserts at the end of the document, wherever the reader's cursor stands.
    // The view being read-only stops the user's edits, not this one.
    QTextCursor cursor(m_logTextView->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(forView(text));
    // Read after the insertion, so the maximum already takes the new text into account.
    m_logTextView->verticalScrollBar()->setValue(m_logTextView->verticalScrollBar()->maximum());
}

void LogWindowController::updateUI()
{
    if (!m_logTextView)
        return;
    m_logTextView->setPlainText(forView(theLog()));
    m_logTextView->verticalScrollBar()->setValue(m_logTextView->verticalScrollBar()->maximum());
}

// Asking for the window builds it, so a caller that only wants to know whether it exists must not
// use this.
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
    for (const LogRecorder::Level& level : LogRecorder::levels())
        m_logLevelPopUpButton->addItem(QString::fromLatin1(level.title), int(level.priority));
    // A first choice, which windowDidLoad replaces when it finds the stored title or "Info". If no
    // item has this data, findData gives -1 and nothing is selected.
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
    // The installer is read only while loading, so one set after that adds no menus to this
    // window.
    if (m_menuInstaller) {
        auto* menus = new QMenuBar(window);
        m_menuInstaller(menus);
        layout->setMenuBar(menus);
    }
    layout->addLayout(bar);
    layout->addWidget(m_logTextView);

    connect(clear, &QPushButton::clicked, this, &LogWindowController::doClearLogWindow);
    connect(selectAllButton, &QPushButton::clicked, this, &LogWindowController::doSelectAll);
    connect(copy, &QPushButton::clicked, this,
            &LogWindowController::doCopyLogWindowSelectionToFindPasteboard);
    // Set before windowDidLoad, which passes m_window on to the frame autosave.
    m_window = window;
    windowDidLoad();
    // Connected after the load, so restoring the stored level does not store it again.
    connect(m_logLevelPopUpButton, &QComboBox::activated, this,
            &LogWindowController::doHandleLogLevelPopUp);
    // The widgets go with their window. Clearing the pointers lets the callbacks see that, instead
    // of using deleted objects.
    connect(window, &QObject::destroyed, this, [this] {
        m_logLevelPopUpButton = nullptr;
        m_logTextView = nullptr;
    });
}

void LogWindowController::windowDidLoad()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QVariant stored = defaults.objectForKey(QUILPrefKeyDefaultLogLevel);
    // Removed before the lookups below, since removing an item can shift the indexes. A stored
    // "Debug" is then not found, and the selection is left as it is.
    m_logLevelPopUpButton->removeItem(m_logLevelPopUpButton->findText(QStringLiteral("Debug")));
    if (!stored.isValid()) {
        m_logLevelPopUpButton->setCurrentIndex(
            m_logLevelPopUpButton->findText(QStringLiteral("Info")));
        // The first load stores the default too, so later loads take the other branch.
        defaults.setObjectForKey(QStringLiteral("Info"), QUILPrefKeyDefaultLogLevel);
    } else {
        const int index = m_logLevelPopUpButton->findText(stored.toString());
        if (index >= 0)
            m_logLevelPopUpButton->setCurrentIndex(index);
    }
    WindowFrameAutosave::install(m_window, QStringLiteral("LogWindow"));
    updateUI();
}

// Only stores the title. The new level takes effect through selectedLevel, which reads the popup
// whenever the recorder asks.
void LogWindowController::doHandleLogLevelPopUp()
{
    UserDefaults::standardUserDefaults().setObjectForKey(m_logLevelPopUpButton->currentText(),
                                                         QUILPrefKeyDefaultLogLevel);
}

// Clears the recorder and does not touch the view, which the recorder reaches through its
// callbacks.
void LogWindowController::doClearLogWindow()
{
    m_recorder.clear();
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
    // Taken through the fragment because selectedText() would return Unicode paragraph separators
    // in place of line feeds.
    const QString selected = m_logTextView->textCursor().selection().toPlainText();
    // Sets the primary selection and leaves the ordinary clipboard alone. With nothing selected it
    // sets an empty text.
    QApplication::clipboard()->setText(selected, QClipboard::Selection);
}

// Only logs the text it is given and selects nothing; the Select All button is connected to
// doSelectAll.
void LogWindowController::selectAll(const QString& sender)
{
    Console::log("LogWindowController", "selectAll", cocoaFormat(QStringLiteral("%@"), {sender}));
}
