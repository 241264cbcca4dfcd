#pragma once

#include <QByteArray>

// Walking the platform's type-encoding strings ("i", "{_NSPoint=ff}", "[12c]", ...).
class ObjCType
{
public:
    // Moves `pos` past one complete type; false when the string is malformed there.
    static bool skipType(const QByteArray& types, qsizetype& pos, int nesting = 0);
    // Reads the decimal element count of an array type at `pos` (just after '[').
    static bool readCount(const QByteArray& types, qsizetype& pos, qint64& count);
};
