#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

class TextTable;

// A page held as the raw bytes it came in, read as the text a decoding of the whole would
// give, without that decoding: a page of hundreds of megabytes would take twice its size
// again as UTF-16 for every worker that only cuts a few pieces out of it. Searches run over
// the bytes, and only the pieces handed on are decoded.
//
// The bytes are searched as Latin-1 (QLatin1StringView) in both readings. That finds what a
// search of the decoded text finds for an ASCII needle: in UTF-8 every byte of a multi-byte
// character is >= 0x80, so an ASCII byte always stands for its own character. Ignoring case,
// two characters outside ASCII fold to ASCII letters (U+017F to "s", U+212A to "k");
// searchesLikeText() tells when a needle meets them.
class PageText
{
public:
    enum class Reading {
        Utf8OrLatin1, // UTF-8 when the bytes are valid UTF-8, else a byte per character
        Latin1, // a byte per character
    };

    PageText(const QByteArray& bytes, Reading reading);

    const QByteArray& bytes() const { return m_bytes; }
    // The bytes searched as characters; positions are byte positions.
    QLatin1StringView view() const { return QLatin1StringView(m_bytes); }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    bool isUtf8() const { return m_utf8; }
    // The bytes without a leading UTF-8 byte order mark, which the decoding drops.
    QByteArrayView textBytes() const;

    // Whether searching the bytes for needle finds exactly what searching the decoded text
    // finds: an ASCII needle, and ignoring case no "s" or "k" unless the page holds neither
    // character that folds to them.
    bool searchesLikeText(QStringView needle, Qt::CaseSensitivity cs) const;

    // The decoded text of the bytes [from, from + length); the range starts and ends where
    // an ASCII needle starts or ends, so it never cuts a character.
    QString text(qsizetype from, qsizetype length) const;
    // The bytes [from, length) themselves, not copied.
    QByteArrayView bytesAt(qsizetype from, qsizetype length) const
    {
        return QByteArrayView(m_bytes).sliced(from, length);
    }
    // Appends text(from, length) to the table, straight from the bytes when they spell it
    // one byte per character.
    void appendTextTo(TextTable& table, qsizetype from, qsizetype length) const;
    // The number of UTF-16 units of the whole decoded text.
    qsizetype textLength() const;

private:
    QByteArray m_bytes;
    bool m_utf8 = false;
    mutable int m_foldsToAscii = -1; // whether U+017F or U+212A occur; -1 not yet known
};
