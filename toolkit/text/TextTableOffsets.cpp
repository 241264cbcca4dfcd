/*
 * Takes the appends the inline path hands on: the first offset of a block, or one that spreads too
 * wide and turns the table whole. Searching relies on offsets that never fall.
 */
#include "toolkit/text/TextTableOffsets.h"

void TextTableOffsets::reserve(qsizetype count)
{
    if (m_whole) {
        m_wholeOffsets.reserve(count);
        return;
    }
    m_distances.reserve(count);
    // Rounds up so a part-filled last block has room for its base: 65 offsets give (65 + 63) >> 6
    // = 2.
    m_bases.reserve((count + BlockMask) >> BlockBits);
}

void TextTableOffsets::appendBeyondBlock(qsizetype offset)
{
    Q_ASSERT(m_size == 0 || offset >= back());
    if (!m_whole) {
        if ((m_size & BlockMask) == 0) {
            m_base = offset;
            m_bases.append(offset);
            m_distances.append(0);
            ++m_size;
            return;
        }
        makeWhole();
    }
    m_wholeOffsets.append(offset);
    ++m_size;
}

// Offsets before low are at or below the one sought, those from high on are above it. Equal ones
// are passed over: in 3, 5, 5, 9 the bound of 5 is 3.
qsizetype TextTableOffsets::upperBound(qsizetype offset) const
{
    qsizetype low = 0;
    qsizetype high = m_size;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (at(middle) <= offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool TextTableOffsets::operator==(const TextTableOffsets& other) const
{
    if (m_size != other.m_size)
        return false;
    if (m_whole == other.m_whole)
        return m_whole ? m_wholeOffsets == other.m_wholeOffsets
                       : m_bases == other.m_bases && m_distances == other.m_distances;
    for (qsizetype i = 0; i < m_size; ++i) {
        if (at(i) != other.at(i))
            return false;
    }
    return true;
}

void TextTableOffsets::makeWhole()
{
    QList<qsizetype> whole;
    whole.reserve(qMax(m_distances.capacity(), m_size + 1));
    for (qsizetype i = 0; i < m_size; ++i)
        whole.append(at(i));
    m_wholeOffsets = std::move(whole);
    m_bases = {};
    m_distances = {};
    // Set last, because at() in the loop above must still read the bases and distances.
    m_whole = true;
}
