#pragma once

#include <QString>
#include <QStringView>

#include "toolkit/foundation/ProcessMemory.h"

#include <utility>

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

// A new text of a large page, about to be written whole from its start.
inline void adviseHugePages(QString& text)
{
    if (text.size() >= 2 * 1024 * 1024)
        ProcessMemory::adviseHugePages(text.data(), size_t(text.size()) * sizeof(QChar));
}

// The part of the text that trimming keeps, as [first, last).
std::pair<qsizetype, qsizetype> trimmedRange(const QString& text, bool front, bool back);

// The user default that separates joined cells and tags.
QString defaultDelimiter();

} // namespace TextProcessorInternal
