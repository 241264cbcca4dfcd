#pragma once

#include <QByteArray>
#include <QVariant>

// XML property-list data to a property list.
class NSDataPList
{
public:
    // The property list (map, list, string, number, date or bytes), or invalid (nil) with
    // the console line "Error loading from Property List: ..." when the data is no XML
    // property list.
    static QVariant propertyListFromXML(const QByteArray& data);
};
