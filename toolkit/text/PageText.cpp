#include "toolkit/text/PageText.h"

#include "toolkit/text/TextTable.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
// The UTF-8 of the two characters outside ASCII that fold to ASCII letters: U+017F ("s")
// and U+212A ("k").
const QByteArrayView kLongS("\xC5\xBF");
const QByteArrayView kKelvin("\xE2\x84\xAA");

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool holdsFoldingLetter(QStringView needle)
{
    for (const QChar c : needle) {
        const char16_t lower = c.unicode() | 0x20;
        if (lower == u's' || lower == u'k')
            return true;
    }
    return false;
}

} // namespace

PageText::PageText(const QByteArray& bytes, Reading reading)
    : m_bytes(bytes),
      m_utf8(reading == Reading::Utf8OrLatin1 && QByteArrayView(bytes).isValidUtf8())
{
}

QByteArrayView PageText::textBytes() const
{
    const QByteArrayView all(m_bytes);
    return m_utf8 && all.startsWith(kByteOrderMark) ? all.sliced(kByteOrderMark.size()) : all;
}

bool PageText::searchesLikeText(QStringView needle, Qt::CaseSensitivity cs) const
{
    if (!isAscii(needle))
        return false;
    if (cs == Qt::CaseSensitive || !m_utf8 || !holdsFoldingLetter(needle))
        return true;
    if (m_foldsToAscii < 0) {
        const QByteArrayView all(m_bytes);
        m_foldsToAscii = all.indexOf(kLongS) >= 0 || all.indexOf(kKelvin) >= 0 ? 1 : 0;
    }
    return m_foldsToAscii == 0;
}

QString PageText::text(qsizetype from, qsizetype length) const
{
    if (length == 0)
        return QStringLiteral(""); // as QString::mid gives: empty, not null
    const QByteArrayView piece = QByteArrayView(m_bytes).sliced(from, length);
    if (!m_utf8)
        return QString::fromLatin1(piece);
    // Only the page's first character may be a byte order mark that the decoding drops; one
    // further in is a character (QString::fromUtf8 would drop it at the start of any piece).
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    if (from > 0)
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder decoder(QStringDecoder::Utf8, flags);
    return decoder.decode(piece);
}

void PageText::appendTextTo(TextTable& table, qsizetype from, qsizetype length) const
{
    const QByteArrayView piece = bytesAt(from, length);
    const bool ascii =
        std::all_of(piece.begin(), piece.end(), [](char byte) { return uchar(byte) < 0x80; });
    if (!m_utf8 || ascii)
        table.appendLatin1(piece);
    else
        table.append(text(from, length));
}

qsizetype PageText::textLength() const
{
    if (!m_utf8)
        return m_bytes.size();
    // Every byte but a continuation byte starts a character; one of four bytes takes two
    // UTF-16 units.
    qsizetype units = 0;
    for (const char byte : textBytes()) {
        const auto b = uchar(byte);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}
