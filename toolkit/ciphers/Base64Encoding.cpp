/*
 * Turns bytes into Base64 text and back. Encoding takes three bytes at a time and writes four
 * characters for them; decoding gathers four 6-bit values, passing over stray characters, and
 * packs them into three bytes. The alphabet table and sixBitValue are inverse mappings, so they
 * have to change together.
 */
#include "toolkit/ciphers/Base64Encoding.h"

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sixBitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

QString Base64Encoding::base64EncodingWithLineLength(const QByteArray& data, int lineLength)
{
    QString result;
    result.reserve(data.size() / 3 * 4 + 4 + (lineLength > 0 ? data.size() / lineLength : 0));
    const auto* raw = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype length = data.size();
    int charsOnLine = 0;
    for (qsizetype index = 0; index < length; index += 3) {
        const qsizetype remaining = length - index;
        const unsigned b0 = raw[index];
        // Bytes past the end count as zero and their characters become "=": the bytes 4D 61 give
        // the indices 19, 22 and 4, hence "TWE=".
        const unsigned b1 = remaining > 1 ? raw[index + 1] : 0;
        const unsigned b2 = remaining > 2 ? raw[index + 2] : 0;
        result += QLatin1Char(kAlphabet[b0 >> 2]);
        result += QLatin1Char(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
        result += remaining > 1 ? QLatin1Char(kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)])
                                : QLatin1Char('=');
        result += remaining > 2 ? QLatin1Char(kAlphabet[b2 & 0x3F]) : QLatin1Char('=');
        charsOnLine += 4;
        // The test follows a whole group, so with lineLength 10 the break comes after 12
        // characters. A last group that fills its line is followed by a LF too.
        if (lineLength > 0 && charsOnLine >= lineLength) {
            result += QLatin1Char('\n');
            charsOnLine = 0;
        }
    }
    return result;
}

QByteArray Base64Encoding::initWithBase64EncodedString(const QString& text)
{
    QByteArray result;
    if (text.isNull())
        return result;
    const QByteArray ascii = text.toLatin1();
    result.reserve(ascii.size() / 4 * 3 + 3);
    unsigned values[4] = {0, 0, 0, 0};
    int count = 0;
    for (char c : ascii) {
        if (c == '=') {
            // Two values hold one whole byte, three hold two: "TWE=" leaves 19, 22 and 4, which
            // give 4D and 61. With fewer than two values no byte is complete.
            if (count >= 2)
                result += static_cast<char>((values[0] << 2) | (values[1] >> 4));
            if (count == 3)
                result += static_cast<char>(((values[1] & 0x0F) << 4) | (values[2] >> 2));
            return result;
        }
        const int value = sixBitValue(c);
        // Line breaks end up here; count stays as it is, so a group may continue on the next line.
        if (value < 0)
            continue;
        values[count++] = static_cast<unsigned>(value);
        if (count == 4) {
            result += static_cast<char>((values[0] << 2) | (values[1] >> 4));
            result += static_cast<char>(((values[1] & 0x0F) << 4) | (values[2] >> 2));
            result += static_cast<char>(((values[2] & 0x03) << 6) | values[3]);
            // Old values stay in the array; count alone tells which belong to the current group.
            count = 0;
        }
    }
    return result;
}

QByteArray Base64Encoding::dataWithBase64EncodedString(const QString& text)
{
    return initWithBase64EncodedString(text);
}
