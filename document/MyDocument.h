#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "document/BoxGraphRun.h"
#include "document/DocumentWindowHooks.h"
#include "engine/BoxBaseObj.h"
#include "engine/BoxDocument.h"
#include "toolkit/foundation/NotificationCenter.h"

class LogMessageSender;

inline const QString WKLSelectedToolDidChange = QStringLiteral("WKLSelectedToolDidChange");
inline const QString WCKDocRunProcessRequest = QStringLiteral("WCKDocRunProcessRequest");
inline const QString WCKAppControllerHandle = QStringLiteral("WCKAppControllerHandle");
inline const QString WCKAppControllerHandleRequest = QStringLiteral("WCKAppControllerHandleRequest");
inline const QString QUILDocumentViewDidUpdate = QStringLiteral("QUILDocumentViewDidUpdate");

// One document: the ordered box array that is its whole model, its file, the notifications
// that concern it and its run. It has no widgets; a window attaches DocumentWindowHooks.
class MyDocument : public QObject, public BoxDocument
{
    Q_OBJECT
public:
    explicit MyDocument(QObject* parent = nullptr);
    ~MyDocument() override;

    // Window and life.
    static QString windowNibName() { return QStringLiteral("MyDocument"); }
    static QString windowTitleForDocumentDisplayName(const QString& displayName);
    QString displayName() const;
    void setFilePath(const QString& path) { m_filePath = path; }
    QString filePath() const { return m_filePath; }
    // Replaces the no-op hooks (nullptr restores them); not owned.
    void setWindowHooks(DocumentWindowHooks* hooks);
    void awakeFromNib();
    // A close request: marks the document as closing and cancels a run under way.
    void canCloseDocument();
    // Closes the document: it lets go of its window and is deleted once control is back in
    // the event loop, never inside its own run. Only for a document made with new.
    void close();
    bool isClosing() const { return m_isClosing; }

    // Model.
    BoxList& mySetOfBoxObjects() { return m_boxes; }
    const BoxList& mySetOfBoxObjects() const { return m_boxes; }
    int numberOfBoxObjects() const { return int(m_boxes.size()); }
    BoxList sources() const;
    BoxList results() const;
    QObject* docAppController() const { return m_docAppController; }
    QDateTime processStartTime() const { return m_processStartTime; }
    bool shouldCancelProcessing() const override { return m_shouldCancelProcessing; }
    void setShouldCancelProcessing(bool cancel) { m_shouldCancelProcessing = cancel; }
    quint32 lastSavedDataSize() const { return m_lastSavedDataSize; }
    int nextObjectType() const { return m_nextObjectType; }
    void addResultsWindowController(QObject* controller) override;
    const std::vector<std::unique_ptr<QObject>>& myResultsWindowControllers() const
    {
        return m_resultsWindowControllers;
    }
    std::shared_ptr<const ObjectSpecifier> objectSpecifier() const override { return nullptr; }

    // Trace line without priority, prefixed with the "MyDoc-LogWarn" text.
    void doLogMessage(const QString& text) const;

    // File. The data is empty when archiving failed; a read that fails keeps the boxes.
    QByteArray dataRepresentationOfType(const QString& type = QString());
    bool loadDataRepresentationOfType(const QByteArray& data, const QString& type = QString());
    bool writeToFile(const QString& path);
    bool readFromFile(const QString& path);
    // Why the last read failed.
    QString lastReadError() const { return m_lastReadError; }

    // Run.
    void doProcess();
    void doCancelProcess();
    bool isRunning() const { return m_running; }
    void handleQUILRunCommand() { doProcess(); }
    void handleQUILEmptyCommand();

    // Notification handlers.
    void handleUpdateUIMessage(const Notification& note);
    void handleToolChangeMessage(const Notification& note);
    void doHandleProcessRequest(const Notification& note);
    void doHandleAppControllerHandleNotification(const Notification& note);

protected:
    // A deletion that arrives while the document runs waits until the run has returned.
    bool event(QEvent* event) override;

private:
    void doProcessInit();
    void noteRunStep(BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target);
    void finishRun();
    void playEndOfRunSound();

    QObject* m_docAppController = nullptr;
    QDateTime m_processStartTime;
    bool m_shouldCancelProcessing = false;
    bool m_isClosing = false;
    bool m_running = false;
    bool m_deleteAfterRun = false;
    LogMessageSender* m_logger = nullptr;
    BoxList m_boxes;
    quint32 m_lastSavedDataSize = 0;
    std::vector<std::unique_ptr<QObject>> m_resultsWindowControllers;
    int m_nextObjectType = 0;
    QString m_filePath;
    QString m_lastReadError;
    DocumentWindowHooks m_noHooks;
    DocumentWindowHooks* m_hooks = &m_noHooks;
    std::vector<ObserverHandle> m_observers;
};
