#pragma once

#include <QString>
#include <QStringView>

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

// The user default that separates joined cells and tags.
QString defaultDelimiter();

void logWithPriority(const QString& text, int priority);

} // namespace TextProcessorInternal
