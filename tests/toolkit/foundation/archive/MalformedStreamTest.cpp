#include <gtest/gtest.h>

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
    };
    const Case cases[] = {
        {"unknown shared-string label", QByteArray::fromHex("95")},
        {"object label never written", QByteArray::fromHex("8401409a")},
        {"class label that is a shared string",
         QByteArray::fromHex("84014084" "99")},
        {"huge array count",
         QByteArray::fromHex("840140848484074e534172726179008484084e534f626a65637400858401698200000001")},
        {"negative array count",
         QByteArray::fromHex("840140848484074e534172726179008484084e534f626a6563740085840169ff")},
        {"string length past the end",
         QByteArray::fromHex("840140848484084e53537472696e67018484084e534f626a65637400858401" "2b" "7f41")},
        {"unregistered class",
         QByteArray::fromHex("8401408484840a4e6f537563684b696e64008484084e534f626a656374008586")},
        {"wrong superclass",
         QByteArray::fromHex("840140848484084e53537472696e6701" "8484074e534172726179" "00" "85")},
        {"object containing itself",
         QByteArray::fromHex("840140848484074e534172726179008484084e534f626a656374008584016901" "92" "92")},
        {"nil class", QByteArray::fromHex("8401408485")},
        {"tag where an integer belongs",
         QByteArray::fromHex("840140848484074e534172726179008484084e534f626a6563740085840169" "86")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Unarchiver reader(header() + c.afterHeader);
        EXPECT_FALSE(reader.decodeObject().isValid());
        EXPECT_TRUE(reader.failed());
        EXPECT_FALSE(reader.errorString().isEmpty());
    }
}

TEST(MalformedStreams, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Arrays inside arrays, far deeper than any document holds.
    QByteArray body = QByteArray::fromHex(
        "840140848484074e534172726179008484084e534f626a65637400858401690192");
    const QByteArray nested = QByteArray::fromHex("84" "93" "9401" "92");   // new array, 1 element
    for (int i = 0; i < 5000; ++i)
        body += nested;
    Unarchiver reader(header() + body);
    EXPECT_FALSE(reader.decodeObject().isValid());
    EXPECT_TRUE(reader.failed());
}

TEST(MalformedStreams, AnythingButATypedStreamHeaderIsRefused)
{
    for (const QByteArray& data :
         {QByteArray(), QByteArray("GNUstep archive0000"), QByteArray::fromHex("030b73747265616d7479706564"),
          QByteArray::fromHex("040b73747265616d74797065"), QByteArray("bplist00")}) {
        Unarchiver reader(data);
        reader.decodeObject();
        EXPECT_TRUE(reader.failed());
    }
    // Data after the root object.
    EXPECT_FALSE(Unarchiver::unarchiveObjectWithData(
                     Archiver::archivedDataWithRootObject(QVariant(1)) + "x")
                     .isValid());
}
