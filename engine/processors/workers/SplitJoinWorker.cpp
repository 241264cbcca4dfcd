#include "engine/processors/workers/SplitJoinWorker.h"

#include <QStringDecoder>

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/NSObjectClassTests.h"
#include "toolkit/text/TextProcessor.h"

using namespace ProcessorWorkerSupport;

namespace {

// Raw bytes as UTF-8 text; a null QString when they are not valid UTF-8.
QString decodeUTF8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

QVariantList SplitJoinWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor Object (%@):WARNING:No values to process."),
                        {box.title()}),
            5);
        box.setHasError(true);
        return input;
    }
    if (box.splitJoinString().isEmpty())
        return input;
    const QString delimiter = TextProcessor::convertToControlChars(box.splitJoinString());
    const bool split = box.splitJoinSetting() == SplitJoinSplit;
    auto splitText = [&](const QString& text) {
        QVariantList pieces;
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
            box.setHasError(true);
            continue;
        }
        std::shared_ptr<BoxDataObj> made = newResultFor(*object);
        const QVariant payload = object->boxDataObject();
        if (isRawBytes(payload)) {
            if (split) {
                const QString text = decodeUTF8(payload.toByteArray());
                made->setBoxDataObject(text.isNull() ? QVariant() : QVariant(splitText(text)));
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):SplitJoin:Warning, source was raw data "
                                    "converted to string, can't join string with self, passing "
                                    "along unmodified raw data."),
                                {box.title()}),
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
                                {box.title()}),
                    1);
                made->setBoxDataObject(payload);
            }
        } else if (isArray(payload)) {
            const QVariantList list = payload.toList();
            const ArrayMan shapes(list);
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
                    for (const QVariant& row : list)
                        joined << joinStrings(row.toList());
                }
                made->setBoxDataObject(joined);
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(
                        QStringLiteral("Processor Object \"%@\":Split/Join:ERROR:Array too deep or "
                                       "mixed dimensions."),
                        {box.title()}),
                    5);
                box.setHasError(true);
            }
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object \"%@\":Split Join:ERROR:UNKNOWN Kind of data "
                                   "(%@) in BoxDataObj from URL:%@"),
                    {box.title(), QString::fromLatin1(payload.typeName()), object->boxSourceURL()}),
                5);
            box.setHasError(true);
        }
        output << BoxDataObj::toVariant(made);
    }
    return output;
}
