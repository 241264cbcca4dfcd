#pragma once

#include <QByteArray>
#include <QString>

// Collects a command's output and decodes it once it has ended. ASCII and Latin-1 output
// cannot fail to decode, so it is widened straight into the text it becomes as it arrives;
// other encodings keep the bytes and decode them at the end. Large texts are laid out on
// huge pages where the system offers them: touching hundreds of megabytes of fresh memory
// page by page costs more than the copying itself.
class CommandOutput
{
public:
    CommandOutput(unsigned long encoding, qsizetype expectedBytes);

    void append(const char* data, qsizetype length);
    qsizetype byteCount() const { return m_byteCount; }
    bool isEmpty() const { return m_byteCount == 0; }

    // The decoded output; *ok false (and a null string) when it does not decode.
    QString take(bool* ok);

private:
    unsigned long m_encoding;
    bool m_widened;
    qsizetype m_expected;
    qsizetype m_byteCount = 0;
    QString m_text;
    QByteArray m_bytes;
};
