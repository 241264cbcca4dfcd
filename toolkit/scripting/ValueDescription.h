#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariant>

// The text a value shows in console lines and descriptions (the "%@" of a list or a
// dictionary): lists as "(a, b)", dictionaries as "{key = value; }", nil as "(null)".
class QUILL_CORE_EXPORT ValueDescription
{
public:
    static QString describe(const QVariant& value);
    // The platform's class name for the kind of value ("NSString", "NSArray", ...).
    static QString className(const QVariant& value);
};
