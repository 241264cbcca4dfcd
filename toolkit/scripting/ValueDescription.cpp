/*
 * Turns values into display text and names their kinds. describe walks nested lists and
 * dictionaries with its own stack, writing brackets and separators as it goes, and leaves
 * everything else to scalarDescription.
 */
#include "toolkit/scripting/ValueDescription.h"

#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace {

// Bool and bytes are handled before the general conversion, since QVariant would write a bool as
// "true" or "false". The bytes 01 AB give "<01ab>". A type with no string conversion shows its
// type name.
QString scalarDescription(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("(null)");
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return u'<' + QString::fromLatin1(value.toByteArray().toHex()) + u'>';
    default: break;
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

} // namespace

QString ValueDescription::describe(const QVariant& value)
{
    // Values from outside nest deeper than recursion would survive: the text is written in
    // one pass, with a stack of the lists and dictionaries still open.
    struct Open
    {
        // Only one of list and map is in use, as isMap says; index goes with the list, next and
        // afterEntry with the map.
        QVariantList list;
        QVariantMap map;
        bool isMap = false;
        qsizetype index = 0;
        QVariantMap::const_iterator next;
        bool afterEntry = false;
    };
    std::vector<Open> open;
    QString out;
    auto begin = [&open, &out](const QVariant& item) {
        if (isList(item)) {
            out += u'(';
            open.push_back({item.toList(), {}, false, 0, {}, false});
        } else if (item.typeId() == QMetaType::QVariantMap) {
            out += u'{';
            open.push_back({{}, item.toMap(), true, 0, {}, false});
            // Set after the push so that the iterator belongs to the map held in the stack entry.
            open.back().next = open.back().map.cbegin();
        } else {
            out += scalarDescription(item);
        }
    };
    begin(value);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.isMap) {
            // The separator waits for the next visit because a nested value is written in between.
            // It also comes before the closing brace: one entry gives "{a = 1; }", none gives
            // "{}".
            if (top.afterEntry)
                out += QStringLiteral("; ");
            if (top.next == top.map.cend()) {
                out += u'}';
                open.pop_back();
                continue;
            }
            top.afterEntry = true;
            // The position moves on before begin runs: begin may push onto the vector and move its
            // storage, after which top must not be used. The list branch keeps the same order.
            const auto entry = top.next++;
            out += entry.key() + QStringLiteral(" = ");
            begin(entry.value());
        } else {
            if (top.index == top.list.size()) {
                out += u')';
                open.pop_back();
                continue;
            }
            if (top.index > 0)
                out += QStringLiteral(", ");
            const QVariant element = top.list.at(top.index++);
            begin(element);
        }
    }
    return out;
}

// Numbers and booleans share one name, and an invalid value is "nil" here although describe writes
// "(null)".
QString ValueDescription::className(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: return QStringLiteral("nil");
    case QMetaType::QString: return QStringLiteral("NSString");
    case QMetaType::QVariantList:
    case QMetaType::QStringList: return QStringLiteral("NSArray");
    case QMetaType::QVariantMap: return QStringLiteral("NSDictionary");
    case QMetaType::QByteArray: return QStringLiteral("NSData");
    case QMetaType::QDateTime: return QStringLiteral("NSDate");
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: return QStringLiteral("NSNumber");
    default: return QString::fromLatin1(value.typeName());
    }
}
