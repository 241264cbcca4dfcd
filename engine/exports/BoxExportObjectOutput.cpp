// The text of one data object, as the exports write it.
#include "engine/exports/BoxExportObject.h"

#include <QStringList>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/text/TextProcessor.h"

namespace {

// Strings are returned directly; other elements take their "%@" formatted text.
QString listElementText(const QVariant& element)
{
    if (element.typeId() == QMetaType::QString)
        return element.toString();
    return cocoaFormat(QStringLiteral("%@"), {element});
}

} // namespace

// Failures give an empty string instead of an error, so a caller can't tell them from a payload
// that is truly empty; the log is where they differ.
QString BoxExportObject::formatBDObj(const QVariant& value)
{
    const auto object = BoxDataObj::fromVariant(value);
    if (!object) {
        Console::log("Export Object", "formatBDObj", Console::Error,
                     QStringLiteral("inBDO is not Box Data Object!"));
        return QStringLiteral("");
    }
    const QVariant payload = object->boxDataObject();
    // A missing payload counts as ordinary empty output and is not logged.
    if (!payload.isValid() || payload.isNull())
        return QStringLiteral("");
    switch (payload.typeId()) {
    case QMetaType::QString: return payload.toString();
    case QMetaType::QByteArray: {
        // Read as any page is: a declared charset, else UTF-8, else the default encoding.
        const QString text =
            TextProcessor::unicodeFromDataOrNullInDefaultEncoding(payload.toByteArray());
        // Tests for null, not empty: bytes that decode to empty text are a valid result.
        if (!text.isNull())
            return text;
        Console::log("BoxExportObject", "formatBDObj", Console::Error,
                     cocoaFormat(QStringLiteral("Unable to convert Raw Data into ASCII String:%@"),
                                 {object->description()}));
        // The list of encodings only feeds the log; the conversion is not tried again with them.
        QVariantList encodings;
        for (int e : TextProcessor::availableStringEncodingsFromData(payload.toByteArray()))
            encodings << e;
        Console::log("BoxExportObject", "formatBDObj", Console::Error,
                     cocoaFormat(QStringLiteral("Can Convert To:%@"), {encodings}));
        return QStringLiteral("");
    }
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& element : payload.toList())
            parts << listElementText(element);
        // Elements "a" and "b" give "a<br>b". An empty list, or a single empty element, joins to
        // nothing and is logged as a failure, but two empty elements give "<br>" and pass.
        const QString joined = parts.join(QStringLiteral("<br>"));
        if (joined.isEmpty()) {
            Console::log("BoxExportObject", "formatBDObj",
                         QStringLiteral("FAILED to convert inBDO array data to string"));
            return QStringLiteral("");
        }
        return joined;
    }
    // Other payload types, numbers and dictionaries included, are logged and export as empty text.
    default:
        Console::log("BoxExportObject", "formatBDObj",
                     cocoaFormat(QStringLiteral("inBDObj unknown:%@"), {object->description()}));
        return QStringLiteral("");
    }
}
