/*
 * Cuts a range out of each input by the box's excerptStart and excerptEnd: characters of texts, or
 * elements, rows or columns of arrays. excerpt chooses by the excerpt type; texts go through the
 * TextWorker base with ExcerptOfTextWorker as the transform, arrays through a loop with separate
 * rules for string lists, two-dimensional and mixed arrays. Many ranges that do not fit are
 * reported and cost only the element concerned. checkedSlice throws instead, and process then
 * returns the untouched input in place of whatever was built so far.
 */
#include "engine/processors/workers/ExcerptWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorException.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "engine/processors/workers/TextWorker.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

using namespace ProcessorWorkerSupport;

namespace {

// An excerpt of text: characters start to end of every piece of text, counted from 1.
class ExcerptOfTextWorker : public TextWorker
{
protected:
    QVariant transform(BoxProcessorObject& box, const QString& text) const override
    {
        // Positions are only shifted by one: 1 to 3 goes in as 0 and 2. The rules of
        // zeroBasedStart and zeroBasedEnd are not applied here, so a 0 is handed over as -1.
        const QString excerpt = TextProcessor::excerptStartingAtEndingAt(
            text, box.excerptStart() - 1, box.excerptEnd() - 1);
        if (excerpt.isNull()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor Object (%@):Excerpt:Check for Range Error:Asked for %d "
                                "to %d of %d total."),
                            {box.title(), box.excerptStart(), box.excerptEnd(), int(text.size())}),
                LogPriority::Quiet);
            // An invalid value means the step gives nothing for this text.
            return {};
        }
        return excerpt;
    }
};

// Positions counted from 1 become zero-based indexes into n elements; 0 means the first
// (start) or the last (end) element, a negative value counts back from the end.
qsizetype zeroBasedStart(int start, qsizetype n)
{
    // With n = 5, start 2 gives 1, 0 gives 0 and -2 gives 3. The result is not clamped: -7 gives
    // -2 and 9 gives 8, so callers must check both sides.
    return start > 0 ? qsizetype(start) - 1 : (start == 0 ? 0 : n + start);
}

// Gives the index of the last element taken, not the one after it: with n = 5, end 3 gives 2,
// while 0 and -1 both give 4. Like the start it can fall outside the list, and for n = 0 an end of
// 0 gives -1.
qsizetype zeroBasedEnd(int end, qsizetype n)
{
    return end > 0 ? qsizetype(end) - 1 : (end == 0 ? n - 1 : n + end);
}

// Writes a range for the messages as location and length, not as first and last: {3, 2} stands for
// the elements at 3 and 4.
QString rangeText(qsizetype location, qsizetype length)
{
    return cocoaFormat(QStringLiteral("{%d, %d}"), {qint64(location), qint64(length)});
}

// Elements first..last of a list. A range that cannot be cut gives up on the whole excerpt:
// the dispatch catches the exception, and no element outside the list is ever read.
QVariantList checkedSlice(const QVariantList& list, qsizetype first, qsizetype last)
{
    // Both ends count, hence the + 1. A length of 0 is allowed and gives an empty list, as with
    // first 2 and last 1; first 3 and last 1 gives -1 and throws. In a list of 5, first 3 and last
    // 5 gives length 3, and 3 + 3 > 5 throws as well.
    const qsizetype length = last - first + 1;
    if (first < 0 || length < 0 || first + length > list.size())
        throw ProcessorException(
            QStringLiteral("NSRangeException"),
            cocoaFormat(QStringLiteral("range {%d, %d} beyond bounds [0 .. %d]"),
                        {qint64(first), qint64(length), qint64(list.size()) - 1}));
    return list.mid(first, length);
}

} // namespace

// Can throw ProcessorException through checkedSlice, so it is meant to be called through process,
// which catches it. It builds a new list and new objects and leaves the input's list as it was,
// which lets process fall back on that input.
QVariantList ExcerptWorker::excerpt(BoxProcessorObject& box, const QVariantList& input) const
{
    if (box.excerptType() == ExcerptOfText) {
        return ExcerptOfTextWorker().process(box, input);
    }
    if (box.excerptType() != ExcerptOfArray) {
        Console::log("BoxProcessorObject", "doSubprocessExcerpt", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown Excerpt Type:%d (UNHANDLED)"),
                                 {box.excerptType()}));
        return input;
    }

    // Only the array excerpt gets this far, so an empty input is reported and flagged here for
    // arrays alone; the text excerpt has already returned.
    if (input.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):Excerpt:No items in input, can't excerpt "
                               "from empty data."),
                {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return input;
    }

    const int start = box.excerptStart();
    const int end = box.excerptEnd();
    const qint64 total = input.size();
    QVariantList output;
    qint64 counter = 0;
    for (const QVariant& element : input) {
        // Counts from 1 and before any continue, so that the messages name the element's true
        // place in the input.
        ++counter;
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        if (!d) {
            Console::log("BoxProcessorObject", "doSubprocessExcerpt", Console::Debug,
                         cocoaFormat(QStringLiteral("ARRAY:vaElement %d of %d is %@ (UNHANDLED)"),
                                     {counter, total, ValueDescription::className(element)}));
            // An element that is not a data object is left out of the output, whereas data objects
            // with a payload other than an array are passed along below.
            continue;
        }
        const QVariant payload = d->boxDataObject();
        if (isString(payload)) {
            Console::log("BoxProcessorObject", "doSubprocessExcerpt", Console::Debug,
                         cocoaFormat(QStringLiteral("ARRAY:vaElement %d of %d contains STRING "
                                                    "(UNHANDLED - Passing String Along)"),
                                     {counter, total}));
            // The element itself is handed on, not a new object, so its payload and source URL
            // stay as they are.
            output.append(element);
            continue;
        }
        if (!isArray(payload)) {
            Console::log(
                "BoxProcessorObject", "doSubprocessExcerpt", Console::Debug,
                cocoaFormat(
                    QStringLiteral(
                        "ARRAY:vaElement %d of %d contains %@ (UNHANDLED - Passing Object Along)"),
                    {counter, total, ValueDescription::className(payload)}));
            output.append(element);
            continue;
        }

        const ArrayMan shape(payload);
        const QVariantList a = shape.amArray();
        const qsizetype n = a.size();
        // Resolved against the number of elements in the outer array, which for a two-dimensional
        // one is the number of rows. The column branch works out its own bounds for each row.
        const qsizetype s0 = zeroBasedStart(start, n);
        const qsizetype e0 = zeroBasedEnd(end, n);
        QVariantList excerpt;

        if (shape.arrayContainsOnlyStrings()) {
            // A start equal to n gets through when the end lies further on, and is dealt with in
            // the last branch below. Example with n = 5: start 4 and end 2 give 3 and 1, which
            // stops here. Of the branches for arrays, this is the one that also sets the box's
            // error flag.
            if (s0 < 0 || s0 > e0 || s0 > n) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):Excerpt:Array:Specified start was not "
                                    "in range (Requested Start:%d / Requested End:%d / Total "
                                    "Count:%d)"),
                                {box.title(), start, end, qint64(n)}),
                    LogPriority::Quiet);
                box.setHasError(true);
                continue;
            }
            // From here on 0 <= s0 <= e0 holds. An end past the list is cut back instead of
            // refused: start 4 and end 9 of 5 elements give s0 3 and e0 8, so the elements at 3
            // and 4 are kept and the message shows {3, 2}.
            if (e0 <= n - 1) {
                excerpt = a.mid(s0, e0 - s0 + 1);
            } else if (n - s0 > 0) {
                excerpt = a.mid(s0);
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):Excerpt:Array:Specified end was not in "
                                    "range (Requested End:%d / Total Count:%d), truncated to "
                                    "range:%@"),
                                {box.title(), end, qint64(n), rangeText(s0, n - s0)}),
                    LogPriority::Quiet);
            } else {
                // Reached only with s0 equal to n, for example start 6 and end 8 of 5 elements:
                // nothing is left to truncate to.
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):Excerpt:Array:Specified end was not in "
                                    "range (Requested End:%d / Total Count:%d), dropped"),
                                {box.title(), end, qint64(n)}),
                    LogPriority::Error);
                continue;
            }
        } else if (shape.arrayIs2D()) {
            // Checked ahead of the choice between rows and columns, so it applies to both. With 2
            // rows, a start of -3 gives -1 and the element is left out.
            if (s0 < 0) {
                Console::log(
                    "BoxProcessorObject", "doSubprocessExcerpt", Console::Error,
                    cocoaFormat(QStringLiteral("ARRAY:vaElement is 2D Array with %d Rows:RANGE "
                                               "ERROR:zeroBasedStart:%d zeroBasedEnd:%d length:%d "
                                               "(REQUEST START MUST BE > 0)"),
                                {qint64(n), qint64(s0), qint64(e0), qint64(e0 - s0)}));
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Processor Object (%@):Excerpt:Range Error:Two-dimensional "
                                       "array input with %d rows. Request start greater than "
                                       "zero."),
                        {box.title(), qint64(n)}),
                    LogPriority::Error);
                continue;
            }
            if (box.excerptRowsCols() != ExcerptColumns) {
                // Unlike the string list, rows are not truncated: end 4 on 3 rows gives e0 3, and
                // 3 + 1 > 3 leaves the element out.
                if (e0 + 1 > n) {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Processor Object (%@):Excerpt Array:requested start + "
                                           "end beyond array's row count:%d"),
                            {box.title(), qint64(n)}),
                        LogPriority::Quiet);
                    continue;
                }
                // The end is known to fit and s0 is not negative, so this throws only for a start
                // more than one past the end. Start 4 and end 2 give length -1 and abandon the
                // whole excerpt; start 3 and end 2 give an empty list, which the next test
                // reports.
                excerpt = checkedSlice(a, s0, e0);
                if (excerpt.isEmpty()) {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Processor Object (%@):WARNING:Excerpt Array created "
                                           "zero items."),
                            {box.title()}),
                        LogPriority::Quiet);
                    continue;
                }
            } else {
                // Rows may differ in length, so start and end are resolved anew against each row's
                // own size c. A row that cannot supply the range adds nothing, and the result can
                // have fewer entries than the array has rows.
                for (const QVariant& rowValue : a) {
                    const QVariantList row = rowValue.toList();
                    const qsizetype c = row.size();
                    if (c == 0)
                        continue;
                    const qsizetype cs0 = zeroBasedStart(start, c);
                    // x is the index after the last column, so k is a plain difference: c = 5,
                    // start 2 and end 4 give cs0 1, x 4 and k 3.
                    const qsizetype x = end > 0 ? qsizetype(end) : (end == 0 ? c : c + end);
                    // Equal positions always mean one column. For -1 and -1 in a row of 5, cs0 and
                    // x are both 4 and the difference would be 0; with this case the last column
                    // is taken. For 0 and 0 it takes the first column instead of the whole row.
                    const qsizetype k = start == end ? 1 : x - cs0;
                    if (cs0 < 0 || cs0 >= c)
                        continue;
                    // A range running past the row is not shortened: start 2 and end 6 in a row of
                    // 5 give cs0 1 and k 5, and 1 + 5 > 5 skips the row with a console error.
                    if (k <= 0 || cs0 + k > c) {
                        Console::log(
                            cocoaFormat(QStringLiteral("Processor Object (%@)"), {box.title()}),
                            "doSubprocessExcerpt", Console::Error,
                            cocoaFormat(QStringLiteral("COL_METHOD:colSubArrayRange will be out "
                                                       "of bounds:colStart:%d colItems:%d "
                                                       "aRowCount:%d"),
                                        {qint64(cs0), qint64(k), qint64(c)}));
                        continue;
                    }
                    // A single column is added as bare values, so the result is a flat list;
                    // several columns stay together as one list per row.
                    if (k == 1)
                        excerpt.append(row.at(cs0));
                    else
                        excerpt.append(QVariant(row.mid(cs0, k)));
                }
                if (excerpt.isEmpty()) {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Processor Object (%@):Excerpt:Warning:Column array "
                                           "method output contains zero items."),
                            {box.title()}),
                        LogPriority::Verbose);
                    continue;
                }
            }
        } else {
            for (const QVariant& x : a) {
                if (isArray(x)) {
                    const QVariantList sub = x.toList();
                    // s0 and e0 are still those of the outer array. A sub-list that is too short
                    // is only reported and left out, but a negative s0, or one more than one past
                    // e0, makes checkedSlice throw and ends the excerpt for all elements.
                    if (sub.size() >= e0 + 1)
                        excerpt.append(QVariant(checkedSlice(sub, s0, e0)));
                    else
                        LogMessageSender::sendLogMessageWithPriority(
                            cocoaFormat(
                                QStringLiteral("Processor Object (%@):Excerpt:Array:Not enough "
                                               "items in sub element (%d) to satisfy request %@."),
                                {box.title(), qint64(sub.size()), rangeText(s0, e0 - s0 + 1)}),
                            LogPriority::Error);
                } else if (isString(x)) {
                    // A string counts as a row with one column, so only a range of exactly the
                    // first column fits. It is wrapped in a list to match the sliced rows beside
                    // it.
                    if (s0 == 0 && e0 == 0)
                        excerpt.append(QVariant(QVariantList{x}));
                    else
                        LogMessageSender::sendLogMessageWithPriority(
                            cocoaFormat(
                                QStringLiteral("Processor Object (%@):Excerpt:Array:VAZ:Can't "
                                               "currently handle extracting anything but \"Column "
                                               "1\" from a mixed array input string element."),
                                {box.title()}),
                            LogPriority::Error);
                } else {
                    LogMessageSender::sendLogMessageWithPriority(
                        cocoaFormat(
                            QStringLiteral("Processor Object (%@):Excerpt:Unknown item type in "
                                           "mixed array:%@"),
                            {box.title(), ValueDescription::className(x)}),
                        LogPriority::Error);
                }
            }
            // Each entry that failed has had its own message by now, so the element is left out
            // without another.
            if (excerpt.isEmpty())
                continue;
        }

        // The cut goes into a new object that keeps the source URL, and d keeps its full array.
        const std::shared_ptr<BoxDataObj> result = newResultFor(*d);
        result->setBoxDataObject(QVariant(excerpt));
        output.append(BoxDataObj::toVariant(result));
    }
    return output;
}

QVariantList ExcerptWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    // Covers the text excerpt as well, since excerpt runs it inside this call. Only
    // ProcessorException is caught; other exceptions go on to the caller.
    try {
        return excerpt(box, input);
    } catch (const ProcessorException& exception) {
        Console::log(QStringLiteral("BoxProcessorObject"), QStringLiteral("doSubprocessExcerpt"),
                     Console::Error,
                     cocoaFormat(QStringLiteral("Caught Exception in %@:%@"),
                                 {box.title(), exception.description()}));
        Console::log(QStringLiteral("BoxProcessorObject"), QStringLiteral("doSubprocessExcerpt"),
                     Console::Error,
                     cocoaFormat(QStringLiteral("Caught Exception at processor path:%@"),
                                 {box.procPathName()}));
    }
    // Reached only after an exception: the results gathered before it are gone, and the next step
    // gets the full, uncut input.
    return input;
}
