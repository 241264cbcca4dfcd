#include "toolkit/tasks/CommandOutput.h"

#include "toolkit/foundation/ProcessMemory.h"
#include "toolkit/foundation/StringEncodings.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Room for at least `needed` units past the current size, grown geometrically; the part
// not yet written gets the huge-page advice before it is first touched.
template <typename Array>
void reserveGrowing(Array& array, qsizetype needed, qsizetype expected, qsizetype unitSize)
{
    if (array.capacity() >= array.size() + needed)
        return;
    const qsizetype capacity =
        std::max({array.size() + needed, array.capacity() * 2, expected, qsizetype(4096)});
    array.reserve(capacity);
    ProcessMemory::adviseHugePages(array.constData() + array.size(),
                                   size_t((capacity - array.size()) * unitSize));
}

} // namespace

CommandOutput::CommandOutput(unsigned long encoding, qsizetype expectedBytes)
    : m_encoding(encoding),
      m_widened(encoding == StringEncodings::ASCII || encoding == StringEncodings::ISOLatin1),
      m_expected(expectedBytes)
{
}

void CommandOutput::append(const char* data, qsizetype length)
{
    if (length <= 0)
        return;
    m_byteCount += length;
    if (!m_widened) {
        reserveGrowing(m_bytes, length, m_expected, 1);
        m_bytes.append(data, length);
        return;
    }
    reserveGrowing(m_text, length, m_expected, qsizetype(sizeof(QChar)));
    const qsizetype at = m_text.size();
    m_text.resize(at + length);
    QStringDecoder widen(QStringDecoder::Latin1);
    widen.appendToBuffer(m_text.data() + at, QByteArrayView(data, length));
}

QString CommandOutput::take(bool* ok)
{
    if (m_widened) {
        *ok = true;
        QString text = std::move(m_text);
        m_text = QString();
        // The text outlives the run: it keeps no room reserved for output that never came.
        if (text.capacity() > 2 * text.size())
            text.squeeze();
        return text.isNull() ? QStringLiteral("") : text;
    }
    return StringEncodings::decode(m_bytes, quint32(m_encoding), ok);
}
