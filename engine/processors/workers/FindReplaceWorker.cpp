#include "engine/processors/workers/FindReplaceWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "toolkit/text/TextProcessor.h"

QVariant FindReplaceWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    TextProcessor tp;
    QString working = text;
    // An empty find text matches nothing, so the text passes on as it is.
    if (box.findString().isEmpty())
        return working;
    if (!box.findReplaceShouldUseRegex()) {
        tp.doFindAndReplaceAllWithStringInStringInPlace(box.findString(), box.replaceString(),
                                                        working);
        return working;
    }
    const QString replaced = TextProcessor::regexReplaceWithInIgnoringCaseUsingNewlines(
        box.findString(), box.replaceString(), working, true, true);
    // An item in which nothing matched passes on unchanged rather than being dropped.
    return replaced.isNull() ? QVariant(working) : QVariant(replaced);
}

bool FindReplaceWorker::runsOnLatin1(const BoxProcessorObject& box) const
{
    return box.findString().isEmpty()
        || (!box.findReplaceShouldUseRegex() && QtPrivate::isAscii(QStringView(box.findString()))
            && QtPrivate::isLatin1(QStringView(box.replaceString())));
}

TextStepResult FindReplaceWorker::transformLatin1(BoxProcessorObject& box, QByteArray& text) const
{
    if (!box.findString().isEmpty())
        TextProcessor::replaceAllLatin1InPlace(box.findString(), box.replaceString(), text);
    return {{}, std::move(text)};
}
