/*
 * Takes a document through one run: start checks that it may run, begin prepares the boxes,
 * BoxGraphRun walks them and finish reports the result. Two flags are kept apart: m_running lasts
 * until the walk has returned, while m_processing is what the views see and drops as soon as the
 * user cancels. Cancelling sets a flag that the walk asks for through a callback. The start time
 * also tells finish which closing line to write.
 */
#include "document/DocumentRun.h"

#include "document/DocumentFile.h"
#include "document/EndOfRunSound.h"
#include "document/MyDocument.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include <cmath>

namespace {
// The calendar date's default text: "2026-12-15 10:05:00 +0000".
QString dateDescription(const QDateTime& time)
{
    // Whole minutes, signed. An offset of -12600 seconds is -210 minutes and prints as "-0330".
    // The sign is taken off first, because division and remainder would otherwise both come out
    // negative.
    const int offset = time.offsetFromUtc() / 60;
    const int magnitude = offset < 0 ? -offset : offset;
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "))
        + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1%2")
              .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
              .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

DocumentRun::DocumentRun(MyDocument& document)
    : m_document(document), m_logger(LogMessageSender::sharedLogMessageSender())
{
}

void DocumentRun::setProcessing(bool processing)
{
    // Listeners hear only real changes. After a cancel the flag is already false, so the call in
    // finish sends nothing.
    if (processing == m_processing)
        return;
    m_processing = processing;
    Q_EMIT m_document.processingChanged(processing);
}

void DocumentRun::begin()
{
    // finish and cancel clear the time, so a run that follows them takes a fresh one.
    if (!m_startTime.isValid())
        m_startTime = QDateTime::currentDateTime();
    // Clears a cancel left over from an earlier run, which would otherwise end this one before its
    // first box.
    m_shouldCancel = false;
    // Walks a copy of the list, so a box that changes the document's boxes while handling the
    // message does not upset the loop.
    for (const BoxPtr& box : BoxList(m_document.mySetOfBoxObjects())) {
        // The document is set first so that the box can reach it while handling the start.
        box->setMyDocument(&m_document);
        box->handleDocumentDidStartProcessing();
    }
    m_logger->sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Starting Process, Document: %@ Time: %@"),
                    {m_document.displayName(), dateDescription(m_startTime)}),
        LogPriority::Info);
}

void DocumentRun::start()
{
    // Tests m_running and not m_processing: after a cancel the latter is already false while the
    // walk may still be on its way out, and a second walk must not start inside it.
    if (m_running) {
        m_logger->sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Document (%@) is already processing; the new run was refused."),
                {m_document.displayName()}),
            LogPriority::Quiet);
        return;
    }
    // Checked before any state changes or signals, so a refused graph leaves nothing to undo.
    const QString onCycle = DocumentFile::boxOnCycle(m_document.mySetOfBoxObjects());
    // isNull and not isEmpty: a loop through an untitled box gives an empty title, which still has
    // to stop the run.
    if (!onCycle.isNull()) {
        m_logger->sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral(
                    "Document (%@) was not processed: its connections loop back to \"%@\"."),
                {m_document.displayName(), onCycle}),
            LogPriority::Error);
        return;
    }
    // Set before the signal, so a listener that calls start in response is refused.
    m_running = true;
    Q_EMIT m_document.runStateChanged(true);
    setProcessing(true);
    begin();

    BoxGraphRun::Rules rules;
    rules.passAfterUnconnectedSource = true;
    // Reads the member at each call instead of a copy, so a cancel that arrives during the walk is
    // seen.
    rules.cancelled = [this] { return m_shouldCancel; };
    rules.note = [this](BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target) {
        noteStep(step, box, target);
    };
    // The run holds every box it visits, so a box deleted by an event pumped while a source
    // waits stays alive until the run returns.
    const BoxList sourcesList = BoxGraphRun::run(m_document.mySetOfBoxObjects(), rules);

    if (sourcesList.isEmpty()) {
        m_logger->sendLogMessageWithPriority(
            QStringLiteral("Document:Run process:WARNING:There were no source objects to load!"),
            LogPriority::Quiet);
    } else {
        // Done after the whole walk, and after a cancelled one too. The sound below also depends
        // on there having been at least one source.
        for (const BoxPtr& source : sourcesList)
            source->dropLoadedData();
        EndOfRunSound::shared().playAtEndOfRun(m_shouldCancel, m_document.docAppController());
    }
    // Cleared before finish and the signal, so whoever asks isRunning in response gets false. The
    // signal goes out even when finish returns early.
    m_running = false;
    finish();
    Q_EMIT m_document.runStateChanged(false);
}

void DocumentRun::finish()
{
    // A closing document gets no view update, change mark or closing log line.
    if (m_document.isClosing())
        return;
    setProcessing(false);
    m_document.updateUI();
    // Applies to a cancelled run as well.
    m_document.setModified(true);
    if (m_startTime.isValid()) {
        // The times come from the wall clock, which can be set back during a run, so the sign is
        // dropped. A difference of 2500 ms prints as 2.500.
        const double seconds =
            std::fabs(double(m_startTime.msecsTo(QDateTime::currentDateTime())) / 1000.0);
        m_logger->sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Document (%@) Finished processing in %.3f seconds\n"),
                        {m_document.displayName(), seconds}),
            LogPriority::Quiet);
        m_startTime = QDateTime();
    } else {
        // Reached after a cancel, which has cleared the start time, so no duration can be given.
        m_logger->sendLogMessageWithPriority(QStringLiteral("DONE Processing Document."),
                                             LogPriority::Quiet);
    }
    // The edit sheet hears the end of the run once it exists; nothing else waits for it.
}

// Called by the walk through rules.note. target is read only for HandOff and UnknownTarget.
void DocumentRun::noteStep(BoxGraphRun::Step step, const BoxPtr& box, const BoxPtr& target)
{
    using Step = BoxGraphRun::Step;
    switch (step) {
    case Step::DisabledBox:
        // Once the run is cancelled, a disabled box is reported as the cancel, not as disabled, by
        // falling into the next case.
        if (!m_shouldCancel) {
            m_logger->sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("Object \"%@\" isn't enabled, and wasn't processed."),
                            {box->title()}),
                LogPriority::Verbose);
            break;
        }
        [[fallthrough]];
    case Step::CancelledBeforeBox:
        LogMessageSender::sendLogMessageWithPriority(
            QStringLiteral("Cancelled processing before next object was reached..."),
            LogPriority::Verbose);
        break;
    // The line depends on the target's type. The last branch says Report for whatever is not one
    // of the three types before it; a target the walk does not know comes as UnknownTarget
    // instead.
    case Step::HandOff: {
        Q_EMIT m_document.needsDisplay();
        const QString type = target->type();
        if (type == WCKObjTypeKeyProcessor)
            m_document.doLogMessage(
                QStringLiteral("Document:Process:Source passing value array to Processor object"));
        else if (type == WCKObjTypeKeyResults)
            m_document.doLogMessage(
                QStringLiteral("Document:Process:Source is connected directly to a Result object"));
        else if (type == WCKObjTypeKeyExport)
            m_document.doLogMessage(
                QStringLiteral("Document:Process:Source connected directly to an Export object"));
        else
            m_document.doLogMessage(
                QStringLiteral("Document:Process:Source connected directly to a Report object"));
        break;
    }
    case Step::UnknownTarget:
        Q_EMIT m_document.needsDisplay();
        Console::log("MyDoc", "doProcess:SOURCE", Console::Error,
                     cocoaFormat(QStringLiteral("source connected to an UNKNOWN object type:%@"),
                                 {target->type()}));
        break;
    case Step::UnknownBoxType:
        m_document.doLogMessage(QStringLiteral("MyDocument:doProcess:ERROR unknown object type"));
        break;
    // These steps write nothing. They are listed in place of a default so that a compiler can warn
    // when a new step is left out.
    case Step::Source:
    case Step::SourceProcessed:
    case Step::PassFinished: break;
    }
}

void DocumentRun::cancel()
{
    // Only asks the walk to stop: m_running stays true until start gets control back. The flag is
    // set first so that it already holds for listeners of the signal below.
    m_shouldCancel = true;
    LogMessageSender::sendLogMessageWithPriority(
        StringTable::localizedString(QStringLiteral("Cancel Processing...")), LogPriority::Quiet);
    setProcessing(false);
    // Makes finish write the plain closing line instead of a duration.
    m_startTime = QDateTime();
    m_document.updateUI();
}
