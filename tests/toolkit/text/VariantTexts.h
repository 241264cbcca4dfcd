#pragma once

#include <QStringList>
#include <QVariantList>

// The elements of an array as strings.
inline QStringList texts(const QVariantList& list)
{
    QStringList out;
    for (const QVariant& v : list)
        out << v.toString();
    return out;
}
