#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// A body that grows without moving what it already holds. Growing one array doubles it
// again and again, each time copying it into fresh memory while the old copy still stands:
// about twice the body in the process, and twice its size in fresh pages to fault in. Here
// the bytes go into blocks that are never moved, joined once when the body is whole; with a
// known length the first block takes all of it and nothing is joined.
class BodyBuffer
{
public:
    // Room for this many bytes in one block (a known length); nothing is written yet.
    void reserve(qsizetype bytes);
    void append(QByteArrayView bytes);
    qsizetype size() const { return m_size; }
    // The whole body in one array; the buffer is left empty.
    QByteArray take();
    void clear();

private:
    std::vector<QByteArray> m_blocks;
    qsizetype m_size = 0;
};
