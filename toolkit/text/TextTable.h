#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariantList>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "toolkit/text/TextTableOffsets.h"

// Many texts in one buffer with their end offsets: a list of texts, a list of rows of texts,
// or a list of tables of rows of texts. A list of a few million short cells as QVariants of
// QStrings costs several times their text in headers and allocations; here each costs its
// characters and two bytes.
// The texts are held as Latin-1 bytes while every one of them fits, as UTF-16 after. Copies
// share the buffers (as Qt's containers do), so a table travels in a QVariant uncopied.
// A table may also cut its texts in place from the buffer of the text they are pieces of
// (cutFrom, rowsCutFrom): it then shares that buffer and holds only where each piece ends.
class TextTable
{
public:
    enum class Shape { List, Rows, Tables };

    explicit TextTable(Shape shape = Shape::List) : m_shape(shape) { }

    // An empty list whose texts are cut from these Latin-1 bytes (appendCut), which it
    // shares rather than copies.
    static TextTable cutFrom(QByteArray latin1);
    // An empty table of rows whose texts are cut from the texts of `list` (appendCut, at the
    // places textStart gives), sharing its buffer.
    static TextTable rowsCutFrom(const TextTable& list);

    Shape shape() const { return m_shape; }
    // Texts of a list, rows of rows, tables of tables.
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    qsizetype textCount() const { return m_ends.size(); }
    // The texts [first, end) that make up the element: one text, the cells of a row, or
    // those of every row of a table.
    qsizetype firstText(qsizetype element) const;
    qsizetype endText(qsizetype element) const;
    // Of the Tables shape: the rows [first, end) of a table, counted over all the tables, and
    // the texts [first, end) of such a row.
    qsizetype rowCount() const { return m_rowEnds.size(); }
    qsizetype firstRowOf(qsizetype table) const;
    qsizetype endRowOf(qsizetype table) const;
    qsizetype firstTextOfRow(qsizetype row) const { return row == 0 ? 0 : m_rowEnds.at(row - 1); }
    qsizetype endTextOfRow(qsizetype row) const { return m_rowEnds.at(row); }

    // Room for so many texts of so many characters in all (and rows, and tables), taken at
    // once rather than grown.
    void reserve(qsizetype texts, qsizetype characters, qsizetype rows = 0, qsizetype tables = 0);
    // Appends a text: to the list, or to the row being filled.
    void append(QStringView text);
    void appendLatin1(QByteArrayView latin1);
    // Appends the pieces of `text` at each place's [location, location + length), as append()
    // would one by one, with the room taken once. latin1: the caller knows that every unit of
    // the text fits, so that none is checked again.
    template <typename Places>
    void appendPieces(QStringView text, const Places& places, bool latin1 = false)
    {
        qsizetype characters = 0;
        qsizetype from = text.size();
        qsizetype to = 0;
        for (const auto& place : places) {
            characters += place.length;
            from = std::min(from, place.location);
            to = std::max(to, place.location + place.length);
        }
        // The span of all the pieces is checked at once, fast; only when it does not fit are
        // the pieces checked one by one.
        const auto fits = [&](const auto& place) {
            return fitsLatin1(text.sliced(place.location, place.length));
        };
        if (m_cut || m_wide
            || (!latin1 && from < to && !fitsLatin1(text.sliced(from, to - from))
                && !std::all_of(std::begin(places), std::end(places), fits))) {
            for (const auto& place : places)
                append(text.sliced(place.location, place.length));
            return;
        }
        qsizetype at = m_latin1.size();
        m_latin1.resize(at + characters);
        char* const out = m_latin1.data();
        auto place = std::begin(places);
        m_ends.appendEach(qsizetype(std::size(places)), [&](qsizetype) {
            narrow(out + at, text.utf16() + place->location, place->length);
            at += place->length;
            ++place;
            return at;
        });
    }
    // Appends the text at [start, start + length) of the buffer a table made by cutFrom or
    // rowsCutFrom cuts from, each after the one before. Pieces that lie apart unevenly (other
    // than by one gap between the texts of a row and one between rows) are copied instead.
    void appendCut(qsizetype start, qsizetype length);
    // Ends the row being filled (of the Rows or Tables shape), also an empty one.
    void endRow();
    // Ends the table being filled (of the Tables shape) after the rows ended since the last
    // one, also an empty one.
    void endTable();

    bool isLatin1() const { return !m_wide; }
    // Where the text begins in the table's buffer.
    qsizetype textStart(qsizetype text) const
    {
        // Inline for texts end to end, the common turn.
        return m_cut ? cutTextStart(text) : text == 0 ? 0 : m_ends.at(text - 1);
    }
    // A text as its Latin-1 bytes (while isLatin1()) or as UTF-16 (after).
    QLatin1StringView latin1At(qsizetype text) const
    {
        const qsizetype start = textStart(text);
        return QLatin1StringView(m_latin1.constData() + start, m_ends.at(text) - start);
    }
    QStringView utf16At(qsizetype text) const
    {
        const qsizetype start = textStart(text);
        return QStringView(m_utf16).sliced(start, m_ends.at(text) - start);
    }
    QString textAt(qsizetype text) const;
    // Calls visit(QLatin1StringView) or visit(QStringView) with the text.
    template <typename Visit>
    auto visitText(qsizetype text, Visit&& visit) const
    {
        return m_wide ? visit(utf16At(text)) : visit(latin1At(text));
    }
    // The same with each text of the element in order, found faster than one by one.
    template <typename Visit>
    void visitTexts(qsizetype element, Visit&& visit) const
    {
        const qsizetype end = endText(element);
        qsizetype text = firstText(element);
        if (text == end)
            return;
        const qsizetype gap = m_cut ? m_textGap : 0;
        qsizetype start = m_shape == Shape::Rows ? rowStart(text) : textStart(text);
        for (; text < end; ++text) {
            const qsizetype stop = m_ends.at(text);
            if (m_wide)
                visit(QStringView(m_utf16).sliced(start, stop - start));
            else
                visit(QLatin1StringView(m_latin1.constData() + start, stop - start));
            start = stop + gap;
        }
    }

    // Calls visit(QLatin1StringView) with each text of a Latin-1 list from `first` on, in
    // order, while it returns true; found faster than one by one.
    template <typename Visit>
    void visitLatin1From(qsizetype first, Visit&& visit) const
    {
        Q_ASSERT(m_shape == Shape::List && !m_wide);
        if (first >= textCount())
            return;
        const qsizetype gap = m_cut ? m_textGap : 0;
        qsizetype start = textStart(first);
        for (qsizetype text = first; text < textCount(); ++text) {
            const qsizetype stop = m_ends.at(text);
            if (!visit(QLatin1StringView(m_latin1.constData() + start, stop - start)))
                return;
            start = stop + gap;
        }
    }

    // Calls visit(QLatin1StringView) with the bytes of every text of a Latin-1 list in order,
    // the texts end to end: once for all of them where they lie so in the table's buffer,
    // else once a text.
    template <typename Visit>
    void visitLatin1Bytes(Visit&& visit) const
    {
        Q_ASSERT(m_shape == Shape::List && !m_wide);
        if (!m_cut) {
            visit(QLatin1StringView(m_latin1.constData(), m_ends.isEmpty() ? 0 : m_ends.back()));
            return;
        }
        visitLatin1From(0, [&](QLatin1StringView text) {
            visit(text);
            return true;
        });
    }

    // The list form: QStrings, lists of QStrings, or lists of lists of QStrings.
    QVariantList toList() const;
    // The same texts in the same shape, however they are held.
    bool operator==(const TextTable& other) const;

    static bool fitsLatin1(QStringView text);

private:
    // Writes the UTF-16 units, each below 0x100, as their bytes. A few units, as most matches
    // are, go in two overlapping vector moves at most, where a loop would cost more.
    Q_ALWAYS_INLINE static void narrow(char* to, const char16_t* from, qsizetype count)
    {
        if (count > 16) {
            for (qsizetype i = 0; i < count; ++i)
                to[i] = char(from[i]);
        } else if (count >= 8) {
            narrowAs<EightUnits, EightBytes>(to, from);
            narrowAs<EightUnits, EightBytes>(to + count - 8, from + count - 8);
        } else if (count >= 4) {
            narrowAs<FourUnits, FourBytes>(to, from);
            narrowAs<FourUnits, FourBytes>(to + count - 4, from + count - 4);
        } else if (count > 0) {
            to[0] = char(from[0]);
            to[count / 2] = char(from[count / 2]);
            to[count - 1] = char(from[count - 1]);
        }
    }
    // Units of a vector at once, into bytes of a vector.
    using EightUnits = quint16 __attribute__((vector_size(16)));
    using EightBytes = quint8 __attribute__((vector_size(8)));
    using FourUnits = quint16 __attribute__((vector_size(8)));
    using FourBytes = quint8 __attribute__((vector_size(4)));
    template <typename Units, typename Bytes>
    Q_ALWAYS_INLINE static void narrowAs(char* to, const char16_t* from)
    {
        Units units;
        std::memcpy(&units, from, sizeof units);
        const Bytes bytes = __builtin_convertvector(units, Bytes);
        std::memcpy(to, &bytes, sizeof bytes);
    }
    qsizetype cutTextStart(qsizetype text) const;
    bool beginsRow(qsizetype text) const;
    // Where the first text of a row begins, found without looking for its row.
    qsizetype rowStart(qsizetype firstText) const
    {
        return firstText == 0 || !m_cut ? textStart(firstText)
                                        : m_ends.at(firstText - 1) + m_rowGap;
    }
    // Copies the texts cut so far into a buffer of their own, end to end.
    void holdOwnTexts();
    void widen();

    Shape m_shape;
    bool m_wide = false;
    QByteArray m_latin1;
    QString m_utf16;
    TextTableOffsets m_ends; // of each text, in the buffer
    TextTableOffsets m_rowEnds; // of each row, in texts
    QList<qsizetype> m_tableEnds; // of each table, in rows
    // Texts cut in place lie apart in the shared buffer: the first at m_origin, every other
    // one m_textGap after the end of the text before it, or m_rowGap when it begins a row (a
    // gap not met yet is -1). Texts appended otherwise lie end to end.
    bool m_cut = false;
    qsizetype m_origin = 0;
    qsizetype m_textGap = -1;
    qsizetype m_rowGap = -1;
    // The buffer cut from, once its pieces are copied (holdOwnTexts): the pieces still to
    // come are copied from it.
    QByteArray m_cutLatin1;
    QString m_cutUtf16;
};

// A step may hand a table on as its QVariant result; the data object made from it keeps the
// table (BoxDataObj::setBoxDataObject).
Q_DECLARE_METATYPE(TextTable)
