/*
 * Turns bytes into text by an encoding number, and answers questions about such numbers. Two
 * constant tables drive it: one for platform numbers, one for converter numbers, and a platform
 * number with its top bit set carries a converter number in its other 31 bits. decode is strict
 * and handles three encodings without ICU; convertWithConverter takes converter numbers and is
 * lenient. Both share icuDecode, where a null QString means failure and an empty one means a
 * successful decoding to no text.
 */
#include "toolkit/text/TextEncodings.h"

#include <unicode/ucnv.h>

#include <memory>

namespace {

// Searched in both directions, by number in converterName and by name in converterEncodingForName;
// the first match wins, so numbers must stay unique.
struct ConverterEntry
{
    quint32 number;
    const char* icuName;
};

// The converter's numbers for the character sets in use.
constexpr ConverterEntry kConverterEncodings[] = {
    {0x0201, "ISO-8859-1"},   {0x0202, "ISO-8859-2"},   {0x0205, "ISO-8859-5"},
    {0x0206, "ISO-8859-6"},   {0x0207, "ISO-8859-7"},   {0x0208, "ISO-8859-8"},
    {0x0209, "ISO-8859-9"},   {0x020F, "ISO-8859-15"},  {0x0421, "windows-936"},
    {0x0423, "windows-950"},  {0x041D, "windows-874"},  {0x0500, "windows-1252"},
    {0x0501, "windows-1250"}, {0x0502, "windows-1251"}, {0x0503, "windows-1253"},
    {0x0504, "windows-1254"}, {0x0505, "windows-1255"}, {0x0506, "windows-1256"},
    {0x0600, "US-ASCII"},     {0x0630, "GB18030"},      {0x0840, "KOI8-R"},
    {0x0920, "EUC-JP"},       {0x0930, "GB2312"},       {0x0940, "EUC-KR"},
    {0x0A01, "Shift_JIS"},    {0x0A03, "Big5"},         {0x0820, "ISO-2022-JP"},
    {0x08000100, "UTF-8"},    {0x0100, "UTF-16"},       {0x10000100, "UTF-16BE"},
    {0x14000100, "UTF-16LE"}, {0x0C000100, "UTF-32"},   {0x18000100, "UTF-32BE"},
    {0x1C000100, "UTF-32LE"}, {0x0000, "macintosh"},
};

// An entry with a null icuName needs its own case in TextEncodings::decode, which otherwise finds
// no converter for it.
struct PlatformEntry
{
    int number;
    const char* icuName;   // nullptr: decoded by hand
    const char* displayName;
};

// The last five numbers are converter numbers with the top bit set: 0x90000100 is 0x80000000 |
// 0x10000100. They would decode without an entry, but are listed here for their display names.
constexpr PlatformEntry kPlatformEncodings[] = {
    {TextEncodings::ASCII, nullptr, "Western (ASCII)"},
    {TextEncodings::JapaneseEUC, "EUC-JP", "Japanese (EUC)"},
    {TextEncodings::UTF8, "UTF-8", "Unicode (UTF-8)"},
    {TextEncodings::ISOLatin1, nullptr, "Western (ISO Latin 1)"},
    {TextEncodings::NonLossyASCII, nullptr, "Non-lossy ASCII"},
    {TextEncodings::ShiftJIS, "Shift_JIS", "Japanese (Shift JIS)"},
    {TextEncodings::ISOLatin2, "ISO-8859-2", "Central European (ISO Latin 2)"},
    {TextEncodings::Unicode, "UTF-16", "Unicode (UTF-16)"},
    {TextEncodings::WindowsCP1251, "windows-1251", "Cyrillic (Windows)"},
    {TextEncodings::WindowsCP1252, "windows-1252", "Western (Windows Latin 1)"},
    {TextEncodings::WindowsCP1253, "windows-1253", "Greek (Windows)"},
    {TextEncodings::WindowsCP1254, "windows-1254", "Turkish (Windows Latin 5)"},
    {TextEncodings::WindowsCP1250, "windows-1250", "Central European (Windows Latin 2)"},
    {TextEncodings::ISO2022JP, "ISO-2022-JP", "Japanese (ISO 2022-JP)"},
    {TextEncodings::MacOSRoman, "macintosh", "Western (Mac OS Roman)"},
    {int(0x90000100u), "UTF-16BE", "Unicode (UTF-16BE)"},
    {int(0x94000100u), "UTF-16LE", "Unicode (UTF-16LE)"},
    {int(0x8C000100u), "UTF-32", "Unicode (UTF-32)"},
    {int(0x98000100u), "UTF-32BE", "Unicode (UTF-32BE)"},
    {int(0x9C000100u), "UTF-32LE", "Unicode (UTF-32LE)"},
};

// Null when the number is not in the table, which callers take as a cue to try the converter
// numbers.
const PlatformEntry* platformEntry(int number)
{
    for (const PlatformEntry& entry : kPlatformEncodings) {
        if (entry.number == number)
            return &entry;
    }
    return nullptr;
}

// Lets unique_ptr close the converter on every return path of icuDecode.
struct ConverterCloser
{
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// ICU decoding; strict stops at the first invalid sequence and gives null.
QString icuDecode(const QByteArray& data, const char* name, bool strict, int* status)
{
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name, &error));
    // Reported here and again after the conversion, so the caller sees the error of whichever step
    // failed.
    if (status)
        *status = int(error);
    if (U_FAILURE(error) || !converter)
        return QString();
    if (strict) {
        // Without this callback ICU puts a substitute character for invalid bytes and reports
        // success, and decode could not tell that the data is not in this encoding.
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &error);
    }
    // The worst case of every supported set fits in two units per byte.
    QString out(data.size() * 2 + 2, Qt::Uninitialized);
    const int32_t written =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()),
                      int32_t(out.size()), data.constData(), int32_t(data.size()), &error);
    if (status)
        *status = int(error);
    // ICU warnings are not failures, so a result with a warning is kept.
    if (U_FAILURE(error))
        return QString();
    // The buffer was made for the worst case and left uninitialised; the tail past the written
    // units must go.
    out.truncate(written);
    if (out.isNull())
        out = QStringLiteral("");
    return out;
}

// The digit's value, 0 to 15, or -1 for a character that is not a hex digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 7-bit text with "\uXXXX" and "\ooo" escapes for every other character.
QString decodeNonLossyASCII(const QByteArray& data)
{
    QString out;
    out.reserve(data.size());
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        // A byte outside 7 bits means the data is not in this encoding, so the whole decoding
        // fails.
        if (uchar(c) >= 0x80)
            return QString();
        // A backslash as the last byte has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= data.size()) {
            out.append(QLatin1Char(c));
            continue;
        }
        const char next = data.at(i + 1);
        if (next == '\\') {
            out.append(u'\\');
            ++i;
        } else if (next == 'u' && i + 5 < data.size()) {
            int value = 0;
            for (int k = 2; k <= 5 && value >= 0; ++k) {
                const int h = hexValue(data.at(i + k));
                value = h < 0 ? -1 : value * 16 + h;
            }
            if (value < 0)
                return QString();
            out.append(QChar(char16_t(value)));
            // Five here and one from the loop pass the six characters of the escape.
            i += 5;
        } else if (next >= '0' && next <= '3' && i + 3 < data.size()) {
            // Three octal digits: "\351" goes 3, 29, 233, again é. The first digit stops at 3, so
            // the value stays within 255.
            int value = 0;
            for (int k = 1; k <= 3 && value >= 0; ++k) {
                const char d = data.at(i + k);
                value = (d < '0' || d > '7') ? -1 : value * 8 + (d - '0');
            }
            if (value < 0)
                return QString();
            out.append(QChar(char16_t(value)));
            i += 3;
        } else {
            // Not a complete escape, so the backslash stands for itself and the characters after
            // it are read as ordinary text.
            out.append(u'\\');
        }
    }
    if (out.isNull())
        out = QStringLiteral("");
    return out;
}

} // namespace

QString TextEncodings::decode(const QByteArray& data, int platformEncoding)
{
    // These encodings have no ICU name in the table, so they must be dealt with before the lookup
    // below.
    switch (platformEncoding) {
    case ASCII:
    case ISOLatin1: {
        QString text = QString::fromLatin1(data);
        return text.isNull() ? QStringLiteral("") : text;
    }
    case NonLossyASCII:
        return decodeNonLossyASCII(data);
    default:
        break;
    }
    if (const PlatformEntry* entry = platformEntry(platformEncoding); entry && entry->icuName)
        return icuDecode(data, entry->icuName, true, nullptr);
    // A converter number in platform form: 0x80000A01 loses its top bit and becomes 0x0A01,
    // Shift_JIS.
    if (quint32(platformEncoding) & 0x80000000u) {
        if (const char* name = converterName(quint32(platformEncoding) & 0x7FFFFFFFu))
            return icuDecode(data, name, true, nullptr);
    }
    return QString();
}

const char* TextEncodings::converterName(quint32 converterEncoding)
{
    for (const ConverterEntry& entry : kConverterEncodings) {
        if (entry.number == converterEncoding)
            return entry.icuName;
    }
    return nullptr;
}

quint32 TextEncodings::converterEncodingForName(const char* charsetName)
{
    for (const ConverterEntry& entry : kConverterEncodings) {
        // ICU's comparison ignores case, hyphens, underscores and spaces, so "utf8" finds "UTF-8".
        // It does not resolve aliases: "latin1" does not find "ISO-8859-1".
        if (ucnv_compareNames(entry.icuName, charsetName) == 0)
            return entry.number;
    }
    return 0;
}

QString TextEncodings::displayName(int platformEncoding)
{
    // The table goes first, so that a number found in both ways shows its descriptive name,
    // "Unicode (UTF-16BE)", and not the bare ICU one.
    if (const PlatformEntry* entry = platformEntry(platformEncoding))
        return QString::fromLatin1(entry->displayName);
    if (quint32(platformEncoding) & 0x80000000u) {
        if (const char* name = converterName(quint32(platformEncoding) & 0x7FFFFFFFu))
            return QString::fromLatin1(name);
    }
    return QStringLiteral("Unknown encoding (%1)").arg(platformEncoding);
}

// Makes the same two lookups as decode, without decoding, so it says nothing about whether given
// data is valid in the encoding.
bool TextEncodings::isKnown(int platformEncoding)
{
    return platformEntry(platformEncoding)
           || ((quint32(platformEncoding) & 0x80000000u)
               && converterName(quint32(platformEncoding) & 0x7FFFFFFFu));
}

QString TextEncodings::convertWithConverter(const QByteArray& data, quint32 converterEncoding,
                                            int* status)
{
    const char* name = converterName(converterEncoding);
    if (!name) {
        // The code ICU itself gives for a converter it cannot find, so callers meet one error for
        // both cases.
        if (status)
            *status = int(U_FILE_ACCESS_ERROR);
        return QString();
    }
    // Not strict: ICU's default substitution stays in force, and damaged bytes do not lose the
    // rest of the text.
    return icuDecode(data, name, false, status);
}
