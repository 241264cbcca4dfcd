/*
 * Tests texts against the box's match string and passes, blocks or replaces those for which the
 * test holds. process unwraps each data object, runs its text, bytes or array strings through
 * testText and wraps what is left in a new object. Both methods rest on one convention: a null
 * QString means the text is dropped, an empty one that is not null is a result to keep. Code on
 * this path must not turn one into the other.
 */
#include "engine/processors/workers/ConditionalWorker.h"

#include "engine/processors/BoxProcessorObject.h"

#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

using namespace ProcessorWorkerSupport;

namespace {

// The box holds the test as a plain number that is compared with these values, and isLiteralTest
// relies on the four literal tests standing together at 0 to 3. A new test has to go after them or
// that range changes its meaning.
enum MatchType { Equals = 0, NotEquals, Contains, NotContains, RegexMatches, RegexMatchesNowhere };
enum ActionType { Pass = 0, Block, Replace };

bool isLiteralTest(int matchType)
{
    return matchType >= Equals && matchType <= NotContains;
}

} // namespace

QString ConditionalWorker::testText(const BoxProcessorObject& box, const QString& text)
{
    // Comes before the look at the match string, so an empty text is kept even when the match
    // string is empty too. A null text also ends here and stays null, which process takes as
    // dropped.
    if (text.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Processor Object (%@):Conditional Subprocessor:Input was nil or "
                               "zero-length, returning untouched."),
                {box.title()}),
            LogPriority::Verbose);
        return text;
    }
    // With no match string each non-empty text is dropped, whichever test and action are set.
    if (box.conditionalMatchString().isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(
                QStringLiteral("Conditional Processor test string was empty. If you're trying to "
                               "filter empty results, use the opposite approach, filter/pass only "
                               "those with data using the regex match \".+\""),
                {}),
            LogPriority::Quiet);
        return QString();
    }
    const QString match = TextProcessor::convertToControlChars(box.conditionalMatchString());
    QString replacement = TextProcessor::convertToControlChars(box.conditionalReplaceText());
    // A null replacement would read as a dropped text in the Replace case.
    if (replacement.isNull())
        replacement = emptyText();
    const bool ignoreCase = box.conditionalIgnoreCase();
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int matchType = box.conditionalMatchType();

    bool holds = false;
    QString matchedPart;
    switch (matchType) {
    case Equals:
    case NotEquals:
        // Comparing the outcome with the wanted kind serves both tests: "a" against "b" gives
        // false on the left, which fails Equals (false == true) and satisfies NotEquals (false ==
        // false). The cases below use the same form.
        holds = (QString::compare(text, match, cs) == 0) == (matchType == Equals);
        break;
    case Contains:
    case NotContains: {
        const qsizetype at = text.indexOf(match, 0, cs);
        holds = (at >= 0) == (matchType == Contains);
        // Cut from the text, not copied from match, so the input's own case survives: "error"
        // found in "An Error" while ignoring case gives "Error".
        if (at >= 0)
            matchedPart = text.mid(at, match.size());
        break;
    }
    case RegexMatches:
    case RegexMatchesNowhere: {
        const std::optional<QVariantList> matches =
            TextProcessor::doRegexFactoryOnUsingPatternUsingExtendedRegexIgnoringCaseUsingNewlines(
                text, match, true, ignoreCase, true);
        // No list at all counts as no match, so RegexMatchesNowhere holds in that case.
        const bool found = matches && !matches->isEmpty();
        holds = found == (matchType == RegexMatches);
        if (found)
            matchedPart = matches->first().toString();
        break;
    }
    // A number outside the enum leaves holds false, and the text is dropped.
    default: break;
    }
    if (!holds)
        return QString();

    const bool wholeText = box.conditionalThenActionScope() == ConditionalScopeWholeText;
    switch (box.conditionalThenActionType()) {
    case Pass:
        if (wholeText)
            return text;
        // The other tests leave matchedPart null, and returning that would drop a text that was
        // meant to pass.
        if (matchType == Contains || matchType == RegexMatches)
            return matchedPart;
        Console::log(
            "BoxProcessorObject", "doSubprocessConditionalSubprocessor", Console::Warning,
            cocoaFormat(QStringLiteral("Doesn't make sense to pass just the matched portion of a "
                                       "doesn't comparison, returning the whole input"),
                        {}));
        return text;
    case Block: {
        if (wholeText)
            return box.conditionalShouldPassEmpty() ? emptyText() : QString();
        QString blocked;
        if (isLiteralTest(matchType)) {
            // A literal test blocks its text literally, never as a pattern.
            if (text.contains(match, cs)) {
                blocked = text;
                // Takes out every occurrence: "b" removed from "abcb" leaves "ac". If nothing is
                // left, the result must still not be null, since the text was cut and not dropped.
                blocked.remove(match, cs);
                if (blocked.isNull())
                    blocked = emptyText();
            }
        } else {
            blocked = TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlinesReplaceInput(
                match, emptyText(), text, ignoreCase, false, false);
        }
        // Also reached when a literal test held although the match string is not in the text, as
        // with NotContains: there is nothing to cut, and the text is dropped.
        if (blocked.isNull())
            Console::log("BoxProcessorObject",
                         "doSubprocessConditionalSubprocessor:conditionalThenActionTypeBlock",
                         Console::Error,
                         cocoaFormat(QStringLiteral("blocked regex string was nil"), {}));
        return blocked;
    }
    case Replace:
        // For the other tests the replacement takes the place of the whole text, whatever the
        // scope: Contains "b" on "abc" with "x" gives "x". With RegexMatches the scope goes to the
        // regex helper as its last argument.
        if (matchType != RegexMatches)
            return replacement;
        return TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlinesReplaceInput(
            match, replacement, text, ignoreCase, false, wholeText);
    default: return QString();
    }
}

QVariantList ConditionalWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty())
        return input;

    auto testAll = [&box](const QVariantList& texts) {
        QVariantList passed;
        for (const QVariant& item : texts) {
            const QString result = testText(box, item.toString());
            // Dropped texts leave no gap, so the list gets shorter and later items move up.
            if (!result.isNull())
                passed.append(result);
        }
        return passed;
    };

    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d =
            dataObjectOrReport(element, "doSubprocessConditional",
                               QStringLiteral("Can only "
                                              "process BoxDataObjs in valueArray, not: %@"));
        if (!d)
            continue;
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        const QVariant payload = d->boxDataObject();

        if (isRawBytes(payload)) {
            const QString result =
                testText(box, TextProcessor::unicodeFromData(payload.toByteArray()));
            if (result.isNull()) {
                Console::log("Processor Object", "Conditional Subprocess",
                             cocoaFormat(QStringLiteral("conditional subprocessor returned nil "
                                                        "from NSData processString source"),
                                         {}));
                continue;
            }
            n->setBoxDataObject(result);
        } else if (isString(payload)) {
            const QString result = testText(box, payload.toString());
            if (result.isNull())
                continue;
            n->setBoxDataObject(result);
        } else if (isArray(payload)) {
            const ArrayMan shape(payload);
            QVariantList results;
            if (shape.arrayContainsOnlyStrings()) {
                results = testAll(shape.amArray());
            } else if (shape.arrayIs2D()) {
                // Each row keeps its place even when none of its strings pass: [[a, b], [c]]
                // tested with Equals "a" and Pass gives [[a], []].
                for (const QVariant& row : shape.amArray())
                    results.append(QVariant(testAll(row.toList())));
            } else {
                Console::log("BoxProcessorObject", "doSubprocessCondtional",
                             cocoaFormat(QStringLiteral("NSArray in value array is not 2D nor does "
                                                        "it contain only strings:%@ (UNHANDLED)"),
                                         {payload}));
            }
            // Unlike a single text, an array yields an object even when nothing passed or its
            // shape was not handled; it then holds an empty list.
            n->setBoxDataObject(QVariant(results));
        } else if (!payload.isValid()) {
            continue;
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Conditional Processor encountered unknown kind of element in "
                                   "incoming data:%@"),
                    {ValueDescription::className(payload)}),
                LogPriority::Quiet);
            continue;
        }
        output.append(BoxDataObj::toVariant(n));
    }
    return output;
}
