#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>

// Bytes as upper-case hexadecimal text, two digits per byte, high digit first.
class QUILL_CORE_EXPORT MathMan
{
public:
    // Two digits for 0..255; a null string (and a console line above 255) otherwise.
    static QString hexStringFromByte(int inVal);
    static QString hexStringFromBytes(const QByteArray& bytes);

    // True when every check passes; reports by its result and never raises.
    static bool MathManTestSuite();
};
