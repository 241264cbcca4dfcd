#pragma once

#include <QByteArray>
#include <QString>

// Base64 (RFC 4648 alphabet, "=" padding) for byte data, with optional LF line breaks.
class Base64Encoding
{
public:
    // lineLength 0 writes one line; otherwise a LF follows each group of four characters that
    // fills the line, so lines hold lineLength rounded up to a multiple of four.
    static QString base64EncodingWithLineLength(const QByteArray& data, int lineLength);

    // Never fails: characters outside the alphabet are skipped, the first "=" ends the data
    // and a group left incomplete without "=" gives no bytes. A null text gives empty data.
    static QByteArray initWithBase64EncodedString(const QString& text);
    static QByteArray dataWithBase64EncodedString(const QString& text);
};
