#pragma once

#include <QString>

// Runs "xmllint --noout" over the text written to a file; returns its complaints, empty when
// the text is well-formed XML. A missing xmllint is reported as a complaint.
QString xmllintComplaints(const QString& xml);

// The feed with every pubDate element's content replaced by "DATE", after checking that each
// is an RFC 822 date-time.
QString withDatesMasked(const QString& feed, int* dateCount);

// How every feed the writer makes ends.
inline constexpr char kClosing[] = "\t</channel>\n</rss>\n";

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
