#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QString>

// The platform's text-encoding numbers, which documents and user defaults store (1 ASCII,
// 4 UTF-8, 5 ISO Latin 1, 7 non-lossy ASCII, 10 UTF-16, 30 Mac OS Roman, ...), mapped to ICU
// converters, with their display names. Also the text converter's own encoding numbers
// (0x0A01 Shift-JIS, 0x0920 EUC-JP, ...), which the charset table of the decoder names; one of
// them seen as a platform number is 0x80000000 | number.
class QUILL_CORE_EXPORT StringEncodings
{
public:
    static constexpr int ASCII = 1;
    static constexpr int JapaneseEUC = 3;
    static constexpr int UTF8 = 4;
    static constexpr int ISOLatin1 = 5;
    static constexpr int NonLossyASCII = 7;
    static constexpr int ShiftJIS = 8;
    static constexpr int ISOLatin2 = 9;
    static constexpr int Unicode = 10;
    static constexpr int WindowsCP1251 = 11;
    static constexpr int WindowsCP1252 = 12;
    static constexpr int WindowsCP1253 = 13;
    static constexpr int WindowsCP1254 = 14;
    static constexpr int WindowsCP1250 = 15;
    static constexpr int ISO2022JP = 21;
    static constexpr int MacOSRoman = 30;

    static int fromConverterEncoding(quint32 converterEncoding)
    {
        return int(0x80000000u | converterEncoding);
    }

    // Strict unless lossy: a character the encoding cannot hold then fails the whole
    // conversion. Lossy approximates it by its base letter, else writes '?'.
    static QByteArray encode(const QString& text, quint32 encoding, bool lossy, bool* ok);
    // Bytes that are not valid in the encoding fail the conversion (*ok false, null string).
    // ASCII is the exception: a byte >= 0x80 is read as its Latin-1 character, never a failure.
    static QString decode(const QByteArray& bytes, quint32 encoding, bool* ok);
    // The same, null on failure.
    static QString decode(const QByteArray& bytes, quint32 encoding);
    static QString displayName(quint32 encoding);
    static QString localizedName(quint32 encoding) { return displayName(encoding); }
    static bool isKnown(quint32 encoding);

    // The ICU converter name of a converter encoding number; null when none is known.
    static const char* converterName(quint32 converterEncoding);
    // The converter encoding number of an ICU charset name; 0 when none is known.
    static quint32 converterEncodingForName(const char* charsetName);
    // Lenient decoding through a converter: unmappable bytes become the converter's
    // substitute character. Null when the converter cannot be made; *status gets ICU's
    // error code.
    static QString convertWithConverter(const QByteArray& data, quint32 converterEncoding,
                                        int* status);
};
