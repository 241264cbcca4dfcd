#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QVariant>

// XML property-list data to a property list.
class QUILL_CORE_EXPORT NSDataPList
{
public:
    // The property list (map, list, string, number, date or bytes), or invalid (nil) with
    // the console line "Error loading from Property List: ..." when the data is no XML
    // property list.
    static QVariant propertyListFromXML(const QByteArray& data);
};
