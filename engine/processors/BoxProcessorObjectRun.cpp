#include "engine/processors/BoxProcessorObject.h"

#include "engine/BoxHandOff.h"
#include "engine/BoxTypeKeys.h"
#include "engine/processors/ProcessorException.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/logging/LogLines.h"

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
               4);
}

void BoxProcessorObject::NEWprocess()
{
    runProcess(QStringLiteral("Processor Object (%@):Process:START"),
               QStringLiteral("BoxProcessorObject:INFO:Object (%@) has no "
                              "outConnections:process:DONE"),
               4);
}

void BoxProcessorObject::runProcess(const QString& startFormat, const QString& noConnectionsFormat,
                                    int noConnectionsPriority)
{
    // Events pumped during the run may delete this box from its document.
    const BoxPtr keepAlive = weak_from_this().lock();
    if (!isEnabled()) {
        LogLines::post(QStringLiteral("Object \"%@\" is not currently enabled."), {title()}, 1);
        doneProcessing();
        return;
    }
    setHasError(false);
    setProcessing(true);
    LogLines::post(startFormat, {title()}, 1);
    senderOf(*this)->sendDocUpdateUI();
    if (outConnections().isEmpty()) {
        LogLines::post(noConnectionsFormat, {title()}, noConnectionsPriority);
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
    const QString kind = subtype();
    static const QStringList textFamily = {
        WCKProcessorTypeKeyFindReplace,    WCKProcessorTypeKeyTextBetween,
        WCKProcessorTypeKeyTextNear,       WCKProcessorTypeKeyRegex,
        WCKProcessorTypeKeyStrip,          QUILProcessorTypeKeyHTMLEntities,
        WCKProcessorTypeKeyUnifyLinefeeds, WCKProcessorTypeKeySummarize,
        QUILProcessorTypeKeyXpath};
    if (kind == WCKProcessorTypeKeyUNIXCmd) {
        doSubprocessUnixCmdUsingDataObjs();
    } else if (textFamily.contains(kind)) {
        doSubprocessUsingTPOnDataObjs();
    } else if (kind == WCKProcessorTypeKeyExcerpt) {
        try {
            doSubprocessExcerpt();
        } catch (const ProcessorException& exception) {
            Console::log(QStringLiteral("BoxProcessorObject"),
                         QStringLiteral("doSubprocessExcerpt"), QStringLiteral("ERROR"),
                         cocoaFormat(QStringLiteral("Caught Exception in %@:%@"),
                                     {title(), exception.description()}));
            Console::log(QStringLiteral("BoxProcessorObject"),
                         QStringLiteral("doSubprocessExcerpt"), QStringLiteral("ERROR"),
                         cocoaFormat(QStringLiteral("Caught Exception at processor path:%@"),
                                     {procPathName()}));
        }
    } else if (kind == WCKProcessorTypeKeyConcatenate) {
        doSubprocessConcatenate();
    } else if (kind == WCKProcessorTypeKeyTable) {
        doSubprocessTableUsingDataObjs();
    } else if (kind == WCKProcessorTypeKeyWrap) {
        doSubprocessWrapUsingDataObjs();
    } else if (kind == WCKProcessorTypeKeyFixLinks) {
        doSubprocessFixLinksUsingDataObjs();
    } else if (kind == WCKProcessorTypeKeySplitJoin) {
        doSubprocessSplitJoinUsingDataObjs();
    } else if (kind == QUILProcessorTypeKeyConditional) {
        doSubprocessConditional();
    } else if (kind == QUILProcessorTypeKeyFilterTag) {
        doSubprocessRemoveTag();
    } else if (kind == QUILProcessorTypeKeyXSLT) {
        doSubprocessXSLT();
    } else if (kind == WCKProcessorTypeKeyTEST) {
        Console::logLine(
            QStringLiteral("BoxProcessorObject:doSubprocess:WCKProcessorTypeKeyTEST:"));
    } else {
        LogLines::post(
            QStringLiteral("Processor Object:Do Subprocess:Warning:Unhandled Subtype:%@"), {kind},
            5);
    }
    doneProcessing();
}

void BoxProcessorObject::doneProcessing()
{
    // Held by the rest of the run, which may come after downstream runs that pump events
    // and edit or delete boxes.
    const BoxPtr keepAlive = weak_from_this().lock();
    const auto finish = [this, keepAlive] {
        LogLines::post(QStringLiteral("Processor Object (%@):Subprocessor Calls:%d"),
                       {title(), appCountSubprocessorCalls()}, 1);
        setAppCountSubprocessorCalls(0);
        setProcessing(false);
        LogLines::post(QStringLiteral("Processor Object \"%@\":Process:Downstream DONE"), {title()},
                       1);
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
            QStringLiteral("BoxProcessorObject"), QStringLiteral("process"),
            QStringLiteral("ERROR"),
            cocoaFormat(QStringLiteral("UNKNOWN downstream object type:%@"), {box->type()}));
    };
    // The downstream boxes and then `finish` may run after this returns (see handOn), so
    // nothing follows the call here or in the callers.
    BoxHandOff::handOn(*this, outConnections(), valueArray(), rules, finish);
}
