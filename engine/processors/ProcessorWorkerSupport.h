#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <climits>
#include <memory>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/scripting/NSObjectClassTests.h"
#include "toolkit/scripting/ValueDescription.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/text/TextTable.h"

// Small helpers shared by the processor's workers (engine/processors/workers). The texts are the system's own
// formats; outside text only ever goes in as an argument.
namespace ProcessorWorkerSupport {

// A console line "BoxProcessorObject:method:LEVEL:text".
inline void console(const char* method, Console::Level level, const QString& text)
{
    Console::log("BoxProcessorObject", method, level, text);
}

// A new data object of the processor kind that keeps the source URL of the one it replaces;
// it holds empty raw bytes until a result is set.
inline std::shared_ptr<BoxDataObj> newResultFor(const BoxDataObj& from)
{
    return BoxDataObj::initWithDataOfTypeFromSourceURL(QVariant(), BoxDataObj::KindProcessor,
                                                       from.boxSourceURL());
}

// The data object an element of the value array holds; for anything else the worker's
// console error under its method (the format takes the element's class name) and nullptr.
inline std::shared_ptr<BoxDataObj> dataObjectOrReport(const QVariant& element, const char* method,
                                                      const QString& format)
{
    std::shared_ptr<BoxDataObj> d = BoxDataObj::fromVariant(element);
    if (!d)
        Console::log("BoxProcessorObject", method, Console::Error,
                     cocoaFormat(format, {ValueDescription::className(element)}));
    return d;
}

inline bool isRawBytes(const QVariant& value)
{
    return value.typeId() == QMetaType::QByteArray;
}

// A payload decoded strictly; ok is false when the bytes are not valid in the encoding.
inline QString decodeBytes(const QByteArray& bytes, unsigned long encoding, bool* ok)
{
    return StringEncodings::decode(bytes, encoding, ok);
}

// Bytes read as ASCII, where a byte >= 0x80 is its Latin-1 character: a page in a Latin
// charset is read rather than dropped. Never fails.
inline QString decodeASCII(const QByteArray& bytes)
{
    return StringEncodings::decode(bytes, StringEncodings::ASCII);
}

// UTF-8 when the bytes are valid UTF-8, else the ASCII reading; never null, since a null
// text stands for a failed worker.
inline QString decodeUTF8OrASCII(const QByteArray& bytes)
{
    bool ok = false;
    const QString text = decodeBytes(bytes, StringEncodings::UTF8, &ok);
    if (!ok)
        return decodeASCII(bytes);
    return text.isNull() ? QStringLiteral("") : text;
}

// Every element a string (true for an empty list).
inline bool allStrings(const QVariantList& list)
{
    for (const QVariant& element : list) {
        if (!isString(element))
            return false;
    }
    return true;
}

// The integer at the start of a typed text, as a number field reads it: leading white space,
// an optional sign, then digits; 0 when there is no number.
inline int leadingInteger(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == u'-' || text.at(at) == u'+')) {
        negative = text.at(at) == u'-';
        ++at;
    }
    qint64 value = 0;
    while (at < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 128) {
        value = value * 10 + (text.at(at).unicode() - u'0');
        if (value > INT_MAX)
            value = INT_MAX;
        ++at;
    }
    return int(negative ? -value : value);
}

// A list of matches as the text family hands it on: none is nothing, one is that string,
// several stay a list.
inline QVariant matchesResult(const QVariantList& matches)
{
    if (matches.isEmpty())
        return {};
    if (matches.size() == 1)
        return matches.first();
    return matches;
}
// The same for matches held as one table; several stay the table, which reads as the list.
inline QVariant matchesResult(const TextTable& matches)
{
    if (matches.isEmpty())
        return {};
    if (matches.size() == 1)
        return matches.textAt(0);
    return QVariant::fromValue(matches);
}

// An empty text that is not null: a result that exists but holds nothing.
inline QString emptyText()
{
    return QString::fromLatin1("");
}

} // namespace ProcessorWorkerSupport
