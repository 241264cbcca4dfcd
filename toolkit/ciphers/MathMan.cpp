/*
 * Writes bytes as hexadecimal text; the single-byte form checks its range and then uses the form
 * for byte arrays.
 */
#include "toolkit/ciphers/MathMan.h"

#include "toolkit/foundation/Console.h"

#include <utility>

QString MathMan::hexStringFromByte(int inVal)
{
    if (inVal > 255) {
        Console::log("ManMan", "hexStringFromByte", Console::Error,
                     QStringLiteral("inVal > 255 (more than one byte):%1").arg(inVal));
        return {};
    }
    // Negative values are refused without a console line.
    if (inVal < 0)
        return {};
    // Where char is signed, 247 turns negative here, but its bits stay the same and come out as
    // "F7".
    return hexStringFromBytes(QByteArray(1, char(inVal)));
}

QString MathMan::hexStringFromBytes(const QByteArray& bytes)
{
    // Empty data are an empty text, never a null one.
    return bytes.isEmpty() ? QStringLiteral("") : QString::fromLatin1(bytes.toHex().toUpper());
}

bool MathMan::MathManTestSuite()
{
    // Covers both ends of the range, a leading zero and values on both sides of the sign bit.
    const std::pair<int, const char*> checks[] = {{0, "00"},   {13, "0D"},  {16, "10"}, {121, "79"},
                                                  {127, "7F"}, {247, "F7"}, {255, "FF"}};
    for (const auto& [value, expected] : checks) {
        if (hexStringFromByte(value) != QLatin1String(expected))
            return false;
    }
    Console::log("MathMan", "MathManTestSuite", QStringLiteral("runHexStringFromByteTest:PASS"));
    return true;
}
