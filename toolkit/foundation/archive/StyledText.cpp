/*
 * Stores a text with its runs as given; runsCoverString sums the lengths in 64 bits, and an empty
 * text given attributes keeps no run.
 */
#include "toolkit/foundation/archive/StyledText.h"

StyledText::StyledText(const QString& string, const QVariantMap& attributes) : m_string(string)
{
    if (!string.isEmpty())
        m_runs.append(Run{int(string.size()), attributes});
}

StyledText::StyledText(const QString& string, const QList<Run>& runs)
    : m_string(string), m_runs(runs)
{
}

bool StyledText::runsCoverString() const
{
    qint64 total = 0;
    for (const Run& run : m_runs)
        total += run.length;
    return total == m_string.size();
}
