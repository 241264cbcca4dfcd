#include "engine/processors/workers/XSLTWorker.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "engine/processors/StepMadeAhead.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/xml/XMLMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

#include <memory>

using namespace ProcessorWorkerSupport;

namespace {

QVariantMap xsltSettingsOf(const BoxProcessorObject& box)
{
    return box.baseSettingsDict().value(QUILProcessorObjKeyXSLTSettings).toMap();
}

// The stylesheet of these settings, read once for as long as the settings stay the same: for
// all the pages of a run, whether each is worked on as it arrives or in the box's run, as a
// user's one command would.
XMLMan::Transformation& transformationFor(const QVariantMap& settings)
{
    struct Kept
    {
        QVariantMap settings;
        std::unique_ptr<XMLMan::Transformation> transformation;
    };
    static Kept kept;
    if (!kept.transformation || kept.settings != settings) {
        kept.transformation = std::make_unique<XMLMan::Transformation>(
            settings.value(QUILProcessorObjKeyXSLTStylesheet).toString(), settings);
        kept.settings = settings;
    }
    return *kept.transformation;
}

} // namespace

QVariant XSLTWorker::transform(BoxProcessorObject& box, const QString& text) const
{
    // The toolkit reads the page with no network access and no external entities.
    const QString result = transformationFor(xsltSettingsOf(box)).apply(text);
    return result.isNull() ? QVariant() : QVariant(result);
}

TextStepResult XSLTWorker::transformLatin1(BoxProcessorObject& box, QByteArray& text) const
{
    // ASCII bytes are their own UTF-8: the page is read as it is held, not widened to UTF-16
    // and encoded back.
    if (!QtPrivate::isAscii(QLatin1StringView(text)))
        return TextWorker::transformLatin1(box, text);
    const QString result = transformationFor(xsltSettingsOf(box)).applyToUtf8(text);
    return {result.isNull() ? QVariant() : QVariant(result), std::nullopt};
}

QVariantList XSLTWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty())
        return input;
    QVariantList output;
    output.reserve(input.size());
    for (const QVariant& element : input) {
        const std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
        // A page worked on as it arrived has its result already, and its text is gone.
        std::optional<StepMadeAhead> ahead = d ? box.takeStepMadeAhead(d) : std::nullopt;
        const std::optional<TextStepResult> madeAhead =
            ahead ? std::optional<TextStepResult>(std::move(*ahead).replay()) : std::nullopt;
        const QVariant payload = madeAhead ? QVariant() : d ? d->boxDataObject() : element;
        if (!madeAhead && (!d || !isString(payload))) {
            Console::log("BoxProcessorObject", "doSubprocessXSLT", Console::Error,
                         cocoaFormat(QStringLiteral("unhandled box data class:%@"),
                                     {ValueDescription::className(payload)}));
            continue;
        }
        const std::shared_ptr<BoxDataObj> n = newResultFor(*d);
        n->setBoxDataObject(madeAhead ? madeAhead->value : transform(box, payload.toString()));
        output.append(BoxDataObj::toVariant(n));
    }
    return output;
}
