/*
 * Walks the input list and turns each data object into at most one result object, keeping the
 * input's order. For each object it tries, in turn, a step already made ahead, the payload as
 * Latin-1 bytes, a raw payload through transformBytes, and last the decoded text or the strings
 * inside a list. An object that can't be read is logged and sets the box's error flag, and the
 * walk goes on with the next one. Subclasses must supply transform; the byte hooks have defaults
 * that fall back to it.
 */
#include "engine/processors/workers/TextWorker.h"

#include <functional>
#include <utility>

#include <sched.h>

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "engine/processors/StepMadeAhead.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/NSObjectClassTests.h"

using namespace ProcessorWorkerSupport;

namespace {

// The operation on every string at any depth; strings giving nothing are left out, other
// objects pass through.
QVariantList mapStringsDeep(const QVariantList& list,
                            const std::function<QVariant(const QString&)>& operation)
{
    QVariantList out;
    for (const QVariant& element : list) {
        if (isString(element)) {
            QVariant result = operation(element.toString());
            if (result.isValid())
                out << result;
        } else if (isArray(element)) {
            // A nested list is kept even when nothing is left in it: if only "a" gives a result A,
            // ["a", ["b"]] becomes [A, []].
            out << QVariant(mapStringsDeep(element.toList(), operation));
        } else {
            out << element;
        }
    }
    return out;
}

QVariantList mapStrings(const QVariantList& strings,
                        const std::function<QVariant(const QString&)>& operation)
{
    QVariantList out;
    for (const QVariant& element : strings) {
        QVariant result = operation(element.toString());
        // A result that is itself a list is added as one element, so two strings that each give a
        // list of matches become a list of two lists.
        if (result.isValid())
            out << result;
    }
    return out;
}

} // namespace

QVariant TextWorker::applyTextOperationToPayload(BoxProcessorObject& box, const QVariant& payload,
                                                 bool& usable) const
{
    // This tells the caller apart two cases that both can return an invalid value: a payload of an
    // unknown kind, which is an error, and a text that merely gives nothing.
    usable = true;
    auto operation = [this, &box](const QString& text) { return countedStep(box, text); };
    if (isString(payload))
        return operation(payload.toString());
    if (isArray(payload)) {
        const QVariantList list = payload.toList();
        const ArrayMan shapes(list);
        if (shapes.arrayContainsOnlyStrings())
            return mapStrings(list, operation);
        if (shapes.arrayIs2D()) {
            const bool dropEmptyRows = dropsEmptyRows(box);
            QVariantList rows;
            for (const QVariant& row : list) {
                const QVariantList cells = mapStrings(row.toList(), operation);
                // With rows [a, b] and [c], where c gives nothing, the second row stays as an
                // empty list unless the subtype asks for such rows to be dropped.
                if (cells.isEmpty() && dropEmptyRows)
                    continue;
                rows << QVariant(cells);
            }
            return rows;
        }
        return mapStringsDeep(list, operation);
    }
    usable = false;
    return {};
}

QVariantList TextWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor Object (%@):Subprocess:ERROR:No data in input."),
                        {box.title()}),
            LogPriority::Error);
        return input;
    }
    QVariantList output;
    output.reserve(input.size());
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> object = BoxDataObj::fromVariant(element);
        if (!object) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("BoxProcessorObject:doSubprocessUsingTPOnDataObjs:ERROR:This "
                                   "processor only handles BoxDataObjects"),
                    {}),
                LogPriority::Error);
            box.setHasError(true);
            continue;
        }
        // Held by the input list and here only: nobody else sees the input's payload.
        const bool useUp = box.usesUpInputs() && object.use_count() <= 2;
        std::optional<TextStepResult> madeAhead;
        // The step was run before this walk reached the object, so only the counting is left to do
        // here; step itself doesn't count.
        if (std::optional<StepMadeAhead> ahead = box.takeStepMadeAhead(object)) {
            countCall();
            madeAhead = std::move(*ahead).replay();
        } else {
            madeAhead = processLatin1(box, *object, useUp);
        }
        // With a result in hand the payload isn't fetched. The madeAhead branch below must
        // therefore stay first, or the invalid payload would be reported as missing data.
        QVariant payload = madeAhead ? QVariant() : object->boxDataObject();
        // A text used up here goes as soon as its result is made.
        if (useUp && isString(payload))
            object->setBoxDataObject(QVariant());
        TextStepResult outcome;
        // Refers into outcome, so the branches that set result and the one that assigns outcome
        // whole fill the same object.
        QVariant& result = outcome.value;
        std::optional<QVariant> fromBytes;
        // No call is counted here: an override that answers must call countCall itself, as
        // TextBetweenWorker does.
        if (isRawBytes(payload))
            fromBytes = transformBytes(box, payload.toByteArray());
        if (madeAhead) {
            outcome = std::move(*madeAhead);
        } else if (fromBytes) {
            result = *fromBytes;
        } else if (isRawBytes(payload)) {
            const QString text = ProcessorWorkerSupport::decodeUTF8OrASCII(payload.toByteArray());
            // Null means that decoding failed. A text that is empty but not null still goes
            // through the step.
            if (text.isNull()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):ERROR:Wasn't able to create either UTF8 "
                                    "or ASCII text string out of data object (%@) from URL %@"),
                                {box.title(), payload, object->boxSourceURL()}),
                    LogPriority::Error);
                box.setHasError(true);
            } else {
                result = countedStep(box, text);
            }
        } else if (!payload.isValid()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor Object (%@):Subtype (%@):No Data from %@ (was there a "
                                "cancellation or error upstream?)"),
                            {box.title(), box.subtype(), object->boxSourceURL()}),
                LogPriority::Error);
            box.setHasError(true);
        } else {
            bool usable = true;
            result = applyTextOperationToPayload(box, payload, usable);
            if (!usable) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):Subprocessor:ERROR:Unknown kind of data "
                                    "from URL [%@] in data object:%@"),
                                {box.title(), object->boxSourceURL(),
                                 QString::fromLatin1(payload.typeName())}),
                    LogPriority::Error);
                box.setHasError(true);
            }
        }
        // Lets go of the payload before the result object is built; for a text used up above, this
        // may be the last reference.
        payload = QVariant();
        // The object gets no entry in the output, so three inputs of which one gives nothing make
        // two results, and positions in the two lists need not match.
        if (!outcome.isValid()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor Object (%@):Subprocessor:WARNING:Some data was unusable "
                                "and ignored."),
                            {box.title()}),
                LogPriority::Debug);
            continue;
        }
        std::shared_ptr<BoxDataObj> made = newResultFor(*object);
        if (outcome.latin1)
            made->setLatin1TextPayload(std::move(*outcome.latin1));
        else
            made->setBoxDataObject(result);
        output << BoxDataObj::toVariant(made);
    }
    return output;
}

// The payload is taken out only after both checks have passed; otherwise the fallback in process
// would find the object empty. Once the step has run the answer is engaged, even if the step gave
// nothing, so process doesn't try the text a second time.
std::optional<TextStepResult> TextWorker::processLatin1(BoxProcessorObject& box, BoxDataObj& object,
                                                        bool useUp) const
{
    QByteArray text = object.latin1TextPayload();
    if (text.isNull() || !runsOnLatin1(box))
        return std::nullopt;
    // Taken out, the bytes are the step's alone and change in place.
    if (useUp)
        object.setBoxDataObject(QVariant());
    countCall();
    return step(box, std::move(text));
}

TextStepResult TextWorker::step(BoxProcessorObject& box, StepText text) const
{
    if (auto* bytes = std::get_if<QByteArray>(&text)) {
        // Asked here as well as in processLatin1, because step is public and can be handed bytes
        // that nobody has checked against the box's settings.
        if (runsOnLatin1(box))
            return transformLatin1(box, *bytes);
        return {transform(box, QString::fromLatin1(std::exchange(*bytes, {}))), std::nullopt};
    }
    return {transform(box, std::get<QString>(text)), std::nullopt};
}

// The default for a subtype without its own byte version: it decodes the bytes, leaves them
// unchanged and answers with a value only.
TextStepResult TextWorker::transformLatin1(BoxProcessorObject& box, QByteArray& text) const
{
    return {transform(box, QString::fromLatin1(text)), std::nullopt};
}

// Runs once per string, so a list of ten strings adds ten to the counter, while a payload handled
// as bytes adds one.
QVariant TextWorker::countedStep(BoxProcessorObject& box, const QString& text) const
{
    countCall();
    return transform(box, text);
}

std::optional<QVariant> TextWorker::transformBytes(BoxProcessorObject&, const QByteArray&) const
{
    // Sends process on to decode the raw payload and run transform on the text.
    return std::nullopt;
}

void TextWorker::countCall()
{
    // The counter is tested before it goes up, so an event is pumped when it stands at 0, 25, 50
    // and so on, while the yield below happens on every call.
    if (BoxProcessorObject::appCountSubprocessorCalls() % 25 == 0)
        pumpOnePendingEvent();
    sched_yield();
    BoxProcessorObject::setAppCountSubprocessorCalls(BoxProcessorObject::appCountSubprocessorCalls()
                                                     + 1);
}
