/*
 * Collects bytes in a list of blocks, filling the last one before opening another, and hands them
 * over as one array. The size counts appended bytes only, not reserved room.
 */
#include "toolkit/foundation/BodyBuffer.h"

#include <algorithm>
#include <utility>

namespace {

constexpr qsizetype FirstBlock = 64 * 1024;
constexpr qsizetype LargestBlock = 16 * 1024 * 1024;

} // namespace

void BodyBuffer::reserve(qsizetype bytes)
{
    if (bytes <= 0)
        return;
    QByteArray block;
    block.reserve(bytes);
    m_blocks.push_back(std::move(block));
}

void BodyBuffer::append(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        if (m_blocks.empty() || m_blocks.back().size() >= m_blocks.back().capacity()) {
            // Without a reserve, blocks run 64 KiB, 128 KiB, 256 KiB and so on, up to 16 MiB each.
            const qsizetype next = m_blocks.empty()
                ? FirstBlock
                : std::min(m_blocks.back().capacity() * 2, LargestBlock);
            QByteArray block;
            block.reserve(next);
            m_blocks.push_back(std::move(block));
        }
        QByteArray& last = m_blocks.back();
        const qsizetype count = std::min(last.capacity() - last.size(), bytes.size());
        last.append(bytes.first(count));
        bytes = bytes.sliced(count);
        m_size += count;
    }
}

QByteArray BodyBuffer::take()
{
    QByteArray whole;
    // A single block is moved out, not copied. With 1000 bytes in a 64 KiB block, the spare room
    // far exceeds 4096 + 125, so it is squeezed.
    if (m_blocks.size() == 1) {
        whole = std::move(m_blocks.front());
        // A short body of unknown length would keep its whole first block.
        if (whole.capacity() - whole.size() > 4096 + whole.size() / 8)
            whole.squeeze();
    } else if (!m_blocks.empty()) {
        whole.reserve(m_size);
        // Each block is released once copied, so memory falls as the join proceeds.
        for (QByteArray& block : m_blocks)
            whole.append(std::exchange(block, QByteArray()));
    }
    clear();
    return whole;
}

void BodyBuffer::clear()
{
    m_blocks.clear();
    m_size = 0;
}
