/*
 * Removes the selected kinds of characters and markup from one text, held either as UTF-16
 * (transform) or as Latin-1 bytes (transformLatin1). Both paths run trim, returns, tabs and tags
 * in that order, so a change to one has to be made in the other. Only the UTF-16 path goes on to a
 * chosen character and to blank lines, and runsOnLatin1 turns down the boxes that ask for those.
 */
#include "engine/processors/workers/StripWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/text/TextProcessor.h"

void StripWorker::stripTextInPlace(const BoxProcessorObject& box, QString& text, TextProcessor& tp)
{
    // Trimming then stripping tags in one pass: the input is shared with the upstream box, so
    // the first change copies it, and a large page is then written once instead of twice.
    const bool tagsRightAfterTrim =
        box.stripTrim() && box.stripTags() && !box.stripReturns() && !box.stripTabs();
    // Returns and tabs are removed between trimming and tags, so the combined pass applies only
    // when neither is asked for.
    if (tagsRightAfterTrim)
        tp.doTrimAndStripTagsInPlace(text);
    else if (box.stripTrim())
        TextProcessor::trimStringFrontAndBackInPlace(text, true, true);
    // Removed from the working text itself, as doStripThisUnicharFromThisString removes them
    // from a copy: the text is copied at most once, when it is still shared.
    if (box.stripReturns()) {
        // Nothing is put in place of a break: "a\r\nb" becomes "ab".
        text.remove(QChar(u'\n'));
        text.remove(QChar(u'\r'));
    }
    if (box.stripTabs())
        text.remove(QChar(u'\t'));
    if (box.stripTags() && !tagsRightAfterTrim)
        tp.doStripTagsInPlace(text);
    if (box.stripChar()) {
        const QString given = box.stripCharString();
        if (given.isEmpty()) {
            Console::log(
                "BoxProcessorObject", "doSubprocessStripTextInPlace", Console::Error,
                cocoaFormat(QStringLiteral("Asked to stripChar, but no Char provided!"), {}));
        } else {
            char16_t character = given.at(0).unicode();
            // A setting that starts with a backslash is converted first and gives the first
            // character of the result; if the conversion is empty, the backslash itself is
            // stripped.
            if (character == u'\\') {
                const QString converted = TextProcessor::convertToControlChars(given);
                if (!converted.isEmpty())
                    character = converted.at(0).unicode();
            } else if (given.size() > 1) {
                Console::log(
                    "BoxProcessorObject", "doSubprocessStripTextInPlace", Console::Warning,
                    cocoaFormat(
                        QStringLiteral(" Only using first of multiple chars provided to strip"),
                        {}));
            }
            tp.doStripThisUnicharFromThisStringInPlace(character, text);
        }
    }
    if (box.stripBlankLines())
        tp.doStripBlankLinesInPlace(text);
}

QVariant StripWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    TextProcessor tp;
    QString working = text;
    stripTextInPlace(box, working, tp);
    // An invalid value, not an empty text, marks a text emptied while blank lines are stripped;
    // dropsEmptyRows reads the same setting.
    if (working.isEmpty() && box.stripBlankLines())
        return {};
    // A null string becomes an empty one, so the result still counts as a text.
    return working.isNull() ? QStringLiteral("") : working;
}

bool StripWorker::runsOnLatin1(const BoxProcessorObject& box) const
{
    // transformLatin1 has no step for these two settings and would skip them silently.
    return !box.stripChar() && !box.stripBlankLines();
}

TextStepResult StripWorker::transformLatin1(BoxProcessorObject& box, QByteArray& text) const
{
    // The steps of stripTextInPlace, in its order.
    const bool tagsRightAfterTrim =
        box.stripTrim() && box.stripTags() && !box.stripReturns() && !box.stripTabs();
    if (tagsRightAfterTrim)
        TextProcessor::stripTagsLatin1InPlace(text, true);
    else if (box.stripTrim())
        TextProcessor::trimLatin1InPlace(text);
    if (box.stripReturns())
        TextProcessor::removeLatin1CharactersInPlace(text, "\n\r");
    if (box.stripTabs())
        TextProcessor::removeLatin1CharactersInPlace(text, "\t");
    if (box.stripTags() && !tagsRightAfterTrim)
        TextProcessor::stripTagsLatin1InPlace(text, false);
    return {{}, std::move(text)};
}

bool StripWorker::dropsEmptyRows(const BoxProcessorObject& box) const
{
    return box.stripBlankLines();
}
