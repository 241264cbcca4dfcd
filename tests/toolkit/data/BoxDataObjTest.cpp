#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "toolkit/data/BoxDataObj.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

class BoxDataObjTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::setPrivateStorePath(m_dir.filePath(QStringLiteral("defaults.ini")));
        UserDefaults::standardUserDefaults().registerDefaults(
            {{QStringLiteral("WKL Pref Key Default String Encoding"), 4},
             {QStringLiteral("QUIL Pref Key Default Delimiter"), QStringLiteral("\n")}});
        m_previousSink = Console::setSink([this](const QString& line) { m_console << line; });
    }
    void TearDown() override
    {
        Console::setSink(m_previousSink);
        UserDefaults::setPrivateStorePath({});
    }

    QTemporaryDir m_dir;
    Console::Sink m_previousSink;
    QStringList m_console;
};

const QString arrayProblem =
    QStringLiteral("BoxDataObj:stringValue:ERROR:Array greater than 2D or otherwise a problem");

QVariant strings(std::initializer_list<const char*> texts)
{
    QVariantList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

TEST_F(BoxDataObjTest, InitHoldsEmptyBytesKindZeroAndAnEmptyURL)
{
    BoxDataObj object;
    EXPECT_EQ(object.boxDataObject().metaType().id(), QMetaType::QByteArray);
    EXPECT_TRUE(object.boxDataObject().toByteArray().isEmpty());
    EXPECT_EQ(object.boxDataType(), 0);
    EXPECT_EQ(object.boxDataSize(), 0u);
    EXPECT_FALSE(object.boxSourceURL().isNull());
    EXPECT_TRUE(object.boxSourceURL().isEmpty());
    EXPECT_FALSE(object.stringValue().isNull());
    EXPECT_TRUE(object.stringValue().isEmpty());
}

TEST_F(BoxDataObjTest, SizeFollowsThePayload)
{
    const QString accented = QStringLiteral("caf\u00e9s");
    const QVariant list = strings({"a", "b"});
    const QVariant styled = QVariant::fromValue(StyledText(QStringLiteral("art")));
    struct Case
    {
        const char* what;
        QVariant payload;
        quint32 size;
    };
    const Case cases[] = {
        {"text counts UTF-16 units", accented, 5},
        {"bytes count bytes", accented.toUtf8(), 6},
        {"a list is its archive alone", list,
         quint32(Archiver::archivedDataWithRootObject(list).size())},
        {"styled text is its archive alone", styled,
         quint32(Archiver::archivedDataWithRootObject(styled).size())},
        {"empty list", QVariantList{}, 0},
        {"nothing", QVariant(), 0},
        {"another kind", QVariantMap{{QStringLiteral("k"), 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxDataObj object(QByteArray("seed"), BoxDataObj::KindSource, QStringLiteral("u"));
        object.setBoxDataObject(c.payload);
        EXPECT_EQ(object.boxDataSize(), c.size);
    }
    BoxDataObj styledObject(styled, BoxDataObj::KindSource, {});
    EXPECT_GT(styledObject.boxDataSize(), 0u);
    EXPECT_TRUE(styledObject.stringValue().isNull());
}

TEST_F(BoxDataObjTest, SettingThePayloadAlreadyHeldKeepsTheSize)
{
    BoxDataObj object(QStringLiteral("abc"), BoxDataObj::KindProcessor, {});
    ASSERT_EQ(object.boxDataSize(), 3u);
    object.mutableBoxDataObject() = QStringLiteral("abcdef");
    object.setBoxDataObject(object.boxDataObject());
    EXPECT_EQ(object.boxDataSize(), 3u);
    object.setBoxDataObject(QStringLiteral("xy"));
    EXPECT_EQ(object.boxDataSize(), 2u);
    object.setBoxDataSize(99);
    EXPECT_EQ(object.boxDataSize(), 99u);

    // A list's size is its archive's length as set, even when first asked after the list
    // was changed in place, and a size given outright stands.
    const QVariant list = strings({"a", "b"});
    const quint32 listSize = quint32(Archiver::archivedDataWithRootObject(list).size());
    BoxDataObj changed(list, BoxDataObj::KindProcessor, {});
    QVariantList longer = list.toList();
    longer << QStringLiteral("c");
    changed.mutableBoxDataObject() = longer;
    EXPECT_EQ(changed.boxDataSize(), listSize);
    BoxDataObj given(list, BoxDataObj::KindProcessor, {});
    given.setBoxDataSize(7);
    EXPECT_EQ(given.boxDataSize(), 7u);
}

// A text held as its Latin-1 bytes must be, to every reader, the text itself.
TEST_F(BoxDataObjTest, TextHeldAsLatin1BytesReadsAsTheText)
{
    const QByteArray bytes("caf\xe9 <b>");
    const QString text = QStringLiteral("caf\u00e9 <b>");
    BoxDataObj object(QByteArray("seed"), BoxDataObj::KindSource, QStringLiteral("u"));
    object.setLatin1TextPayload(bytes);
    EXPECT_EQ(object.latin1TextPayload().constData(), bytes.constData()); // held, not copied
    EXPECT_EQ(object.boxDataObject().metaType().id(), QMetaType::QString);
    EXPECT_EQ(object.boxDataObject().toString(), text);
    EXPECT_EQ(object.stringValue(), text);
    EXPECT_EQ(object.boxDataSize(), 8u);
    EXPECT_TRUE(object.description().contains(QStringLiteral("boxDataObject class:NSString")));

    BoxDataObj plain(text, BoxDataObj::KindSource, QStringLiteral("u"));
    EXPECT_EQ(Archiver::archivedDataWithRootObject(object.boxDataObject()),
              Archiver::archivedDataWithRootObject(plain.boxDataObject()));
    auto shared =
        std::make_shared<BoxDataObj>(QVariant(), BoxDataObj::KindSource, QStringLiteral("u"));
    shared->setLatin1TextPayload(bytes);
    auto back = BoxDataObj::fromVariant(
        Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(shared)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->boxDataObject(), QVariant(text));

    // The equal text counts as the payload held; another one replaces the bytes.
    object.setBoxDataSize(77);
    object.setBoxDataObject(text);
    EXPECT_EQ(object.boxDataSize(), 77u);
    EXPECT_FALSE(object.latin1TextPayload().isNull());
    object.setBoxDataObject(QStringLiteral("xy"));
    EXPECT_TRUE(object.latin1TextPayload().isNull());
    EXPECT_EQ(object.boxDataObject(), QVariant(QStringLiteral("xy")));
    EXPECT_EQ(object.boxDataSize(), 2u);

    // Changed in place, the text is made once and held from then on, its size kept.
    object.setLatin1TextPayload(bytes);
    object.mutableBoxDataObject() = QStringLiteral("changed");
    EXPECT_TRUE(object.latin1TextPayload().isNull());
    EXPECT_EQ(object.boxDataObject(), QVariant(QStringLiteral("changed")));
    EXPECT_EQ(object.boxDataSize(), 8u);

    object.setLatin1TextPayload(QByteArray());
    EXPECT_EQ(object.boxDataObject(), QVariant(QStringLiteral("")));
    EXPECT_EQ(object.boxDataSize(), 0u);
}

// A list held as one table of texts is the list to every reader, its archive and size
// included, byte for byte.
TEST_F(BoxDataObjTest, ListHeldAsOneTableReadsAndArchivesAsTheList)
{
    TextTable texts;
    texts.append(u"caf\u00e9");
    texts.appendLatin1("<td>x</td>");
    texts.append(u"");
    TextTable rows(TextTable::Shape::Rows);
    rows.appendLatin1("a");
    rows.append(u"b");
    rows.endRow();
    rows.endRow();
    rows.append(u"\u20ac"); // outside Latin-1: the table is widened
    rows.endRow();
    const struct
    {
        TextTable table;
        QVariantList list;
    } cases[] = {
        {texts, {u"caf\u00e9"_qs, u"<td>x</td>"_qs, u""_qs}},
        {rows,
         {QVariant(QVariantList{u"a"_qs, u"b"_qs}), QVariant(QVariantList()),
          QVariant(QVariantList{u"\u20ac"_qs})}},
    };
    for (const auto& c : cases) {
        auto held = std::make_shared<BoxDataObj>(QVariant(), BoxDataObj::KindProcessor,
                                                 QStringLiteral("u"));
        held->setTextTablePayload(c.table);
        auto plain = std::make_shared<BoxDataObj>(QVariant(c.list), BoxDataObj::KindProcessor,
                                                  QStringLiteral("u"));
        EXPECT_EQ(held->boxDataObject(), QVariant(c.list));
        EXPECT_EQ(held->stringValue(), plain->stringValue());
        EXPECT_EQ(held->boxDataSize(), plain->boxDataSize());
        EXPECT_TRUE(held->description().contains(QStringLiteral("boxDataObject class:NSArray")));
        EXPECT_EQ(Archiver::archivedDataWithRootObject(BoxDataObj::toVariant(held)),
                  Archiver::archivedDataWithRootObject(BoxDataObj::toVariant(plain)));

        // The equal list counts as the payload held; changed in place, it is the list.
        held->setBoxDataObject(QVariant(c.list));
        EXPECT_TRUE(held->textTablePayload());
        held->mutableBoxDataObject() = QVariant(QVariantList{u"z"_qs});
        EXPECT_FALSE(held->textTablePayload());
        EXPECT_EQ(held->boxDataObject(), QVariant(QVariantList{u"z"_qs}));
    }
}

TEST_F(BoxDataObjTest, TextFormOfListsUsesTheDefaultDelimiter)
{
    struct Case
    {
        const char* what;
        QVariant payload;
        QString expected; // null: no text form
    };
    const Case cases[] = {
        {"1-D list", strings({"a", "b"}), QStringLiteral("a\nb")},
        {"empty list", QVariantList{}, QStringLiteral("")},
        {"2-D list", QVariantList{strings({"a", "b"}), strings({"c"})},
         QStringLiteral("a\nb\nc\n")},
        {"2-D list with one empty row", QVariantList{QVariantList{}}, QStringLiteral("\n")},
        {"mixed list", QVariantList{QStringLiteral("a"), strings({"b"})}, QString()},
        {"list holding a number", QVariantList{1}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_console.clear();
        BoxDataObj object(c.payload, BoxDataObj::KindProcessor, {});
        const QString text = object.stringValue();
        EXPECT_EQ(text.isNull(), c.expected.isNull());
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(m_console.contains(arrayProblem), c.expected.isNull());
    }
    UserDefaults::standardUserDefaults().setObjectForKey(
        QStringLiteral(", "), QStringLiteral("QUIL Pref Key Default Delimiter"));
    EXPECT_EQ(BoxDataObj(strings({"a", "b"}), 2, {}).stringValue(), QStringLiteral("a, b"));
}

TEST_F(BoxDataObjTest, TextFormOfBytesUsesTheDefaultEncoding)
{
    struct Case
    {
        int encoding;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {4, QByteArray("caf\xc3\xa9"), QStringLiteral("caf\u00e9")},
        {4, QByteArray("caf\xe9"), QString()},
        {5, QByteArray("caf\xe9"), QStringLiteral("caf\u00e9")},
        {1, QByteArray("plain"), QStringLiteral("plain")},
        {1, QByteArray("caf\xe9"), QStringLiteral("caf\u00e9")},
        {12, QByteArray("\x80 5"), QStringLiteral("\u20ac 5")},
        {8, QByteArray("\x93\xfa\x96\x7b"), QStringLiteral("\u65e5\u672c")},
        {0x7777, QByteArray("x"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        UserDefaults::standardUserDefaults().setIntegerForKey(
            c.encoding, QStringLiteral("WKL Pref Key Default String Encoding"));
        const QString text = BoxDataObj(c.bytes, 1, {}).stringValue();
        EXPECT_EQ(text.isNull(), c.expected.isNull());
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(BoxDataObjTest, ArchiveRoundTripsAndRecomputesTheSize)
{
    const QVariant payloads[] = {QStringLiteral("text"), QByteArray("\x00\xff", 2),
                                 QVariantList{strings({"a"}), strings({"b", "c"})},
                                 QVariant::fromValue(StyledText(QStringLiteral("s"))), QVariant()};
    for (const QVariant& payload : payloads) {
        auto object =
            BoxDataObj::initWithDataOfTypeFromSourceURL(payload, 4, QStringLiteral("http://x/"));
        object->setBoxDataObject(payload); // nothing, too, not the empty bytes of init
        object->setBoxDataSize(12345);
        auto back = BoxDataObj::fromVariant(
            Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(object)));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->boxDataObject().metaType(), payload.metaType());
        EXPECT_EQ(back->boxDataObject(), payload) << payload.metaType().name();
        EXPECT_EQ(back->boxDataType(), 4);
        EXPECT_EQ(back->boxSourceURL(), QStringLiteral("http://x/"));
        EXPECT_EQ(back->boxDataSize(), BoxDataObj::sizeOfPayload(payload));
    }
}

TEST_F(BoxDataObjTest, ArchiveLayoutAndANilURL)
{
    // Payload object, "i" kind, URL object: here a nil URL.
    Archiver archiver;
    auto object = std::make_shared<BoxDataObj>(QStringLiteral("p"), 2, QString());
    object->setBoxSourceURL(QString());
    archiver.encodeObject(object);
    const QByteArray data = archiver.archiverData();
    EXPECT_TRUE(data.contains(QByteArray::fromHex("84840a426f78446174614f626a00"))); // chain v0
    EXPECT_TRUE(data.endsWith(QByteArray::fromHex("84016902"
                                                  "9285"
                                                  "86")));

    auto back = BoxDataObj::fromVariant(Unarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->boxSourceURL().isNull());
    EXPECT_EQ(back->stringValue(), QStringLiteral("p"));
}

TEST_F(BoxDataObjTest, DataObjectsInsideListsKeepTheirIdentity)
{
    auto shared = std::make_shared<BoxDataObj>(QStringLiteral("one"), 1, QStringLiteral("u"));
    const QVariantList list{BoxDataObj::toVariant(shared), BoxDataObj::toVariant(shared)};
    const QVariantList back =
        Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(QVariant(list)))
            .toList();
    ASSERT_EQ(back.size(), 2);
    ASSERT_TRUE(BoxDataObj::fromVariant(back[0]));
    EXPECT_EQ(BoxDataObj::fromVariant(back[0]), BoxDataObj::fromVariant(back[1]));
    EXPECT_EQ(BoxDataObj::fromVariant(QVariant(QStringLiteral("not one"))), nullptr);
}

// A run holds a QVariant per page in each list it makes: the data object's pointer is held
// inside the QVariant, not in a box of its own on the heap, and every copy owns the object.
TEST_F(BoxDataObjTest, ADataObjectIsHeldInsideItsVariant)
{
    auto shared = std::make_shared<BoxDataObj>(QStringLiteral("one"), 1, QStringLiteral("u"));
    const QVariant held = BoxDataObj::toVariant(shared);
    const auto inside = quintptr(held.constData());
    const auto start = quintptr(&held);
    EXPECT_TRUE(inside >= start && inside < start + sizeof(QVariant));
    const QVariant copy = held;
    EXPECT_EQ(shared.use_count(), 3);
    EXPECT_EQ(BoxDataObj::fromVariant(copy), shared);
}

TEST_F(BoxDataObjTest, DescriptionNamesURLPayloadAndSize)
{
    BoxDataObj object(QStringLiteral("abc"), 1, QStringLiteral("http://a/"));
    const QString text = object.description();
    EXPECT_TRUE(text.startsWith(QStringLiteral("BoxDataObj:<BoxDataObj: 0x")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "\n\tboxSourceURL:http://a/\n\tboxDataObject class:NSString\n\tboxDataSize:3")));
}
