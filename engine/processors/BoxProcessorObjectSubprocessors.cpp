/*
 * Carries out four of the box's operations: tidying one text, merging the inputs into one text,
 * filtering a tag, and transforming with a stylesheet. The strip step edits a text its caller
 * holds. The other three read the box's value array through a shared copy, build new data objects
 * and put them back with setValueArray, so the input list is not edited while it is walked. On an
 * empty value array these three return and leave it as it was. The tag and stylesheet operations
 * yield one object per usable input, while the merge reduces the whole list to a single object.
 */
#include "engine/processors/BoxProcessorObject.h"

#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/text/TextProcessor.h"
#include "toolkit/xml/XMLMan.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

// The strip step, Concatenate, Filter Tag and XSLT. The other subprocessors have a file each
// beside this one.

using namespace ProcessorWorkerSupport;

// The steps run in a fixed order: trim, line breaks, tabs, tags, the chosen character, blank
// lines. The trim is not repeated at the end, so white space that only comes to the edge through a
// later step stays.
void BoxProcessorObject::doSubprocessStripTextInPlaceUsingTP(QString& text, TextProcessor& tp)
{
    // Trimming then stripping tags in one pass: the input is shared with the upstream box, so
    // the first change copies it, and a large page is then written once instead of twice.
    const bool tagsRightAfterTrim = stripTrim() && stripTags() && !stripReturns() && !stripTabs();
    // The single pass equals the separate steps only if nothing has to happen between trimming and
    // tag stripping. With returns or tabs to remove in between, the steps run one by one to keep
    // their order.
    if (tagsRightAfterTrim)
        tp.doTrimAndStripTagsInPlace(text);
    else if (stripTrim())
        TextProcessor::trimStringFrontAndBackInPlace(text, true, true);
    // Removed from the working text itself, as doStripThisUnicharFromThisString removes them
    // from a copy: the text is copied at most once, when it is still shared.
    if (stripReturns()) {
        // Nothing takes the place of a removed line break, so the lines run together: "a", CR, LF,
        // "b" becomes "ab".
        text.remove(QChar(u'\n'));
        text.remove(QChar(u'\r'));
    }
    if (stripTabs())
        text.remove(QChar(u'\t'));
    if (stripTags() && !tagsRightAfterTrim)
        tp.doStripTagsInPlace(text);
    if (stripChar()) {
        const QString given = stripCharString();
        if (given.isEmpty()) {
            Console::logLine(cocoaFormat(
                QStringLiteral("BoxProcessorObject:doSubprocessStripTextInPlace:ERROR:Asked "
                               "to stripChar, but no Char provided!"),
                {}));
        } else {
            char16_t character = given.at(0).unicode();
            // A leading backslash marks an escape, so the whole given string is converted and the
            // first character that comes back is stripped. If nothing comes back, the backslash
            // itself is. Further characters are expected here, hence the warning only in the other
            // branch.
            if (character == u'\\') {
                const QString converted = TextProcessor::convertToControlChars(given);
                if (!converted.isEmpty())
                    character = converted.at(0).unicode();
            } else if (given.size() > 1) {
                Console::logLine(cocoaFormat(
                    QStringLiteral("BoxProcessorObject:doSubprocessStripTextInPlace:"
                                   "WARNING: Only using first of multiple chars provided "
                                   "to strip"),
                    {}));
            }
            tp.doStripThisUnicharFromThisStringInPlace(character, text);
        }
    }
    // Comes last so that lines emptied by the steps above count as blank too.
    if (stripBlankLines())
        tp.doStripBlankLinesInPlace(text);
}

// Builds one text from all inputs and replaces the value array with a single object holding it,
// even when some elements could not be used.
void BoxProcessorObject::doSubprocessConcatenate()
{
    const QVariantList input = valueArray();
    if (input.isEmpty()) {
        Console::logLine(cocoaFormat(
            QStringLiteral("BoxProcessorObject:doSubprocessConcatenate:WARNING:There was "
                           "nothing in the Value Array to process."),
            {}));
        return;
    }
    Console::logLine(
        cocoaFormat(QStringLiteral("BoxProcessorObject:doSubprocessConcatenate:DEBUG:joining %d "
                                   "elements with joinString %@"),
                    {qint64(input.size()), joinString()}));

    TextProcessor tp;
    QString joined = emptyText();
    QString sourceURL;
    bool oneSource = true;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        // For an element that is no data object, the payload is the element itself and serves only
        // to name its class in the log, as both text branches below ask for d as well.
        const QVariant payload = d ? d->boxDataObject() : element;
        if (d) {
            // A null sourceURL means that no page has been recorded yet. Two inputs from page A
            // keep A as the label; one from A and one from B clear oneSource.
            if (sourceURL.isNull())
                sourceURL = d->boxSourceURL();
            else if (sourceURL != d->boxSourceURL())
                oneSource = false;
        }
        if (d && isString(payload)) {
            joined += payload.toString();
        } else if (d && isArray(payload)) {
            const ArrayMan shape(payload);
            if (shape.arrayContainsOnlyStrings()) {
                joined += payload.toStringList().join(joinString());
            } else if (shape.arrayIs2D()) {
                // Rows and columns are laid out by MDArrayToString alone; joinString has no part
                // inside a two-dimensional payload, only after it.
                joined += tp.MDArrayToString(shape.amArray());
            } else {
                Console::logLine(cocoaFormat(
                    QStringLiteral("BoxProcessorObject:doSubprocessConcatenate:ERROR:Don't "
                                   "Know How To Process this Array:"),
                    {}));
                shape.testArray();
            }
        } else {
            Console::logLine(cocoaFormat(
                QStringLiteral("BoxProcessorObject:doSubprocessConcatenate:ERROR:Unknown "
                               "Element Type in Value Array:class %@"),
                {ValueDescription::className(payload)}));
        }
        // Added after each element, the last and the unusable ones included: "a" and "b" with "-"
        // give "a-b-".
        joined += joinString();
    }

    // The joined text keeps the page it came from when every input shares one; text from
    // several pages is labelled with the box's title, as generated data is.
    const QString label = oneSource && !sourceURL.isNull() ? sourceURL : title();
    setValueArray({BoxDataObj::toVariant(
        BoxDataObj::initWithDataOfTypeFromSourceURL(joined, BoxDataObj::KindProcessor, label))});
}

// Inputs that are not data objects holding a string are logged and left out, so the output can be
// shorter than the input and positions in the two lists need not match.
void BoxProcessorObject::doSubprocessRemoveTag()
{
    const QVariantList input = valueArray();
    if (input.isEmpty())
        return;
    // Any filter type other than FilterTagRemove counts as extracting, so a newly added type would
    // extract until it is handled here.
    const bool extracting = filterTagFilterType() != FilterTagRemove;

    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        const QVariant payload = d ? d->boxDataObject() : element;
        if (!d || !isString(payload)) {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object (%@):Filter Tag encountered an unhandled "
                                   "class of data (%@)"),
                    {title(), ValueDescription::className(payload)}),
                4);
            continue;
        }
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        TextProcessor tp;
        // The setting says to remove the tag only, while the argument asks whether its contents go
        // as well, hence the negation.
        const QString result = tp.removeTagFromThisHTMLOmittingTagContentsReturningTags(
            removeTagChosenTagString(), payload.toString(), !removeTagShouldRemoveTagOnly(),
            extracting);
        // A null QString would still make a valid QVariant. Storing an invalid one lets later
        // boxes tell "no result" from an empty text.
        n->setBoxDataObject(result.isNull() ? QVariant() : QVariant(result));
        output.append(BoxDataObj::toVariant(n));
    }
    setValueArray(output);
}

void BoxProcessorObject::doSubprocessXSLT()
{
    // An absent entry gives an empty map and so an empty stylesheet, which is passed on without a
    // check here. The whole map goes along too, as it holds the other settings of the transform.
    const QVariantMap xsltSettings =
        baseSettingsDict().value(QUILProcessorObjKeyXSLTSettings).toMap();
    const QVariantList input = valueArray();
    if (input.isEmpty())
        return;
    const QString stylesheet = xsltSettings.value(QStringLiteral("XSLT")).toString();

    QVariantList output;
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        const QVariant payload = d ? d->boxDataObject() : element;
        if (!d || !isString(payload)) {
            Console::logLine(cocoaFormat(
                QStringLiteral("BoxProcessorObject:doSubprocessXSLT:ERROR:unhandled box "
                               "data class:%@"),
                {ValueDescription::className(payload)}));
            continue;
        }
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        // The toolkit reads the page with no network access and no external entities.
        const QString result =
            XMLMan::applyXSLTToXMLWithSettings(stylesheet, payload.toString(), xsltSettings);
        n->setBoxDataObject(result.isNull() ? QVariant() : QVariant(result));
        // Appended even when the transform gave nothing, so each string input keeps an object in
        // the output.
        output.append(BoxDataObj::toVariant(n));
    }
    setValueArray(output);
}

// Writes a fixed line to the log and neither reads nor changes the box.
void BoxProcessorObject::count() const
{
    Console::logLine(QStringLiteral("BoxProcessorObject:count:FOR DEBUGGING ONLY"));
}
