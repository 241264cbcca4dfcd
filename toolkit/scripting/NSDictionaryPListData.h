#pragma once

#include <QByteArray>
#include <QVariant>

// A property list to its XML property-list data.
class NSDictionaryPListData
{
public:
    // The XML form; a null byte array with a console line when the value holds something
    // no property list can (nil, or an object of another kind).
    static QByteArray xmlDataFromPropertyList(const QVariant& propertyList);
};
