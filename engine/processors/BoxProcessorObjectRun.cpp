#include "engine/processors/BoxProcessorObject.h"

#include "engine/BoxHandOff.h"
#include "engine/BoxTypeKeys.h"
#include "engine/processors/ProcessorRegistry.h"
#include "engine/processors/workers/NoOperationWorker.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"

#include <utility>

namespace {

LogMessageSender* senderOf(const BoxBaseObj& box)
{
    return box.logger() ? box.logger() : LogMessageSender::sharedLogMessageSender();
}

} // namespace

void BoxProcessorObject::process()
{
    runProcess(QStringLiteral("Processor Object (%@):process:START"),
               QStringLiteral("Processor Object \"%@\":Object has no outConnections, nothing to "
                              "do, Process DONE"),
               LogPriority::Quiet);
}

void BoxProcessorObject::NEWprocess()
{
    runProcess(QStringLiteral("Processor Object (%@):Process:START"),
               QStringLiteral("BoxProcessorObject:INFO:Object (%@) has no "
                              "outConnections:process:DONE"),
               LogPriority::Quiet);
}

void BoxProcessorObject::runProcess(const QString& startFormat, const QString& noConnectionsFormat,
                                    LogPriority noConnectionsPriority)
{
    // Events pumped during the run may delete this box from its document.
    const BoxPtr keepAlive = weak_from_this().lock();
    if (!isEnabled()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Object \"%@\" is not currently enabled."), {title()}),
            LogPriority::Verbose);
        doneProcessing();
        return;
    }
    setHasError(false);
    setProcessing(true);
    LogMessageSender::sendLogMessageWithPriority(cocoaFormat(startFormat, {title()}),
                                                 LogPriority::Verbose);
    senderOf(*this)->sendDocUpdateUI();
    if (outConnections().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(cocoaFormat(noConnectionsFormat, {title()}),
                                                     noConnectionsPriority);
        doneProcessing();
        return;
    }
    setProcPathName(procPathName() + title() + QStringLiteral("-"));
    senderOf(*this)->startTimer();
    doSubprocess();
}

void BoxProcessorObject::doSubprocess()
{
    const BoxPtr keepAlive = weak_from_this().lock();
    runWorker();
    doneProcessing();
}

void BoxProcessorObject::runWorker()
{
    const QString kind = subtype();
    const ProcessorRegistry::Entry* entry =
        SubtypeRegistry::find(ProcessorRegistry::subtypes(), kind);
    if (!entry) {
        NoOperationWorker::postUnhandled(kind);
        return;
    }
    // The worker reads a copy: events pumped during the work may hand the box new values.
    // Values handed over for good are taken instead, so that the inputs the box alone holds
    // go once the worker has used them up.
    const bool forGood = BoxHandOff::handsValuesOver(*this);
    const QVariantList input = forGood ? std::exchange(valueArray(), {}) : valueArray();
    m_usesUpInputs = forGood && input.isDetached();
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_usesUpInputs};
    setValueArray(entry->worker->process(*this, input));
    m_madeAhead.clear();
}

void BoxProcessorObject::doneProcessing()
{
    // Held by the rest of the run, which may come after downstream runs that pump events
    // and edit or delete boxes.
    const BoxPtr keepAlive = weak_from_this().lock();
    const auto finish = [this, keepAlive] {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor Object (%@):Subprocessor Calls:%d"),
                        {title(), appCountSubprocessorCalls()}),
            LogPriority::Verbose);
        setAppCountSubprocessorCalls(0);
        setProcessing(false);
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor Object \"%@\":Process:Downstream DONE"),
                        {title()}),
            LogPriority::Verbose);
        senderOf(*this)->sendDocUpdateUI();
    };
    if (!isEnabled()) {
        finish();
        return;
    }
    senderOf(*this)->stopTimerWithMessage(cocoaFormat(
        QStringLiteral("Processor Object \"%@\":DONE processing (stopped timer)."), {title()}));
    BoxHandOff::Rules rules;
    rules.procPathName = procPathName();
    rules.resultKinds = {WCKObjTypeKeyResults, WCKObjTypeKeyExport, WCKObjTypeKeyReport};
    // A box of an unknown kind is still told to process, after the complaint.
    rules.processUnknownKinds = true;
    rules.unknownKind = [](const BoxPtr& box) {
        Console::log(
            QStringLiteral("BoxProcessorObject"), QStringLiteral("process"), Console::Error,
            cocoaFormat(QStringLiteral("UNKNOWN downstream object type:%@"), {box->type()}));
    };
    // The downstream boxes and then `finish` may run after this returns (see handOn), so
    // nothing follows the call here or in the callers.
    BoxHandOff::handOn(*this, outConnections(), valueArray(), rules, finish);
}
