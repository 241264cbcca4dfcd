#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include "toolkit/foundation/ProcessMemory.h"

#include <bit>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Small helpers shared by the TextProcessor source files.
namespace TextProcessorInternal {

inline Qt::CaseSensitivity caseOf(bool ignoreCase)
{
    return ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

// Whether needle stands in text at position, case-insensitively or exactly.
inline bool occursAt(QStringView text, qsizetype position, QStringView needle,
                     Qt::CaseSensitivity cs)
{
    if (position < 0 || position + needle.size() > text.size())
        return false;
    return text.mid(position, needle.size()).compare(needle, cs) == 0;
}

// text.indexOf(needle, from, cs) for from >= 0, found faster when the search ignores case and
// the needle begins with an ASCII character that is no letter ("<h2 ...>", "</td>"): no other
// character folds to such a one, so its plain search finds every candidate, and the rest of
// the needle is compared with the same case folding.
inline qsizetype indexOfText(const QString& text, const QString& needle, qsizetype from,
                             Qt::CaseSensitivity cs)
{
    const char16_t first = needle.isEmpty() ? u'a' : needle.front().unicode();
    const bool letter = (first | 0x20) >= u'a' && (first | 0x20) <= u'z';
    if (cs == Qt::CaseSensitive || first >= 0x80 || letter || from < 0)
        return text.indexOf(needle, from, cs);
    const QStringView rest = QStringView(needle).mid(1);
    const qsizetype last = text.size() - needle.size();
    for (qsizetype p = text.indexOf(QChar(first), from); p >= 0 && p <= last;
         p = text.indexOf(QChar(first), p + 1)) {
        if (occursAt(text, p + 1, rest, cs))
            return p;
    }
    return -1;
}

// The bytes of a page read a byte per character, with the searches the parsers make; an
// ASCII needle found here is found at the same place in the page's decoded text (see
// PageText). Qt's own Latin-1 searches would widen the whole page to UTF-16 on every call.
class ByteText
{
public:
    explicit ByteText(QByteArrayView bytes) : m_bytes(bytes) { }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    QByteArrayView bytes() const { return m_bytes; }
    ByteText mid(qsizetype position, qsizetype length) const
    {
        return ByteText(m_bytes.sliced(position, length));
    }
    // c is ASCII.
    qsizetype indexOf(QChar c, qsizetype from = 0) const
    {
        return from >= m_bytes.size() ? -1 : m_bytes.indexOf(char(c.unicode()), from);
    }

private:
    QByteArrayView m_bytes;
};

// An ASCII needle is matched byte by byte: no Latin-1 character beyond ASCII folds to an ASCII
// one, so the two cases of a letter are all that ignoring case adds. Qt's folding compare,
// called at every candidate, was a fifth of a page search's time.
inline bool occursAt(ByteText text, qsizetype position, QStringView needle, Qt::CaseSensitivity cs)
{
    if (position < 0 || position + needle.size() > text.size())
        return false;
    const QByteArrayView bytes = text.bytes().sliced(position, needle.size());
    for (qsizetype i = 0; i < needle.size(); ++i) {
        const char16_t c = needle[i].unicode();
        if (c >= 0x80)
            return QLatin1StringView(bytes).compare(needle, cs) == 0;
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == c)
            continue;
        const char16_t lower = c | 0x20;
        if (cs == Qt::CaseSensitive || lower < u'a' || lower > u'z' || (b | 0x20) != lower)
            return false;
    }
    return true;
}

#ifdef __SSE2__
// One ASCII character of a needle as a test of sixteen bytes at once: the byte itself, or
// either case of a letter.
struct ByteTest
{
    __m128i value;
    __m128i fold;
};

inline ByteTest byteTest(char16_t c, Qt::CaseSensitivity cs)
{
    const char16_t lower = c | 0x20;
    const bool letter = cs == Qt::CaseInsensitive && lower >= u'a' && lower <= u'z';
    return {_mm_set1_epi8(char(letter ? lower : c)), _mm_set1_epi8(char(letter ? 0x20 : 0))};
}

inline unsigned byteMatches(const ByteTest& test, const char* p)
{
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(chunk, test.fold), test.value)));
}
#endif

// The first position from `from` on where the ASCII needle stands in the bytes.
inline qsizetype indexOfText(ByteText text, QStringView needle, qsizetype from,
                             Qt::CaseSensitivity cs)
{
    if (from < 0 || from > text.size())
        return -1;
    if (needle.isEmpty())
        return from;
    const char16_t first = needle.front().unicode();
    const qsizetype last = text.size() - needle.size();
#ifdef __SSE2__
    // Only where the first two characters stand is the needle compared: a page holds a '<'
    // every few dozen bytes, and a search for a tag stopped at each.
    if (needle.size() >= 2 && first < 0x80 && needle[1].unicode() < 0x80) {
        const ByteTest head = byteTest(first, cs);
        const ByteTest next = byteTest(needle[1].unicode(), cs);
        const char* const bytes = text.bytes().data();
        // The second test reads up to from + 16: both stay inside the bytes. The last few
        // bytes are left to the search below.
        for (; from + 17 <= text.size(); from += 16) {
            for (unsigned mask =
                     byteMatches(head, bytes + from) & byteMatches(next, bytes + from + 1);
                 mask != 0; mask &= mask - 1) {
                const qsizetype at = from + std::countr_zero(mask);
                if (at > last)
                    return -1;
                if (occursAt(text, at, needle, cs))
                    return at;
            }
        }
    }
#endif
    const bool letter = (first | 0x20) >= u'a' && (first | 0x20) <= u'z';
    if (cs == Qt::CaseSensitive || !letter) {
        for (qsizetype p = text.indexOf(QChar(first), from); p >= 0 && p <= last;
             p = text.indexOf(QChar(first), p + 1)) {
            if (occursAt(text, p, needle, cs))
                return p;
        }
        return -1;
    }
    // Either case of the first letter may start a match.
    const QChar lower(first | 0x20);
    const QChar upper(first & ~0x20);
    qsizetype nextLower = text.indexOf(lower, from);
    qsizetype nextUpper = text.indexOf(upper, from);
    while (nextLower >= 0 || nextUpper >= 0) {
        const bool takeLower = nextUpper < 0 || (nextLower >= 0 && nextLower < nextUpper);
        const qsizetype p = takeLower ? nextLower : nextUpper;
        if (p > last)
            return -1;
        if (occursAt(text, p, needle, cs))
            return p;
        if (takeLower)
            nextLower = text.indexOf(lower, p + 1);
        else
            nextUpper = text.indexOf(upper, p + 1);
    }
    return -1;
}

inline qsizetype indexOfText(QStringView text, QStringView needle, qsizetype from,
                             Qt::CaseSensitivity cs)
{
    return text.indexOf(needle, from, cs);
}

// A new text of a large page, about to be written whole from its start.
inline void adviseHugePages(QString& text)
{
    if (text.size() >= 2 * 1024 * 1024)
        ProcessMemory::adviseHugePages(text.data(), size_t(text.size()) * sizeof(QChar));
}

// The part of the text that trimming keeps, as [first, last).
std::pair<qsizetype, qsizetype> trimmedRange(const QString& text, bool front, bool back);
// The same, on both sides, of a text held as the Latin-1 bytes that spell it.
std::pair<qsizetype, qsizetype> trimmedRange(QByteArrayView latin1Text);

// The user default that separates joined cells and tags.
QString defaultDelimiter();

} // namespace TextProcessorInternal
