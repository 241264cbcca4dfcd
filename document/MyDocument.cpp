#include "document/MyDocument.h"

#include "document/BoxGraphRun.h"
#include "document/BoxRunMessages.h"
#include "document/DocumentCanvas.h"
#include "document/DocumentFile.h"
#include "document/EndOfRunSound.h"
#include "document/ToolbarPresets.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"

#include <QEvent>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

using namespace BoxRunMessages;

namespace {
// The calendar date's default text: "2026-12-15 10:05:00 +0000".
QString dateDescription(const QDateTime& time)
{
    const int offset = time.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
        + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1%2")
              .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
              .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

MyDocument::MyDocument(QObject* parent) : QObject(parent)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    auto observe = [&](const QString& name, void (MyDocument::*handler)(const Notification&)) {
        m_observers.emplace_back(
            center, center.addObserver(name, [this, handler](const Notification& note) {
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
    qRegisterMetaType<BoxPtr>();
    qRegisterMetaType<BoxAspect>();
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
        return m_untitledNumber > 1 ? QStringLiteral("Untitled %1").arg(m_untitledNumber)
                                    : QStringLiteral("Untitled");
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
    if (modified == m_modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void MyDocument::setProcessing(bool processing)
{
    if (processing == m_processing)
        return;
    m_processing = processing;
    Q_EMIT processingChanged(processing);
}

void MyDocument::awakeFromNib()
{
    Q_EMIT statusTextChanged(QStringLiteral("Starting..."), false);
    m_isClosing = false;
}

void MyDocument::canCloseDocument()
{
    m_isClosing = true;
    if (m_running || m_processing)
        doCancelProcess();
}

void MyDocument::close()
{
    NotificationCenter::defaultCenter().post(QUILDocumentViewDidUpdate);
    // The window goes with the document: a run still under way stops and skips its window
    // steps.
    m_isClosing = true;
    if ((m_running || m_processing) && !m_shouldCancelProcessing)
        doCancelProcess();
    m_canvas = nullptr;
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
    m_lastSavedDataSize = quint32(data.size());
    updateUI();
    return data;
}

bool MyDocument::loadDataRepresentationOfType(const QByteArray& data, const QString&)
{
    m_lastReadError.clear();
    std::optional<BoxList> boxes = DocumentFile::boxesFromData(data, &m_lastReadError);
    if (!boxes)
        return false;
    setBoxes(*boxes);
    m_lastSavedDataSize = quint32(data.size());
    setModified(false);
    updateUI();
    return true;
}

bool MyDocument::writeToFile(const QString& path)
{
    const QByteArray data = dataRepresentationOfType();
    if (data.isEmpty())
        return false;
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
    setFilePath(path);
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
    m_logger->sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Starting Process, Document: %@ Time: %@"),
                    {displayName(), dateDescription(m_processStartTime)}),
        2);
}

void MyDocument::doProcess()
{
    if (m_running) {
        m_logger->sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Document (%@) is already processing; the new run was refused."),
                {displayName()}),
            4);
        return;
    }
    const QString onCycle = DocumentFile::boxOnCycle(m_boxes);
    if (!onCycle.isNull()) {
        m_logger->sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Document (%@) was not processed: its connections loop back to \"%@\"."),
                {displayName(), onCycle}),
            5);
        return;
    }
    m_running = true;
    Q_EMIT runStateChanged(true);
    setProcessing(true);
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
        m_logger->sendLogMessageWithPriority(
            QStringLiteral("Document:Run process:WARNING:There were no source objects to load!"),
            4);
    } else {
        for (const BoxPtr& source : sourcesList)
            dropSourceData(source);
        playEndOfRunSound();
    }
    m_running = false;
    finishRun();
    Q_EMIT runStateChanged(false);
    // A close that came during the run takes effect now that the run no longer needs us.
    if (m_deleteAfterRun)
        deleteLater();
}

void MyDocument::finishRun()
{
    if (m_isClosing)
        return;
    setProcessing(false);
    updateUI();
    setModified(true);
    if (m_processStartTime.isValid()) {
        const double seconds =
            std::fabs(double(m_processStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0);
        m_logger->sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Document (%@) Finished processing in %.3f seconds\n"),
                        {displayName(), seconds}),
            4);
        m_processStartTime = QDateTime();
    } else {
        m_logger->sendLogMessageWithPriority(QStringLiteral("DONE Processing Document."), 4);
    }
    // The edit sheet hears the end of the run once it exists; nothing else waits for it.
}

void MyDocument::noteRunStep(BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target)
{
    using Step = BoxGraphRun::Step;
    switch (step) {
    case Step::DisabledBox:
        if (!m_shouldCancelProcessing) {
            m_logger->sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Object \"%@\" isn't enabled, and wasn't processed."),
                            {box->title()}),
                1);
            break;
        }
        [[fallthrough]];
    case Step::CancelledBeforeBox:
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Cancelled processing before next object was reached..."), 1);
        break;
    case Step::HandOff: {
        Q_EMIT needsDisplay();
        const QString type = target->type();
        if (type == Processor)
            doLogMessage(
                QStringLiteral("Document:Process:Source passing value array to Processor object"));
        else if (type == Results)
            doLogMessage(
                QStringLiteral("Document:Process:Source is connected directly to a Result object"));
        else if (type == Export)
            doLogMessage(
                QStringLiteral("Document:Process:Source connected directly to an Export object"));
        else
            doLogMessage(
                QStringLiteral("Document:Process:Source connected directly to a Report object"));
        break;
    }
    case Step::UnknownTarget:
        Q_EMIT needsDisplay();
        Console::log("MyDoc", "doProcess:SOURCE", Console::Error,
                     cocoaFormat(QStringLiteral("source connected to an UNKNOWN object type:%@"),
                                 {target->type()}));
        break;
    case Step::UnknownBoxType:
        doLogMessage(QStringLiteral("MyDocument:doProcess:ERROR unknown object type"));
        break;
    case Step::Source:
    case Step::SourceProcessed:
    case Step::PassFinished: break;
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
        Console::log("Quillmere", "Document", Console::Error,
                     QStringLiteral("Application Controller NIL"));
        return;
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (defaults.stringForKey(QUILPrefKeyShouldUseSound) == QStringLiteral("YES")) {
        const QString name = defaults.stringForKey(QUILPrefKeyDefaultSound);
        if (name.isEmpty())
            Console::log("MyDoc", "doProcess",
                         QStringLiteral("play sound:Error:invalid sound name from defaults"));
        else
            EndOfRunSound::shared().playNamed(name);
        return;
    }
    m_logger->sendLogMessageWithPriority(QStringLiteral("(Sound Off.)"), 1);
}

void MyDocument::doCancelProcess()
{
    m_shouldCancelProcessing = true;
    LogMessageSender::sendLogMessageWithPriority(
        StringTable::localizedString(QStringLiteral("Cancel Processing...")), 4);
    setProcessing(false);
    m_processStartTime = QDateTime();
    updateUI();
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
        Q_EMIT displayRequested();
    else
        updateUI();
}

void MyDocument::handleToolChangeMessage(const Notification& note)
{
    const int column =
        note.object.canConvert<int>() && note.object.typeId() != QMetaType::QObjectStar
        ? note.object.toInt()
        : (note.object.value<QObject*>()
               ? note.object.value<QObject*>()->property("selectedColumn").toInt()
               : 0);
    if (m_isKeyDocument)
        doAddBox(column);
    m_nextObjectType = column;
}

void MyDocument::doHandleProcessRequest(const Notification&)
{
    if (m_isKeyDocument)
        doProcess();
}

void MyDocument::doHandleAppControllerHandleNotification(const Notification& note)
{
    if (QObject* controller = note.object.value<QObject*>())
        m_docAppController = controller;
}

// Mutators.

bool MyDocument::holds(const BoxPtr& box) const
{
    return box && m_boxes.contains(box);
}

void MyDocument::insertBox(const BoxPtr& box)
{
    insertBoxAt(box, int(m_boxes.size()));
}

void MyDocument::insertBoxAt(const BoxPtr& box, int index)
{
    if (!box || holds(box))
        return;
    m_boxes.insert(std::clamp(index, 0, int(m_boxes.size())), box);
    Q_EMIT boxInserted(box);
}

void MyDocument::removeBox(const BoxPtr& box)
{
    if (!holds(box))
        return;
    // Kept alive until every observer has heard of it.
    const BoxPtr held = box;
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

QRectF MyDocument::visibleRect() const
{
    return m_canvas ? m_canvas->visibleRect() : QRectF();
}

QRectF MyDocument::placeNextTo(const BoxPtr& base) const
{
    const double s = boxSize();
    const QRectF visible = visibleRect();
    if (base) {
        const QRectF r = base->rect();
        const QRectF candidate(r.x() + 1.5 * s, r.y() - 1.5 * s, r.width(), r.height());
        if (visible.contains(candidate))
            return candidate;
    }
    return DocumentCanvas::centerThisRectInThisRect(QRectF(0, 0, s, s), visible);
}

namespace {
struct BoxKind
{
    const QString* type;
    BoxPtr (*make)();
    const QString* newSubtype;
};

template <typename Box>
BoxPtr makeBox()
{
    return std::make_shared<Box>();
}

// The kinds in the order of the tool palette's columns.
const BoxKind kBoxKinds[] = {
    {&WCKObjTypeKeySource, &makeBox<BoxSourceObject>, &WCKSourceObjTypeKeyURLList},
    {&WCKObjTypeKeyProcessor, &makeBox<BoxProcessorObject>, &WCKProcessorTypeKeyFindReplace},
    {&WCKObjTypeKeyResults, &makeBox<BoxResultObject>, nullptr},
    {&WCKObjTypeKeyExport, &makeBox<BoxExportObject>, &WCKExportObjTypeKeyFile},
    {&WCKObjTypeKeyReport, &makeBox<BoxReportObject>, &WCKReportObjTypeKeyTemplate},
};

BoxPtr makeBoxOfType(const QString& type)
{
    for (const BoxKind& kind : kBoxKinds)
        if (*kind.type == type)
            return kind.make();
    return nullptr;
}

// The origin of a settings "rect" in the platform's text form "{{x, y}, {w, h}}".
std::optional<QPointF> originOfRectText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool okX = false, okY = false;
    const double x = match.captured(1).toDouble(&okX);
    const double y = match.captured(2).toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    return QPointF(x, y);
}
} // namespace

QString MyDocument::newBoxSubtype(const QString& type)
{
    for (const BoxKind& kind : kBoxKinds)
        if (*kind.type == type)
            return kind.newSubtype ? *kind.newSubtype : QString();
    return QString();
}

void MyDocument::doAddBox(int column)
{
    static const char* const titles[] = {"New Source Object", "New Processor Object",
                                         "New Result Object", "New Export Object",
                                         "New Report Object"};
    if (column < 0 || column >= int(std::size(kBoxKinds))) {
        Console::log("MyDocument", "doAddBox", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown boxType:%d"), {column}));
    } else {
        const BoxPtr box = kBoxKinds[column].make();
        box->setType(*kBoxKinds[column].type);
        if (const QString* subtype = kBoxKinds[column].newSubtype)
            box->setSubtype(*subtype);
        box->setTitle(QString::fromLatin1(titles[column]));
        box->setRect(placeNextTo(m_boxes.isEmpty() ? nullptr : m_boxes.last()));
        insertBox(box);
        m_logger->sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Added:%@"), {box->title()}), 1);
    }
    updateUI();
    setModified(true);
}

BoxPtr MyDocument::doAddBoxFromSettings(const QVariantMap& settings)
{
    const double s = boxSize();
    QRectF rect;
    const std::optional<QPointF> origin =
        originOfRectText(settings.value(QStringLiteral("rect")).toString());
    if (origin) {
        rect = QRectF(*origin, QSizeF(s, s));
    } else if (!m_boxes.isEmpty()) {
        const BoxPtr selected = curBoxObj();
        rect = placeNextTo(holds(selected) ? selected : m_boxes.last());
    } else {
        rect = placeNextTo(nullptr);
    }
    const QVariant type = settings.value(QStringLiteral("type"));
    BoxPtr box = makeBoxOfType(type.toString());
    if (!box) {
        Console::log(
            "MyDoc", "doAddBoxFromSettings", Console::Error,
            cocoaFormat(QStringLiteral("Unknown type or unable to get type from objectSettings:%@"),
                        {type.isValid() ? type.toString() : QStringLiteral("(null)")}));
    } else {
        box->configureFromSettings(settings);
        box->setMyDocument(this);
        insertBox(box);
        if (m_canvas)
            m_canvas->setRectForBoxObj(rect, box);
        else
            setBoxRect(box, rect);
    }
    updateUI();
    setModified(true);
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
    copy.remove(QStringLiteral("rect"));
    doAddBoxFromSettings(copy);
    m_logger->sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Duplicated Object \"%@\"."), {selected->title()}), 1);
}

void MyDocument::deleteBox(const BoxPtr& box)
{
    if (!box)
        return;
    const QString line = cocoaFormat(QStringLiteral("Deleted Object \"%@\""), {box->title()});
    removeBox(box);
    updateUI();
    setModified(true);
    m_logger->sendLogMessageWithPriority(line, 3);
}

void MyDocument::boxesChanged()
{
    setModified(true);
    updateUI();
}

BoxPtr MyDocument::boxWithBox(const BoxPtr& box)
{
    if (!box)
        return nullptr;
    const QString type = box->type();
    BoxPtr copy = makeBoxOfType(type);
    if (!copy) {
        Console::log("MyDocument", "copyOfBoxObject", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown Type:%@"), {type}));
        return nullptr;
    }
    if (const std::optional<QVariantMap> settings = box->settings())
        copy->configureFromSettings(*settings);
    if (type == WCKObjTypeKeyResults) {
        auto original = std::dynamic_pointer_cast<BoxResultObject>(box);
        auto results = std::static_pointer_cast<BoxResultObject>(copy);
        if (original)
            results->setResults(original->results());
    }
    copy->setRect(box->rect());
    return copy;
}

void MyDocument::doHandleDescribeObject(const BoxPtr& box)
{
    if (!box)
        return;
    m_logger->sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Describe Object %@\n\t%@"), {box->title(), box->description()}),
        2);
}

void MyDocument::doStartEditSheet()
{
    for (const BoxPtr& box : BoxList(m_boxes))
        if (box->selected())
            NEWraiseEditWindow(box);
}

void MyDocument::NEWraiseEditWindow(const BoxPtr& box)
{
    Q_EMIT editSheetRequested(box, false);
}

void MyDocument::raiseEditSheetOnWindow()
{
    Q_EMIT editSheetRequested(curBoxObj(), true);
}

// Presets.

void MyDocument::doHandleAddToPresetsRequest()
{
    QVariantMap presets = ToolbarPresets::presets();
    const BoxPtr selected = curBoxObj();
    const std::optional<QVariantMap> settings = selected ? selected->settings() : std::nullopt;
    if (!settings) {
        Console::log("MyDoc", "doHandleAddToPresetsRequest", Console::Warning,
                     QStringLiteral("objectSettings == nil"));
        return;
    }
    const QString prefix = ToolbarPresets::prefixForType(selected->type());
    if (prefix.isNull()) {
        m_logger->sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Sorry, can't add a %@ Object to Presets..."),
                        {selected->type()}),
            4);
        return;
    }
    presets.insert(ToolbarPresets::newIdentifier(prefix, presets),
                   ToolbarPresets::withoutPasswords(*settings));
    ToolbarPresets::store(presets);
    Q_EMIT presetsChanged();
}

void MyDocument::doHandleEditPresetsRequest()
{
    Q_EMIT presetsSheetRequested();
}

QStringList MyDocument::doHandleDeletePresetRequest(int row)
{
    if (row < 0) {
        Console::log("MyDoc", "doHandleDeletePresetsRequest", Console::Debug,
                     QStringLiteral("No Row Was Selected!"));
        return {};
    }
    QVariantMap presets = ToolbarPresets::presets();
    QStringList found;
    if (row < presets.size()) {
        const QVariant value = std::next(presets.cbegin(), row).value();
        for (auto it = presets.cbegin(); it != presets.cend(); ++it)
            if (it.value() == value)
                found.append(it.key());
    }
    if (found.isEmpty()) {
        Console::log("MyDoc", "doHandleDeletePresetsRequest",
                     QStringLiteral("DEBUG/ERROR:DIDN'T FIND ANY KEYS TO DELETE!"));
        return {};
    }
    for (const QString& key : std::as_const(found))
        presets.remove(key);
    ToolbarPresets::store(presets);
    Q_EMIT presetsChanged();
    return found;
}

// Status line.

QString MyDocument::statusTextForBoxCountAndSize(int count, quint32 size)
{
    const QString word = count == 1 ? QStringLiteral("object") : QStringLiteral("objects");
    if (size == 0)
        return cocoaFormat(QStringLiteral("%d %@ (unsaved)"), {count, word});
    if (size > 1048576)
        return cocoaFormat(QStringLiteral("%d %@ (%0.2f MB)"),
                           {count, word, double(float(size) / 1048576.0f)});
    if (size > 1024)
        return cocoaFormat(QStringLiteral("%d %@ (%0.2f KB)"),
                           {count, word, double(float(size) / 1024.0f)});
    return cocoaFormat(QStringLiteral("%d %@ (%d bytes)"), {count, word, qint64(size)});
}

QString MyDocument::elapsedTimeText() const
{
    const float seconds = m_processStartTime.isValid()
        ? std::fabs(float(m_processStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0f)
        : 0.0f;
    return cocoaFormat(QStringLiteral("Elapsed Time: %0.2f seconds"), {double(seconds)});
}

void MyDocument::updateElapsedTimeInStatusField()
{
    Q_EMIT statusTextChanged(elapsedTimeText(), true);
}

void MyDocument::updateUI()
{
    if (m_processing) {
        updateElapsedTimeInStatusField();
        Q_EMIT needsDisplay();
        return;
    }
    Q_EMIT boxesRefreshed();
    Q_EMIT statusTextChanged(
        statusTextForBoxCountAndSize(numberOfBoxObjects(), m_lastSavedDataSize), false);
    Q_EMIT needsDisplay();
}
