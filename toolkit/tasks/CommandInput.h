#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The bytes the text runner feeds to a command: the text in its encoding, followed by one
// line feed when asked. ASCII and Latin-1 texts that fit are narrowed piece by piece into a
// small reused buffer, so many megabytes of input never need a second whole copy; any other
// text is encoded whole, with the lossy ASCII fallback.
class CommandInput
{
public:
    // False when the text cannot be encoded at all, not even as lossy ASCII.
    bool prepare(const QString& text, bool appendLineFeed, unsigned long encoding);

    qsizetype totalBytes() const { return m_total; }
    qsizetype writtenBytes() const { return m_written; }
    bool isFinished() const { return m_written >= m_total; }

    // The next bytes to write: at least as many as a pipe holds, unless fewer are left.
    const char* pending(qsizetype* length);
    void advance(qsizetype count);

private:
    void refill();

    QString m_text;
    bool m_lineFeed = false;
    bool m_streamed = false;
    QByteArray m_whole;
    qsizetype m_total = 0;
    qsizetype m_written = 0;
    // Streamed: units of m_text (and the line feed) narrowed so far, and the window of
    // narrowed bytes not yet written.
    qsizetype m_narrowed = 0;
    std::unique_ptr<char[]> m_chunk;
    qsizetype m_chunkBegin = 0;
    qsizetype m_chunkEnd = 0;
};
