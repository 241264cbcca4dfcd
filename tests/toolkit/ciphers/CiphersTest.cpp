/*
 * Holds the Blowfish, MD5, hexadecimal and Base64 helpers to fixed outputs, round trips and exact
 * diagnostic lines. Known ciphertexts catch a change of key, IV or padding that encrypting and
 * decrypting with the same code would hide. Several calls report failure by a null result and a
 * console line, so the tests tell null from empty with care. Each DiagnosticLines object is
 * created just before the calls whose output it should gather. The shared IV is state of the class
 * and not of one wrapper, and a test of its own covers it.
 */
#include "toolkit/ciphers/Base64Encoding.h"
#include "toolkit/ciphers/BlowfishWrapper.h"
#include "toolkit/ciphers/MathMan.h"
#include "tests/support/DiagnosticLines.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// QByteArray::fromHex skips characters that are no hex digits, so a mistyped literal gives fewer
// bytes instead of an error.
QByteArray hex(const char* digits)
{
    return QByteArray::fromHex(digits);
}

// Known answers computed with an independent Blowfish implementation: key = SHA-1 of the pass
// phrase (20 bytes), plaintext + one zero byte, PKCS#5 padding.
TEST(BlowfishWrapperTest, CiphertextsMatchKnownAnswers)
{
    struct Case
    {
        const char* name;
        QByteArray plain;
        const char* passPhrase;
        int ivMethod;
        QByteArray iv;
        const char* expected;
    };
    // Sizes follow from the zero byte and the padding: abc takes 3 + 1 + 4 = 8 bytes, or 16 hex
    // digits, and the ten raw bytes take 10 + 1 + 5 = 16, or 32 digits. Those ten begin with 00,
    // so data must not end at its first zero. The iv field is filled only for the method that
    // takes a given IV.
    const Case cases[] = {
        {"shared IV", "abc", "secret", BlowfishWrapper::IVMethodShared, {}, "F6979B7A54C39583"},
        {"empty text is one block",
         "",
         "secret",
         BlowfishWrapper::IVMethodShared,
         {},
         "25ECB2DE155826BC"},
        {"pass-phrase MD5 IV",
         hex("00010203040506070809"),
         "secret",
         BlowfishWrapper::IVMethodPassPhraseMD5,
         {},
         "884930A72F8CFE2F59E014E221DE809D"},
        {"given IV", "hello", "pw", BlowfishWrapper::IVMethodGiven, "12345678", "22F82B70F37E729A"},
        {"no IV", "hello", "pw", 0, {}, "EE4D44C318A8CF5F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlowfishWrapper wrapper;
        const QByteArray cipherText =
            wrapper.blowfishEncryptDataWithPassPhraseAndIVMethodWithIVData(
                c.plain, QString::fromLatin1(c.passPhrase), c.ivMethod, c.iv);
        EXPECT_EQ(cipherText.toHex().toUpper(), QByteArray(c.expected));
        // Decrypting must remove both the padding and the added zero byte to get back exactly the
        // input.
        EXPECT_EQ(wrapper.blowfishDecryptDataWithPassPhraseAndIVMethodWithIVData(
                      cipherText, QString::fromLatin1(c.passPhrase), c.ivMethod, c.iv),
                  c.plain);
    }
}

TEST(BlowfishWrapperTest, StringOperationsUseTheSharedIV)
{
    BlowfishWrapper wrapper;
    const QByteArray cipherText = wrapper.blowfishEncryptStringWithPassPhrase(
        QStringLiteral("abc"), QStringLiteral("secret"));
    EXPECT_EQ(cipherText.toHex().toUpper(), QByteArray("F6979B7A54C39583"));
    // The string and data forms must agree, so that what one encrypts the other can read.
    EXPECT_EQ(cipherText,
              wrapper.blowfishEncryptDataWithPassPhraseAndIVMethodWithIVData(
                  "abc", QStringLiteral("secret"), BlowfishWrapper::IVMethodShared));
}

TEST(BlowfishWrapperTest, StringRoundTripsAndCiphertextLength)
{
    BlowfishWrapper wrapper;
    // The lengths lie on both sides of a block boundary. With its zero byte 1234567 fills 8 bytes
    // exactly, so a whole block of padding follows and the ciphertext has 16 bytes; 12345678 makes
    // 9 bytes and also ends at 16.
    const QString texts[] = {QString(),
                             QStringLiteral("x"),
                             QStringLiteral("1234567"),
                             QStringLiteral("12345678"),
                             QStringLiteral("caf\u00e9 au lait"),
                             QString(100, QLatin1Char('z'))};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QByteArray cipherText =
            wrapper.blowfishEncryptStringWithPassPhrase(text, QStringLiteral("pass"));
        // Zero byte + 1..8 padding bytes, whole blocks.
        EXPECT_EQ(cipherText.size() % 8, 0);
        EXPECT_GE(cipherText.size(), text.size() + 2);
        EXPECT_LE(cipherText.size(), text.size() + 9);
        const QString back =
            wrapper.blowfishDecryptStringWithPassPhrase(cipherText, QStringLiteral("pass"));
        // A null text comes back as an empty one that is not null, because null means that
        // decryption failed. QString treats null and empty as equal, so the isNull check below is
        // needed to prove it.
        EXPECT_EQ(back, text.isNull() ? QString(QLatin1String("")) : text);
        EXPECT_FALSE(back.isNull());
    }
}

TEST(BlowfishWrapperTest, TextWithoutEightBitFormIsRefused)
{
    DiagnosticLines console;
    BlowfishWrapper wrapper;
    // U+2603 has no single-byte form. The whole text is refused with a null result, rather than
    // encrypted with a substitute character that could not be turned back.
    EXPECT_TRUE(wrapper
                    .blowfishEncryptStringWithPassPhrase(QStringLiteral("snow \u2603"),
                                                         QStringLiteral("pass"))
                    .isNull());
    ASSERT_EQ(console.console.size(), 1);
    EXPECT_TRUE(console.console.first().startsWith(
        QLatin1String("BlowfishWrapper:blowfishEncryptString:ERROR:")));
}

TEST(BlowfishWrapperTest, WrongPassPhraseOrMethodDoesNotGiveThePlaintextBack)
{
    const QByteArray plain = "a secret message of some length";
    struct Case
    {
        const char* name;
        int encryptMethod;
        int decryptMethod;
        const char* decryptPassPhrase;
    };
    // Rows with another pass phrase keep the IV method, and rows with the right one change only
    // the method, so each part is shown to matter by itself.
    const Case cases[] = {
        {"method 2, other pass phrase", 2, 2, "wrong"},
        {"method 2 read with method 4", 2, 4, "right"},
        {"method 4, other pass phrase", 4, 4, "wrong"},
        {"method 4 read with no IV", 4, 0, "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticLines console;
        BlowfishWrapper wrapper;
        const QByteArray cipherText =
            wrapper.blowfishEncryptDataWithPassPhraseAndIVMethodWithIVData(
                plain, QStringLiteral("right"), c.encryptMethod);
        // Only inequality is asserted: a wrong key or IV can give garbage or a shortened result,
        // and whether the padding check notices depends on the garbage. For that reason the
        // console is not compared either.
        EXPECT_NE(wrapper.blowfishDecryptDataWithPassPhraseAndIVMethodWithIVData(
                      cipherText, QString::fromLatin1(c.decryptPassPhrase), c.decryptMethod),
                  plain);
    }
}

TEST(BlowfishWrapperTest, FailedFinishIsReportedAndPartialOutputKept)
{
    BlowfishWrapper wrapper;
    const QByteArray cipherText = wrapper.blowfishEncryptDataWithPassPhraseAndIVMethodWithIVData(
        QByteArray(40, 'q'), QStringLiteral("right"), 4);
    // 40 characters, the zero byte and 7 bytes of padding make 48. The assertion also guards the
    // index 47 used below.
    ASSERT_EQ(cipherText.size(), 48);

    DiagnosticLines console;
    // Damaging the last block breaks the padding; the blocks before it still decrypt.
    QByteArray damaged = cipherText;
    damaged[47] = static_cast<char>(damaged[47] ^ 0x5A);
    const QByteArray partial = wrapper.blowfishDecryptDataWithPassPhraseAndIVMethodWithIVData(
        damaged, QStringLiteral("right"), 4);
    EXPECT_EQ(console.console,
              QStringList{QStringLiteral("BlowfishWrapper:blowfishDecryptData:ERROR:err != 1:0")});
    // The five whole blocks before the damaged one give 40 bytes. Decryption takes the final byte
    // for the added zero byte and drops it, here a real q. The result is not null, so the console
    // line is the sign of the failure.
    EXPECT_EQ(partial, QByteArray(39, 'q')); // 40 bytes produced, last one dropped

    // The string form answers a failed finish differently: it returns null and no partial text.
    // Empty input is enough to cause it, as there is no final block to take padding from.
    DiagnosticLines stringConsole;
    EXPECT_TRUE(
        wrapper.blowfishDecryptStringWithPassPhrase(QByteArray(), QStringLiteral("x")).isNull());
    EXPECT_EQ(stringConsole.console,
              QStringList{QStringLiteral(
                  "BlowfishWrapper:blowfishDecryptString:EVP_DecryptFinal:FAILED:err:0")});
}

TEST(BlowfishWrapperTest, GivenIVMethodNeedsEightBytes)
{
    BlowfishWrapper wrapper;
    // Blowfish works on 8-byte blocks and needs an IV of that size. Both an empty IV and one a
    // byte short are refused in each direction, with the same nil message for either.
    for (const QByteArray& iv : {QByteArray(), QByteArray("1234567")}) {
        DiagnosticLines console;
        EXPECT_TRUE(wrapper
                        .blowfishEncryptDataWithPassPhraseAndIVMethodWithIVData(
                            "data", QStringLiteral("p"), 3, iv)
                        .isNull());
        // The input is one whole block, so its length cannot be the reason for the refusal.
        EXPECT_TRUE(wrapper
                        .blowfishDecryptDataWithPassPhraseAndIVMethodWithIVData(
                            QByteArray(8, 'x'), QStringLiteral("p"), 3, iv)
                        .isNull());
        EXPECT_EQ(
            console.console,
            (QStringList{
                QStringLiteral("BlowfishWrapper:blowfishEncryptData:ERROR:inIVData == nil"),
                QStringLiteral("BlowfishWrapper:blowfishDecryptData:ERROR:provided IV == nil")}));
    }
}

TEST(BlowfishWrapperTest, NewWrapperResetsTheSharedIV)
{
    BlowfishWrapper first;
    const QByteArray fixed = BlowfishWrapper::sharedIV();
    EXPECT_EQ(fixed.size(), 8);
    // Building another wrapper must leave the same eight bytes in place. If each one chose a new
    // IV, text encrypted earlier through the string operations could no longer be read.
    BlowfishWrapper second;
    EXPECT_EQ(BlowfishWrapper::sharedIV(), fixed);
}

TEST(BlowfishWrapperTest, MD5Digests)
{
    struct Case
    {
        QString text;
        const char* expected;
    };
    const Case cases[] = {
        {QString(), "D41D8CD98F00B204E9800998ECF8427E"},
        {QStringLiteral("abc"), "900150983CD24FB0D6963F7D28E17F72"},
        // One byte per character: U+00E9 is the single byte E9.
        {QStringLiteral("\u00e9"), "3406877694691DDD1DFB0ACA54681407"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(BlowfishWrapper::MD5String(c.text), QLatin1String(c.expected));
    }
    // Created after the loop, so it gathers only the line of the MD5Data call. That line carries
    // the MD5String name, which is part of the expected text.
    DiagnosticLines console;
    EXPECT_EQ(BlowfishWrapper::MD5Data("abc"), QLatin1String("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(
        console.console,
        QStringList{QStringLiteral("BlowfishWrapper:MD5String:900150983CD24FB0D6963F7D28E17F72")});
}

TEST(BlowfishWrapperTest, SelfTestPasses)
{
    DiagnosticLines console;
    BlowfishWrapper wrapper;
    EXPECT_NO_THROW(wrapper.blowfishWrapperTestSuite());
    // The whole list is compared, so the order of the three checks and the absence of further
    // lines are fixed too.
    EXPECT_EQ(
        console.console,
        (QStringList{
            QStringLiteral("BlowfishWrapper:blowfishWrapperTestSuite:encrypt/decrypt string:PASS"),
            QStringLiteral("BlowfishWrapper:blowfishWrapperTestSuite:encrypt/decrypt data:PASS"),
            QStringLiteral("BlowfishWrapper:blowfishWrapperTestSuite:MD5:PASS")}));
}

TEST(MathManTest, HexOfOneByte)
{
    struct Case
    {
        int value;
        QString expected;
    };
    // Two digits are given even for small values, so 10 becomes 0A; 171 is 10 * 16 + 11, hence AB.
    // Both 256 and -1 lie outside one byte and give null.
    const Case cases[] = {
        {0, QStringLiteral("00")},   {10, QStringLiteral("0A")}, {171, QStringLiteral("AB")},
        {255, QStringLiteral("FF")}, {256, QString()},           {-1, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        DiagnosticLines console;
        const QString hexText = MathMan::hexStringFromByte(c.value);
        EXPECT_EQ(hexText, c.expected);
        // Equality alone would let an empty string pass for null.
        EXPECT_EQ(hexText.isNull(), c.expected.isNull());
        // Only values above 255 are reported; a negative value gives null without a message.
        EXPECT_EQ(console.console.size(), c.value > 255 ? 1 : 0);
    }
    DiagnosticLines console;
    MathMan::hexStringFromByte(300);
    EXPECT_EQ(console.console,
              QStringList{QStringLiteral(
                  "ManMan:hexStringFromByte:ERROR:inVal > 255 (more than one byte):300")});
}

TEST(MathManTest, HexOfBytes)
{
    EXPECT_EQ(MathMan::hexStringFromBytes(QByteArray()), QLatin1String(""));
    // Empty input is valid here, unlike an out-of-range value above, so the result must be empty
    // but not null.
    EXPECT_FALSE(MathMan::hexStringFromBytes(QByteArray()).isNull());
    EXPECT_EQ(MathMan::hexStringFromBytes(hex("00ff10a7")), QLatin1String("00FF10A7"));
}

TEST(MathManTest, SelfTestPasses)
{
    DiagnosticLines console;
    // This self-test reports through its return value, while the Blowfish one is checked for not
    // throwing.
    EXPECT_TRUE(MathMan::MathManTestSuite());
    EXPECT_EQ(
        console.console,
        QStringList{QStringLiteral("MathMan:MathManTestSuite:runHexStringFromByteTest:PASS")});
}

TEST(Base64EncodingTest, Encoding)
{
    struct Case
    {
        QByteArray data;
        int lineLength;
        const char* expected;
    };
    // The length counts output characters per line, and 0 means no breaks. A break follows each
    // full line and nothing follows a short one: abcdefg gives 12 characters, 8 with a break and 4
    // without. The bytes fb ff split into the six-bit values 62, 63 and 60, which covers both "+"
    // and "/".
    const Case cases[] = {
        {"", 0, ""},
        {"a", 0, "YQ=="},
        {"ab", 0, "YWI="},
        {"abc", 0, "YWJj"},
        {"abc", 4, "YWJj\n"}, // last line exactly full ends with LF
        {"ab", 4, "YWI=\n"},
        {"abcd", 4, "YWJj\nZA==\n"},
        {"abcdefg", 6, "YWJjZGVm\nZw=="}, // 6 rounds up to 8 characters per line
        {hex("fbff"), 0, "+/8="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Base64Encoding::base64EncodingWithLineLength(c.data, c.lineLength),
                  QLatin1String(c.expected));
    }
    // Qt's encoder serves as the reference. 100 bytes are 33 groups of three and one left over, so
    // the padded ending is compared too.
    const QByteArray all = [] {
        QByteArray bytes;
        for (int i = 0; i < 100; ++i)
            bytes += static_cast<char>(i);
        return bytes;
    }();
    EXPECT_EQ(Base64Encoding::base64EncodingWithLineLength(all, 0),
              QString::fromLatin1(all.toBase64()));
}

TEST(Base64EncodingTest, Decoding)
{
    struct Case
    {
        QString text;
        QByteArray expected;
    };
    // Each character carries six bits. The lone Z after YWJj therefore cannot fill a byte and is
    // dropped, while YWI= has 18 bits, enough for two bytes.
    const Case cases[] = {
        {QString(), ""},
        {QStringLiteral("YWJj"), "abc"},
        {QStringLiteral("YW\nJj\r\n ZA=="), "abcd"}, // breaks and blanks skipped
        {QStringLiteral("YWI="), "ab"},
        {QStringLiteral("YQ==YWJj"), "a"}, // the first "=" ends the data
        {QStringLiteral("YWJjZ"), "abc"}, // leftover without "=" gives nothing
        {QStringLiteral("=YWJj"), ""},
        {QStringLiteral("Y\u00e9WJj!"), "abc"}, // outside the alphabet: skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Both entry points must decode alike, so each case runs through the two of them.
        EXPECT_EQ(Base64Encoding::initWithBase64EncodedString(c.text), c.expected);
        EXPECT_EQ(Base64Encoding::dataWithBase64EncodedString(c.text), c.expected);
    }
}

TEST(Base64EncodingTest, RoundTripWithLineBreaks)
{
    QByteArray data;
    // 37 is odd, so i * 37 modulo 256 passes through all 256 byte values before it repeats.
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>((i * 37) & 0xFF);
    // A length of 1 rounds up to 4, the smallest line. The 1000 bytes become 1336 characters,
    // which 4 divides evenly, so that text ends with a break; at 64 and 76 the last line is short
    // and has none.
    for (int lineLength : {0, 1, 4, 64, 76}) {
        SCOPED_TRACE(lineLength);
        EXPECT_EQ(Base64Encoding::dataWithBase64EncodedString(
                      Base64Encoding::base64EncodingWithLineLength(data, lineLength)),
                  data);
    }
}

} // namespace
