#include "document/MyDocument.h"

#include "document/BoxGraphRun.h"
#include "document/BoxRunMessages.h"
#include "document/DocumentFile.h"
#include "document/EndOfRunSound.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

using namespace BoxRunMessages;

namespace {
// The calendar date's default text: "2026-12-15 10:05:00 +0000".
QString dateDescription(const QDateTime& time)
{
    const int offset = time.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}
}

MyDocument::MyDocument(QObject* parent)
    : QObject(parent)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto observe = [&](const QString& name, void (MyDocument::*handler)(const Notification&)) {
        m_observers.emplace_back(center, center.addObserver(name, [this, handler](const Notification& note) {
            (this->*handler)(note);
        }));
    };
    observe(WCKDocDoUpdateWindow, &MyDocument::handleUpdateUIMessage);
    observe(WKLSelectedToolDidChange, &MyDocument::handleToolChangeMessage);
    observe(WCKDocRunProcessRequest, &MyDocument::doHandleProcessRequest);
    observe(WCKAppControllerHandle, &MyDocument::doHandleAppControllerHandleNotification);
    // The controller answers during this post, so it is known before the constructor ends.
    center.post(WCKAppControllerHandleRequest);
    m_logger = LogMessageSender::sharedLogMessageSender();
}

MyDocument::~MyDocument()
{
    m_observers.clear();
    m_resultsWindowControllers.clear();
    for (const BoxPtr& box : std::as_const(m_boxes))
        if (box->myDocument() == this)
            box->setMyDocument(nullptr);
    m_boxes.clear();
}

QString MyDocument::windowTitleForDocumentDisplayName(const QString& displayName)
{
    return displayName + QStringLiteral(" QUIL DOC");
}

QString MyDocument::displayName() const
{
    if (m_filePath.isEmpty())
        return QStringLiteral("Untitled");
    return QFileInfo(m_filePath).completeBaseName();
}

void MyDocument::setWindowHooks(DocumentWindowHooks* hooks)
{
    m_hooks = hooks ? hooks : &m_noHooks;
}

void MyDocument::awakeFromNib()
{
    m_isClosing = false;
}

void MyDocument::canCloseDocument()
{
    m_isClosing = true;
    if (m_running || m_hooks->isProcessing())
        doCancelProcess();
}

void MyDocument::close()
{
    NotificationCenter::defaultCenter().post(QUILDocumentViewDidUpdate);
    // The window goes with the document: a run still under way stops and skips its window
    // steps.
    m_isClosing = true;
    if ((m_running || m_hooks->isProcessing()) && !m_shouldCancelProcessing)
        doCancelProcess();
    m_hooks = &m_noHooks;
    deleteLater();
}

bool MyDocument::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete && m_running) {
        m_deleteAfterRun = true;
        return true;
    }
    return QObject::event(event);
}

BoxList MyDocument::sources() const
{
    BoxList found;
    for (const BoxPtr& box : m_boxes)
        if (box->type() == Source)
            found.append(box);
    return found;
}

BoxList MyDocument::results() const
{
    BoxList found;
    for (const BoxPtr& box : m_boxes)
        if (box->type() == Results)
            found.append(box);
    return found;
}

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
    QString error;
    const QByteArray data = DocumentFile::dataOfBoxes(m_boxes, &error);
    if (data.isEmpty()) {
        Console::logLine(cocoaFormat(
            QStringLiteral("MyDoc:dataRepOfType:EXCEPTION!:name: %@\nreason:%@\nuserInfo:%@"),
            {QStringLiteral("NSInvalidArchiveOperationException"), error, QStringLiteral("(null)")}));
        Console::logLine(cocoaFormat(QStringLiteral("MyDoc:dataRepOfType:EXCEPTION!:mySetOfBoxObjects:%@"),
                                     {QString::number(m_boxes.size()) + QStringLiteral(" boxes")}));
    }
    m_lastSavedDataSize = quint32(data.size());
    m_hooks->updateUI();
    return data;
}

bool MyDocument::loadDataRepresentationOfType(const QByteArray& data, const QString&)
{
    m_lastReadError.clear();
    std::optional<BoxList> boxes = DocumentFile::boxesFromData(data, &m_lastReadError);
    if (!boxes)
        return false;
    m_boxes = *boxes;
    m_lastSavedDataSize = quint32(data.size());
    m_hooks->updateUI();
    return true;
}

bool MyDocument::writeToFile(const QString& path)
{
    const QByteArray data = dataRepresentationOfType();
    if (data.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return false;
    m_filePath = path;
    return true;
}

bool MyDocument::readFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastReadError = file.errorString();
        return false;
    }
    const std::optional<QByteArray> data = DocumentFile::readData(file, &m_lastReadError);
    if (!data || !loadDataRepresentationOfType(*data))
        return false;
    m_filePath = path;
    return true;
}

void MyDocument::doProcessInit()
{
    if (!m_processStartTime.isValid())
        m_processStartTime = QDateTime::currentDateTime();
    m_shouldCancelProcessing = false;
    for (const BoxPtr& box : BoxList(m_boxes)) {
        box->setMyDocument(this);
        box->handleDocumentDidStartProcessing();
    }
    m_logger->sendLogMsgWithPriority(
        cocoaFormat(QStringLiteral("Starting Process, Document: %@ Time: %@"),
                    {displayName(), dateDescription(m_processStartTime)}),
        2);
}

void MyDocument::doProcess()
{
    if (m_running) {
        m_logger->sendLogMsgWithPriority(
            cocoaFormat(QStringLiteral("Document (%@) is already processing; the new run was refused."),
                        {displayName()}),
            4);
        return;
    }
    const QString onCycle = DocumentFile::boxOnCycle(m_boxes);
    if (!onCycle.isNull()) {
        m_logger->sendLogMsgWithPriority(
            cocoaFormat(QStringLiteral("Document (%@) was not processed: its connections loop back to \"%@\"."),
                        {displayName(), onCycle}),
            5);
        return;
    }
    m_running = true;
    m_hooks->startProcessing();
    doProcessInit();

    BoxGraphRun::Rules rules;
    rules.passAfterUnconnectedSource = true;
    rules.cancelled = [this] { return m_shouldCancelProcessing; };
    rules.note = [this](BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target) {
        noteRunStep(step, box, target);
    };
    // The run holds every box it visits, so a box deleted by an event pumped while a source
    // waits stays alive until the run returns.
    const BoxList sourcesList = BoxGraphRun::run(m_boxes, rules);

    if (sourcesList.isEmpty()) {
        m_logger->sendLogMsgWithPriority(
            QStringLiteral("Document:Run process:WARNING:There were no source objects to load!"), 4);
    } else {
        for (const BoxPtr& source : sourcesList)
            dropSourceData(source);
        playEndOfRunSound();
    }
    m_running = false;
    finishRun();
    // A close that came during the run takes effect now that the run no longer needs us.
    if (m_deleteAfterRun)
        deleteLater();
}

void MyDocument::finishRun()
{
    if (m_isClosing)
        return;
    m_hooks->finishProcessing();
    m_hooks->updateUI();
    m_hooks->markChangeDone();
    if (m_processStartTime.isValid()) {
        const double seconds =
            std::fabs(double(m_processStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0);
        m_logger->sendLogMsgWithPriority(
            cocoaFormat(QStringLiteral("Document (%@) Finished processing in %.3f seconds\n"),
                        {displayName(), seconds}),
            4);
        m_processStartTime = QDateTime();
    } else {
        m_logger->sendLogMsgWithPriority(QStringLiteral("DONE Processing Document."), 4);
    }
    m_hooks->handleDocumentDidFinishProcessing();
}

void MyDocument::noteRunStep(BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target)
{
    using Step = BoxGraphRun::Step;
    switch (step) {
    case Step::DisabledBox:
        if (!m_shouldCancelProcessing) {
            m_logger->sendLogMsgWithPriority(
                cocoaFormat(QStringLiteral("Object \"%@\" isn't enabled, and wasn't processed."), {box->title()}),
                1);
            break;
        }
        [[fallthrough]];
    case Step::CancelledBeforeBox:
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Cancelled processing before next object was reached..."), 1);
        break;
    case Step::HandOff: {
        m_hooks->setNeedsDisplay();
        const QString type = target->type();
        if (type == Processor)
            doLogMessage(QStringLiteral("Document:Process:Source passing value array to Processor object"));
        else if (type == Results)
            doLogMessage(QStringLiteral("Document:Process:Source is connected directly to a Result object"));
        else if (type == Export)
            doLogMessage(QStringLiteral("Document:Process:Source connected directly to an Export object"));
        else
            doLogMessage(QStringLiteral("Document:Process:Source connected directly to a Report object"));
        break;
    }
    case Step::UnknownTarget:
        m_hooks->setNeedsDisplay();
        Console::logLine(cocoaFormat(
            QStringLiteral("MyDoc:doProcess:SOURCE:ERROR:source connected to an UNKNOWN object type:%@"),
            {target->type()}));
        break;
    case Step::UnknownBoxType:
        doLogMessage(QStringLiteral("MyDocument:doProcess:ERROR unknown object type"));
        break;
    case Step::Source:
    case Step::SourceProcessed:
    case Step::PassFinished:
        break;
    }
}

void MyDocument::playEndOfRunSound()
{
    if (m_shouldCancelProcessing) {
        EndOfRunSound::shared().beep();
        return;
    }
    if (!m_docAppController) {
        EndOfRunSound::shared().beep();
        Console::logLine(QStringLiteral("Quillmere:Document:ERROR:Application Controller NIL"));
        return;
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.stringForKey(QUILPrefKeyShouldUseSound) == QStringLiteral("YES")) {
        const QString name = defaults.stringForKey(QUILPrefKeyDefaultSound);
        if (name.isEmpty())
            Console::logLine(QStringLiteral("MyDoc:doProcess:play sound:Error:invalid sound name from defaults"));
        else
            EndOfRunSound::shared().playNamed(name);
        return;
    }
    m_logger->sendLogMsgWithPriority(QStringLiteral("(Sound Off.)"), 1);
}

void MyDocument::doCancelProcess()
{
    m_shouldCancelProcessing = true;
    LogMessageSender::sendLogMessageWithPriority(
        StringTable::localizedString(QStringLiteral("Cancel Processing...")), 4);
    m_hooks->finishProcessing();
    m_processStartTime = QDateTime();
    m_hooks->updateUI();
}

void MyDocument::handleQUILEmptyCommand()
{
    for (const BoxPtr& box : results())
        emptyContents(box);
}

void MyDocument::handleUpdateUIMessage(const Notification& note)
{
    QObject* poster = note.object.value<QObject*>();
    QObject* preferences = m_docAppController
        ? m_docAppController->property("preferenceController").value<QObject*>()
        : nullptr;
    if (poster && poster == preferences)
        m_hooks->display();
    else
        m_hooks->updateUI();
}

void MyDocument::handleToolChangeMessage(const Notification& note)
{
    const int column = note.object.canConvert<int>() && note.object.typeId() != QMetaType::QObjectStar
        ? note.object.toInt()
        : (note.object.value<QObject*>() ? note.object.value<QObject*>()->property("selectedColumn").toInt() : 0);
    if (m_hooks->isKeyWindow())
        m_hooks->addBoxOfColumn(column);
    m_nextObjectType = column;
}

void MyDocument::doHandleProcessRequest(const Notification&)
{
    if (m_hooks->isKeyWindow())
        doProcess();
}

void MyDocument::doHandleAppControllerHandleNotification(const Notification& note)
{
    if (QObject* controller = note.object.value<QObject*>())
        m_docAppController = controller;
}
