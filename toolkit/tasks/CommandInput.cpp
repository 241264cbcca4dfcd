/*
 * Feeds a text to a pipe piece by piece, either from one fully encoded byte array or through a
 * sliding window refilled from the text. prepare() picks the mode and resets the counters; the
 * caller then alternates pending() and advance(), passing the count really written. A pointer from
 * pending() holds only until the next pending() or prepare(), since a refill moves the window.
 */
#include "toolkit/tasks/CommandInput.h"

#include "toolkit/foundation/StringEncodings.h"

#include <QStringEncoder>
#include <QStringView>

#include <algorithm>
#include <cstring>

namespace {

// Twice the pipe size the runner asks for, so every write can fill an empty pipe.
constexpr qsizetype kChunk = 2 * 1024 * 1024;

bool fitsInOneByte(const QString& text, unsigned long encoding)
{
    if (encoding == StringEncodings::ASCII)
        return QtPrivate::isAscii(QStringView(text));
    if (encoding == StringEncodings::ISOLatin1)
        return QtPrivate::isLatin1(QStringView(text));
    return false;
}

} // namespace

bool CommandInput::prepare(const QString& text, bool appendLineFeed, unsigned long encoding)
{
    m_written = 0;
    if (fitsInOneByte(text, encoding)) {
        m_streamed = true;
        m_text = text;
        m_lineFeed = appendLineFeed;
        m_total = text.size() + (appendLineFeed ? 1 : 0);
        m_narrowed = 0;
        m_chunkBegin = m_chunkEnd = 0;
        return true;
    }
    m_streamed = false;
    const QString whole = appendLineFeed ? text + QLatin1Char('\n') : text;
    bool ok = false;
    m_whole = StringEncodings::encode(whole, quint32(encoding), false, &ok);
    if (!ok)
        m_whole = StringEncodings::encode(whole, StringEncodings::ASCII, true, &ok);
    // A failed encoding leaves a total of 0, so isFinished() is true at once and pending() offers
    // nothing.
    m_total = ok ? m_whole.size() : 0;
    return ok;
}

const char* CommandInput::pending(qsizetype* length)
{
    if (!m_streamed) {
        *length = m_total - m_written;
        return m_whole.constData() + m_written;
    }
    // While text remains, a refill waits until less than half the buffer, 1 MiB, is left, so a
    // small write need not move the rest.
    if (m_chunkEnd - m_chunkBegin < kChunk / 2)
        refill();
    *length = m_chunkEnd - m_chunkBegin;
    return m_chunk.get() + m_chunkBegin;
}

void CommandInput::advance(qsizetype count)
{
    m_written += count;
    if (m_streamed)
        m_chunkBegin += count;
}

void CommandInput::refill()
{
    if (!m_chunk)
        m_chunk = std::make_unique_for_overwrite<char[]>(size_t(kChunk));
    const qsizetype left = m_chunkEnd - m_chunkBegin;
    std::memmove(m_chunk.get(), m_chunk.get() + m_chunkBegin, size_t(left));
    m_chunkBegin = 0;
    m_chunkEnd = left;
    const qsizetype units = std::min(kChunk - m_chunkEnd, m_text.size() - m_narrowed);
    if (units > 0) {
        // Every unit is below 0x100 here, so Latin-1 narrowing is exact for ASCII too.
        QStringEncoder narrow(QStringEncoder::Latin1);
        char* end = narrow.appendToBuffer(m_chunk.get() + m_chunkEnd,
                                          QStringView(m_text).mid(m_narrowed, units));
        m_chunkEnd = end - m_chunk.get();
        m_narrowed += units;
    }
    // The line feed needs a free byte: a text of exactly 2 MiB fills the buffer, so its line feed
    // waits for a later refill. Clearing the flag keeps it from being added twice.
    if (m_lineFeed && m_narrowed == m_text.size() && m_chunkEnd < kChunk) {
        m_chunk[size_t(m_chunkEnd++)] = '\n';
        m_lineFeed = false;
    }
}
