/*
 * Gathers the ASCII-art fields of a box into one settings map, has the installed desktop renderer
 * draw the image, and adds the styled text to the box. All of it runs inside the call to start,
 * which returns after the drawing is done or has failed.
 */
#include "engine/sources/workers/ASCIIArtSourceWorker.h"

#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/markup/DesktopHooks.h"

void ASCIIArtSourceWorker::start(BoxSourceObject& box) const
{
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(QStringLiteral("Source Object:Easter Egg:Start subprocess..."), {}),
        LogPriority::Verbose);
    // The numeric fields other than the column width are widened to double, and the colour switch
    // travels as the text YES or NO.
    const QVariantMap settings{
        {QStringLiteral("sourceURL"), box.eggASCIISourceURLString()},
        {QStringLiteral("conversionTable"), box.eggASCIIConversionTable()},
        {QStringLiteral("fontName"), box.eggASCIIFontName()},
        {QStringLiteral("fontSize"), double(box.eggASCIIFontSize())},
        {QStringLiteral("kerning"), double(box.eggASCIIKerning())},
        {QStringLiteral("leading"), double(box.eggASCIILeading())},
        {QStringLiteral("outputColumns"), box.eggASCIIColumnWidth()},
        {QStringLiteral("scrunch"), double(box.eggASCIIScrunch())},
        {QStringLiteral("colorOutput"),
         box.eggASCIIColorOutput() ? QStringLiteral("YES") : QStringLiteral("NO")},
        {QStringLiteral("backgroundColor"), QVariant::fromValue(box.eggASCIIBackgroundColor())},
    };
    // Drawing the image takes the graphics library, which only the desktop side loads.
    const auto draw = DesktopHooks::installed().imageToStyledText;
    // Logs the cause but does not return: the empty result below takes the common error path.
    if (!draw)
        console("doSubprocessEasterEgg", Console::Error,
                QStringLiteral("no image renderer is installed (the desktop program has one)"));
    const std::optional<StyledText> art = draw ? draw(settings) : std::nullopt;
    // A failed drawing and an empty text both log 0 characters.
    LogMessageSender::sendLogMessageWithPriority(
        cocoaFormat(
            QStringLiteral("Source Object:Easter Egg:Finish subprocess, result is %d characters."),
            {art ? art->string().size() : 0}),
        LogPriority::Verbose);
    // Just a missing result is an error; an empty text is still added.
    if (!art) {
        console("doSubprocessEasterEgg", Console::Error, QStringLiteral("result == NIL"));
        box.setHasError(true);
        return;
    }
    addData(box, QVariant::fromValue(*art), box.eggASCIISourceURLString());
}
