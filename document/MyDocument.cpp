/*
 * Holds a document's ordered box list and turns changes to it into signals that views can follow.
 * User operations pass through recordEdit, which either hands the change to the installed recorder
 * or runs it at once in performEdit; the mutators then work on m_boxes. The edit depth links these
 * steps: while it is above zero markEdited does nothing, so the outermost edit decides about the
 * edited mark. Reading and writing go through a byte array, and the path and the clean state
 * change only after success. Closing cancels a run under way, and deletion waits until that run
 * has returned.
 */
#include "document/MyDocument.h"

#include "document/BoxKinds.h"
#include "document/BoxPlacement.h"
#include "document/DocumentCanvas.h"
#include "document/DocumentFile.h"
#include "document/StatusText.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/DirectionalText.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

MyDocument::MyDocument(QObject* parent)
    : QObject(parent), m_logger(LogMessageSender::sharedLogMessageSender()), m_run(*this),
      m_notifications(*this)
{
    // Registered by type so that queued connections can carry these signal arguments.
    qRegisterMetaType<BoxPtr>();
    qRegisterMetaType<BoxAspect>();
}

MyDocument::~MyDocument()
{
    // Stopped before the members are torn down, since what it hears may reach them.
    m_notifications.stop();
    m_resultsWindowControllers.clear();
    // Boxes are shared and can outlive the document, for example in a BoxGraphState, so their back
    // pointers are cleared. A box that already points to another document is left alone.
    for (const BoxPtr& box : std::as_const(m_boxes))
        if (box->myDocument() == this)
            box->setMyDocument(nullptr);
    m_boxes.clear();
}

QString MyDocument::windowTitleForDocumentDisplayName(const QString& displayName)
{
    // A file name's direction controls would reverse the title and the Window menu's entry.
    return DirectionalText::escapeControls(displayName) + QStringLiteral(" QUIL DOC");
}

QString MyDocument::displayName() const
{
    if (m_filePath.isEmpty())
        return m_untitledNumber > 1 ? QStringLiteral("Untitled %1").arg(m_untitledNumber)
                                    : QStringLiteral("Untitled");
    // Only the last extension goes: "/tmp/plan.v2.doc" shows as "plan.v2".
    return QFileInfo(m_filePath).completeBaseName();
}

void MyDocument::setUntitledNumber(int number)
{
    if (number == m_untitledNumber)
        return;
    m_untitledNumber = number;
    Q_EMIT displayNameChanged();
}

void MyDocument::setFilePath(const QString& path)
{
    if (path == m_filePath)
        return;
    m_filePath = path;
    Q_EMIT displayNameChanged();
}

void MyDocument::setModified(bool modified)
{
    // Comes before the equality test on purpose: a change outside any edit must be reported even
    // when the document is already modified and modifiedChanged stays silent.
    if (modified && m_editDepth == 0)
        Q_EMIT markedPastEdits();
    if (modified == m_modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void MyDocument::awakeFromNib()
{
    Q_EMIT statusTextChanged(QStringLiteral("Starting..."), false);
    m_isClosing = false;
}

void MyDocument::canCloseDocument()
{
    // Set before the cancel, so that code reached from it already sees isClosing().
    m_isClosing = true;
    if (m_run.isRunning() || m_run.isProcessing())
        doCancelProcess();
}

void MyDocument::close()
{
    NotificationCenter::defaultCenter().post(QUILDocumentViewDidUpdate);
    // The window goes with the document: a run still under way stops and skips its window
    // steps.
    m_isClosing = true;
    // A run whose cancel flag is already set is not cancelled a second time.
    if ((m_run.isRunning() || m_run.isProcessing()) && !m_run.shouldCancel())
        doCancelProcess();
    // The canvas is not owned and may go before the document does. From here on curBoxObj gives
    // none and box placement gets no canvas.
    m_canvas = nullptr;
    deleteLater();
}

bool MyDocument::event(QEvent* event)
{
    // A run that lets events through could otherwise have its document deleted beneath it.
    // Returning true swallows the deletion, and doProcess asks for it again after the run.
    if (event->type() == QEvent::DeferredDelete && m_run.isRunning()) {
        m_deleteAfterRun = true;
        return true;
    }
    return QObject::event(event);
}

BoxList MyDocument::boxesOfType(const QString& type) const
{
    BoxList found;
    for (const BoxPtr& box : m_boxes)
        if (box->type() == type)
            found.append(box);
    return found;
}

// Takes ownership: the controller is deleted with the document, before its boxes are released.
// Null is ignored.
void MyDocument::addResultsWindowController(QObject* controller)
{
    if (controller)
        m_resultsWindowControllers.emplace_back(controller);
}

void MyDocument::doLogMessage(const QString& text) const
{
    m_logger->sendLogMessage(StringTable::localizedString(QStringLiteral("MyDoc-LogWarn")) + text);
}

QByteArray MyDocument::dataRepresentationOfType(const QString&)
{
    // An alias, so the text that is logged is also what lastWriteError() returns. Cleared first,
    // so an earlier failure does not linger.
    QString& error = m_lastWriteError;
    error.clear();
    const QByteArray data = DocumentFile::dataOfBoxes(m_boxes, &error);
    if (data.isEmpty()) {
        Console::log("MyDoc", "dataRepOfType",
                     cocoaFormat(QStringLiteral("EXCEPTION!:name: %@\nreason:%@\nuserInfo:%@"),
                                 {QStringLiteral("NSInvalidArchiveOperationException"), error,
                                  QStringLiteral("(null)")}));
        Console::log("MyDoc", "dataRepOfType",
                     cocoaFormat(QStringLiteral("EXCEPTION!:mySetOfBoxObjects:%@"),
                                 {QString::number(m_boxes.size()) + QStringLiteral(" boxes")}));
    }
    // A failed archive comes through here too, and leaves a size of 0 and an empty result, which
    // writeToFile takes as failure.
    m_lastSavedDataSize = quint32(data.size());
    updateUI();
    return data;
}

bool MyDocument::loadDataRepresentationOfType(const QByteArray& data, const QString&)
{
    m_lastReadError.clear();
    std::optional<BoxList> boxes = DocumentFile::boxesFromData(data, &m_lastReadError);
    // Failure is the missing optional, not an empty list: a document without boxes still loads. Up
    // to here the boxes, the size and the edited mark are untouched.
    if (!boxes)
        return false;
    setBoxes(*boxes);
    m_lastSavedDataSize = quint32(data.size());
    // Follows setBoxes, so a mark set by a listener of boxesReplaced does not survive the load.
    setModified(false);
    updateUI();
    return true;
}

bool MyDocument::writeToFile(const QString& path)
{
    const QByteArray data = dataRepresentationOfType();
    if (data.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so leaving
    // early on a failed open or short write discards the new data and keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        m_lastWriteError = file.errorString();
        return false;
    }
    setFilePath(path);
    setModified(false);
    return true;
}

bool MyDocument::readFromFile(const QString& path)
{
    QFile file;
    if (!DocumentFile::openFile(file, path, &m_lastReadError))
        return false;
    const std::optional<QByteArray> data = DocumentFile::readData(file, &m_lastReadError);
    if (!data || !loadDataRepresentationOfType(*data))
        return false;
    // Set last, so a failed read keeps the old path and display name.
    setFilePath(path);
    return true;
}

void MyDocument::doProcess()
{
    // Returns once the run is over. If it comes back while an outer run is still under way, the
    // check below leaves the deletion to the outer call.
    m_run.start();
    // A close that came during the run takes effect now that the run no longer needs us.
    if (m_deleteAfterRun && !m_run.isRunning())
        deleteLater();
}

void MyDocument::doCancelProcess()
{
    m_run.cancel();
}

void MyDocument::handleQUILEmptyCommand()
{
    for (const BoxPtr& box : results())
        box->emptyContents();
}

// Mutators.

bool MyDocument::holds(const BoxPtr& box) const
{
    // Null is never held, so the mutators that ask this need no null check of their own.
    return box && m_boxes.contains(box);
}

void MyDocument::insertBox(const BoxPtr& box)
{
    insertBoxAt(box, int(m_boxes.size()));
}

void MyDocument::insertBoxAt(const BoxPtr& box, int index)
{
    // Keeps each box in the array at most once through this path; a repeated insert emits nothing.
    if (!box || holds(box))
        return;
    // With three boxes, index 7 becomes 3 and appends, while -1 becomes 0.
    m_boxes.insert(std::clamp(index, 0, int(m_boxes.size())), box);
    Q_EMIT boxInserted(box);
}

void MyDocument::removeBox(const BoxPtr& box)
{
    if (!holds(box))
        return;
    // Kept alive until every observer has heard of it.
    const BoxPtr held = box;
    // Asked before prepDelete, which may empty these lists.
    const bool wasConnected = !held->inConnections().isEmpty() || !held->outConnections().isEmpty();
    held->prepDelete();
    m_boxes.removeAll(held);
    if (held->myDocument() == this)
        held->setMyDocument(nullptr);
    Q_EMIT boxRemoved(held);
    if (wasConnected)
        Q_EMIT connectionsChanged();
}

void MyDocument::setBoxes(const BoxList& boxes)
{
    // Boxes found in both lists keep their back pointer; only those that leave lose it.
    for (const BoxPtr& box : std::as_const(m_boxes))
        if (box->myDocument() == this && !boxes.contains(box))
            box->setMyDocument(nullptr);
    m_boxes = boxes;
    Q_EMIT boxesReplaced();
}

void MyDocument::connectBoxes(const BoxPtr& from, const BoxPtr& to)
{
    if (!holds(from) || !holds(to))
        return;
    from->addOutConnection(to);
    to->addInConnection(from);
    Q_EMIT connectionsChanged();
}

void MyDocument::connectBoxesAt(const BoxPtr& from, const BoxPtr& to, int outIndex, int inIndex)
{
    if (!holds(from) || !holds(to) || from->outConnections().contains(to))
        return;
    // Both lists are changed as copies and set back whole. With two entries, an outIndex of 5 is
    // clamped to 2, the end.
    BoxList outs = from->outConnections();
    outs.insert(std::clamp(outIndex, 0, int(outs.size())), to);
    from->setOutConnections(outs);
    BoxList ins = to->inConnections();
    ins.insert(std::clamp(inIndex, 0, int(ins.size())), from);
    to->setInConnections(ins);
    Q_EMIT connectionsChanged();
}

void MyDocument::disconnectBoxes(const BoxPtr& from, const BoxPtr& to)
{
    if (!holds(from) || !holds(to))
        return;
    from->removeOutConnection(to);
    to->removeInConnection(from);
    Q_EMIT connectionsChanged();
}

void MyDocument::setBoxRect(const BoxPtr& box, const QRectF& rect)
{
    // An unchanged rect emits nothing, which keeps a restore from reporting boxes that never
    // moved.
    if (!box || box->rect() == rect)
        return;
    box->setRect(rect);
    Q_EMIT boxChanged(box, BoxAspect::Geometry);
}

void MyDocument::setBoxSelected(const BoxPtr& box, bool selected)
{
    if (!box || box->selected() == selected)
        return;
    box->setSelected(selected);
    Q_EMIT boxChanged(box, BoxAspect::Selection);
}

void MyDocument::deselectAll()
{
    // Walks a copy, because a listener of boxChanged may alter the array during the loop.
    for (const BoxPtr& box : BoxList(m_boxes))
        setBoxSelected(box, false);
}

void MyDocument::applySettingsToBox(const BoxPtr& box, const QVariantMap& settings)
{
    if (!box)
        return;
    box->configureFromSettings(settings);
    Q_EMIT boxChanged(box, BoxAspect::Settings);
}

void MyDocument::noteBoxChanged(const BoxPtr& box, BoxAspect aspect)
{
    if (box)
        Q_EMIT boxChanged(box, aspect);
}

// Box operations.

double MyDocument::boxSize()
{
    return objectBoxSize(UserDefaults::standardUserDefaults());
}

BoxPtr MyDocument::curBoxObj() const
{
    return m_canvas ? m_canvas->currentlySelectedBoxObject() : nullptr;
}

void MyDocument::doAddBox(int column)
{
    recordEdit(editName("Add"), [this, column] {
        if (const BoxPtr box = BoxKinds::makeForColumn(column)) {
            // Set on the box directly, not through setBoxRect, so views first hear of the box
            // through boxInserted, already in place.
            box->setRect(
                BoxPlacement::nextTo(m_boxes.isEmpty() ? nullptr : m_boxes.last(), m_canvas));
            insertBox(box);
            m_logger->sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Added:%@"), {box->title()}), LogPriority::Verbose);
        } else {
            Console::log("MyDocument", "doAddBox", Console::Error,
                         cocoaFormat(QStringLiteral("Unknown boxType:%d"), {column}));
        }
        updateUI();
        // Without effect while performEdit runs the change, as the depth is then at least 1;
        // recordEdit sets the mark afterwards when no recorder is installed.
        markEdited();
    });
}

BoxPtr MyDocument::doAddBoxFromSettings(const QVariantMap& settings)
{
    BoxPtr box;
    // The change captures locals by reference and fills in box, so a recorder must run it before
    // returning and must not keep it for later.
    recordEdit(editName("Add"), [this, &settings, &box] {
        // Worked out before the insertion, so the new box is not among those it is placed against.
        const QRectF rect = BoxPlacement::forSettings(settings, m_boxes, m_canvas);
        const QVariant type = settings.value(QStringLiteral("type"));
        box = BoxKinds::makeOfType(type.toString());
        if (!box) {
            Console::log(
                "MyDoc", "doAddBoxFromSettings", Console::Error,
                cocoaFormat(
                    QStringLiteral("Unknown type or unable to get type from objectSettings:%@"),
                    {type.isValid() ? type.toString() : QStringLiteral("(null)")}));
        } else {
            box->configureFromSettings(settings);
            // Set before the insertion, so listeners of boxInserted find the box's document.
            box->setMyDocument(this);
            insertBox(box);
            if (m_canvas)
                m_canvas->setRectForBoxObj(rect, box);
            else
                setBoxRect(box, rect);
        }
        updateUI();
        markEdited();
    });
    return box;
}

void MyDocument::doHandleDuplicateRequest()
{
    const BoxPtr selected = curBoxObj();
    if (!selected)
        return;
    QVariantMap copy = selected->settings().value_or(QVariantMap());
    copy.insert(QStringLiteral("title"),
                cocoaFormat(QStringLiteral("%@ %@"),
                            {StringTable::localizedString(QStringLiteral("CopyOfString")),
                             selected->title()}));
    // Dropped so that the copy does not ask for the original's exact place.
    copy.remove(QStringLiteral("rect"));
    // The "Add" edit inside finds the depth above zero and joins this one, so the user gets a
    // single "Duplicate" step.
    recordEdit(editName("Duplicate"), [this, &copy] { doAddBoxFromSettings(copy); });
    m_logger->sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Duplicated Object \"%@\"."), {selected->title()}),
        LogPriority::Verbose);
}

void MyDocument::deleteBox(const BoxPtr& box)
{
    if (!box)
        return;
    // Built before the removal: box may refer to an entry of m_boxes, so it is not touched after
    // removeBox.
    const QString line = cocoaFormat(QStringLiteral("Deleted Object \"%@\""), {box->title()});
    removeBox(box);
    updateUI();
    // Outside an edit this also emits markedPastEdits, so a deletion meant to be undoable has to
    // be wrapped in recordEdit by the caller.
    markEdited();
    m_logger->sendLogMessageWithPriority(line, LogPriority::Minimum);
}

void MyDocument::boxesChanged()
{
    markEdited();
    updateUI();
}

// Edits.

QString MyDocument::editName(const char* name)
{
    return QCoreApplication::translate("DocumentEdits", name);
}

void MyDocument::recordEdit(const QString& name, const std::function<void()>& change)
{
    // Without a recorder the depth goes 0, 1, 0 and markEdited then sets the mark. A nested edit
    // goes 1, 2, 1, so its markEdited does nothing and the outer edit decides. With a recorder,
    // the mark is left to it.
    if (m_editDepth > 0 || !m_editRecorder) {
        performEdit(change);
        markEdited();
        return;
    }
    m_editRecorder(name, change);
}

void MyDocument::performEdit(const std::function<void()>& change)
{
    // A count, not a flag, so the end of a nested edit does not let marking resume inside the
    // outer one.
    ++m_editDepth;
    change();
    --m_editDepth;
}

void MyDocument::markEdited()
{
    if (m_editDepth == 0)
        setModified(true);
}

BoxGraphState MyDocument::graphState() const
{
    BoxGraphState state;
    // The entries hold the boxes themselves, which keeps deleted ones alive for an undo. Only
    // rects and connections are recorded beside them, so changed settings are not put back.
    for (const BoxPtr& box : m_boxes)
        state.entries.append({box, box->rect(), box->inConnections(), box->outConnections()});
    return state;
}

void MyDocument::restoreGraphState(const BoxGraphState& state)
{
    performEdit([this, &state] {
        BoxList order;
        for (const BoxGraphState::Entry& entry : state.entries)
            order.append(entry.box);
        // Strangers leave first so that the indexes below fit. With A, B, C recorded and A, C, D
        // present, D goes, A is skipped, B enters at 1 and C is already there. The loop walks a
        // copy because removeBox shrinks the array.
        for (const BoxPtr& box : BoxList(m_boxes))
            if (!order.contains(box))
                removeBox(box);
        // Ascending order matters: each insertion relies on the earlier entries being present. The
        // index also matches state.entries, from which order was built.
        for (int i = 0; i < order.size(); ++i) {
            const BoxPtr& box = order.at(i);
            if (holds(box))
                continue;
            // Back as it was, but not selected: the canvas's current box has moved on.
            box->setSelected(false);
            box->setMyDocument(this);
            box->setRect(state.entries.at(i).rect);
            insertBoxAt(box, i);
        }
        // The steps never reorder the boxes that stay; a file read meanwhile has replaced
        // every box and left the steps behind.
        if (m_boxes != order)
            m_boxes = order;
        // Runs once every box is back, because removals may have altered the lists of boxes that
        // stayed. Rects go through setBoxRect, so only boxes that moved are reported.
        for (const BoxGraphState::Entry& entry : state.entries) {
            entry.box->setInConnections(entry.ins);
            entry.box->setOutConnections(entry.outs);
            setBoxRect(entry.box, entry.rect);
        }
        Q_EMIT connectionsChanged();
        updateUI();
    });
}

void MyDocument::doHandleDescribeObject(const BoxPtr& box)
{
    if (!box)
        return;
    m_logger->sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Describe Object %@\n\t%@"), {box->title(), box->description()}),
        LogPriority::Info);
}

// Status line.

void MyDocument::updateElapsedTimeInStatusField()
{
    Q_EMIT statusTextChanged(StatusText::elapsedSince(m_run.startTime()), true);
}

void MyDocument::updateUI()
{
    if (m_run.isProcessing()) {
        updateElapsedTimeInStatusField();
        Q_EMIT needsDisplay();
        return;
    }
    // Sent before needsDisplay, so the redraw works from the refreshed list.
    Q_EMIT boxesRefreshed();
    Q_EMIT statusTextChanged(
        StatusText::forBoxCountAndSize(numberOfBoxObjects(), m_lastSavedDataSize), false);
    Q_EMIT needsDisplay();
}
