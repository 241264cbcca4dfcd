#pragma once

#include <QRegularExpression>
#include <QString>

// What the database exports may insert unquoted.
namespace SqlValues {

inline bool isPlainNumberOrNull(const QString& value)
{
    static const QRegularExpression number(
        QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    return value.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0
        || number.match(value).hasMatch();
}

} // namespace SqlValues
