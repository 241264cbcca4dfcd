/*
 * Turns a decoded variant into one line of text in which the type shows as well as the value, so
 * that an int 1 ("i1") and a 64-bit 1 ("q1") never compare equal. Built-in types are picked by a
 * switch on the type id, the toolkit's own types by comparisons after it. Lists, dictionaries and
 * the attributes of styled text go back through the same function, so nesting is described to its
 * full depth.
 */
#include "tests/toolkit/foundation/archive/ValueDescription.h"

#include <QDateTime>
#include <QStringList>
#include <QUrl>

#include "toolkit/foundation/archive/NullValue.h"
#include "toolkit/foundation/archive/StyleValues.h"
#include "toolkit/foundation/archive/StyledText.h"

QString describeValue(const QVariant& value)
{
    // An invalid variant is "nil", which differs from the "null" given for a NullValue held as a
    // list element.
    if (!value.isValid())
        return QStringLiteral("nil");
    switch (value.metaType().id()) {
    case QMetaType::QString: return QStringLiteral("s\"%1\"").arg(value.toString());
    case QMetaType::Bool: return QStringLiteral("c%1").arg(int(value.toBool()));
    case QMetaType::Int: return QStringLiteral("i%1").arg(value.toInt());
    case QMetaType::UInt: return QStringLiteral("I%1").arg(value.toUInt());
    case QMetaType::LongLong: return QStringLiteral("q%1").arg(value.toLongLong());
    case QMetaType::ULongLong: return QStringLiteral("Q%1").arg(value.toULongLong());
    // Nine significant digits tell any two floats apart, and 17 do the same for doubles; 'g' drops
    // trailing zeros, so 3.5f gives "f3.5".
    case QMetaType::Float: return QStringLiteral("f%1").arg(double(value.toFloat()), 0, 'g', 9);
    case QMetaType::Double: return QStringLiteral("d%1").arg(value.toDouble(), 0, 'g', 17);
    case QMetaType::QByteArray:
        return QStringLiteral("x'%1'").arg(QString::fromLatin1(value.toByteArray().toHex()));
    case QMetaType::QDateTime:
        return QStringLiteral("date(%1)").arg(value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QUrl: return QStringLiteral("url(%1)").arg(value.toUrl().toString());
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& element : value.toList())
            parts << describeValue(element);
        return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        QStringList parts;
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in ascending key order, so the text does not depend on the order in
        // which entries were stored.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            parts << it.key() + QLatin1Char(':') + describeValue(it.value());
        return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    default: break;
    }
    // These types get their ids at run time, so they cannot be case labels and are compared here
    // instead.
    if (value.metaType() == QMetaType::fromType<NullValue>())
        return QStringLiteral("null");
    if (value.metaType() == QMetaType::fromType<ColorValue>()) {
        const ColorValue colour = value.value<ColorValue>();
        QStringList parts;
        for (quint16 component : colour.components16())
            parts << QString::number(component, 16);
        return QStringLiteral("color%1(%2)")
            .arg(int(colour.space()))
            .arg(parts.join(QLatin1Char(',')));
    }
    if (value.metaType() == QMetaType::fromType<StyledText>()) {
        const StyledText text = value.value<StyledText>();
        QStringList parts;
        // A run is its length followed directly by its attribute dictionary: 12 characters without
        // attributes give "12{}".
        for (const StyledText::Run& run : text.runs())
            parts << QString::number(run.length) + describeValue(run.attributes);
        // Both arguments go in one arg() call, so a "%2" inside the text itself is not taken for a
        // placeholder.
        return QStringLiteral("styled(\"%1\";%2)").arg(text.string(), parts.join(QLatin1Char(';')));
    }
    // An unlisted type shows up by name after "?", so a table comparison fails with a readable
    // reason.
    return QStringLiteral("?%1").arg(QString::fromLatin1(value.metaType().name()));
}
