/*
 * Fills and reads back texts kept in one buffer, through three levels of end offsets: texts in
 * characters, rows in texts, tables in rows. Structure comes only from the order of calls: append
 * the texts of a row, then endRow, and after the rows of a table endTable. Appending may change
 * how the texts are held, from a shared buffer to an own one (holdOwnTexts) and from Latin-1 to
 * UTF-16 (widen); neither change is undone later, and reading causes neither.
 */
#include "toolkit/text/TextTable.h"

#include <algorithm>
#include <type_traits>

TextTable TextTable::cutFrom(QByteArray latin1)
{
    TextTable table;
    table.m_latin1 = std::move(latin1);
    table.m_cut = true;
    return table;
}

// The width flag has to come along with the buffers, since it selects which of the two the offsets
// refer to.
TextTable TextTable::rowsCutFrom(const TextTable& list)
{
    TextTable table(Shape::Rows);
    table.m_wide = list.m_wide;
    table.m_latin1 = list.m_latin1;
    table.m_utf16 = list.m_utf16;
    table.m_cut = true;
    return table;
}

// Each unit must be below 0x100: U+00E9 fits, U+20AC does not.
bool TextTable::fitsLatin1(QStringView text)
{
    return QtPrivate::isLatin1(text);
}

qsizetype TextTable::size() const
{
    switch (m_shape) {
    case Shape::List: return m_ends.size();
    // Counts ended rows only: texts appended since the last endRow show in textCount but not here.
    case Shape::Rows: return m_rowEnds.size();
    case Shape::Tables: break;
    }
    return m_tableEnds.size();
}

qsizetype TextTable::firstText(qsizetype element) const
{
    switch (m_shape) {
    case Shape::List: return element;
    case Shape::Rows: return firstTextOfRow(element);
    case Shape::Tables: break;
    }
    return firstTextOfRow(firstRowOf(element));
}

// With row ends 2, 5, 6 and table ends 2, 3, table 0 has rows 0 and 1, and its texts end at 5.
// Asking for the start of the next row also gives 0 when no row has come yet.
qsizetype TextTable::endText(qsizetype element) const
{
    switch (m_shape) {
    case Shape::List: return element + 1;
    case Shape::Rows: return endTextOfRow(element);
    case Shape::Tables: break;
    }
    // The texts of the rows before the next table's first.
    return firstTextOfRow(endRowOf(element));
}

qsizetype TextTable::firstRowOf(qsizetype table) const
{
    return table == 0 ? 0 : m_tableEnds.at(table - 1);
}

qsizetype TextTable::endRowOf(qsizetype table) const
{
    return m_tableEnds.at(table);
}

void TextTable::reserve(qsizetype texts, qsizetype characters, qsizetype rows, qsizetype tables)
{
    m_ends.reserve(texts);
    m_rowEnds.reserve(rows);
    m_tableEnds.reserve(tables);
    // A cut table adds no characters, and reserving on the shared buffer would detach it into a
    // full copy.
    if (m_cut)
        return;
    if (m_wide)
        m_utf16.reserve(characters);
    else
        m_latin1.reserve(characters);
}

void TextTable::append(QStringView text)
{
    if (m_cut)
        holdOwnTexts();
    if (!m_wide) {
        // Copied as Latin-1 while checked, in one pass: what does not fit is taken back.
        const qsizetype at = m_latin1.size();
        m_latin1.resize(at + text.size());
        char* out = m_latin1.data() + at;
        char16_t units = 0;
        for (const QChar c : text) {
            // One unit of 0x100 or more leaves a high bit set here, so a single test after the
            // loop covers the whole text.
            units |= c.unicode();
            *out++ = char(c.unicode());
        }
        if (units < 0x100) {
            m_ends.append(m_latin1.size());
            return;
        }
        m_latin1.resize(at);
        widen();
    }
    m_utf16.append(text);
    m_ends.append(m_utf16.size());
}

void TextTable::appendLatin1(QByteArrayView latin1)
{
    if (m_cut)
        holdOwnTexts();
    if (m_wide) {
        m_utf16.append(QLatin1StringView(latin1));
        m_ends.append(m_utf16.size());
        return;
    }
    m_latin1.append(latin1);
    m_ends.append(m_latin1.size());
}

void TextTable::appendCut(qsizetype start, qsizetype length)
{
    if (m_cut) {
        Q_ASSERT(start >= 0 && length >= 0
                 && start + length <= (m_wide ? m_utf16.size() : m_latin1.size()));
        const qsizetype text = m_ends.size();
        const bool rowStart =
            m_shape == Shape::Rows && !m_rowEnds.isEmpty() && m_rowEnds.back() == text;
        // Picks the gap this piece has to agree with. The first piece of each kind sets it, later
        // ones must repeat it, and a negative gap (a piece out of order or overlapping) never
        // fits.
        qsizetype& expected = rowStart ? m_rowGap : m_textGap;
        const qsizetype gap = text == 0 ? 0 : start - m_ends.back();
        if (text == 0) {
            m_origin = start;
        } else if (gap >= 0 && (expected < 0 || expected == gap)) {
            expected = gap;
        } else {
            // Kept before holdOwnTexts, which replaces the whole object and with it the handles to
            // the shared buffer.
            m_cutLatin1 = m_latin1;
            m_cutUtf16 = m_utf16;
            holdOwnTexts();
        }
    }
    if (m_cut) {
        m_ends.append(start + length);
        return;
    }
    if (m_wide)
        append(QStringView(m_cutUtf16).sliced(start, length));
    else
        appendLatin1(QByteArrayView(m_cutLatin1).sliced(start, length));
}

void TextTable::endRow()
{
    // Calling this twice in a row records the same end again, which is how an empty row is held:
    // two texts, two calls, one more text and a call give 2, 2, 3.
    m_rowEnds.append(m_ends.size());
}

// Rows have to be ended first, or the row being filled falls to the next table.
void TextTable::endTable()
{
    m_tableEnds.append(m_rowEnds.size());
}

bool TextTable::beginsRow(qsizetype text) const
{
    // The last row end not above this text decides, so empty rows just before it do no harm. With
    // ends 2 and 5, text 2 begins a row and text 3 does not.
    const qsizetype row = m_rowEnds.upperBound(text);
    return text == (row == 0 ? 0 : m_rowEnds.at(row - 1));
}

qsizetype TextTable::cutTextStart(qsizetype text) const
{
    if (text == 0)
        return m_origin;
    const qsizetype end = m_ends.at(text - 1);
    // The row gap is looked up only when the two differ and both were met.
    if (m_rowGap < 0)
        return end + m_textGap;
    if (m_textGap < 0 || m_textGap == m_rowGap)
        return end + m_rowGap;
    // Cells cut from "a,b;;c,d" end at 1, 3, 6 and 8, with a text gap of 1 and a row gap of 2:
    // text 2 starts at 3 + 2 = 5, text 3 at 6 + 1 = 7.
    return end + (beginsRow(text) ? m_rowGap : m_textGap);
}

void TextTable::holdOwnTexts()
{
    // A rare turn (pieces cut unevenly, or a text added that was not cut): every text is
    // copied once.
    TextTable own(m_shape);
    // Set before reserve, which makes room in the buffer this flag selects.
    own.m_wide = m_wide;
    own.reserve(textCount(), textCount() == 0 ? 0 : m_ends.back() - m_origin, m_rowEnds.size());
    qsizetype row = 0;
    // Replays every row end that falls before the given text. It loops because empty rows share
    // the same end, and the call after the last text closes the rows that end there.
    const auto endRowsAt = [&](qsizetype text) {
        for (; row < m_rowEnds.size() && m_rowEnds.at(row) == text; ++row)
            own.endRow();
    };
    for (qsizetype text = 0; text < textCount(); ++text) {
        endRowsAt(text);
        visitText(text, [&own](auto view) {
            if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
                own.appendLatin1(QByteArrayView(view.data(), view.size()));
            else
                own.append(view);
        });
    }
    endRowsAt(textCount());
    // Table ends count rows, and the rows are the same in the copy, so they move over unchanged.
    own.m_tableEnds = std::move(m_tableEnds);
    own.m_cutLatin1 = std::move(m_cutLatin1);
    own.m_cutUtf16 = std::move(m_cutUtf16);
    *this = std::move(own);
}

void TextTable::widen()
{
    // Once, when the first text outside Latin-1 comes: the bytes go as the text is made.
    m_utf16.reserve(std::max(m_latin1.capacity(), m_latin1.size()));
    // Each Latin-1 byte becomes exactly one UTF-16 unit, so the offsets in m_ends stay valid.
    m_utf16.append(QLatin1StringView(m_latin1));
    m_latin1 = QByteArray();
    m_wide = true;
}

QString TextTable::textAt(qsizetype text) const
{
    // As a list of texts gives an empty element: empty, not null.
    QString out = visitText(text, [](auto view) { return view.toString(); });
    return out.isNull() ? QStringLiteral("") : out;
}

QVariantList TextTable::toList() const
{
    const auto textOf = [](auto view) {
        const QString text = view.toString();
        return text.isNull() ? QStringLiteral("") : text;
    };
    QVariantList list;
    list.reserve(size());
    for (qsizetype element = 0; element < size(); ++element) {
        if (m_shape == Shape::List) {
            list.append(visitText(element, textOf));
        } else if (m_shape == Shape::Rows) {
            QVariantList row;
            row.reserve(endText(element) - firstText(element));
            visitTexts(element, [&](auto view) { row.append(textOf(view)); });
            // Wrapped in a QVariant because appending a bare QVariantList would add its cells one
            // by one and lose the row.
            list.append(QVariant(row));
        } else {
            QVariantList rows;
            rows.reserve(endRowOf(element) - firstRowOf(element));
            for (qsizetype row = firstRowOf(element); row < endRowOf(element); ++row) {
                QVariantList cells;
                cells.reserve(endTextOfRow(row) - firstTextOfRow(row));
                for (qsizetype t = firstTextOfRow(row); t < endTextOfRow(row); ++t)
                    cells.append(visitText(t, textOf));
                rows.append(QVariant(cells));
            }
            list.append(QVariant(rows));
        }
    }
    return list;
}

bool TextTable::operator==(const TextTable& other) const
{
    if (m_shape != other.m_shape || textCount() != other.textCount() || m_rowEnds != other.m_rowEnds
        || m_tableEnds != other.m_tableEnds)
        return false;
    // Offsets can be compared directly only where both tables hold their texts end to end; in a
    // cut table they also depend on the gaps.
    if (!m_cut && !other.m_cut && m_wide == other.m_wide) {
        // The ends matter as well as the characters: "ab", "c" and "a", "bc" fill the same buffer.
        return m_ends == other.m_ends
            && (m_wide ? m_utf16 == other.m_utf16 : m_latin1 == other.m_latin1);
    }
    for (qsizetype text = 0; text < textCount(); ++text) {
        const bool same = visitText(text, [&](auto mine) {
            return other.visitText(text, [&](auto theirs) { return mine == theirs; });
        });
        if (!same)
            return false;
    }
    return true;
}
