#include "toolkit/ciphers/MathMan.h"

#include "toolkit/foundation/Console.h"

#include <utility>

namespace {
const char kHexDigits[] = "0123456789ABCDEF";
}

QString MathMan::hexStringFromByte(int inVal)
{
    if (inVal > 255) {
        Console::logLine(
            QStringLiteral("ManMan:hexStringFromByte:ERROR:inVal > 255 (more than one byte):%1")
                .arg(inVal));
        return {};
    }
    if (inVal < 0)
        return {};
    const QChar digits[2] = {QLatin1Char(kHexDigits[inVal / 16]),
                             QLatin1Char(kHexDigits[inVal % 16])};
    return QString(digits, 2);
}

QString MathMan::hexStringFromBytes(const QByteArray& bytes)
{
    QString result(bytes.size() * 2, Qt::Uninitialized);
    QChar* out = result.data();
    for (char c : bytes) {
        const auto value = static_cast<unsigned char>(c);
        *out++ = QLatin1Char(kHexDigits[value >> 4]);
        *out++ = QLatin1Char(kHexDigits[value & 0x0F]);
    }
    return result;
}

bool MathMan::MathManTestSuite()
{
    const std::pair<int, const char*> checks[] = {{0, "00"},   {13, "0D"},  {16, "10"}, {121, "79"},
                                                  {127, "7F"}, {247, "F7"}, {255, "FF"}};
    for (const auto& [value, expected] : checks) {
        if (hexStringFromByte(value) != QLatin1String(expected))
            return false;
    }
    Console::logLine(QStringLiteral("MathMan:MathManTestSuite:runHexStringFromByteTest:PASS"));
    return true;
}
