#include "toolkit/text/TextTable.h"

#include <algorithm>

bool TextTable::fitsLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

qsizetype TextTable::size() const
{
    switch (m_shape) {
    case Shape::List: return m_ends.size();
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
    if (m_wide)
        m_utf16.reserve(characters);
    else
        m_latin1.reserve(characters);
}

void TextTable::append(QStringView text)
{
    if (!m_wide && !fitsLatin1(text))
        widen();
    if (m_wide) {
        m_utf16.append(text);
        m_ends.append(m_utf16.size());
        return;
    }
    const qsizetype at = m_latin1.size();
    m_latin1.resize(at + text.size());
    char* out = m_latin1.data() + at;
    for (const QChar c : text)
        *out++ = char(c.unicode());
    m_ends.append(m_latin1.size());
}

void TextTable::appendLatin1(QByteArrayView latin1)
{
    if (m_wide) {
        m_utf16.append(QLatin1StringView(latin1));
        m_ends.append(m_utf16.size());
        return;
    }
    m_latin1.append(latin1);
    m_ends.append(m_latin1.size());
}

void TextTable::endRow()
{
    m_rowEnds.append(m_ends.size());
}

void TextTable::endTable()
{
    m_tableEnds.append(m_rowEnds.size());
}

void TextTable::widen()
{
    // Once, when the first text outside Latin-1 comes: the bytes go as the text is made.
    m_utf16.reserve(std::max(m_latin1.capacity(), m_latin1.size()));
    m_utf16.append(QLatin1StringView(m_latin1));
    m_latin1 = QByteArray();
    m_wide = true;
}

QLatin1StringView TextTable::latin1At(qsizetype text) const
{
    const qsizetype start = startOf(text);
    return QLatin1StringView(m_latin1.constData() + start, m_ends.at(text) - start);
}

QStringView TextTable::utf16At(qsizetype text) const
{
    const qsizetype start = startOf(text);
    return QStringView(m_utf16).sliced(start, m_ends.at(text) - start);
}

QString TextTable::textAt(qsizetype text) const
{
    // As a list of texts gives an empty element: empty, not null.
    QString out = visitText(text, [](auto view) { return view.toString(); });
    return out.isNull() ? QStringLiteral("") : out;
}

QVariantList TextTable::toList() const
{
    const auto rowAt = [this](qsizetype row) {
        QVariantList cells;
        cells.reserve(endTextOfRow(row) - firstTextOfRow(row));
        for (qsizetype t = firstTextOfRow(row); t < endTextOfRow(row); ++t)
            cells.append(textAt(t));
        return QVariant(cells);
    };
    QVariantList list;
    list.reserve(size());
    for (qsizetype element = 0; element < size(); ++element) {
        if (m_shape == Shape::List) {
            list.append(textAt(element));
        } else if (m_shape == Shape::Rows) {
            list.append(rowAt(element));
        } else {
            QVariantList rows;
            rows.reserve(endRowOf(element) - firstRowOf(element));
            for (qsizetype row = firstRowOf(element); row < endRowOf(element); ++row)
                rows.append(rowAt(row));
            list.append(QVariant(rows));
        }
    }
    return list;
}

bool TextTable::operator==(const TextTable& other) const
{
    if (m_shape != other.m_shape || m_ends != other.m_ends || m_rowEnds != other.m_rowEnds
        || m_tableEnds != other.m_tableEnds)
        return false;
    if (m_wide == other.m_wide)
        return m_wide ? m_utf16 == other.m_utf16 : m_latin1 == other.m_latin1;
    return m_wide ? m_utf16 == QLatin1StringView(other.m_latin1)
                  : other.m_utf16 == QLatin1StringView(m_latin1);
}
