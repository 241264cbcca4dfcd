#include "toolkit/foundation/StringEncodings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(StringEncodings, Encode)
{
    struct Case
    {
        const char* name;
        QString text;
        quint32 encoding;
        bool lossy;
        bool ok;
        QByteArray expected;
    };
    const Case cases[] = {
        {"ascii fits", u"plain"_qs, StringEncodings::ASCII, false, true, "plain"},
        {"ascii strict refuses", u"caf\u00e9"_qs, StringEncodings::ASCII, false, false, {}},
        {"ascii lossy approximates", u"caf\u00e9\u20ac"_qs, StringEncodings::ASCII, true, true,
         "cafe?"},
        {"latin-1 fast path", u"caf\u00e9"_qs, StringEncodings::ISOLatin1, false, true, "caf\xe9"},
        {"latin-1 through the converter", u"\u00e9\u20ac"_qs, StringEncodings::ISOLatin1, true,
         true, "\xe9?"},
        {"windows-1252 euro", u"\u20ac"_qs, StringEncodings::WindowsCP1252, false, true, "\x80"},
        {"utf-8", u"\u65e5"_qs, StringEncodings::UTF8, false, true, "\xe6\x97\xa5"},
        {"utf-16le", u"a\u65e5"_qs, 0x94000100u, false, true, QByteArray("a\0\xe5\x65", 4)},
        {"utf-16be", u"a\u65e5"_qs, 0x90000100u, false, true, QByteArray("\0a\x65\xe5", 4)},
        {"utf-16le converter number", u"a"_qs,
         quint32(StringEncodings::fromConverterEncoding(0x14000100)), false, true,
         QByteArray("a\0", 2)},
        {"shift-jis", u"\u65e5\u672c"_qs, StringEncodings::ShiftJIS, false, true,
         "\x93\xfa\x96\x7b"},
        {"converter number", u"\u05e9"_qs, quint32(StringEncodings::fromConverterEncoding(0x0208)),
         false, true, "\xf9"},
        {"unknown number", u"x"_qs, 0x7777, true, false, {}},
        {"null text", QString(), StringEncodings::UTF8, true, false, {}},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        const QByteArray bytes = StringEncodings::encode(c.text, c.encoding, c.lossy, &ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(bytes, c.expected) << c.name;
    }
}

TEST(StringEncodings, Decode)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        quint32 encoding;
        QString expected; // null: the conversion fails
    };
    const Case cases[] = {
        {"ascii reads high bytes as latin-1", "caf\xe9", StringEncodings::ASCII, u"caf\u00e9"_qs},
        {"empty is empty, not null", "", StringEncodings::ASCII, u""_qs},
        {"utf-8 strict", "caf\xe9", StringEncodings::UTF8, QString()},
        {"utf-8", "caf\xc3\xa9", StringEncodings::UTF8, u"caf\u00e9"_qs},
        {"empty utf-8", "", StringEncodings::UTF8, u""_qs},
        {"utf-16 with byte order mark",
         QByteArray("\xff\xfe"
                    "a\0",
                    4),
         StringEncodings::Unicode, u"a"_qs},
        {"utf-16le", QByteArray("a\0\xe5\x65", 4), 0x94000100u, u"a\u65e5"_qs},
        {"utf-16be", QByteArray("\0a\x65\xe5", 4), 0x90000100u, u"a\u65e5"_qs},
        {"utf-16le converter number", QByteArray("a\0", 2),
         quint32(StringEncodings::fromConverterEncoding(0x14000100)), u"a"_qs},
        {"non-lossy escapes", "a\\u00e9\\\\\\351", StringEncodings::NonLossyASCII,
         u"a\u00e9\\\u00e9"_qs},
        {"non-lossy refuses 8-bit", "\xe9", StringEncodings::NonLossyASCII, QString()},
        {"shift-jis invalid sequence", "\x93", StringEncodings::ShiftJIS, QString()},
        {"mac roman", "\x8e", StringEncodings::MacOSRoman, u"\u00e9"_qs},
        {"converter number", "\xf9", quint32(StringEncodings::fromConverterEncoding(0x0208)),
         u"\u05e9"_qs},
        {"unknown number", "x", 0x7777, QString()},
    };
    for (const Case& c : cases) {
        bool ok = c.expected.isNull();
        const QString text = StringEncodings::decode(c.bytes, c.encoding, &ok);
        EXPECT_EQ(ok, !c.expected.isNull()) << c.name;
        EXPECT_EQ(text.isNull(), c.expected.isNull()) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

TEST(StringEncodings, NamesAndConverters)
{
    EXPECT_EQ(StringEncodings::displayName(StringEncodings::ASCII), u"Western (ASCII)"_qs);
    EXPECT_EQ(StringEncodings::displayName(0x9C000100u), u"Unicode (UTF-32LE)"_qs);
    EXPECT_EQ(StringEncodings::displayName(quint32(StringEncodings::fromConverterEncoding(0x0A03))),
              u"Big5"_qs);
    EXPECT_EQ(StringEncodings::displayName(0x7777), u"Unknown encoding (30583)"_qs);
    EXPECT_TRUE(StringEncodings::isKnown(StringEncodings::NonLossyASCII));
    EXPECT_FALSE(StringEncodings::isKnown(0x7777));
    EXPECT_FALSE(StringEncodings::isKnown(0x80007777u));

    EXPECT_EQ(StringEncodings::converterEncodingForName("shift_jis"), 0x0A01u);
    EXPECT_EQ(StringEncodings::converterName(0x041D), QByteArrayView("windows-874"));
    EXPECT_EQ(StringEncodings::converterName(0x7777), nullptr);

    int status = 0;
    // A cut-off sequence becomes one substitute character instead of failing the text.
    const QString lenient = StringEncodings::convertWithConverter("a\x93", 0x0A01, &status);
    EXPECT_EQ(lenient.size(), 2);
    EXPECT_TRUE(lenient.startsWith(u'a'));
    // The converter numbers of the two UTF-16 byte orders.
    EXPECT_EQ(StringEncodings::converterName(0x14000100), QByteArrayView("UTF-16LE"));
    EXPECT_EQ(StringEncodings::convertWithConverter(QByteArray("a\0", 2), 0x14000100, &status),
              u"a"_qs);
    EXPECT_EQ(StringEncodings::convertWithConverter(QByteArray("\0a", 2), 0x10000100, &status),
              u"a"_qs);
    EXPECT_TRUE(StringEncodings::convertWithConverter("x", 0x7777, &status).isNull());
    EXPECT_NE(status, 0);
}

TEST(StringEncodings, LargeSingleByteTextsRoundTrip)
{
    // The fast paths must give what the converter would, also past the first megabyte.
    QString text(3 * 1024 * 1024, u'a');
    text[text.size() - 1] = QChar(0xe9);
    bool ok = false;
    EXPECT_FALSE(StringEncodings::encode(text, StringEncodings::ASCII, false, &ok).size());
    EXPECT_FALSE(ok);
    const QByteArray latin = StringEncodings::encode(text, StringEncodings::ISOLatin1, false, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(latin.size(), text.size());
    EXPECT_EQ(StringEncodings::decode(latin, StringEncodings::ASCII), text);
}
