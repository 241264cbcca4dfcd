#include "toolkit/scripting/ValueDescription.h"

#include <QVariantList>
#include <QVariantMap>

QString ValueDescription::describe(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("(null)");
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QVariant& element : value.toList())
            parts << describe(element);
        return u'(' + parts.join(QStringLiteral(", ")) + u')';
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QString out = QStringLiteral("{");
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out += it.key() + QStringLiteral(" = ") + describe(it.value()) + QStringLiteral("; ");
        return out + u'}';
    }
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QByteArray:
        return u'<' + QString::fromLatin1(value.toByteArray().toHex()) + u'>';
    default: break;
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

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
