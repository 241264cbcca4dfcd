/*
 * Splits texts at a delimiter into lists of pieces, or joins lists of strings with it, one level
 * of nesting at a time: a text becomes a list, a list becomes rows, and joining goes the other
 * way. process reads the delimiter and direction from the box and picks a path by how each payload
 * is held. The split paths share forEachPiece, which reports offsets and lengths, so pieces can be
 * cut from an existing buffer. When splitting, list tables and Latin-1 bytes are tried before the
 * general payload is asked for.
 */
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
    // Stateless makes an incomplete sequence at the end of the bytes an error instead of something
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy object, and storing it as a QString is what runs the conversion, so
    // hasError has to be read after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    // Null is reserved for invalid bytes, so empty input has to come back as an empty string that
    // is not null; it then splits into one empty piece.
    return text.isNull() ? QStringLiteral("") : text;
}

// A delimiter, also as the Latin-1 bytes that spell it where it has them.
struct SplitDelimiter
{
    explicit SplitDelimiter(const QString& text)
        : text(text), fitsLatin1(TextTable::fitsLatin1(text)),
          latin1(fitsLatin1 ? text.toLatin1() : QByteArray())
    {
    }
    QString text;
    // Must stay declared before latin1, whose initializer reads it: members are initialized in
    // order of declaration.
    bool fitsLatin1;
    QByteArray latin1;
};

// Calls piece(from, length) for each piece of the text between the delimiters, empty ones
// kept, and returns their number.
template <typename Piece>
qsizetype forEachPiece(QStringView text, const SplitDelimiter& delimiter, Piece&& piece)
{
    // With "," the text "a,,b" gives the pieces (0, 1), (2, 0) and (3, 1) and returns 3; a text
    // without the delimiter, even an empty one, gives one piece. The delimiter must not be empty,
    // or the position would not move on and the loop would not end.
    qsizetype count = 1;
    qsizetype from = 0;
    for (qsizetype at; (at = text.indexOf(delimiter.text, from)) >= 0;
         from = at + delimiter.text.size(), ++count)
        piece(from, at - from);
    piece(from, text.size() - from);
    return count;
}
template <typename Piece>
qsizetype forEachPiece(QLatin1StringView text, const SplitDelimiter& delimiter, Piece&& piece)
{
    // A delimiter with a character outside Latin-1 cannot occur in Latin-1 text, so the whole text
    // is one piece.
    if (!delimiter.fitsLatin1) {
        piece(0, text.size());
        return 1;
    }
    // One byte is one character here, so byte offsets serve as text positions.
    const QByteArrayView bytes(text.data(), text.size());
    qsizetype count = 1;
    qsizetype from = 0;
    for (qsizetype at; (at = bytes.indexOf(delimiter.latin1, from)) >= 0;
         from = at + delimiter.latin1.size(), ++count)
        piece(from, at - from);
    piece(from, bytes.size() - from);
    return count;
}

// The list of the text's pieces, as a table that reads as that list: one buffer, rather
// than a QString and a QVariant for each of a million pieces.
QVariant splitText(const QString& text, const SplitDelimiter& delimiter)
{
    TextTable pieces;
    // The count can exceed the pieces cut, since QString::count includes overlapping matches:
    // "aaa" with "aa" counts 2 and reserves 3, while the loop cuts 2 pieces.
    pieces.reserve(text.count(delimiter.text) + 1, text.size());
    forEachPiece(QStringView(text), delimiter, [&](qsizetype from, qsizetype length) {
        pieces.append(QStringView(text).sliced(from, length));
    });
    return QVariant::fromValue(pieces);
}

// The same for a text held as its Latin-1 bytes: the pieces are cut from those bytes in
// place, and the text is never made.
QVariant splitLatin1Text(const QByteArray& bytes, const SplitDelimiter& delimiter)
{
    TextTable pieces = TextTable::cutFrom(bytes);
    const auto none = [](qsizetype, qsizetype) {};
    // A first pass with an empty callback just counts, so that space is reserved before the second
    // pass adds the pieces. No characters are reserved because the pieces refer to the given
    // bytes.
    pieces.reserve(forEachPiece(QLatin1StringView(bytes), delimiter, none), 0);
    forEachPiece(QLatin1StringView(bytes), delimiter,
                 [&](qsizetype from, qsizetype length) { pieces.appendCut(from, length); });
    return QVariant::fromValue(pieces);
}

// A row of pieces for each text of the list, cut in place from the list's buffer.
QVariant splitTexts(const TextTable& list, const SplitDelimiter& delimiter)
{
    const auto none = [](qsizetype, qsizetype) {};
    qsizetype pieceCount = 0;
    // The view passed in can be UTF-16 or Latin-1, and the generic lambda lets overload resolution
    // choose the matching forEachPiece.
    for (qsizetype text = 0; text < list.textCount(); ++text)
        pieceCount +=
            list.visitText(text, [&](auto view) { return forEachPiece(view, delimiter, none); });
    TextTable rows = TextTable::rowsCutFrom(list);
    rows.reserve(pieceCount, 0, list.textCount());
    for (qsizetype text = 0; text < list.textCount(); ++text) {
        // forEachPiece counts from the start of one text, while appendCut needs a place in the
        // list's buffer. If a text starts at 3, its piece at 2 is cut at 5.
        const qsizetype start = list.textStart(text);
        list.visitText(text, [&](auto view) {
            forEachPiece(view, delimiter, [&](qsizetype from, qsizetype length) {
                rows.appendCut(start + from, length);
            });
        });
        // Closing a row per text keeps rows and texts in step: a text without the delimiter
        // becomes a row of one piece.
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
    // Without a delimiter there is nothing to split at or join with, so the input passes on
    // unchanged and no error is set.
    if (box.splitJoinString().isEmpty())
        return input;
    const QString delimiter = TextProcessor::convertToControlChars(box.splitJoinString());
    const SplitDelimiter pieceDelimiter(delimiter);
    // Any other setting means join.
    const bool split = box.splitJoinSetting() == SplitJoinSplit;
    // Uses the same converted delimiter as the split: "a" and "b" with "," give "a,b", and an
    // empty list gives an empty string.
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
            // The rest of the input is still processed; the flag records that an element was
            // dropped.
            box.setHasError(true);
            continue;
        }
        std::shared_ptr<BoxDataObj> made = newResultFor(*object);
        // A list held as one table is split straight from it, never made a list first.
        const TextTable* table = object->textTablePayload();
        // A join, or a table of another shape, goes on to the general branches below.
        if (split && table && table->shape() == TextTable::Shape::List) {
            made->setBoxDataObject(splitTexts(*table, pieceDelimiter));
            output << BoxDataObj::toVariant(made);
            continue;
        }
        // Tests isNull rather than isEmpty, so an empty text held as Latin-1 is still split here,
        // into one empty piece.
        if (const QByteArray latin1 = object->latin1TextPayload(); split && !latin1.isNull()) {
            made->setBoxDataObject(splitLatin1Text(latin1, pieceDelimiter));
            output << BoxDataObj::toVariant(made);
            continue;
        }
        const QVariant payload = object->boxDataObject();
        if (isRawBytes(payload)) {
            if (split) {
                const QString text = decodeUTF8(payload.toByteArray());
                // Bytes that are not valid UTF-8 give an invalid QVariant rather than a list.
                made->setBoxDataObject(text.isNull() ? QVariant()
                                                     : splitText(text, pieceDelimiter));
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
                made->setBoxDataObject(splitText(payload.toString(), pieceDelimiter));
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
                    // The strings are gathered into one table first, because splitTexts reads its
                    // texts from a table.
                    TextTable texts;
                    for (const QVariant& s : list)
                        texts.append(s.toString());
                    made->setBoxDataObject(splitTexts(texts, pieceDelimiter));
                } else {
                    made->setBoxDataObject(joinStrings(list));
                }
            } else if (shapes.arrayIs2D()) {
                QVariantList joined;
                if (!split) {
                    // Each row becomes one string: a row of "a" and "b" and a row of "c" give the
                    // list "a,b", "c".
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
                // The result object is still appended, with no payload set here, so the output
                // keeps one item for each data object.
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
