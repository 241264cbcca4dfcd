/*
 * Converts file names between bytes and QString so that decoding and encoding again gives the same
 * bytes. decode takes each valid UTF-8 sequence as its character and turns a byte that starts none
 * into a lone low surrogate, which encode turns back. Valid UTF-8 never yields a lone surrogate,
 * so the two cases cannot be confused on the way back.
 */
#include "toolkit/foundation/FileName.h"

#include <QStringDecoder>

namespace {

// A byte is added to this base: FF becomes U+DCFF. Bytes below 80 are valid by themselves, so
// escapes made by decode start at U+DC80.
constexpr char16_t escapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at `at` and its code point, or 0.
int validSequence(const QByteArray& bytes, qsizetype at, char32_t& point)
{
    const auto byte = [&bytes](qsizetype i) { return quint8(bytes.at(i)); };
    const quint8 lead = byte(at);
    int length = 0;
    char32_t lowest = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const quint8 next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (next & 0x3F);
    }
    // Refuses overlong forms and encoded surrogates, which would not come back as the same bytes.
    // E0 80 AF yields 2F, below the 800 a three-byte sequence must reach; ED A0 80 yields D800.
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString FileName::decode(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t point = 0;
        const int length = validSequence(bytes, at, point);
        if (length == 0) {
            name.append(QChar(char16_t(escapeBase + quint8(bytes.at(at)))));
            // Only the one byte is passed over, so the next gets its own try: C3 41 gives U+DCC3
            // and then "A".
            ++at;
            continue;
        }
        name.append(QString::fromUcs4(&point, 1));
        at += length;
    }
    return name;
}

QByteArray FileName::encode(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        // A pair is consumed whole; otherwise the low half of U+10080 (D800 DC80) would be taken
        // for an escaped byte 80.
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size()
            && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            bytes += QStringView(name).mid(i, 2).toUtf8();
            ++i;
        } else if (unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF) {
            bytes += char(unit - escapeBase);
        } else {
            bytes += QStringView(name).mid(i, 1).toUtf8();
        }
    }
    return bytes;
}

QStringList FileName::arguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decode(QByteArray(argv[i]));
    return arguments;
}
