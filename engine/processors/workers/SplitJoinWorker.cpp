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
#include "toolkit/text/TextTable.h"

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

// The pieces of the text between the delimiters, empty ones kept, appended to the table as
// its texts: one buffer, rather than a QString and a QVariant for each of a million pieces.
void appendPieces(TextTable& table, QStringView text, QStringView delimiter)
{
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(delimiter, from)) >= 0; from = at + delimiter.size())
        table.append(text.sliced(from, at - from));
    table.append(text.sliced(from));
}
void appendPieces(TextTable& table, QLatin1StringView text, QStringView delimiter)
{
    if (!TextTable::fitsLatin1(delimiter)) {
        table.appendLatin1(QByteArrayView(text.data(), text.size()));
        return;
    }
    const QByteArray narrow = delimiter.toLatin1();
    const QByteArrayView bytes(text.data(), text.size());
    qsizetype from = 0;
    for (qsizetype at; (at = bytes.indexOf(narrow, from)) >= 0; from = at + narrow.size())
        table.appendLatin1(bytes.sliced(from, at - from));
    table.appendLatin1(bytes.sliced(from));
}

// The list of the text's pieces, as a table that reads as that list.
QVariant splitText(const QString& text, const QString& delimiter)
{
    TextTable pieces;
    pieces.reserve(text.count(delimiter) + 1, text.size());
    appendPieces(pieces, QStringView(text), delimiter);
    return QVariant::fromValue(pieces);
}

// A row of pieces for each text of the list.
QVariant splitTexts(const TextTable& list, const QString& delimiter)
{
    TextTable rows(TextTable::Shape::Rows);
    for (qsizetype text = 0; text < list.textCount(); ++text) {
        list.visitText(text, [&](auto view) { appendPieces(rows, view, delimiter); });
        rows.endRow();
    }
    return QVariant::fromValue(rows);
}

} // namespace

QVariantList SplitJoinWorker::process(BoxProcessorObject& box, const QVariantList& input) const
{
    if (input.isEmpty()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Processor Object (%@):WARNING:No values to process."),
                        {box.title()}),
            LogPriority::Error);
        box.setHasError(true);
        return input;
    }
    if (box.splitJoinString().isEmpty())
        return input;
    const QString delimiter = TextProcessor::convertToControlChars(box.splitJoinString());
    const bool split = box.splitJoinSetting() == SplitJoinSplit;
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
                LogPriority::Error);
            box.setHasError(true);
            continue;
        }
        std::shared_ptr<BoxDataObj> made = newResultFor(*object);
        // A list held as one table is split straight from it, never made a list first.
        const TextTable* table = object->textTablePayload();
        if (split && table && table->shape() == TextTable::Shape::List) {
            made->setBoxDataObject(splitTexts(*table, delimiter));
            output << BoxDataObj::toVariant(made);
            continue;
        }
        const QVariant payload = object->boxDataObject();
        if (isRawBytes(payload)) {
            if (split) {
                const QString text = decodeUTF8(payload.toByteArray());
                made->setBoxDataObject(text.isNull() ? QVariant() : splitText(text, delimiter));
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):SplitJoin:Warning, source was raw data "
                                    "converted to string, can't join string with self, passing "
                                    "along unmodified raw data."),
                                {box.title()}),
                    LogPriority::Verbose);
                made->setBoxDataObject(payload);
            }
        } else if (isString(payload)) {
            if (split) {
                made->setBoxDataObject(splitText(payload.toString(), delimiter));
            } else {
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral(
                                    "Processor Object (%@):SplitJoin:Warning, source was string, "
                                    "can't join string with self, passing along unmodified "
                                    "string."),
                                {box.title()}),
                    LogPriority::Verbose);
                made->setBoxDataObject(payload);
            }
        } else if (isArray(payload)) {
            const QVariantList list = payload.toList();
            const ArrayMan shapes(list);
            if (shapes.arrayContainsOnlyStrings()) {
                if (split) {
                    TextTable texts;
                    for (const QVariant& s : list)
                        texts.append(s.toString());
                    made->setBoxDataObject(splitTexts(texts, delimiter));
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
                    LogPriority::Error);
                box.setHasError(true);
            }
        } else {
            LogMessageSender::sendLogMessageWithPriority(
                cocoaFormat(
                    QStringLiteral("Processor Object \"%@\":Split Join:ERROR:UNKNOWN Kind of data "
                                   "(%@) in BoxDataObj from URL:%@"),
                    {box.title(), QString::fromLatin1(payload.typeName()), object->boxSourceURL()}),
                LogPriority::Error);
            box.setHasError(true);
        }
        output << BoxDataObj::toVariant(made);
    }
    return output;
}
