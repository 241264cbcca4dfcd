#pragma once

#include <QString>
#include <QStringView>
#include <QVariantList>

// A cell of delimited text written so that a reader of the format reads it back whole
// (RFC 4180): between commas, a cell holding a comma, a double quote or a line break stands in
// double quotes with its inner double quotes doubled; between tabs, a cell holding a tab or a
// line break, or beginning with a double quote (which every reader takes for the start of a
// quoted cell), does. Every other cell, and every cell between other delimiters, stays as it is.
namespace DelimitedCell {

template <typename View>
bool needsQuotes(View cell, QStringView delimiter)
{
    const bool comma = delimiter == u",";
    if (!comma && delimiter != u"\t")
        return false;
    bool first = true;
    for (const auto c : cell) {
        const char16_t u = QChar(c).unicode();
        if (u == u'\r' || u == u'\n' || u == delimiter.front().unicode()
            || (u == u'"' && (comma || first)))
            return true;
        first = false;
    }
    return false;
}

// The cell in double quotes, its double quotes doubled.
QString quoted(const QString& cell);

// The cell as it stands between the delimiters.
inline QString written(const QString& cell, QStringView delimiter)
{
    return needsQuotes(QStringView(cell), delimiter) ? quoted(cell) : cell;
}

// TextProcessor::MDArrayToStringWithDelimiterAndReturnsNumberingRows without row numbers,
// every cell written as above (TextProcessorArrays.cpp).
QString arrayText(const QVariantList& array, const QString& delimiter, const QString& returns);

} // namespace DelimitedCell
