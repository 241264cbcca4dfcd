/*
 * Converts between QString and bytes for a fixed table of encoding numbers. UTF-8 goes through Qt,
 * and ASCII and Latin-1 data that fits is copied directly; the rest opens an ICU converter that
 * stops at the first character it cannot map. encode() can then fall back to a lossy pass over
 * single characters, while decode() has no such fallback. In both directions *ok starts false and
 * is set only on success.
 */
#include "toolkit/tasks/PlatformStringCodec.h"

#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>

namespace {

struct EncodingInfo
{
    unsigned long number;
    const char* icuName;
    const char* displayName;
};

// The number is the lookup key, the second name must be one ICU can open, and the third is what
// localizedName() shows. isKnown() looks only at this table, so a row whose ICU name does not open
// counts as known although its conversions fail.
constexpr EncodingInfo kEncodings[] = {
    {1, "US-ASCII", "Western (ASCII)"},
    {3, "EUC-JP", "Japanese (EUC)"},
    {4, "UTF-8", "Unicode (UTF-8)"},
    {5, "ISO-8859-1", "Western (ISO Latin 1)"},
    {8, "Shift_JIS", "Japanese (Windows, DOS)"},
    {9, "ISO-8859-2", "Central European (ISO Latin 2)"},
    {10, "UTF-16", "Unicode (UTF-16)"},
    {11, "windows-1251", "Cyrillic (Windows)"},
    {12, "windows-1252", "Western (Windows Latin 1)"},
    {13, "windows-1253", "Greek (Windows)"},
    {14, "windows-1254", "Turkish (Windows)"},
    {15, "windows-1250", "Central European (Windows Latin 2)"},
    {21, "ISO-2022-JP", "Japanese (ISO 2022-JP)"},
    {30, "macintosh", "Western (Mac OS Roman)"},
    {0x8C000100, "UTF-32", "Unicode (UTF-32)"},
    {0x90000100, "UTF-16BE", "Unicode (UTF-16BE)"},
    {0x94000100, "UTF-16LE", "Unicode (UTF-16LE)"},
    {0x98000100, "UTF-32BE", "Unicode (UTF-32BE)"},
    {0x9C000100, "UTF-32LE", "Unicode (UTF-32LE)"},
};

const EncodingInfo* findEncoding(unsigned long number)
{
    for (const EncodingInfo& info : kEncodings) {
        if (info.number == number)
            return &info;
    }
    return nullptr;
}

struct ConverterCloser
{
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The stop callbacks replace ICU's default of writing a substitute character, which would let a
// lossy conversion pass as a success. Returns null when the converter cannot be opened or set up.
Converter openStrict(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                        &status);
    return U_FAILURE(status) ? nullptr : std::move(converter);
}

bool encodeStrict(UConverter* converter, const QString& text, QByteArray* out)
{
    ucnv_resetFromUnicode(converter);
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    UErrorCode status = U_ZERO_ERROR;
    // A first call without a buffer only measures: ICU reports the length needed together with an
    // overflow error, which is therefore expected here. Any other failure means a character that
    // does not map or a broken text.
    int32_t needed = ucnv_fromUChars(converter, nullptr, 0, source, int32_t(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return false;
    out->resize(needed);
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter);
    ucnv_fromUChars(converter, out->data(), needed, source, int32_t(text.size()), &status);
    // The buffer has exactly the measured size, with no room for a terminating zero, so ICU's
    // warning about that still counts as success.
    return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
}

// The base letter of a character whose decomposition starts with one ("é" gives "e").
QString approximation(const QString& character)
{
    // The compatibility form also splits characters that carry no accent: the single character "ﬁ"
    // becomes the two letters "fi", and both are kept.
    QString decomposed = character.normalized(QString::NormalizationForm_KD);
    QString base;
    for (QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing)
            base.append(c);
    }
    // An unchanged character gives an empty result, as it has just failed to encode and trying it
    // again would not help.
    return base == character ? QString() : base;
}

// The highest UTF-16 unit of a text, or the highest byte; the single-byte fast paths need it.
char16_t highestUnit(const QString& text)
{
    char16_t highest = 0;
    for (const QChar c : text)
        highest = std::max(highest, c.unicode());
    return highest;
}

unsigned char highestByte(const QByteArray& bytes)
{
    unsigned char highest = 0;
    for (const char c : bytes)
        highest = std::max(highest, static_cast<unsigned char>(c));
    return highest;
}

} // namespace

bool PlatformStringCodec::isKnown(unsigned long encoding)
{
    return findEncoding(encoding) != nullptr;
}

QString PlatformStringCodec::localizedName(unsigned long encoding)
{
    const EncodingInfo* info = findEncoding(encoding);
    return info ? QString::fromLatin1(info->displayName)
                : QStringLiteral("Unknown encoding (%1)").arg(encoding);
}

QByteArray PlatformStringCodec::encode(const QString& text, unsigned long encoding, bool lossy,
                                       bool* ok)
{
    *ok = false;
    // A null text is refused, unlike an empty one, which goes on to be encoded.
    if (text.isNull())
        return {};
    if (encoding == UTF8) {
        *ok = true;
        return text.toUtf8();
    }
    // ASCII and Latin-1 texts that fit need no converter (large command inputs).
    if ((encoding == ASCII || encoding == ISOLatin1)
        && highestUnit(text) < (encoding == ASCII ? 0x80 : 0x100)) {
        *ok = true;
        return text.toLatin1();
    }
    const EncodingInfo* info = findEncoding(encoding);
    if (!info)
        return {};
    Converter converter = openStrict(info->icuName);
    if (!converter)
        return {};
    QByteArray whole;
    if (encodeStrict(converter.get(), text, &whole)) {
        *ok = true;
        return whole;
    }
    if (!lossy)
        return {};
    // Character by character only when the fast path failed.
    QByteArray result;
    QByteArray piece;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is handled as one character, so an emoji that the encoding lacks turns
        // into one "?" and not two.
        qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QString character = text.mid(i, length);
        i += length;
        if (encodeStrict(converter.get(), character, &piece)) {
            result.append(piece);
            continue;
        }
        // The order is the character itself, its base letters, then "?". For "aé漢" in ASCII this
        // gives "ae?". A character is dropped only if even "?" cannot be encoded.
        QString base = approximation(character);
        if (!base.isEmpty() && encodeStrict(converter.get(), base, &piece))
            result.append(piece);
        else if (encodeStrict(converter.get(), QStringLiteral("?"), &piece))
            result.append(piece);
    }
    *ok = true;
    return result;
}

QString PlatformStringCodec::decode(const QByteArray& bytes, unsigned long encoding, bool* ok)
{
    *ok = false;
    if (encoding == UTF8) {
        // Stateless makes a sequence cut off at the end an error, for instance a lone 0xC3 byte,
        // where a stateful decoder would wait for more input.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding happens in this conversion to QString, so hasError() has a meaning only
        // after it.
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return {};
        *ok = true;
        return text.isNull() ? QStringLiteral("") : text;
    }
    // Latin-1 maps every byte and cannot fail. ASCII with a byte of 0x80 or more is left to the
    // strict converter, which refuses it.
    if (encoding == ISOLatin1 || (encoding == ASCII && highestByte(bytes) < 0x80)) {
        *ok = true;
        const QString text = QString::fromLatin1(bytes);
        // Empty input must give an empty text that is not null, because a null text stands for
        // failure and encode() would refuse it.
        return text.isNull() ? QStringLiteral("") : text;
    }
    const EncodingInfo* info = findEncoding(encoding);
    if (!info)
        return {};
    Converter converter = openStrict(info->icuName);
    if (!converter)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    // Measures first, as encodeStrict() does, but in UTF-16 units: the three UTF-16BE bytes pairs
    // of "abc" need 3 units, not 6.
    int32_t needed = ucnv_toUChars(converter.get(), nullptr, 0, bytes.constData(),
                                   int32_t(bytes.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    QString text(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    // The measuring call consumed the input once, so the converter goes back to its initial state
    // before the same bytes are read again.
    ucnv_resetToUnicode(converter.get());
    ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), needed,
                  bytes.constData(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return {};
    *ok = true;
    return text.isNull() ? QStringLiteral("") : text;
}
