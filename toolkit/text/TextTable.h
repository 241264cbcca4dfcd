#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariantList>

// Many texts in one buffer with their end offsets: a list of texts, a list of rows of texts,
// or a list of tables of rows of texts. A list of a few million short cells as QVariants of QStrings costs several times
// their text in headers and allocations; here each costs its characters and one offset.
// The texts are held as Latin-1 bytes while every one of them fits, as UTF-16 after. Copies
// share the buffers (as Qt's containers do), so a table travels in a QVariant uncopied.
class TextTable
{
public:
    enum class Shape { List, Rows, Tables };

    explicit TextTable(Shape shape = Shape::List) : m_shape(shape) { }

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
    // Ends the row being filled (of the Rows or Tables shape), also an empty one.
    void endRow();
    // Ends the table being filled (of the Tables shape) after the rows ended since the last
    // one, also an empty one.
    void endTable();

    bool isLatin1() const { return !m_wide; }
    // A text as its Latin-1 bytes (while isLatin1()) or as UTF-16 (after).
    QLatin1StringView latin1At(qsizetype text) const;
    QStringView utf16At(qsizetype text) const;
    QString textAt(qsizetype text) const;
    // Calls visit(QLatin1StringView) or visit(QStringView) with the text.
    template <typename Visit>
    auto visitText(qsizetype text, Visit&& visit) const
    {
        return m_wide ? visit(utf16At(text)) : visit(latin1At(text));
    }

    // The list form: QStrings, lists of QStrings, or lists of lists of QStrings.
    QVariantList toList() const;
    bool operator==(const TextTable& other) const;

    static bool fitsLatin1(QStringView text);

private:
    qsizetype startOf(qsizetype text) const { return text == 0 ? 0 : m_ends.at(text - 1); }
    void widen();

    Shape m_shape;
    bool m_wide = false;
    QByteArray m_latin1;
    QString m_utf16;
    QList<qsizetype> m_ends; // of each text, in the buffer
    QList<qsizetype> m_rowEnds; // of each row, in texts
    QList<qsizetype> m_tableEnds; // of each table, in rows
};

// A step may hand a table on as its QVariant result; the data object made from it keeps the
// table (BoxDataObj::setBoxDataObject).
Q_DECLARE_METATYPE(TextTable)
