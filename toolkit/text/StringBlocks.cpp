/*
 * Packs appended strings end to end into blocks and later hands them out as slices of that memory.
 * append writes into the block blockWithRoom gives it, and takeList walks the blocks in the same
 * order, finding each string by its closing 0 or its noted length. After takeList the object is
 * empty and can be filled again.
 */
#include "toolkit/text/StringBlocks.h"

#include <QString>

#include <algorithm>

StringBlocks::Block& StringBlocks::blockWithRoom(qsizetype units)
{
    if (!m_blocks.empty()) {
        Block& last = m_blocks.back();
        // Only the last block is tried, which keeps the strings in order; room left in earlier
        // ones stays unused.
        if (last.data.constAllocatedCapacity() - last.data.size >= units)
            return last;
    }
    Block block;
    block.data = QArrayDataPointer<char16_t>(
        QTypedArrayData<char16_t>::allocate(std::max(units, BlockUnits)));
    if (!block.data.d_ptr())
        qBadAlloc();
    m_blocks.push_back(std::move(block));
    return m_blocks.back();
}

void StringBlocks::append(QStringView text)
{
    // One unit more for the closing 0: "ab" moves data.size on by 3.
    Block& block = blockWithRoom(text.size() + 1);
    char16_t* at = block.data.data() + block.data.size;
    std::copy(text.utf16(), text.utf16() + text.size(), at);
    at[text.size()] = 0;
    if (text.contains(QChar(0)))
        block.lengthsWithZeros.emplace_back(block.strings, text.size());
    block.data.size += text.size() + 1;
    ++block.strings;
    ++m_count;
}

QVariantList StringBlocks::takeList()
{
    QVariantList list;
    list.reserve(m_count);
    for (Block& block : m_blocks) {
        const char16_t* at = block.data.data();
        // append notes places in rising order, so one cursor going forward is enough.
        auto noted = block.lengthsWithZeros.cbegin();
        for (qsizetype i = 0; i < block.strings; ++i) {
            qsizetype length = 0;
            if (noted != block.lengthsWithZeros.cend() && noted->first == i)
                length = (noted++)->second;
            else
                length = std::char_traits<char16_t>::length(at);
            // A share of the block: its reference count grows by one.
            QArrayDataPointer<char16_t> piece(block.data);
            piece.ptr = const_cast<char16_t*>(at);
            piece.size = length;
            list.append(QString(std::move(piece)));
            at += length + 1;
        }
        // The block's own reference goes now: its strings keep it.
        block.data = QArrayDataPointer<char16_t>();
    }
    m_blocks.clear();
    m_count = 0;
    return list;
}
