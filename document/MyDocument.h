#pragma once

#include "core/CoreExport.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

#include <memory>
#include <vector>

#include "document/BoxAspect.h"
#include "document/BoxGraphState.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentRun.h"
#include "engine/BoxBaseObj.h"
#include "engine/BoxDocument.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/NotificationCenter.h"

class DocumentCanvas;
class LogMessageSender;

inline const QString WKLSelectedToolDidChange = QStringLiteral("WKLSelectedToolDidChange");
inline const QString WCKDocRunProcessRequest = QStringLiteral("WCKDocRunProcessRequest");
inline const QString WCKAppControllerHandle = QStringLiteral("WCKAppControllerHandle");
inline const QString WCKAppControllerHandleRequest =
    QStringLiteral("WCKAppControllerHandleRequest");
inline const QString QUILDocumentViewDidUpdate = QStringLiteral("QUILDocumentViewDidUpdate");

// One document: the ordered box array that is its whole model, its file and its undoable
// edits; its run (DocumentRun) and what it hears from the application (DocumentNotifications)
// are parts of their own. It has no widgets. It is the one door to its boxes: every
// change goes through its mutators (or is reported to it with noteBoxChanged), and it emits
// a signal for each, so any number of views can follow it.
class QUILL_CORE_EXPORT MyDocument : public QObject, public BoxDocument
{
    Q_OBJECT
public:
    explicit MyDocument(QObject* parent = nullptr);
    ~MyDocument() override;

    // Window and life.
    static QString windowNibName() { return QStringLiteral("MyDocument"); }
    static QString windowTitleForDocumentDisplayName(const QString& displayName);
    QString displayName() const;
    // Untitled documents are told apart by a number: the first is "Untitled", the next
    // "Untitled 2" and so on.
    int untitledNumber() const { return m_untitledNumber; }
    void setUntitledNumber(int number);
    void setFilePath(const QString& path);
    QString filePath() const { return m_filePath; }
    // The canvas that shows the document (nullptr detaches it); not owned.
    void setCanvas(DocumentCanvas* canvas) { m_canvas = canvas; }
    DocumentCanvas* canvas() const { return m_canvas; }
    // Whether this document's window is the key one: the application controller sets it when
    // the current document changes. The palette's tool and the run request act on it alone.
    void setIsKeyDocument(bool isKey) { m_isKeyDocument = isKey; }
    bool isKeyDocument() const { return m_isKeyDocument; }
    void awakeFromNib();
    // A close request: marks the document as closing and cancels a run under way.
    void canCloseDocument();
    // Closes the document: it is deleted once control is back in the event loop, never
    // inside its own run. Only for a document made with new.
    void close();
    bool isClosing() const { return m_isClosing; }
    // Unsaved changes.
    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    // Model, read-only to callers; the mutators below change it.
    const BoxList& mySetOfBoxObjects() const { return m_boxes; }
    int numberOfBoxObjects() const { return int(m_boxes.size()); }
    BoxList sources() const { return boxesOfType(WCKObjTypeKeySource); }
    BoxList results() const { return boxesOfType(WCKObjTypeKeyResults); }
    BoxList boxesOfType(const QString& type) const;
    // The canvas's current box, or none.
    BoxPtr curBoxObj() const;
    QObject* docAppController() const { return m_notifications.appController(); }
    QDateTime processStartTime() const { return m_run.startTime(); }
    bool shouldCancelProcessing() const override { return m_run.shouldCancel(); }
    void setShouldCancelProcessing(bool cancel) { m_run.setShouldCancel(cancel); }
    quint32 lastSavedDataSize() const { return m_lastSavedDataSize; }
    int nextObjectType() const { return m_notifications.nextObjectType(); }
    void addResultsWindowController(QObject* controller) override;
    const std::vector<std::unique_ptr<QObject>>& myResultsWindowControllers() const
    {
        return m_resultsWindowControllers;
    }
    std::shared_ptr<const ObjectSpecifier> objectSpecifier() const override { return nullptr; }

    // Mutators. Each emits its signal; none marks the document changed (boxesChanged and the
    // box operations below do).
    void insertBox(const BoxPtr& box);
    // A box put back at its place in the array (an undone deletion), clamped to the array.
    void insertBoxAt(const BoxPtr& box, int index);
    // Takes the box out of its neighbours' connection lists and out of the document.
    void removeBox(const BoxPtr& box);
    // Replaces every box (a document read from a file, a test's fixture).
    void setBoxes(const BoxList& boxes);
    // Both sides of the connection; nothing when either box is not the document's.
    void connectBoxes(const BoxPtr& from, const BoxPtr& to);
    void disconnectBoxes(const BoxPtr& from, const BoxPtr& to);
    // A connection put back at its places in both lists (an undone deletion), clamped to the
    // lists; nothing when the boxes are connected already. The run follows that order.
    void connectBoxesAt(const BoxPtr& from, const BoxPtr& to, int outIndex, int inIndex);
    void setBoxRect(const BoxPtr& box, const QRectF& rect);
    void setBoxSelected(const BoxPtr& box, bool selected);
    void deselectAll();
    void applySettingsToBox(const BoxPtr& box, const QVariantMap& settings);
    // A box that changed itself (its run flags, an edit) tells its observers through here.
    void noteBoxChanged(const BoxPtr& box, BoxAspect aspect);

    // Edits. Every change the user makes is one edit, named for the Undo menu: made through
    // the edit recorder when the desktop set one (its undo steps, which keep the edited mark),
    // otherwise made at once and marked. An edit inside an edit is part of it.
    using EditRecorder =
        std::function<void(const QString& name, const std::function<void()>& change)>;
    void setEditRecorder(EditRecorder recorder) { m_editRecorder = std::move(recorder); }
    void recordEdit(const QString& name, const std::function<void()>& change);
    // Makes the change as part of the edit under way (an undo step's own work): what it
    // changes is not marked again.
    void performEdit(const std::function<void()>& change);
    bool isEditing() const { return m_editDepth > 0; }
    // The graph as it is, and put back as it was (boxes, places and connections).
    BoxGraphState graphState() const;
    void restoreGraphState(const BoxGraphState& state);

    // Box operations of the canvas, the palette and the menus.
    // The side of a box, never 0: the registered size when the defaults hold none.
    static double boxSize();
    void doAddBox(int column);
    // The new box, or nullptr when the settings name no kind of box.
    BoxPtr doAddBoxFromSettings(const QVariantMap& settings);
    void doHandleDuplicateRequest();
    void deleteBox(const BoxPtr& box);
    // The canvas moved boxes or changed connections.
    void boxesChanged();
    void doHandleDescribeObject(const BoxPtr& box);
    // Sheet requests (SheetRequests.cpp).
    // Asks the views for the edit sheet on every selected box, over the application's main
    // window; raiseEditSheetOnWindow asks for it on the current box over the document's own.
    void doStartEditSheet();
    void NEWraiseEditWindow(const BoxPtr& box);
    void raiseEditSheetOnWindow();

    // Presets (SheetRequests.cpp, DocumentPresets).
    void doHandleAddToPresetsRequest();
    void doHandleEditPresetsRequest();
    // Deletes the preset of the presets table's row (-1: no row selected) and every preset
    // with the same settings; returns the identifiers removed.
    QStringList doHandleDeletePresetRequest(int row);
    void sheetDidEnd() { updateUI(); }

    // Status line (StatusText).
    // Refreshes the status line and has the canvas redrawn; outside a run the canvas takes
    // the box list again first.
    void updateUI();
    void updateElapsedTimeInStatusField();
    // The canvas's run animation is on: from the start of a run to its end or its cancel.
    bool isProcessing() const { return m_run.isProcessing(); }

    // Trace line without priority, prefixed with the "MyDoc-LogWarn" text.
    void doLogMessage(const QString& text) const;

    // File. The data is empty when archiving failed; a read that fails keeps the boxes.
    QByteArray dataRepresentationOfType(const QString& type = QString());
    bool loadDataRepresentationOfType(const QByteArray& data, const QString& type = QString());
    bool writeToFile(const QString& path);
    bool readFromFile(const QString& path);
    // Why the last read failed.
    QString lastReadError() const { return m_lastReadError; }
    // Why the last write failed; the file on disk is then as it was.
    QString lastWriteError() const { return m_lastWriteError; }

    // Run (DocumentRun).
    void doProcess();
    void doCancelProcess();
    bool isRunning() const { return m_run.isRunning(); }
    void handleQUILRunCommand() { doProcess(); }
    void handleQUILEmptyCommand();

Q_SIGNALS:
    void boxInserted(const BoxPtr& box);
    void boxRemoved(const BoxPtr& box);
    void boxChanged(const BoxPtr& box, BoxAspect aspect);
    void boxesReplaced();
    void connectionsChanged();
    void modifiedChanged(bool modified);
    // Marked edited by a change that is no edit of the undo steps (a run's results, an OK
    // that changed nothing), whether or not the mark was set already.
    void markedPastEdits();
    // True when a run starts, false once it has returned.
    void runStateChanged(bool running);
    // The run animation starts or stops (a cancel stops it before the run returns).
    void processingChanged(bool processing);
    // A new status text; drawNow while the run holds the thread and no repaint would come.
    void statusTextChanged(const QString& text, bool drawNow);
    // Outside a run: the canvas takes the box list again (resizing and snapping).
    void boxesRefreshed();
    void needsDisplay();
    void displayRequested();
    void displayNameChanged();
    void editSheetRequested(const BoxPtr& box, bool onDocumentWindow);
    void presetsSheetRequested();
    void presetsChanged();

protected:
    // A deletion that arrives while the document runs waits until the run has returned.
    bool event(QEvent* event) override;

private:
    bool holds(const BoxPtr& box) const;
    // Marks the document edited, unless an edit under way keeps the mark.
    void markEdited();
    static QString editName(const char* name);

    bool m_isClosing = false;
    bool m_deleteAfterRun = false;
    bool m_modified = false;
    bool m_isKeyDocument = false;
    int m_editDepth = 0;
    EditRecorder m_editRecorder;
    LogMessageSender* m_logger = nullptr;
    BoxList m_boxes;
    quint32 m_lastSavedDataSize = 0;
    std::vector<std::unique_ptr<QObject>> m_resultsWindowControllers;
    QString m_filePath;
    int m_untitledNumber = 1;
    QString m_lastReadError;
    QString m_lastWriteError;
    DocumentCanvas* m_canvas = nullptr;
    DocumentRun m_run;
    // Last: what it hears may reach every other member while it is made.
    DocumentNotifications m_notifications;
};
