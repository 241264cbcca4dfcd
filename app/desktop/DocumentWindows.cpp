/*
 * Opens document windows, keeps the list of them and tracks which document is current. New and
 * opened documents both end in adoptWindow, which places the window, lists it, connects its
 * signals, adds the menus and shows it. Those signals then drive the rest: activation sets the
 * current document, closing clears it, and destruction drops the list entry. Scripting requests
 * find their document by absolute path among the open windows. The menu installer has to be set
 * before the first window opens, since windows already adopted are not revisited.
 */
#include "app/desktop/DocumentWindows.h"

#include "document/MyDocument.h"
#include "document/dialogs/Alerts.h"
#include "document/dialogs/FileChooser.h"
#include "document/window/DocumentSearch.h"
#include "document/window/DocumentWindow.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/DirectionalText.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <memory>

DocumentWindows::DocumentWindows(QObject* parent) : QObject(parent) { }

DocumentWindows::~DocumentWindows()
{
    // Done here while the members still exist, because a window's closing and destruction signals
    // run lambdas that use them.
    deleteWindows();
}

void DocumentWindows::deleteWindows()
{
    // Works on a copy, since each deleted window's destroyed signal removes entries from
    // m_documentWindows during the loop. The QPointers also turn null if deleting one window takes
    // another with it.
    const QList<QPointer<DocumentWindow>> windows = m_documentWindows;
    for (const QPointer<DocumentWindow>& window : windows)
        delete window.data();
}

bool DocumentWindows::applicationOpenFile(const QString& path)
{
    // A file given at launch or by a file manager fails as loudly as File > Open, and
    // start-up then goes on as without one.
    QString error;
    if (openDocumentWithContentsOfFile(path, &error)) {
        Q_EMIT documentNamedFromOutside();
        return true;
    }
    alertOpenFailed(path, error);
    return false;
}

DocumentWindow* DocumentWindows::openDocumentWithSearch(const QString& path, const QString& term)
{
    // Emitted before the file is read, so even an unreadable file counts as named;
    // applicationOpenFile emits it only after success.
    Q_EMIT documentNamedFromOutside();
    DocumentWindow* window = openDocumentWithContentsOfFile(path);
    DocumentSearch::searchWhenShown(window, term);
    return window;
}

// The two ways differ on failure: with a term an unreadable file leaves just the log line, while a
// path alone also raises the alert.
void DocumentWindows::openLaunchDocument(const LaunchDocument& launch)
{
    if (!launch.term.isEmpty())
        openDocumentWithSearch(launch.path, launch.term);
    else if (!launch.path.isEmpty())
        applicationOpenFile(launch.path);
}

bool DocumentWindows::applicationOpenFileWithoutUI(const QString& path)
{
    Console::log("AppController", "application",
                 cocoaFormat(QStringLiteral("openFileWithoutUI:%@"), {path}));
    return false;
}

QList<DocumentWindow*> DocumentWindows::documentWindows() const
{
    QList<DocumentWindow*> windows;
    for (const QPointer<DocumentWindow>& window : m_documentWindows)
        if (window)
            windows.append(window);
    return windows;
}

DocumentWindow* DocumentWindows::newDocument()
{
    // The lowest number no open untitled document has, so the windows can be told apart.
    QList<int> taken;
    // Hidden windows and documents that have a file give their number back. With visible untitled
    // documents 1 and 3, the loop below stops at 2.
    for (DocumentWindow* open : documentWindows())
        if (open->isVisible() && open->document() && open->document()->filePath().isEmpty())
            taken << open->document()->untitledNumber();
    int number = 1;
    while (taken.contains(number))
        ++number;
    auto* document = new MyDocument;
    document->setUntitledNumber(number);
    auto* window = new DocumentWindow(document);
    adoptWindow(window);
    return window;
}

void DocumentWindows::openDocument()
{
    const QString path = FileChooser::shared().openFileName(nullptr, QStringLiteral("Open"),
                                                            DocumentWindow::fileFilter());
    // An empty path, as from a cancelled chooser, is no failure and raises no alert.
    if (path.isEmpty())
        return;
    QString error;
    if (!openDocumentWithContentsOfFile(path, &error))
        alertOpenFailed(path, error);
}

void DocumentWindows::alertOpenFailed(const QString& path, const QString& error)
{
    // A name holding a direction control would reverse the rest of the alert's line: it
    // shows escaped, as in the log.
    Alerts::shared().ask(nullptr, QMessageBox::Critical,
                         tr("The document \u201c%1\u201d could not be opened.")
                             .arg(DirectionalText::escapeControls(QFileInfo(path).fileName())),
                         DirectionalText::escapeControls(error), QMessageBox::Ok, QMessageBox::Ok);
}

// A file already open is not read again: its window comes to the front with its contents as they
// are, and that window is returned.
DocumentWindow* DocumentWindows::openDocumentWithContentsOfFile(const QString& path, QString* error)
{
    // Paths are compared in absolute form, so "a.quill" asked for from /home/u matches a document
    // read from /home/u/a.quill.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (DocumentWindow* window : documentWindows()) {
        // An untitled document was read from no file, whatever path is asked for.
        const QString read = window->document()->filePath();
        if (!read.isEmpty() && QFileInfo(read).absoluteFilePath() == absolute) {
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    // The unique_ptr frees the document when reading fails; on success release() hands it to the
    // new window.
    auto document = std::make_unique<MyDocument>();
    if (!document->readFromFile(absolute)) {
        if (error)
            *error = document->lastReadError();
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("The document %@ could not be opened: %@"),
                        {absolute, document->lastReadError()}),
            LogPriority::Error);
        return nullptr;
    }
    auto* window = new DocumentWindow(document.release());
    adoptWindow(window);
    return window;
}

// Unlike the search in openDocumentWithContentsOfFile, this passes over a document that is
// closing, so a script's run or empty request does not reach it.
MyDocument* DocumentWindows::openDocumentWithPath(const QString& path) const
{
    if (path.isEmpty())
        return nullptr;
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (DocumentWindow* window : documentWindows()) {
        MyDocument* document = window->document();
        if (document && !document->isClosing() && !document->filePath().isEmpty()
            && QFileInfo(document->filePath()).absoluteFilePath() == wanted)
            return document;
    }
    return nullptr;
}

void DocumentWindows::setCurrentDocument(MyDocument* document)
{
    // Activating the same window again changes nothing and emits no signal.
    if (m_currentDocument == document)
        return;
    // The old document gives up its key state before the new one takes it, so the two are not key
    // together.
    if (m_currentDocument)
        m_currentDocument->setIsKeyDocument(false);
    m_currentDocument = document;
    if (document)
        document->setIsKeyDocument(true);
    Q_EMIT currentDocumentChanged();
}

void DocumentWindows::adoptWindow(DocumentWindow* window)
{
    // Placed before it joins the list, so the window cannot be measured against itself.
    cascadeFromLastWindow(window);
    m_documentWindows.append(window);
    connect(window, &DocumentWindow::activated, this,
            [this](MyDocument* document) { setCurrentDocument(document); });
    connect(window, &DocumentWindow::closed, this, [this](MyDocument* document) {
        // Closing a window in the background leaves the current document alone.
        if (m_currentDocument == document)
            setCurrentDocument(nullptr);
    });
    connect(window, &QObject::destroyed, this, [this] {
        // By the time destroyed is emitted the QPointer to the window is already null, so the
        // entry is found by being null rather than by its address.
        m_documentWindows.removeIf([](const QPointer<DocumentWindow>& w) { return w.isNull(); });
    });
    if (m_menuInstaller)
        m_menuInstaller(window->menuBar());
    window->show();
    // Comes after show(), so that a listener raising another window, as the splash does, ends up
    // above this one.
    Q_EMIT windowShown();
}

void DocumentWindows::cascadeFromLastWindow(DocumentWindow* window) const
{
    // Each new window a title bar's height below and right of the last one, so none hides
    // another; back to the screen's corner when it would leave the screen.
    DocumentWindow* last = nullptr;
    // The list is in opening order, so this ends at the newest visible window, which need not be
    // the active one.
    for (DocumentWindow* open : documentWindows())
        if (open->isVisible())
            last = open;
    if (!last)
        return;
    constexpr int step = 24;
    // A last window at (100, 100) puts this one at (124, 124), provided its whole frame fits in
    // the screen's available area.
    QRect frame = window->frameGeometry();
    frame.moveTopLeft(last->frameGeometry().topLeft() + QPoint(step, step));
    if (const QScreen* screen = last->screen()) {
        const QRect available = screen->availableGeometry();
        if (!available.contains(frame))
            frame.moveTopLeft(available.topLeft());
    }
    window->move(frame.topLeft());
}

bool DocumentWindows::runDocument(const QString& path)
{
    QPointer<MyDocument> document = openDocumentWithPath(path);
    if (!document)
        return false;
    // Posted to the event loop, so the caller gets its answer before the run starts: true means
    // the run was requested, not that it succeeded. The document is the timer's context, so the
    // request lapses if the document is deleted first.
    QTimer::singleShot(0, document, [document] {
        if (document)
            document->handleQUILRunCommand();
    });
    return true;
}

bool DocumentWindows::emptyResults(const QString& path)
{
    MyDocument* document = openDocumentWithPath(path);
    if (!document)
        return false;
    // Called directly, unlike a run, so the command has been handled when true is returned.
    document->handleQUILEmptyCommand();
    return true;
}

bool DocumentWindows::openWithSearch(const QString& path, const QString& term)
{
    // Refused before anything opens: an empty term leaves the windows untouched.
    if (term.isEmpty())
        return false;
    return openDocumentWithSearch(path, term) != nullptr;
}

// Returns true once the opening is posted, so a file that later proves unreadable does not change
// the answer. The path and term are copied into the lambda because the references may be gone when
// it runs.
bool DocumentWindows::openFromLaunch(const QString& path, const QString& term)
{
    if (path.isEmpty())
        return false;
    // An alert about an unreadable file keeps no launch waiting for its answer.
    QTimer::singleShot(0, this,
                       [this, launch = LaunchDocument{path, term}] { openLaunchDocument(launch); });
    return true;
}
