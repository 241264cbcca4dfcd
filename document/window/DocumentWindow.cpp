/*
 * Builds a document's window and carries its life from first show to close. The document's signals
 * drive the title, the status line and the two sheets, while the menu actions and the close event
 * lead back into it through save, saveAs and confirmClose. Every write ends in writeDocumentTo,
 * whose result decides whether a close may go on. Two flags steer closing: one records an agreed
 * quit, the other an accepted close. The window is deleted once its document has been destroyed.
 */
#include "document/window/DocumentWindow.h"

#include "document/MyDocument.h"
#include "document/canvas/WickleView.h"
#include "document/dialogs/Alerts.h"
#include "document/dialogs/FileChooser.h"
#include "document/dialogs/ScreenPlacement.h"
#include "document/editsheet/WKLEditWindowController.h"
#include "document/window/Bartender.h"
#include "document/window/CanvasScrollArea.h"
#include "document/window/FirstPaintReport.h"
#include "document/window/PresetsSheet.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QUndoStack>
#include <QVBoxLayout>

DocumentWindow::DocumentWindow(MyDocument* document, QWidget* parent)
    : QMainWindow(parent), m_document(document)
{
    Q_ASSERT(document);
    // As a child of the window the document is deleted with it, unless it goes first, which the
    // destroyed handler below deals with.
    m_document->setParent(this);
    setObjectName(MyDocument::windowNibName());

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_scrollView = new CanvasScrollArea(content);
    m_scrollView->setObjectName(QStringLiteral("myScrollView"));
    m_scrollView->setWidgetResizable(true);
    m_wickleView = new WickleView(m_document);
    m_wickleView->setObjectName(QStringLiteral("myWickleView"));
    m_scrollView->setWidget(m_wickleView);
    FirstPaintReport::watch(this, m_wickleView);
    // The lambda drops the result of save(); a failed write has already been reported to the user
    // by then.
    connect(m_wickleView, &WickleView::saveDocumentRequested, this, [this] { save(); });
    m_docInfoField = new QLabel(content);
    m_docInfoField->setObjectName(QStringLiteral("myDocInfoField"));
    m_docInfoField->setContentsMargins(6, 0, 6, 2);
    layout->addWidget(m_scrollView, 1);
    layout->addWidget(m_docInfoField);
    setCentralWidget(content);
    buildMenus();
    m_bartender = new Bartender(m_document, this);
    m_bartender->setupCustomToolbar(this);

    connect(m_document, &MyDocument::statusTextChanged, this, &DocumentWindow::showStatusText);
    connect(m_document, &MyDocument::modifiedChanged, this, &DocumentWindow::updateTitle);
    connect(m_document, &MyDocument::displayNameChanged, this, &DocumentWindow::updateTitle);
    connect(m_document, &MyDocument::editSheetRequested, this, &DocumentWindow::raiseEditSheet);
    connect(m_document, &MyDocument::presetsSheetRequested, this,
            &DocumentWindow::showPresetsSheet);
    // A closed window goes with its document, which waits for its own run to return first.
    connect(m_document, &QObject::destroyed, this, [this] {
        // Cleared at once, since the methods here test this pointer before using the document. The
        // window itself is deleted later, from the event loop, because this handler runs inside
        // the document's own destruction.
        m_document = nullptr;
        deleteLater();
    });

    // The frame is kept as base64 text. A missing entry, or one restoreGeometry refuses, gives an
    // 800 by 600 window.
    const QString frame = UserDefaults::standardUserDefaults().stringForKey(frameDefaultsKey());
    if (frame.isEmpty() || !restoreGeometry(QByteArray::fromBase64(frame.toLatin1())))
        resize(800, 600);
    // The connections above are made before this, so signals the document sends from here on reach
    // the window.
    m_document->awakeFromNib();
    updateTitle();
    m_document->updateUI();
}

DocumentWindow::~DocumentWindow()
{
    // The document goes with the window's children; this window no longer hears it.
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
}

QString DocumentWindow::fileFilter()
{
    return tr("Quillmere documents (*.quill)");
}

QString DocumentWindow::frameDefaultsKey()
{
    return QStringLiteral("NSWindow Frame ") + MyDocument::windowNibName();
}

void DocumentWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // The application controller adds its own items to this menu.
    file->setObjectName(QStringLiteral("fileMenu"));
    auto add = [this, file](const QString& text, QKeySequence::StandardKey key, auto slot) {
        QAction* action = file->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(tr("&Close"), QKeySequence::Close, [this] { close(); });
    add(tr("&Save"), QKeySequence::Save, [this] { save(); });
    add(tr("Save &As..."), QKeySequence::SaveAs, [this] { saveAs(); });
}

void DocumentWindow::updateTitle()
{
    if (!m_document)
        return;
    // Qt replaces the [*] mark with the platform's sign for unsaved changes, and shows it only
    // while the modified flag is set. The title comes first because the flag needs the mark in
    // place.
    setWindowTitle(MyDocument::windowTitleForDocumentDisplayName(m_document->displayName())
                   + QStringLiteral("[*]"));
    setWindowModified(m_document->isModified());
}

void DocumentWindow::showStatusText(const QString& text, bool drawNow)
{
    // The text is set on every call; only the immediate drawing is limited, so a skipped one
    // appears with the next ordinary paint.
    m_docInfoField->setText(text);
    // The run holds the thread between its steps, so the elapsed time is drawn at once; but
    // no oftener than a screen shows frames, since drawing at once also draws the canvas.
    if (drawNow
        && (!m_statusDrawnNow.isValid()
            || m_statusDrawnNow.elapsed() >= WickleView::FramePeriodMs)) {
        m_docInfoField->repaint();
        m_statusDrawnNow.start();
    }
}

void DocumentWindow::rememberFrame()
{
    UserDefaults::standardUserDefaults().setObjectForKey(
        QString::fromLatin1(saveGeometry().toBase64()), frameDefaultsKey());
}

// Choosing Save makes the answer depend on the write: a cancelled file dialog or a failed write
// returns false, and the window stays open with its changes.
bool DocumentWindow::confirmClose()
{
    if (!m_document || !m_document->isModified())
        return true;
    const QMessageBox::StandardButton answer = Alerts::shared().ask(
        this, QMessageBox::Warning,
        tr("Do you want to save the changes you made in the document \u201c%1\u201d?")
            .arg(m_document->displayName()),
        tr("Your changes will be lost if you don't save them."),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return save();
    return answer == QMessageBox::Discard;
}

bool DocumentWindow::agreeToQuit()
{
    if (m_closeAccepted || m_quitAgreed)
        return true;
    // A yes is kept for closeEvent, which then skips its own question. A refusal leaves the flag
    // false, so the next quit asks again.
    m_quitAgreed = confirmClose();
    return m_quitAgreed;
}

bool DocumentWindow::writeDocumentTo(const QString& path)
{
    if (m_document->writeToFile(path))
        return true;
    // The window is brought up to date before the alert, which blocks until the user answers it.
    m_document->updateUI();
    Alerts::shared().ask(
        this, QMessageBox::Critical,
        tr("The document \u201c%1\u201d could not be saved.").arg(QFileInfo(path).fileName()),
        m_document->lastWriteError(), QMessageBox::Ok, QMessageBox::Ok);
    return false;
}

bool DocumentWindow::save()
{
    if (!m_document)
        return false;
    if (m_document->filePath().isEmpty())
        return saveAs();
    return writeDocumentTo(m_document->filePath());
}

bool DocumentWindow::saveAs()
{
    if (!m_document)
        return false;
    // A document without a file is offered its display name in the home directory: "Notes" becomes
    // Notes.quill there. One with a file is offered its present path.
    const QString suggested = m_document->filePath().isEmpty()
        ? QDir::home().filePath(m_document->displayName() + QStringLiteral(".quill"))
        : m_document->filePath();
    QString path = FileChooser::shared().saveFileName(this, tr("Save As"), suggested, fileFilter());
    if (path.isEmpty())
        return false;
    // Only a name without an extension gets one: "report" becomes "report.quill", while
    // "report.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".quill");
    return writeDocumentTo(path);
}

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    // A repeated close is accepted without asking again and without a second closed signal.
    if (!m_document || m_closeAccepted) {
        event->accept();
        return;
    }
    // Asking cancels a run under way, as the close request always did; a close the user
    // abandons lets later runs do their window steps again.
    m_document->canCloseDocument();
    if (!m_quitAgreed && !confirmClose()) {
        m_document->awakeFromNib();
        m_document->updateUI();
        event->ignore();
        return;
    }
    // Set before the signal below, so a close asked for by a listener returns at the top, and
    // later activation changes are no longer announced.
    m_closeAccepted = true;
    // All document windows share one frame key, so the next window opens where the last one closed
    // was.
    rememberFrame();
    event->accept();
    Q_EMIT closed(m_document);
    // The canvas is detached before the document closes. The close comes last, since the
    // document's destruction clears m_document and schedules this window's deletion.
    m_document->setCanvas(nullptr);
    m_document->close();
}

void DocumentWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // This event also arrives when the window loses activation; only gaining it counts, and only
    // while the window is not closing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_document
        && !m_closeAccepted) {
        NotificationCenter::defaultCenter().post(QUILDocumentViewDidUpdate,
                                                 QVariant::fromValue<QObject*>(m_document));
        Q_EMIT activated(m_document);
    }
}

void DocumentWindow::raiseEditSheet(const BoxPtr& box, bool onDocumentWindow)
{
    if (!m_editWindowController)
        m_editWindowController = std::make_unique<WKLEditWindowController>(m_document, this);
    QDialog* sheet = m_editWindowController->window();
    // Centres the sheet on the window: for an 800 by 600 window at (100, 100) and a 400 by 300
    // sheet, the centres are (499, 399) and (199, 149), so the sheet moves to (300, 250).
    if (!onDocumentWindow)
        sheet->move(geometry().center() - sheet->rect().center());
    // The kept sheet may still hold the box of an earlier edit, so it is given the new one before
    // it opens.
    m_editWindowController->doHandleEditWindowViewChange(box);
    // Both requests open the sheet window-modal on this window, the document's own.
    if (onDocumentWindow)
        m_editWindowController->doAttachSheetToWindow(this);
    else
        m_editWindowController->doAttachSheet();
}

void DocumentWindow::showPresetsSheet()
{
    if (!m_presetsSheet) {
        m_presetsSheet = new PresetsSheet(m_document, this);
        // Connected only when the sheet is made; connecting on each showing would call sheetDidEnd
        // several times for one closing.
        connect(m_presetsSheet, &QDialog::finished, this, [this] {
            if (m_document)
                m_document->sheetDidEnd();
        });
    }
    // The presets are shared by the whole program and may have changed since the sheet was last
    // shown.
    m_presetsSheet->reloadData();
    m_presetsSheet->open();
    ScreenPlacement::keepInsideScreen(m_presetsSheet);
}
