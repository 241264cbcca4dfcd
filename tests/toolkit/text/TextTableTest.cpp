#include "toolkit/text/TextTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The pieces of the list's texts between the delimiter, cut in place as rows.
TextTable rowsCutAt(const TextTable& list, QChar delimiter)
{
    TextTable rows = TextTable::rowsCutFrom(list);
    for (qsizetype text = 0; text < list.textCount(); ++text) {
        const QString whole = list.textAt(text);
        qsizetype from = 0;
        for (qsizetype at; (at = whole.indexOf(delimiter, from)) >= 0; from = at + 1)
            rows.appendCut(list.textStart(text) + from, at - from);
        rows.appendCut(list.textStart(text) + from, whole.size() - from);
        rows.endRow();
    }
    return rows;
}

TextTable listCutAt(const QByteArray& bytes, const QByteArray& delimiter)
{
    TextTable list = TextTable::cutFrom(bytes);
    qsizetype from = 0;
    for (qsizetype at; (at = bytes.indexOf(delimiter, from)) >= 0; from = at + delimiter.size())
        list.appendCut(from, at - from);
    list.appendCut(from, bytes.size() - from);
    return list;
}

// The same texts in the same shape, each appended as a copy.
TextTable copied(const QVariantList& list, TextTable::Shape shape)
{
    TextTable table(shape);
    for (const QVariant& element : list) {
        if (shape == TextTable::Shape::List) {
            table.append(element.toString());
            continue;
        }
        for (const QVariant& text : element.toList())
            table.append(text.toString());
        table.endRow();
    }
    return table;
}

QStringList textsOf(const QVariantList& list)
{
    QStringList texts;
    for (const QVariant& element : list) {
        if (element.typeId() == QMetaType::QVariantList)
            texts << textsOf(element.toList());
        else
            texts << element.toString();
    }
    return texts;
}

QVariantList rowsOf(std::initializer_list<QStringList> rows)
{
    QVariantList list;
    for (const QStringList& row : rows)
        list << QVariant(QVariantList(row.cbegin(), row.cend()));
    return list;
}

} // namespace

// Texts cut in place from a shared buffer read as the same texts as copies of them, in
// order and one by one, however the pieces lie: one gap in a list, another between rows,
// uneven gaps (then copied), texts too long for two-byte offsets, a UTF-16 buffer. A text
// appended afterwards joins them.
TEST(TextTable, TextsCutInPlaceReadAsTheirCopies)
{
    const QString longText(70'000, u'w');
    const QByteArray longBytes = longText.toLatin1();
    const struct
    {
        const char* name;
        std::function<TextTable()> cut;
        QVariantList expected;
    } cases[] = {
        {"a list cut at one delimiter",
         [] { return listCutAt("ab,c,,d", ","); },
         {u"ab"_qs, u"c"_qs, u""_qs, u"d"_qs}},
        {"rows with a gap of their own between them",
         [] { return rowsCutAt(listCutAt("1\tx\r\n2\ty\r\n\r\n3\tz\t", "\r\n"), u'\t'); },
         rowsOf({{"1", "x"}, {"2", "y"}, {""}, {"3", "z", ""}})},
        {"rows of uneven gaps, copied from the first uneven one",
         [] {
             TextTable rows = TextTable::rowsCutFrom(listCutAt("a-b--c---d", "#"));
             rows.appendCut(0, 1);
             rows.appendCut(2, 1);
             rows.endRow();
             rows.appendCut(5, 1);
             rows.appendCut(9, 1); // three after the text before, where "b" was one
             rows.endRow();
             return rows;
         },
         rowsOf({{"a", "b"}, {"c", "d"}})},
        {"texts too long for two-byte offsets",
         [&] {
             QByteArray bytes;
             for (int i = 0; i < 200; ++i)
                 bytes += (i == 100 ? longBytes : QByteArray::number(i)) + ';';
             return listCutAt(bytes, ";");
         },
         [&] {
             QVariantList texts;
             for (int i = 0; i < 200; ++i)
                 texts << (i == 100 ? longText : QString::number(i));
             return texts << u""_qs;
         }()},
        {"rows cut from texts outside Latin-1",
         [] {
             TextTable list;
             list.append(u"caf\u00e9 \u20ac");
             list.append(u"a b");
             return rowsCutAt(list, u' ');
         },
         rowsOf({{u"caf\u00e9"_qs, u"\u20ac"_qs}, {"a", "b"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextTable table = c.cut();
        const TextTable::Shape shape = table.shape();
        EXPECT_EQ(table.toList(), c.expected);
        EXPECT_EQ(table.size(), c.expected.size());
        const QStringList texts = textsOf(c.expected);
        ASSERT_EQ(table.textCount(), texts.size());
        for (qsizetype text = table.textCount() - 1; text >= 0; --text)
            EXPECT_EQ(table.textAt(text), texts.at(text)) << text;
        const TextTable copy = copied(c.expected, shape);
        EXPECT_TRUE(table == copy);
        EXPECT_TRUE(copy == table);
        EXPECT_FALSE(table == copied(QVariantList(c.expected).mid(1), shape));

        table.append(u"z");
        QVariantList more = c.expected;
        if (shape == TextTable::Shape::Rows) {
            table.endRow();
            more << QVariant(QVariantList{u"z"_qs});
        } else {
            more << u"z"_qs;
        }
        EXPECT_EQ(table.toList(), more);
    }
}

// Pieces of a text appended at once read as the same pieces appended one by one, whatever the
// table held before: nothing, a few texts (so blocks of offsets begin mid-way), texts outside
// Latin-1, texts cut in place; and whatever the pieces are: many short ones over several
// blocks, empty ones, one outside Latin-1, one too long for two-byte offsets.
TEST(TextTable, PiecesAppendedAtOnceReadAsAppendedOneByOne)
{
    struct Place
    {
        qsizetype location;
        qsizetype length;
    };
    QString numbers;
    std::vector<Place> shortPieces;
    for (int i = 0; i < 300; ++i) {
        const QString number = QString::number(i);
        shortPieces.push_back({numbers.size(), number.size()});
        numbers += number + u' ';
    }
    const QString longText = QString(70'000, u'w') + u"ab"_qs;
    QString letters;
    std::vector<Place> everyLength;
    for (int length = 0; length <= 40; ++length) {
        everyLength.push_back({letters.size(), length});
        for (int i = 0; i < length; ++i)
            letters += QChar(u'a' + (length + i) % 26);
        letters += u'\u00ff';
    }
    const QString wideText = u"caf\u00e9 \u20ac!"_qs;
    const struct
    {
        const char* name;
        std::function<TextTable()> before;
        QString text;
        std::vector<Place> places;
    } cases[] = {
        {"many short pieces into an empty table", [] { return TextTable(); }, numbers, shortPieces},
        {"after a few texts",
         [] {
             TextTable table;
             for (const char16_t* text : {u"x", u"", u"yz"})
                 table.append(text);
             return table;
         },
         numbers, shortPieces},
        {"pieces of every length up to 40", [] { return TextTable(); }, letters, everyLength},
        {"no pieces", [] { return TextTable(); }, numbers, {}},
        {"empty pieces", [] { return TextTable(); }, numbers, {{0, 0}, {3, 0}, {3, 2}, {5, 0}}},
        {"a piece outside Latin-1", [] { return TextTable(); }, wideText, {{0, 4}, {5, 1}, {6, 1}}},
        {"into a table already wide",
         [] {
             TextTable table;
             table.append(u"\u20ac");
             return table;
         },
         numbers, shortPieces},
        {"a piece too long for two-byte offsets",
         [] { return TextTable(); },
         longText,
         {{0, 1}, {1, 69'999}, {70'000, 1}, {70'001, 1}}},
        {"into a table cut in place", [] { return listCutAt("ab,c", ","); }, numbers, shortPieces},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextTable atOnce = c.before();
        TextTable oneByOne = c.before();
        atOnce.appendPieces(QStringView(c.text), c.places);
        for (const Place& place : c.places)
            oneByOne.append(QStringView(c.text).sliced(place.location, place.length));
        ASSERT_EQ(atOnce.textCount(), oneByOne.textCount());
        EXPECT_EQ(atOnce.isLatin1(), oneByOne.isLatin1());
        for (qsizetype text = 0; text < atOnce.textCount(); ++text)
            EXPECT_EQ(atOnce.textAt(text), oneByOne.textAt(text)) << text;
        EXPECT_TRUE(atOnce == oneByOne);
        atOnce.append(u"z");
        EXPECT_EQ(atOnce.textAt(atOnce.textCount() - 1), u"z"_qs);
    }
}
