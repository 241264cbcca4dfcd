#pragma once

#include <QArrayDataPointer>
#include <QStringView>
#include <QVariantList>

#include <vector>

// Many short strings written one after another into a few large blocks, and handed out as
// QStrings that share those blocks. A list of millions of short strings then costs their
// characters and the list, not a separate allocation (header and malloc's rounding, several
// times a short string's own size) for each.
//
// Each string ends in a 0 in its block, as Qt expects of a string's data; a string that
// itself holds a 0 has its length noted aside. A string handed out keeps its block alive
// with the block's reference count; changing it copies it out first, as for any shared
// QString.
class StringBlocks
{
public:
    StringBlocks() = default;
    StringBlocks(const StringBlocks&) = delete;
    StringBlocks& operator=(const StringBlocks&) = delete;
    StringBlocks(StringBlocks&&) = default;
    StringBlocks& operator=(StringBlocks&&) = default;

    void append(QStringView text);
    qsizetype size() const { return m_count; }

    // The strings in the order they were appended (QString elements); the blocks belong to
    // the strings from then on, and this holds nothing.
    QVariantList takeList();

    // A block's room, in UTF-16 units; a longer string gets a block of its own.
    static constexpr qsizetype BlockUnits = 1 << 17;

private:
    struct Block
    {
        QArrayDataPointer<char16_t> data; // size: the units written
        qsizetype strings = 0;
        // The lengths of the strings that hold a 0 themselves, by their place in the block.
        std::vector<std::pair<qsizetype, qsizetype>> lengthsWithZeros;
    };
    Block& blockWithRoom(qsizetype units);

    std::vector<Block> m_blocks;
    qsizetype m_count = 0;
};
