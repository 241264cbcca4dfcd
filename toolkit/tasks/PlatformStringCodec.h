#pragma once

#include <QByteArray>
#include <QString>

// Converts between text and bytes by the platform's string-encoding numbers, the values the
// system stores and passes around (1 ASCII, 4 UTF-8, 5 ISO Latin 1, 30 Mac OS Roman, ...).
class PlatformStringCodec
{
public:
    static constexpr unsigned long ASCII = 1;
    static constexpr unsigned long UTF8 = 4;
    static constexpr unsigned long ISOLatin1 = 5;
    static constexpr unsigned long Unicode = 10;
    static constexpr unsigned long WindowsCP1252 = 12;
    static constexpr unsigned long MacOSRoman = 30;

    // Strict unless lossy: a character the encoding cannot hold then fails the whole
    // conversion. Lossy approximates it by its base letter, else writes '?'.
    static QByteArray encode(const QString& text, unsigned long encoding, bool lossy, bool* ok);
    // Bytes that are not valid in the encoding fail the conversion (ok false, null string).
    static QString decode(const QByteArray& bytes, unsigned long encoding, bool* ok);
    static QString localizedName(unsigned long encoding);
    static bool isKnown(unsigned long encoding);
};
