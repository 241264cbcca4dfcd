#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The platform's text-encoding numbers, which documents and user defaults store, mapped to
// ICU converters, with their display names. Also the converter's own encoding numbers
// (0x0A01 Shift-JIS, 0x0920 EUC-JP, ...), which the charset table of the decoder names.
class TextEncodings
{
public:
    enum : int {
        ASCII = 1,
        JapaneseEUC = 3,
        UTF8 = 4,
        ISOLatin1 = 5,
        NonLossyASCII = 7,
        ShiftJIS = 8,
        ISOLatin2 = 9,
        Unicode = 10,
        WindowsCP1251 = 11,
        WindowsCP1252 = 12,
        WindowsCP1253 = 13,
        WindowsCP1254 = 14,
        WindowsCP1250 = 15,
        ISO2022JP = 21,
        MacOSRoman = 30,
    };
    // A converter encoding seen as a platform encoding number.
    static int fromConverterEncoding(quint32 converterEncoding)
    {
        return int(0x80000000u | converterEncoding);
    }

    // Strict decoding in a platform encoding: null when the bytes are not valid in it or the
    // encoding is unknown. ASCII reads every byte, one >= 0x80 as its Latin-1 character.
    static QString decode(const QByteArray& data, int platformEncoding);
    // The ICU converter name of a converter encoding number; null when none is known.
    static const char* converterName(quint32 converterEncoding);
    // The converter encoding number of an ICU charset name; 0 when none is known.
    static quint32 converterEncodingForName(const char* charsetName);
    static QString displayName(int platformEncoding);
    static bool isKnown(int platformEncoding);
    // Lenient decoding through a converter: unmappable bytes become U+FFFD. Null when the
    // converter cannot be made; *status gets ICU's error code.
    static QString convertWithConverter(const QByteArray& data, quint32 converterEncoding,
                                        int* status);
};
