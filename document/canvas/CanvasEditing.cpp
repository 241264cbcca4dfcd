/*
 * Turns clipboard and key input on the canvas into actions on its current box. Copy and paste go
 * through CanvasPasteboard. Both ways of deleting push a BoxDeleteCommand on the document's undo
 * stack, one at once and one after a question. The key path takes two steps: event() sees a press
 * first and remembers a canvas key in m_keyPressed, then keyReleased() acts if the same key is let
 * go. The document and the current box are fetched from the context on each call, since either may
 * be missing.
 */
#include "document/canvas/CanvasEditing.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "document/MyDocument.h"
#include "document/canvas/CanvasConsole.h"
#include "document/canvas/CanvasContext.h"
#include "document/canvas/CanvasPasteboard.h"
#include "document/dialogs/Alerts.h"
#include "document/undo/BoxDeleteCommand.h"
#include "document/undo/DocumentUndo.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

QString localizedText(const char* key)
{
    return StringTable::localizedString(QString::fromLatin1(key));
}

LogMessageSender& logger()
{
    return *LogMessageSender::sharedLogMessageSender();
}

} // namespace

// True means refused, with the refusal logged. Without a document the answer is false, so callers
// test for a document themselves.
bool CanvasEditing::refusedDuringRun(const QString& what) const
{
    MyDocument* document = m_view.document();
    if (!document || !document->isRunning())
        return false;
    logger().sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("The document is running: the %@ was not deleted."), {what}),
        LogPriority::Quiet);
    return true;
}

void CanvasEditing::copy()
{
    const BoxPtr box = m_view.currentlySelectedBoxObject();
    if (!box)
        return;
    QMimeData* data = CanvasPasteboard::mimeDataForBox(*box);
    if (!data) {
        canvasConsole("copy", Console::Warning, QStringLiteral("the box gave no settings to copy"));
        return;
    }
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

// The copy has to come first: delete_() clears the current box that copy() reads. During a run the
// box is still copied, but the delete is refused and it stays. No question is asked.
void CanvasEditing::cut()
{
    copy();
    delete_();
}

void CanvasEditing::paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    MyDocument* document = m_view.document();
    // An empty clipboard or one holding some other kind of data ends here without a message. Only
    // data that claims to be a box and then fails to decode is reported below.
    if (!CanvasPasteboard::offersBox(data) || !document)
        return;
    QString error;
    const std::optional<QVariantMap> settings =
        CanvasPasteboard::settingsFromMimeData(data, &error);
    if (!settings) {
        logger().sendLogMessageWithPriority(QStringLiteral("Nothing was pasted: ") + error,
                                            LogPriority::Quiet);
        return;
    }
    document->recordEdit(QCoreApplication::translate("DocumentEdits", "Paste"),
                         [document, &settings] { document->doAddBoxFromSettings(*settings); });
}

// Deletes without asking, which suits cut(); the Delete key goes through
// doHandleDeleteBoxRequest() instead.
void CanvasEditing::delete_()
{
    const BoxPtr box = m_view.currentlySelectedBoxObject();
    if (!box) {
        canvasConsole("DELETE", Console::Debug,
                      QStringLiteral("currentlySelectedBoxObject is nil!"));
        return;
    }
    MyDocument* document = m_view.document();
    if (!document || refusedDuringRun(QStringLiteral("box")))
        return;
    documentUndoStack(document)->push(new BoxDeleteCommand(document, box));
    m_view.setCurrentlySelectedBoxObject(nullptr);
}

// Checks everything twice, before and after the question, because the answer may come long after
// the box was picked. The box asked about is the one deleted, even if another has become current
// meanwhile.
void CanvasEditing::doHandleDeleteBoxRequest()
{
    const BoxPtr box = m_view.currentlySelectedBoxObject();
    if (!box || !m_view.document() || refusedDuringRun(QStringLiteral("box")))
        return;
    // Becomes null if the canvas widget is destroyed while the question is open. It is tested
    // before m_view is used again.
    const QPointer<QWidget> self(m_view.canvasWidget());
    const QMessageBox::StandardButton answer = Alerts::shared().ask(
        m_view.canvasWidget()->window(), QMessageBox::Warning, localizedText("Delete"),
        cocoaFormat(localizedText("SureDelete"), {box->title()}),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    // The question waits in an event loop: the window, the box or the run may have changed.
    if (answer != QMessageBox::Ok || !self || !m_view.document())
        return;
    // The box may have left the document while the question was open; a command for a box no
    // longer in the list must not be pushed.
    const BoxList& boxes = m_view.boxes();
    if (std::find(boxes.begin(), boxes.end(), box) == boxes.end()
        || refusedDuringRun(QStringLiteral("box")))
        return;
    documentUndoStack(m_view.document())->push(new BoxDeleteCommand(m_view.document(), box));
    // The selection may have moved to another box during the question, and that one stays
    // selected.
    if (m_view.currentlySelectedBoxObject() == box)
        m_view.setCurrentlySelectedBoxObject(nullptr);
}

bool CanvasEditing::event(QEvent* event)
{
    // A canvas key acts on its release only when its press came here too: a dialog or menu
    // that a press closed hands the focus back, and the release then arrives here.
    if (event->type() == QEvent::FocusOut)
        m_keyPressed = 0;
    // Each fresh press replaces the remembered key, and a key that is no canvas key stores 0.
    // Pressing Delete, then A, then letting go of Delete therefore does nothing. Auto-repeats
    // leave the memory alone.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            m_keyPressed = canvasKey(key);
        // Tab and back-tab move the focus on release: the press must not move it already.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            event->accept();
            return true;
        }
    }
    // The standard Edit keys and the canvas keys reach the canvas first while it has the
    // focus, as the platform sends them to the first responder: a menu shortcut on Delete
    // would otherwise delete on the press without asking.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of
        // firing a matching shortcut. Shift and the keypad flag still count as plain; Ctrl+Delete
        // does not and is left to the shortcuts.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
        const bool canvasKey = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace
            || key->key() == Qt::Key_Escape;
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)
            || key->matches(QKeySequence::Paste) || (plain && canvasKey)) {
            event->accept();
            return true;
        }
    }
    return false;
}

// The clipboard keys act on the press. The canvas keys give false here and wait for keyReleased().
bool CanvasEditing::keyPressed(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else
        return false;
    return true;
}

int CanvasEditing::canvasKey(const QKeyEvent* event)
{
    // The keypad's Delete carries KeypadModifier, and back-tab comes with Shift, so neither flag
    // may rule a key out.
    const Qt::KeyboardModifiers held =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (held != Qt::NoModifier)
        return 0;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Escape: return event->key();
    default: return 0;
    }
}

bool CanvasEditing::keyReleased(QKeyEvent* event)
{
    // A held key acts once, when it is let go.
    if (event->isAutoRepeat())
        return false;
    const int key = canvasKey(event);
    // The exchange forgets the press as it compares, so one press gives at most one action. A key
    // that is no canvas key stops at the first test and keeps the memory: letting go of Shift does
    // not lose a pending Tab.
    if (!key || std::exchange(m_keyPressed, 0) != key)
        return false;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // True only for Tab without Shift; back-tab and Shift+Tab both pass false.
        m_view.moveFocus(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
    }
    switch (key) {
    // A PC keyboard has both: either deletes.
    case Qt::Key_Delete:
    case Qt::Key_Backspace: doHandleDeleteBoxRequest(); break;
    case Qt::Key_Escape:
        if (MyDocument* document = m_view.document())
            document->doCancelProcess();
        else
            canvasConsole("keyUp", Console::Error,
                          QStringLiteral("myDocument is nil, can't cancel processing..."));
        break;
    default: return false;
    }
    return true;
}
