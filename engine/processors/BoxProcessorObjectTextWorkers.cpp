/*
 * Runs the box's text operations over its value array. doSubprocessUsingTPOnDataObjs reduces each
 * input's payload to strings and sends them through doSubprocessUsingTPOnDataObjsSubprocessor,
 * which counts the call and lets textStep pick the operation by subtype. On that path an invalid
 * QVariant means "nothing": such strings are left out of their list, and an input whose whole
 * result is invalid is dropped. Wrapping and split/join do not use that path; they keep one output
 * object per input data object, if need be without a payload. All three build a new list and store
 * it with setValueArray at the end.
 */
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"

#include <QStringDecoder>

#include <sched.h>

#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/EventPump.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/markup/TagMan.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/xml/XMLMan.h"
#include "toolkit/scripting/NSObjectClassTests.h"

namespace {

using ProcessorWorkerSupport::console;

// Compares the exact type, because QString and QByteArray convert into each other and a test for
// convertibility would take strings for raw data.
bool isBytes(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QByteArray;
}

// Raw bytes as UTF-8 text; a null QString when they are not valid UTF-8.
QString decodeUTF8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the data an error, instead of holding it
    // back for a next chunk that will not come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so the result must be a QString and not auto,
    // and hasError only means something after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    // Null is kept for failure, so valid empty input has to come back as an empty string that is
    // not null.
    return text.isNull() ? QStringLiteral("") : text;
}

// A list of matches as the text family hands it on: none is nothing, one is that string,
// several stay a list.
QVariant matchesResult(const QVariantList& matches)
{
    // An empty list would be a valid QVariant and be handed on; the invalid one makes the caller
    // drop the item.
    if (matches.isEmpty())
        return {};
    if (matches.size() == 1)
        return matches.first();
    return matches;
}

// The operation on every string at any depth; strings giving nothing are left out, other
// objects pass through.
QVariantList mapStringsDeep(const QVariantList& list,
                            const std::function<QVariant(const QString&)>& operation)
{
    // Lists keep their nesting, even when they end up empty. If the operation gives nothing for
    // "b", the list "a", ("b", 5) becomes the result for "a" followed by a list holding just 5.
    QVariantList out;
    for (const QVariant& element : list) {
        if (isString(element)) {
            QVariant result = operation(element.toString());
            if (result.isValid())
                out << result;
        } else if (isArray(element)) {
            // The QVariant wrapper keeps the inner list as one element. Without it, << would
            // append the inner elements one by one and flatten the nesting.
            out << QVariant(mapStringsDeep(element.toList(), operation));
        } else {
            out << element;
        }
    }
    return out;
}

// For lists known to hold strings, or the cells of a row: each element is read with toString,
// without a type check. Elements giving nothing close up, so if the second of three cells yields
// nothing, the third moves into its place.
QVariantList mapStrings(const QVariantList& strings,
                        const std::function<QVariant(const QString&)>& operation)
{
    QVariantList out;
    for (const QVariant& element : strings) {
        QVariant result = operation(element.toString());
        if (result.isValid())
            out << result;
    }
    return out;
}

// Starts without a payload but with the source URL of the input. A caller that sets no payload
// therefore passes on an object that says where it came from and holds no data.
std::shared_ptr<BoxDataObj> newProcessorObject(const std::shared_ptr<BoxDataObj>& from)
{
    return BoxDataObj::initWithDataOfTypeFromSourceURL(QVariant(), BoxDataObj::KindProcessor,
                                                       from->boxSourceURL());
}

} // namespace

// Tells two kinds of empty answer apart. usable is false only if the payload is neither string nor
// list, which the caller treats as an error; an invalid result with usable true means the
// operation found nothing. A list payload always gives a valid list, even an empty one, so its
// object is not dropped.
QVariant BoxProcessorObject::applyTextOperationToPayload(const QVariant& payload, bool& usable)
{
    usable = true;
    auto operation = [this](const QString& text) {
        return doSubprocessUsingTPOnDataObjsSubprocessor(text);
    };
    if (isString(payload))
        return operation(payload.toString());
    if (isArray(payload)) {
        const QVariantList list = payload.toList();
        const ArrayMan shapes(list);
        if (shapes.arrayContainsOnlyStrings())
            return mapStrings(list, operation);
        if (shapes.arrayIs2D()) {
            // Only stripping with blank lines removed drops a row left without cells, so the rows
            // ("a"), ("") come out as just ("a"). For other operations the empty row stays and the
            // number of rows is unchanged.
            const bool dropEmptyRows = subtype() == WCKProcessorTypeKeyStrip && stripBlankLines();
            QVariantList rows;
            for (const QVariant& row : list) {
                const QVariantList cells = mapStrings(row.toList(), operation);
                if (cells.isEmpty() && dropEmptyRows)
                    continue;
                rows << QVariant(cells);
            }
            return rows;
        }
        // Mixed or deeper lists end up here, the one case in which elements that are not strings
        // pass through untouched.
        return mapStringsDeep(list, operation);
    }
    usable = false;
    return {};
}

// Turns each input object into at most one output object, in input order. A bad input sets
// hasError and is skipped while the rest are still processed, so a box can show an error and hand
// on results as well.
void BoxProcessorObject::doSubprocessUsingTPOnDataObjs()
{
    // Logged but not marked with hasError, unlike the same case in split/join. The value array
    // stays empty.
    if (valueArray().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor Object (%@):Subprocess:ERROR:No data in input."),
                        {title()}),
            5);
        return;
    }
    // The input stays untouched: the worker reads a shared copy and builds a new list.
    const QVariantList input = valueArray();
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
                5);
            setHasError(true);
            continue;
        }
        // Two levels of absence meet here. An empty optional means no result was prepared and the
        // work is done below; an optional holding an invalid QVariant means it was prepared and
        // gave nothing, so it must not be computed again.
        std::optional<QVariant> madeAhead = takeResultMadeAhead(object);
        const QVariant payload = madeAhead ? QVariant() : object->boxDataObject();
        QVariant result;
        if (madeAhead) {
            // Counted although textStep does not run here, so that the total logged at the end of
            // the run and the regular pumping of events also cover inputs prepared beforehand.
            countSubprocessorCall();
            result = std::move(*madeAhead);
        } else if (isBytes(payload)) {
            const QString text = ProcessorWorkerSupport::decodeUTF8OrASCII(payload.toByteArray());
            if (text.isNull()) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):ERROR:Wasn't able to create either UTF8 "
                                    "or ASCII text string out of data object (%@) from URL %@"),
                                {title(), payload, object->boxSourceURL()}),
                    5);
                setHasError(true);
            } else {
                result = doSubprocessUsingTPOnDataObjsSubprocessor(text);
            }
        } else if (!payload.isValid()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor Object (%@):Subtype (%@):No Data from %@ (was there a "
                                "cancellation or error upstream?)"),
                            {title(), subtype(), object->boxSourceURL()}),
                5);
            setHasError(true);
        } else {
            bool usable = true;
            result = applyTextOperationToPayload(payload, usable);
            if (!usable) {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral(
                            "Processor Object (%@):Subprocessor:ERROR:Unknown kind of data "
                            "from URL [%@] in data object:%@"),
                        {title(), object->boxSourceURL(), QString::fromLatin1(payload.typeName())}),
                    5);
                setHasError(true);
            }
        }
        // Reached both after the errors above and when an operation simply matched nothing. The
        // second case gets this low-priority message but leaves hasError alone.
        if (!result.isValid()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor Object (%@):Subprocessor:WARNING:Some data was unusable "
                                "and ignored."),
                            {title()}),
                0);
            continue;
        }
        // A new object is made because the input object may be shared with the upstream box and
        // must keep its own payload.
        std::shared_ptr<BoxDataObj> made = newProcessorObject(object);
        made->setBoxDataObject(result);
        output << BoxDataObj::toVariant(made);
    }
    // Prepared results belong to the inputs of this run. Those that no input claimed are thrown
    // away so that they cannot be taken up by a later one.
    m_madeAhead.clear();
    setValueArray(output);
}

// The counted way into textStep, taken once per string: a payload of 10 rows with 3 cells each
// makes 30 calls. textStep itself neither counts nor pumps events, so calling it directly leaves
// the count as it is.
QVariant BoxProcessorObject::doSubprocessUsingTPOnDataObjsSubprocessor(const QString& text)
{
    countSubprocessorCall();
    return textStep(text);
}

void BoxProcessorObject::countSubprocessorCall()
{
    // The test comes before the increment, so events are pumped on the first call of a run, when
    // the count is 0, and then at 25, 50 and so on. doneProcessing sets the count back to 0. Code
    // run by the event may change the box, so callers must work from their own copy of the input.
    if (appCountSubprocessorCalls() % 25 == 0)
        pumpOnePendingEvent();
    // Gives up the rest of the time slice on each call, so that a long run leaves room for other
    // threads.
    sched_yield();
    setAppCountSubprocessorCalls(appCountSubprocessorCalls() + 1);
}

// Applies the operation named by the box's subtype to one text. The answer is a string, a list
// when there are several matches, or an invalid QVariant when the text is to be left out. Settings
// are read from the box on each call, so an edit made while events are pumped can take effect from
// the next text on.
QVariant BoxProcessorObject::textStep(const QString& text)
{
    TextProcessor tp;
    // Shares the characters with text until the first change, so an operation that alters nothing
    // makes no copy.
    QString working = text;
    const QString kind = subtype();

    if (kind == WCKProcessorTypeKeyFindReplace) {
        // An empty find text matches nothing, so the text passes on as it is.
        if (findString().isEmpty())
            return working;
        if (!findReplaceShouldUseRegex()) {
            tp.doFindAndReplaceAllWithStringInStringInPlace(findString(), replaceString(), working);
            return working;
        }
        // The two fixed arguments answer to the last two parts of the function's name; no setting
        // of the box reaches them.
        const QString replaced = TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
            findString(), replaceString(), working, true, true);
        // An item in which nothing matched passes on unchanged rather than being dropped.
        return replaced.isNull() ? QVariant(working) : QVariant(replaced);
    }
    if (kind == WCKProcessorTypeKeyStrip) {
        doSubprocessStripTextInPlaceUsingTP(working, tp);
        // A text stripped down to nothing is dropped only when blank lines are to go. Otherwise it
        // stays as an empty string that is not null, which keeps its place in a list or row.
        if (working.isEmpty() && stripBlankLines())
            return {};
        return working.isNull() ? QStringLiteral("") : working;
    }
    if (kind == WCKProcessorTypeKeyTextBetween) {
        if (working.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor (%@):WARNING:There was no source data on which to "
                                   "perform %@."),
                    {title(), kind}),
                1);
            return {};
        }
        // An empty start text matches nothing.
        const QVariantList matches = startString().isEmpty()
            ? QVariantList()
            : tp.doGetArrayOfTextBetweenStringsStartStringEndStringIgnoringCaseIncludeStartIncludeEnd(
                working, startString(), endString(), textbtwnIgnoreCase(), textbtwnIncludeStart(),
                textbtwnIncludeEnd());
        // Also reached when the start text is empty, as that case was given an empty match list
        // above. The text is dropped without setting hasError.
        if (matches.isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor (%@):WARNING:An input failed to match any text between "
                                "in %d characters of source data."),
                            {title(), int(working.size())}),
                1);
            return {};
        }
        return matchesResult(matches);
    }
    if (kind == WCKProcessorTypeKeyTextNear) {
        if (textNearSearchString().isEmpty())
            return {};
        // The distance is raised to at least 0 before it becomes unsigned: -1 would otherwise turn
        // into 4294967295 and reach across the whole text.
        const auto pieces = tp.textNearInStringWithinPositionedIgnoringCaseAllowingOverlap(
            textNearSearchString(), working, uint(qMax(0, textNearWithinBytes())),
            textNearPositionMethod(), textNearIgnoreCase(), textNearAllowOverlap());
        return pieces ? matchesResult(*pieces) : QVariant();
    }
    if (kind == WCKProcessorTypeKeyRegex) {
        const auto matches = tp.doRegexOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
            working, regexString(), regexExtended(), regexIgnoreCase(), regexUseNewlines());
        // No value means that the search itself failed, and lastError tells why. A pattern that
        // ran but matched nothing gives an empty list instead, which matchesResult turns into
        // "nothing" without a message.
        if (!matches) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object (%@):REGEX:nil result, Got ERROR from Text "
                                   "Processor:%@"),
                    {title(), tp.lastError()}),
                5);
            return {};
        }
        return matchesResult(*matches);
    }
    if (kind == WCKProcessorTypeKeyUnifyLinefeeds) {
        // Without a target there is nothing to convert to, and the text is dropped rather than
        // passed on unchanged.
        if (unifyLFSetting().isEmpty()) {
            console("doSubprocessUsingTPOnDataObjsSubprocessor", "ERROR",
                    QStringLiteral("unifyLFSetting NOT SET, returning nil"));
            return {};
        }
        const QString unified = TextProcessor::unifyLinefeedsTo(text, unifyLFSetting());
        return unified.isNull() ? QVariant() : QVariant(unified);
    }
    if (kind == WCKProcessorTypeKeyExcerpt) {
        // The settings count characters from 1 and the function from 0: 1 to 10 is passed as 0 and
        // 9. The message below shows the settings as the user entered them.
        const QString excerpt =
            TextProcessor::excerptStartingAtEndingAt(text, excerptStart() - 1, excerptEnd() - 1);
        if (excerpt.isNull()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor Object (%@):Excerpt:Check for Range Error:Asked for %d "
                                "to %d of %d total."),
                            {title(), excerptStart(), excerptEnd(), int(text.size())}),
                4);
            return {};
        }
        return excerpt;
    }
    if (kind == QUILProcessorTypeKeyHTMLEntities) {
        QString converted;
        if (htmlEntitiesToFromSetting() == HTMLEntitiesEncode) {
            converted = TagMan::encodeHTML(text);
        } else if (htmlEntitiesToFromSetting() == HTMLEntitiesDecode) {
            converted = TagMan::decodeHTMLEntities(text);
        } else {
            // A setting that names neither direction drops the text instead of letting it through
            // unconverted.
            console("doSubprocessUsingTPOnDataObjsSubprocessor", "ERROR",
                    cocoaFormat(QStringLiteral("Unknown htmlEntitiesToFromSetting:%d"),
                                {htmlEntitiesToFromSetting()}));
            return {};
        }
        return converted.isNull() ? QVariant() : QVariant(converted);
    }
    if (kind == WCKProcessorTypeKeySummarize) {
        // Allows 24 characters per sentence. For 3 sentences the estimate is 72, so a text of 72
        // characters is returned whole and one of 73 is summarized. Widening to qint64 before the
        // multiplication keeps a large sentence count from overflowing int.
        const qint64 estimate = qint64(summarizeNumSentences()) * 24;
        if (text.size() <= estimate) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor Object (%@):Summarize:Input was shorter (%d chars) than "
                                "requested number of sentences (est. %d chars), not "
                                "summarizing."),
                            {title(), int(text.size()), estimate}),
                2);
            return text;
        }
        const QString summary =
            TextProcessor::summarizeIntoSentences(text, summarizeNumSentences());
        return summary.isNull() ? QVariant() : QVariant(summary);
    }
    if (kind == QUILProcessorTypeKeyXpath) {
        // Both sizes go into the message, so that the log shows which of the two was empty.
        if (text.isEmpty() || xpathCommandString().isEmpty()) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object (%@):String to process or XPath command was "
                                   "empty. (%d / %d)"),
                    {title(), int(text.size()), int(xpathCommandString().size())}),
                5);
            return {};
        }
        const auto values = XMLMan::arrayFromStringUsingXpathStringMethodTidyXMLTidyHTML(
            text, xpathCommandString(), xpathCommandStringMethod(), xpathTidyXML(),
            xpathTidyHTML());
        if (!values) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "Processor Object (%@):Nil result for XPath command \"%@\" on %d "
                                "characters of input data."),
                            {title(), xpathCommandString(), int(text.size())}),
                5);
            return {};
        }
        // A single value is handed on by itself, as in matchesResult. An empty list differs: it is
        // returned as a valid value here, so the input keeps an object in the output.
        if (values->size() == 1)
            return values->first();
        return *values;
    }
    // Only subtypes without a branch above get here, so a new text operation needs its own branch
    // or all its texts are dropped.
    console("doSubprocessUsingTPOnDataObjsSubprocessor", "ERROR",
            cocoaFormat(QStringLiteral("Unsupported subtype in Subprocessor:%@"), {kind}));
    return {};
}

// Puts the start and end texts around each string, however the strings are arranged in the
// payload. Problems are only logged; hasError is not set here, and calls are not counted.
void BoxProcessorObject::doSubprocessWrapUsingDataObjs()
{
    if (valueArray().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (wrap):WARNING:There was no input to process."),
                {}),
            5);
        return;
    }
    // Converted once before the loop, since the same two texts go around every string.
    const QString start = TextProcessor::convertToControlChars(wrapStart());
    const QString end = TextProcessor::convertToControlChars(wrapEnd());
    auto wrap = [&](const QString& text) { return start + text + end; };
    const QVariantList input = valueArray();
    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> object = BoxDataObj::fromVariant(element);
        if (!object) {
            console(
                "doSubprocessWrapUsingDataObjs", "ERROR",
                cocoaFormat(QStringLiteral("Can only process BoxDataObjs in valueArray, not: %@"),
                            {QString::fromLatin1(element.typeName())}));
            continue;
        }
        std::shared_ptr<BoxDataObj> made = newProcessorObject(object);
        const QVariant payload = object->boxDataObject();
        if (isString(payload)) {
            made->setBoxDataObject(wrap(payload.toString()));
        } else if (isBytes(payload)) {
            // Read as the text family reads raw data, so a Latin-1 page is wrapped too.
            made->setBoxDataObject(
                wrap(ProcessorWorkerSupport::decodeUTF8OrASCII(payload.toByteArray())));
        } else if (isArray(payload)) {
            const QVariantList list = payload.toList();
            const ArrayMan shapes(list);
            QVariantList wrapped;
            // Each string is wrapped by itself, not the list as a whole: with "(" and ")", the
            // list "a", "b" becomes "(a)", "(b)". The same holds for each cell of a row below.
            if (shapes.arrayContainsOnlyStrings()) {
                for (const QVariant& s : list)
                    wrapped << wrap(s.toString());
            } else if (shapes.arrayIs2D()) {
                for (const QVariant& row : list) {
                    QVariantList cells;
                    for (const QVariant& cell : row.toList())
                        cells << wrap(cell.toString());
                    wrapped << QVariant(cells);
                }
            } else {
                // The scan only chooses the message to log. Either way nothing is wrapped and the
                // object goes on with an empty list.
                const bool onlyDataObjects =
                    std::all_of(list.begin(), list.end(), [](const QVariant& v) {
                        return BoxDataObj::fromVariant(v) != nullptr;
                    });
                if (onlyDataObjects)
                    console("doSubprocessWrapUsingDataObjs", "DEBUG",
                            QStringLiteral("Array of BoxDataObjs in BoxDataObj in valueArray "
                                           "(how'd this get here?)"));
                else
                    console("doSubprocessWrapUsingDataObjs", "ERROR",
                            QStringLiteral("Unknown type of array"));
            }
            made->setBoxDataObject(wrapped);
        } else {
            // The new object still goes into the output, with its source URL but no payload.
            console("doSubprocessWrapUsingDataObjs", "ERROR",
                    cocoaFormat(QStringLiteral("Unknown type of data in BoxDataObj:class:%@"),
                                {QString::fromLatin1(payload.typeName())}));
        }
        output << BoxDataObj::toVariant(made);
    }
    setValueArray(output);
}

// Splitting adds one level to a payload and joining takes one away, so a box that joins can undo
// one that splits with the same delimiter. Single texts cannot be joined and pass through as they
// are.
void BoxProcessorObject::doSubprocessSplitJoinUsingDataObjs()
{
    if (valueArray().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor Object (%@):WARNING:No values to process."),
                        {title()}),
            5);
        setHasError(true);
        return;
    }
    // Without a delimiter the inputs pass on untouched and no error is set. Splitting on an empty
    // string would cut between all characters.
    if (splitJoinString().isEmpty())
        return;
    const QString delimiter = TextProcessor::convertToControlChars(splitJoinString());
    // Any setting other than SplitJoinSplit joins.
    const bool split = splitJoinSetting() == SplitJoinSplit;
    auto splitText = [&](const QString& text) {
        QVariantList pieces;
        // Empty pieces are kept so that columns hold their position and a later join restores the
        // text: "a,,b" split at "," gives "a", "", "b". An empty text gives one empty piece.
        for (const QString& piece : text.split(delimiter, Qt::KeepEmptyParts))
            pieces << piece;
        return pieces;
    };
    auto joinStrings = [&](const QVariantList& strings) {
        QStringList texts;
        for (const QVariant& s : strings)
            texts << s.toString();
        return texts.join(delimiter);
    };
    const QVariantList input = valueArray();
    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> object = BoxDataObj::fromVariant(element);
        if (!object) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(QStringLiteral(
                                "BoxProcessorObject:doSubprocessSplitJoinUsingDataObjs:ERROR:Can "
                                "only process BoxDataObjs in valueArray, not: %@"),
                            {QString::fromLatin1(element.typeName())}),
                5);
            setHasError(true);
            continue;
        }
        std::shared_ptr<BoxDataObj> made = newProcessorObject(object);
        const QVariant payload = object->boxDataObject();
        if (isBytes(payload)) {
            if (split) {
                // Strict UTF-8 here, without the fallback the other operations use. If decoding
                // fails, the object goes on without a payload, which a text operation downstream
                // reports as absent data.
                const QString text = decodeUTF8(payload.toByteArray());
                made->setBoxDataObject(text.isNull() ? QVariant() : QVariant(splitText(text)));
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):SplitJoin:Warning, source was raw data "
                                    "converted to string, can't join string with self, passing "
                                    "along unmodified raw data."),
                                {title()}),
                    1);
                made->setBoxDataObject(payload);
            }
        } else if (isString(payload)) {
            if (split) {
                made->setBoxDataObject(splitText(payload.toString()));
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):SplitJoin:Warning, source was string, "
                                    "can't join string with self, passing along unmodified "
                                    "string."),
                                {title()}),
                    1);
                made->setBoxDataObject(payload);
            }
        } else if (isArray(payload)) {
            const QVariantList list = payload.toList();
            const ArrayMan shapes(list);
            // With "," as the delimiter, splitting the list "a,b", "c" gives the rows ("a", "b")
            // and ("c"), while joining it gives the single string "a,b,c".
            if (shapes.arrayContainsOnlyStrings()) {
                if (split) {
                    QVariantList rows;
                    for (const QVariant& s : list)
                        rows << QVariant(splitText(s.toString()));
                    made->setBoxDataObject(rows);
                } else {
                    made->setBoxDataObject(joinStrings(list));
                }
            } else if (shapes.arrayIs2D()) {
                QVariantList joined;
                if (!split) {
                    // Each row becomes one string, so the rows ("a", "b") and ("c") turn into the
                    // flat list "a,b", "c".
                    for (const QVariant& row : list)
                        joined << joinStrings(row.toList());
                }
                made->setBoxDataObject(joined);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Processor Object \"%@\":Split/Join:ERROR:Array too deep or "
                                       "mixed dimensions."),
                        {title()}),
                    5);
                // The error does not stop the loop; this object goes on without a payload and the
                // remaining inputs are still handled.
                setHasError(true);
            }
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object \"%@\":Split Join:ERROR:UNKNOWN Kind of data "
                                   "(%@) in BoxDataObj from URL:%@"),
                    {title(), QString::fromLatin1(payload.typeName()), object->boxSourceURL()}),
                5);
            setHasError(true);
        }
        // Runs after the error branches too, so the output holds one object for each data object
        // of the input, in the same order. Only elements that are no data objects are left out.
        output << BoxDataObj::toVariant(made);
    }
    setValueArray(output);
}
