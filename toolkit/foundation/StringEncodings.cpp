/*
 * Turns text into bytes and back for encodings known by number. Two number spaces meet here:
 * platform numbers have their own table, and a platform number with its top bit set and no row
 * there is looked up, without that bit, in the converter table. Encoding and decoding first try
 * paths that need no ICU converter, then find an ICU name and open a converter for that one call,
 * so nothing is shared between calls. A null string means failure in every decoding function, so
 * an empty result is made non-null before it is returned.
 */
#include "toolkit/foundation/StringEncodings.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace {

struct ConverterEntry
{
    quint32 number;
    const char* icuName;
};

// The text converter's numbers for the character sets in use.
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

struct PlatformEntry
{
    quint32 number;
    const char* icuName; // nullptr: converted by hand only
    const char* displayName;
};

// Wrapped converter numbers are listed here only to get a readable name. 0x90000100 is 0x80000000
// | 0x10000100 and shows as "Unicode (UTF-16BE)", while 0x88000100 has no row and shows the plain
// converter name "UTF-8".
constexpr PlatformEntry kPlatformEncodings[] = {
    {StringEncodings::ASCII, "US-ASCII", "Western (ASCII)"},
    {StringEncodings::JapaneseEUC, "EUC-JP", "Japanese (EUC)"},
    {StringEncodings::UTF8, "UTF-8", "Unicode (UTF-8)"},
    {StringEncodings::ISOLatin1, "ISO-8859-1", "Western (ISO Latin 1)"},
    {StringEncodings::NonLossyASCII, nullptr, "Non-lossy ASCII"},
    {StringEncodings::ShiftJIS, "Shift_JIS", "Japanese (Shift JIS)"},
    {StringEncodings::ISOLatin2, "ISO-8859-2", "Central European (ISO Latin 2)"},
    {StringEncodings::Unicode, "UTF-16", "Unicode (UTF-16)"},
    {StringEncodings::WindowsCP1251, "windows-1251", "Cyrillic (Windows)"},
    {StringEncodings::WindowsCP1252, "windows-1252", "Western (Windows Latin 1)"},
    {StringEncodings::WindowsCP1253, "windows-1253", "Greek (Windows)"},
    {StringEncodings::WindowsCP1254, "windows-1254", "Turkish (Windows Latin 5)"},
    {StringEncodings::WindowsCP1250, "windows-1250", "Central European (Windows Latin 2)"},
    {StringEncodings::ISO2022JP, "ISO-2022-JP", "Japanese (ISO 2022-JP)"},
    {StringEncodings::MacOSRoman, "macintosh", "Western (Mac OS Roman)"},
    {0x90000100u, "UTF-16BE", "Unicode (UTF-16BE)"},
    {0x94000100u, "UTF-16LE", "Unicode (UTF-16LE)"},
    {0x8C000100u, "UTF-32", "Unicode (UTF-32)"},
    {0x98000100u, "UTF-32BE", "Unicode (UTF-32BE)"},
    {0x9C000100u, "UTF-32LE", "Unicode (UTF-32LE)"},
};

const PlatformEntry* platformEntry(quint32 number)
{
    for (const PlatformEntry& entry : kPlatformEncodings) {
        if (entry.number == number)
            return &entry;
    }
    return nullptr;
}

// A converter encoding seen as a platform number.
const char* wrappedConverterName(quint32 number)
{
    // 0x80000A01 loses its top bit and is found as 0x0A01, "Shift_JIS". A number without the bit
    // gives null, so a bare converter number is not taken for a platform one.
    return (number & 0x80000000u) ? StringEncodings::converterName(number & 0x7FFFFFFFu) : nullptr;
}

const char* icuNameFor(quint32 number)
{
    // A row settles the answer even when its name is null; the wrapped lookup is for numbers
    // without a row.
    if (const PlatformEntry* entry = platformEntry(number))
        return entry->icuName;
    return wrappedConverterName(number);
}

// Lets the smart pointer close the converter on every return path.
struct ConverterCloser
{
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The status must come in as U_ZERO_ERROR, since ICU calls do nothing when handed an earlier
// failure. Null is returned on failure, with the code left in the status.
Converter openConverter(const char* name, bool strict, UErrorCode* status)
{
    Converter converter(ucnv_open(name, status));
    if (U_FAILURE(*status))
        return nullptr;
    // Without these callbacks ICU writes a substitute for what it cannot convert and reports
    // success; the stop callbacks turn that into an error.
    if (strict) {
        ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                              status);
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            status);
    }
    return U_FAILURE(*status) ? nullptr : std::move(converter);
}

// ICU decoding; strict stops at the first invalid sequence and gives null.
QString icuDecode(const QByteArray& data, const char* name, bool strict, int* status)
{
    UErrorCode error = U_ZERO_ERROR;
    Converter converter = openConverter(name, strict, &error);
    // Stored before the early return, so that a converter that could not be opened is reported
    // too.
    if (status)
        *status = int(error);
    if (!converter)
        return QString();
    // The worst case of every supported set fits in two units per byte.
    QString out(data.size() * 2 + 2, Qt::Uninitialized);
    // The result is the number of UTF-16 units written. Three bytes get a buffer of 8 units, and
    // empty data still gets 2.
    const int32_t written =
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                      data.constData(), int32_t(data.size()), &error);
    if (status)
        *status = int(error);
    if (U_FAILURE(error))
        return QString();
    out.truncate(written);
    return out.isNull() ? QStringLiteral("") : out;
}

// Encodes the whole text or fails; the converter must have been opened strict. The first pass has
// no buffer and only measures, the second writes into exactly that many bytes.
bool encodeStrict(UConverter* converter, const QString& text, QByteArray* out)
{
    // The lossy path sends one character after another through the same converter, so each call
    // starts from the initial state.
    ucnv_resetFromUnicode(converter);
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed =
        ucnv_fromUChars(converter, nullptr, 0, source, int32_t(text.size()), &status);
    // The measuring pass normally ends in an overflow error, because its buffer has no room at
    // all. Any other failure means that a character does not fit the encoding.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    out->resize(needed);
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    ucnv_fromUChars(converter, out->data(), needed, source, int32_t(text.size()), &status);
    // The buffer is an exact fit without room for ICU's closing zero, which ICU reports as a
    // warning, not as an error.
    return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
}

// The base letter of a character whose decomposition starts with one ("é" gives "e").
QString approximation(const QString& character)
{
    // Compatibility decomposition also splits ligatures, so "ﬁ" gives "fi". A character that does
    // not change gives a null string, which spares the caller a second try with the same text.
    const QString decomposed = character.normalized(QString::NormalizationForm_KD);
    QString base;
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            base.append(c);
    }
    return base == character ? QString() : base;
}

// Whether every UTF-16 unit is below a limit; the single-byte fast paths need it.
bool allUnitsBelow(const QString& text, char16_t limit)
{
    for (const QChar c : text) {
        if (c.unicode() >= limit)
            return false;
    }
    return true;
}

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
        // One byte outside 7 bits fails the whole text.
        if (uchar(c) >= 0x80)
            return QString();
        // A backslash that is the last byte has nothing to escape and is kept as it is.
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
            // Five here and one from the loop step over the six characters of the escape.
            i += 5;
        } else if (next >= '0' && next <= '3' && i + 3 < data.size()) {
            // The first digit is at most 3, so the largest value is \377, or 255. "\351" gives 3 *
            // 64 + 5 * 8 + 1 = 233, "é".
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
            // No complete escape follows: the backslash stands for itself, and the next character
            // is read as usual in the next round.
            out.append(u'\\');
        }
    }
    return out.isNull() ? QStringLiteral("") : out;
}

// Each byte is the code point of the same value, so this cannot fail; only the null of empty input
// has to be replaced.
QString nonNullLatin1(const QByteArray& bytes)
{
    const QString text = QString::fromLatin1(bytes);
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

// Asks for the row and not for its ICU name, so non-lossy ASCII counts as known.
bool StringEncodings::isKnown(quint32 encoding)
{
    return platformEntry(encoding) || wrappedConverterName(encoding);
}

QString StringEncodings::displayName(quint32 encoding)
{
    if (const PlatformEntry* entry = platformEntry(encoding))
        return QString::fromLatin1(entry->displayName);
    if (const char* name = wrappedConverterName(encoding))
        return QString::fromLatin1(name);
    // The number is shown signed: 0x80000005 appears as -2147483643.
    return QStringLiteral("Unknown encoding (%1)").arg(int(encoding));
}

QByteArray StringEncodings::encode(const QString& text, quint32 encoding, bool lossy, bool* ok)
{
    *ok = false;
    // Null text is a failure, while empty text is encoded to no bytes with *ok true.
    if (text.isNull())
        return {};
    if (encoding == quint32(UTF8)) {
        *ok = true;
        return text.toUtf8();
    }
    // ASCII and Latin-1 texts that fit need no converter (command inputs of many megabytes).
    if ((encoding == quint32(ASCII) || encoding == quint32(ISOLatin1))
        && allUnitsBelow(text, encoding == quint32(ASCII) ? 0x80 : 0x100)) {
        *ok = true;
        return text.toLatin1();
    }
    const char* name = icuNameFor(encoding);
    if (!name)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // Opened strict even for a lossy conversion, so that unfit characters are noticed and replaced
    // below instead of by ICU's substitute.
    Converter converter = openConverter(name, true, &status);
    if (!converter)
        return {};
    QByteArray whole;
    if (encodeStrict(converter.get(), text, &whole)) {
        *ok = true;
        return whole;
    }
    if (!lossy)
        return {};
    // Character by character only when the whole text did not fit.
    QByteArray result;
    QByteArray piece;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, so an emoji written to ASCII becomes one '?'
        // and not two.
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length;
        if (encodeStrict(converter.get(), character, &piece)) {
            result.append(piece);
            continue;
        }
        // For ASCII, "é" is written as "e", and "€", which has no decomposition, as "?". A
        // character is dropped when even the '?' cannot be encoded.
        const QString base = approximation(character);
        if (!base.isEmpty() && encodeStrict(converter.get(), base, &piece))
            result.append(piece);
        else if (encodeStrict(converter.get(), QStringLiteral("?"), &piece))
            result.append(piece);
    }
    *ok = true;
    return result;
}

QString StringEncodings::decode(const QByteArray& bytes, quint32 encoding, bool* ok)
{
    const QString text = decode(bytes, encoding);
    *ok = !text.isNull();
    return text;
}

QString StringEncodings::decode(const QByteArray& bytes, quint32 encoding)
{
    switch (encoding) {
    case quint32(ASCII):
    case quint32(ISOLatin1): return nonNullLatin1(bytes);
    case quint32(NonLossyASCII): return decodeNonLossyASCII(bytes);
    case quint32(UTF8): {
        // Stateless makes a sequence cut off at the end of the bytes an error, instead of keeping
        // it for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion runs when the result is assigned to a QString, so hasError() is only
        // meaningful after this line.
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return {};
        return text.isNull() ? QStringLiteral("") : text;
    }
    default: break;
    }
    const char* name = icuNameFor(encoding);
    return name ? icuDecode(bytes, name, true, nullptr) : QString();
}

const char* StringEncodings::converterName(quint32 converterEncoding)
{
    for (const ConverterEntry& entry : kConverterEncodings) {
        if (entry.number == converterEncoding)
            return entry.icuName;
    }
    return nullptr;
}

quint32 StringEncodings::converterEncodingForName(const char* charsetName)
{
    for (const ConverterEntry& entry : kConverterEncodings) {
        // ICU's comparison ignores case, hyphens and underscores, so "shift-jis" finds
        // "Shift_JIS". Aliases are not resolved: "latin1" does not find "ISO-8859-1".
        if (ucnv_compareNames(entry.icuName, charsetName) == 0)
            return entry.number;
    }
    return 0;
}

QString StringEncodings::convertWithConverter(const QByteArray& data, quint32 converterEncoding,
                                              int* status)
{
    const char* name = converterName(converterEncoding);
    if (!name) {
        // The code ICU itself gives for a converter it cannot find, so both cases look alike to
        // the caller.
        if (status)
            *status = int(U_FILE_ACCESS_ERROR);
        return QString();
    }
    return icuDecode(data, name, false, status);
}
