/*
 * Runs a program over the text inside data objects, one text at a time, and builds new data
 * objects from what comes back. process() takes the elements in order, unpacks raw bytes, strings,
 * lists and lists of lists, and hands the single texts to runCommandOnText(), which prepares a
 * text and has TaskMan replace it in place. A plain payload with an empty result is dropped and
 * sets the box's error flag, whereas inside a list an empty result is left out without the flag.
 * The output can therefore be shorter than the input, and positions need not match.
 */
#include "engine/processors/workers/UnixCommandWorker.h"

#include "engine/processors/BoxProcessorObject.h"

#include <chrono>
#include <thread>

#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/foundation/PathExpansion.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/tasks/TaskMan.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

using namespace ProcessorWorkerSupport;

// Works in place and returns nothing: a missing path shows in the log and in the box's error flag.
void UnixCommandWorker::runCommandOnText(BoxProcessorObject& box, QString& text)
{
    const QString path = expandTildeInPath(box.unixCMDStr());
    // Without a path the text stays as it was, so process() sees a non-empty result and passes the
    // input on unchanged: "abc" in gives "abc" out, with the error flag set.
    if (path.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object:UNIX Command:ERROR:Please specify a path to a "
                               "UNIX command."),
                {}),
            LogPriority::Error);
        box.setHasError(true);
        return;
    }
    // Has to come before the run, since this is the text the program reads.
    if (box.unixCMDUnifyLF())
        text = TextProcessor::unifyLinefeedsTo(text, QStringLiteral("\n"));
    // The box's ASCII setting wins over the user's default encoding. The default is looked up
    // again for each text, so a changed preference applies from the next run on.
    const unsigned long encoding = box.unixCMDForceASCII()
        ? StringEncodings::ASCII
        : static_cast<unsigned long>(
            UserDefaults::standardUserDefaults().integerForKey(WKLDefaultStringEncoding));
    // The program and its arguments go to the runner as a list: nothing passes a shell.
    TaskMan().runCommandWithArgsOnTextInPlaceUsingEncodingWithDebugInfo(path, box.unixCMDArgs(),
                                                                        text, encoding, true);
}

QVariantList UnixCommandWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    // The pumped events may edit or delete boxes: work on a copy and keep this box alive.
    const auto keepAlive = box.weak_from_this().lock();
    // An empty input is a warning, not an error: the flag stays as it was.
    if (input.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("doSubprocessUnixCmd:WARNING:No values in valueArray to process"),
                {}),
            LogPriority::Minimum);
        return input;
    }

    // Copies the text first because runCommandOnText() overwrites its argument. The box is held by
    // reference, which is one reason keepAlive must outlast the loop.
    auto runOn = [&box](const QString& text) {
        QString working = text;
        runCommandOnText(box, working);
        return working;
    };

    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = dataObjectOrReport(
            element, "doSubprocessUnixCmdUsingDataObjs",
            QStringLiteral("Can only process BoxDataObjs in valueArray, not: %@"));
        // An element that is no data object is left out, and the rest go on.
        if (!d)
            continue;
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        // One call per element, before its payload is read: a list payload runs all its commands
        // without a pump between them in this loop.
        pumpOnePendingEvent();
        std::this_thread::sleep_for(std::chrono::microseconds(1));

        const QVariant payload = d->boxDataObject();
        if (isRawBytes(payload)) {
            // Bytes are decoded first and the result is stored as a string, so raw data does not
            // leave this box as raw data.
            const QString result = runOn(decodeUTF8OrASCII(payload.toByteArray()));
            // No output drops the whole element: three inputs whose second gives nothing leave two
            // outputs. The elements after it still run.
            if (result.isEmpty()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Processor Object:INFO/WARNING: Unix Command returned 0 "
                                       "bytes"),
                        {}),
                    LogPriority::Error);
                box.setHasError(true);
                continue;
            }
            n->setBoxDataObject(result);
            output.append(BoxDataObj::toVariant(n));
        } else if (isString(payload)) {
            const QString result = runOn(payload.toString());
            if (result.isEmpty()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Subprocess Command on String returned 0 bytes, nothing "
                                       "added to new value array."),
                        {}),
                    LogPriority::Error);
                box.setHasError(true);
                continue;
            }
            n->setBoxDataObject(result);
            output.append(BoxDataObj::toVariant(n));
        } else if (isArray(payload)) {
            const QVariantList items = payload.toList();
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object \"%@\":UNIX Command:Processing array of %d "
                                   "items"),
                    {box.title(), qint64(items.size())}),
                LogPriority::Verbose);
            // Counts the outer items alone: 50 items give no warning and 51 do, while 10 rows of
            // 20 cells mean 200 runs without one.
            if (items.size() > 50)
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Processor Object \"%@\":WARNING:Large Arrays of elements "
                                       "result in many UNIX commands being run, which can take "
                                       "some time. Consider flattening the input data first, if "
                                       "possible, or decrease your log window level setting to "
                                       "reduce the amount of overhead on your processes."),
                        {box.title()}),
                    LogPriority::Quiet);
            QVariantList results;
            for (const QVariant& item : items) {
                if (isString(item)) {
                    const QString result = runOn(item.toString());
                    // An item without output is just left out of the list: a, b and c with nothing
                    // from b give a list of two.
                    if (result.isEmpty())
                        LogMessageSender::sendLogMessageWithPriority(
                            cocoaFormat(
                                QStringLiteral("Processor Object:Unix Command returned 0 bytes"),
                                {}),
                            LogPriority::Verbose);
                    else
                        results.append(result);
                } else if (isArray(item)) {
                    const QVariantList cells = item.toList();
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Processor Object:Unix Command:Array element contains "
                                           "subarray of %d items."),
                            {qint64(cells.size())}),
                        LogPriority::Verbose);
                    QVariantList row;
                    // A row must hold strings throughout. A mixed row runs no command at all, not
                    // even for its strings.
                    if (allStrings(cells)) {
                        for (const QVariant& cell : cells) {
                            const QString result = runOn(cell.toString());
                            if (result.isEmpty())
                                LogMessageSender::sendLogMessageWithPriority(
                                    cocoaFormat(
                                        QStringLiteral("Processor Object \"%@\":Unix Command %@ "
                                                       "returned 0 bytes of data"),
                                        {box.title(), box.unixCMDStr()}),
                                    LogPriority::Verbose);
                            else
                                row.append(result);
                        }
                    } else {
                        LogMessageSender::sendLogMessageWithPriority(
                            cocoaFormat(
                                QStringLiteral("BoxProcessorObject:doSubprocessUnixCmd:ERROR:VAZ:"
                                               "Can't process array greater than 2-D at this "
                                               "time..."),
                                {}),
                            LogPriority::Quiet);
                        box.setHasError(true);
                    }
                    // Added even when empty, so a row does not disappear. Within it, a cell
                    // without output moves the later cells one place forward.
                    results.append(QVariant(row));
                } else {
                    // An item of another type is skipped, and the items around it are still run.
                    const QString line = cocoaFormat(
                        QStringLiteral("BoxProcessorObject:doSubprocessUnixCmd:ERROR:UNKNOWN "
                                       "subdataElement class:%@"),
                        {ValueDescription::className(item)});
                    Console::logRaw(line);
                    LogMessageSender::sendLogMessageWithPriority(line, LogPriority::Error);
                    box.setHasError(true);
                }
            }
            // Set even when no item gave a result: unlike a single text, a list payload then
            // yields an object holding an empty list.
            n->setBoxDataObject(QVariant(results));
            output.append(BoxDataObj::toVariant(n));
        } else {
            // The new object is not appended here, so an unknown payload adds nothing to the
            // output.
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral("BoxProcessorObject:doSubprocessUnixCmd:ERROR:UNKNOWN "
                                           "dataElement class:%@"),
                            {ValueDescription::className(payload)}),
                LogPriority::Error);
            box.setHasError(true);
        }
    }
    return output;
}
