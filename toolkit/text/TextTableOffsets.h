#pragma once

#include <QList>
#include <QtGlobal>

#include <limits>

// The rising offsets of a TextTable (where each text ends, where each row ends), two bytes
// each: every block of 64 keeps its first offset whole and the others as their distance
// from it. A table of millions of short cells thus costs a quarter of whole offsets. Once a
// block spreads wider than two bytes can say (a text longer than 64K), every offset is held
// whole from then on.
class TextTableOffsets
{
public:
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    void reserve(qsizetype count);
    // Never less than the offset before it.
    void append(qsizetype offset)
    {
        Q_ASSERT(m_size == 0 || offset >= back());
        // Inline for the common turn: an offset within the block of the one before.
        if (!m_whole && (m_size & BlockMask) != 0
            && offset - m_base <= std::numeric_limits<quint16>::max()) {
            m_distances.append(quint16(offset - m_base));
            ++m_size;
            return;
        }
        appendBeyondBlock(offset);
    }
    // Appends `count` offsets, offsetOf(0) to offsetOf(count - 1) in turn: as that many
    // appends would, with the room taken once.
    template <typename OffsetOf>
    void appendEach(qsizetype count, OffsetOf&& offsetOf)
    {
        qsizetype i = 0;
        if (!m_whole) {
            m_distances.resize(m_size + count);
            quint16* const distances = m_distances.data();
            // Kept in locals, which the stores of distances could otherwise alias.
            qsizetype size = m_size;
            qsizetype base = m_base;
            for (; i < count; ++i) {
                const qsizetype offset = offsetOf(i);
                Q_ASSERT(size == 0 || offset >= base + distances[size - 1]);
                if ((size & BlockMask) == 0) {
                    base = offset;
                    m_bases.append(offset);
                } else if (offset - base > std::numeric_limits<quint16>::max()) {
                    m_size = size;
                    m_base = base;
                    m_distances.resize(m_size);
                    appendBeyondBlock(offset);
                    ++i;
                    break;
                }
                distances[size++] = quint16(offset - base);
            }
            if (!m_whole) {
                m_size = size;
                m_base = base;
            }
        }
        for (; i < count; ++i)
            append(offsetOf(i));
    }
    qsizetype at(qsizetype index) const
    {
        if (m_whole)
            return m_wholeOffsets.at(index);
        return m_bases.at(index >> BlockBits) + m_distances.at(index);
    }
    qsizetype back() const { return at(m_size - 1); }
    // The first index whose offset is above `offset` (size() when none is).
    qsizetype upperBound(qsizetype offset) const;

    bool operator==(const TextTableOffsets& other) const;

private:
    static constexpr int BlockBits = 6;
    static constexpr qsizetype BlockMask = (qsizetype(1) << BlockBits) - 1;
    void appendBeyondBlock(qsizetype offset);
    void makeWhole();

    qsizetype m_size = 0;
    bool m_whole = false;
    qsizetype m_base = 0; // the last block's first offset
    QList<qsizetype> m_bases; // the first offset of each block
    QList<quint16> m_distances; // of each offset from its block's first
    QList<qsizetype> m_wholeOffsets; // once m_whole
};
