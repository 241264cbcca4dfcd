#include <gtest/gtest.h>

#include <QtEndian>

#include "tests/support/DeepValues.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

QByteArray header()
{
    return QByteArray::fromHex("040b73747265616d747970656481e803");
}

} // namespace

TEST(MalformedStreams, EveryTruncationOfAValidArchiveIsRefused)
{
    const QVariantList value{QStringLiteral("abc"), 42, QVariantMap{{QStringLiteral("k"), 1.5}},
                             QByteArray("\x01\x02", 2),
                             QVariant::fromValue(StyledText(QStringLiteral("styled")))};
    const QByteArray data = Archiver::archivedDataWithRootObject(QVariant(value));
    ASSERT_EQ(Unarchiver::unarchiveObjectWithData(data), QVariant(value));
    for (qsizetype length = 0; length < data.size(); ++length) {
        SCOPED_TRACE(length);
        Unarchiver reader(data.left(length));
        reader.decodeObject();
        EXPECT_TRUE(reader.failed());
    }
}

TEST(MalformedStreams, BadLabelsCountsAndKindsAreRefused)
{
    struct Case
    {
        const char* what;
        QByteArray afterHeader;
        QString error = {}; // the whole error text, where a case pins it
    };
    const Case cases[] = {
        {"unknown shared-string label", QByteArray::fromHex("95")},
        // A label one past the last entry of its table names one not yet defined.
        {"first shared string before any is defined", QByteArray::fromHex("92"),
         QStringLiteral("reference to unknown label -110 (at byte 17)")},
        {"second shared string after one",
         QByteArray::fromHex("840140"
                             "84"
                             "8493"),
         QStringLiteral("reference to unknown label -109 (at byte 22)")},
        {"superclass naming the class being defined next",
         QByteArray::fromHex("840140848484074e534172726179"
                             "00"
                             "94"),
         QStringLiteral("reference to unknown label -108 (at byte 32)")},
        {"array element naming the next object",
         QByteArray::fromHex("840140848484074e534172726179008484084e534f626a656374008584016901"
                             "92"
                             "95"),
         QStringLiteral("reference to unknown label -107 (at byte 50)")},
        {"object label never written", QByteArray::fromHex("8401409a")},
        {"class label that is a shared string",
         QByteArray::fromHex("84014084"
                             "99")},
        {"huge array count",
         QByteArray::fromHex(
             "840140848484074e534172726179008484084e534f626a65637400858401698200000001")},
        {"negative array count",
         QByteArray::fromHex("840140848484074e534172726179008484084e534f626a6563740085840169ff")},
        {"string length past the end",
         QByteArray::fromHex("840140848484084e53537472696e67018484084e534f626a65637400858401"
                             "2b"
                             "7f41")},
        {"negative string length",
         QByteArray::fromHex("840140848484084e53537472696e67018484084e534f626a65637400858401"
                             "2b"
                             "ff41"),
         QStringLiteral("negative length -1 (at byte 49)")},
        {"unregistered class",
         QByteArray::fromHex("8401408484840a4e6f537563684b696e64008484084e534f626a656374008586")},
        {"wrong superclass",
         QByteArray::fromHex("840140848484084e53537472696e6701"
                             "8484074e534172726179"
                             "00"
                             "85")},
        {"object containing itself",
         QByteArray::fromHex("840140848484074e534172726179008484084e534f626a656374008584016901"
                             "92"
                             "92")},
        {"nil class", QByteArray::fromHex("8401408485")},
        {"tag where an integer belongs",
         QByteArray::fromHex("840140848484074e534172726179008484084e534f626a6563740085840169"
                             "86")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unarchiver reader(header() + c.afterHeader);
        EXPECT_FALSE(reader.decodeObject().isValid());
        EXPECT_TRUE(reader.failed());
        EXPECT_FALSE(reader.errorString().isEmpty());
        if (!c.error.isEmpty()) {
            EXPECT_EQ(reader.errorString().toStdString(), c.error.toStdString());
        }
    }
}

namespace {

// Arrays inside arrays, `depth` deep, holding 7 at the bottom.
QByteArray nestedArrays(int depth)
{
    QByteArray body = header()
        + QByteArray::fromHex("840140848484074e534172726179008484084e534f626a65637400858401690192");
    // A new array (class label 0x93) of one ("i" 0x95) element ("@" 0x92).
    const QByteArray nested = QByteArray::fromHex("84"
                                                  "93"
                                                  "95"
                                                  "01"
                                                  "92");
    for (int i = 1; i < depth; ++i)
        body += nested;
    body += QByteArray::fromHex("848484084e534e756d626572008484074e5356616c7565009484012a84959507"
                                "86"); // the number 7
    body += QByteArray(depth, char(0x86)); // the arrays' ends
    return body;
}

} // namespace

TEST(MalformedStreams, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Far deeper than any stack holds, on the main thread and on another thread whose own
    // stack is small. Deeper than every walk over values and Qt's own destructors survive,
    // so refused by the count of levels before the stack is asked.
    const QByteArray data = nestedArrays(100000);
    auto decode = [&data] {
        Unarchiver reader(data);
        EXPECT_FALSE(reader.decodeObject().isValid());
        EXPECT_TRUE(reader.failed());
        EXPECT_TRUE(reader.errorString().startsWith("values nested too deeply"))
            << reader.errorString().toStdString();
    };
    decode();
    DeepValues::onSmallStack(decode);
}

TEST(MalformedStreams, NestingAsDeepAsDocumentsReachReadsBack)
{
    // A chain of boxes nests two objects per box; a long chain is thousands deep.
    const QByteArray data = nestedArrays(4000);
    QVariant value = Unarchiver::unarchiveObjectWithData(data);
    for (int level = 0; level < 4000; ++level) {
        ASSERT_EQ(value.typeId(), QMetaType::QVariantList) << level;
        ASSERT_EQ(value.toList().size(), 1) << level;
        value = value.toList().first();
    }
    EXPECT_EQ(value, QVariant(7));
    // The writer nests as deep.
    QVariant deep(7);
    for (int level = 0; level < 4000; ++level)
        deep = QVariant(QVariantList{deep});
    EXPECT_EQ(Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(deep)),
              deep);
}

TEST(MalformedStreams, AFontNameLongerThanItsBytesIsNotRead)
{
    const QByteArray data = Archiver::archivedDataWithRootObject(
        QVariant::fromValue(FontValue{QStringLiteral("Helvetica"), 0}));
    // The serialized name: type word 6, byte count, byte-order mark, UTF-16 text.
    const qsizetype at = data.indexOf(QByteArray::fromHex("06000000"));
    ASSERT_GE(at, 0);
    ASSERT_EQ(data.mid(at + 8, 2), QByteArray::fromHex("fffe"));
    const quint32 written = qFromLittleEndian<quint32>(data.constData() + at + 4);
    ASSERT_EQ(written, 2u + 2u * 9u);
    const QString noName;
    struct Case
    {
        const char* what;
        quint32 length;
        QString family;
    };
    const Case cases[] = {
        {"as written", written, QStringLiteral("Helvetica")},
        {"one unit past the bytes", written + 2, noName},
        {"far past the bytes", 0x7ffffff0u, noName},
        {"the whole range", 0xffffffffu, noName},
        {"an odd count", written - 1, noName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray patched = data;
        qToLittleEndian<quint32>(c.length, patched.data() + at + 4);
        const QVariant value = Unarchiver::unarchiveObjectWithData(patched);
        ASSERT_EQ(value.metaType(), QMetaType::fromType<FontValue>());
        EXPECT_EQ(value.value<FontValue>().name, c.family);
    }
}

TEST(MalformedStreams, AnythingButATypedStreamHeaderIsRefused)
{
    for (const QByteArray& data :
         {QByteArray(), QByteArray("GNUstep archive0000"),
          QByteArray::fromHex("030b73747265616d7479706564"),
          QByteArray::fromHex("040b73747265616d74797065"), QByteArray("bplist00")}) {
        Unarchiver reader(data);
        reader.decodeObject();
        EXPECT_TRUE(reader.failed());
    }
    // Data after the root object.
    EXPECT_FALSE(
        Unarchiver::unarchiveObjectWithData(Archiver::archivedDataWithRootObject(QVariant(1)) + "x")
            .isValid());
}

// One-letter groups take a shorter way than longer type strings; what they give and every
// fault they find stay those of the general one.
TEST(MalformedStreams, OneValueGroupsReadAsTheGeneralPathDoes)
{
    const char* const afterHeaders[] = {
        "84016903",
        "840169",
        "840169817f00",
        "84016982ffffff7f",
        "840169870000000001000000",
        "8401630a",
        "84016381ff7f",
        "84016601",
        "840166830000c03f",
        "84016483000000000000f83f",
        "84014085",
        "84012b03616263",
        "84012b",
        "84017101",
        "85",
        "",
        "8401780a",
        "84016c87ffffffffffffffff",
    };
    const char* const letters[] = {"c", "C", "B", "s", "S", "i", "l", "I", "L",
                                   "q", "Q", "f", "d", "+", "*", "@", "x", ""};
    for (const char* hex : afterHeaders) {
        const QByteArray data = header() + QByteArray::fromHex(hex);
        for (const char* type : letters) {
            SCOPED_TRACE(std::string(hex) + " as \"" + type + "\"");
            Unarchiver shortWay(data);
            const QVariant value = shortWay.decodeValueOfObjCType(type);
            Unarchiver longWay(data);
            const QVariantList values = longWay.decodeValuesOfObjCTypes(type);
            EXPECT_EQ(shortWay.failed(), longWay.failed());
            EXPECT_EQ(shortWay.errorString(), longWay.errorString());
            const QVariant expected =
                longWay.failed() || values.size() != 1 ? QVariant() : values.first();
            EXPECT_EQ(value.metaType(), expected.metaType());
            EXPECT_EQ(value, expected);
        }
    }

    struct Shorthand
    {
        char call; // decodeInt, decodeBool, decodeFloat or decodeDouble
        const char* afterHeader;
        double value;
        const char* error; // the start of the fault, "" for none
    };
    const Shorthand shorthands[] = {
        {'i', "84016903", 3, ""},
        {'i', "840169870000000001000000", 0, "64-bit integer where a 32-bit one was expected"},
        {'c', "8401630a", 1, ""},
        {'c', "84016300", 0, ""},
        {'f', "840166830000c03f", 1.5, ""},
        {'d', "84016483000000000000f83f", 1.5, ""},
        {'d', "84016403", 3, ""},
        {'d', "840164", 0, "the archive ends too early"},
        {'d', "84016603", 0, "group of type \"f\" where \"d\" was expected"},
    };
    for (const Shorthand& c : shorthands) {
        SCOPED_TRACE(c.afterHeader);
        Unarchiver reader(header() + QByteArray::fromHex(c.afterHeader));
        double value = 0;
        if (c.call == 'i')
            value = reader.decodeInt();
        else if (c.call == 'c')
            value = reader.decodeBool();
        else if (c.call == 'f')
            value = reader.decodeFloat();
        else
            value = reader.decodeDouble();
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(reader.failed(), *c.error != 0);
        if (reader.failed()) {
            EXPECT_TRUE(reader.errorString().startsWith(QString::fromLatin1(c.error)))
                << reader.errorString().toStdString();
        }
    }
}

TEST(MalformedStreams, StringsReferencedByLabelReadAsWhenTheyCame)
{
    // An array of a new string, a reference to it, a new empty string and a reference to that
    // one, as the platform writes a string it archives twice. The reader keeps a string as
    // where its bytes are and reads a reference from there.
    const QByteArray data = header()
        + QByteArray::fromHex("840140848484074e534172726179008484084e534f626a6563740085840169"
                              "04"
                              "92" // a new NSString "abc" (label 3, its class label 4)
                              "848484084e53537472696e670194"
                              "84012b"
                              "03616263"
                              "86"
                              "92"
                              "95" // label 3 again
                              "92" // a new NSString "" (label 5)
                              "8496"
                              "97"
                              "00"
                              "86"
                              "92"
                              "97" // label 5 again
                              "86");
    Unarchiver reader(data);
    const QVariantList list = reader.decodeObject().toList();
    ASSERT_FALSE(reader.failed()) << reader.errorString().toStdString();
    EXPECT_TRUE(reader.isAtEnd());
    ASSERT_EQ(list.size(), 4);
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.at(i).metaType().id(), QMetaType::QString);
        EXPECT_EQ(list.at(i).toString(), i < 2 ? QStringLiteral("abc") : QString());
        EXPECT_FALSE(list.at(i).toString().isNull());
    }
}
