/*
 * Checks how TextProcessor turns bytes into text, and how text is summarized and nested arrays are
 * written as delimited text or HTML tables. Decoding can depend on a default encoding kept in
 * UserDefaults, a store shared by the process, so a test that sets a preference points the store
 * at a temporary file first and puts the path back when done. The table of decoding cases checks
 * the text, the log line that tells which rule chose the encoding, and a flag that says the bytes
 * read one by one as Latin-1 give the same text. The array tests compare whole output strings,
 * since delimiters and line ends are what can go wrong.
 */
#include "toolkit/text/TextProcessor.h"
#include "toolkit/text/DelimitedCell.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/scripting/SelfTestFailure.h"
#include "toolkit/foundation/StringEncodings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUILL_SOURCE_DIR "/tests/data/text/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The default string encoding in a private store for the life of the test.
class DefaultEncoding
{
public:
    explicit DefaultEncoding(int encoding)
    {
        // The path is set before the first write, which keeps the value out of the user's own
        // settings.
        UserDefaults::setPrivateStorePath(m_dir.filePath(u"defaults.ini"_qs));
        UserDefaults::standardUserDefaults().setIntegerForKey(
            encoding, u"WKL Pref Key Default String Encoding"_qs);
    }
    // The body runs before the member folder is destroyed, so the store is no longer pointed at
    // the file when the folder is deleted.
    ~DefaultEncoding() { UserDefaults::setPrivateStorePath(QString()); }

private:
    QTemporaryDir m_dir;
};

struct DecodeCase
{
    const char* name;
    QByteArray data;
    QString hint;
    // Given as the number the preference stores; the cases use 1 for ASCII, 4 for UTF-8, 5 for
    // Latin 1, 9 for Latin 2 and 12 for Windows 1252.
    int defaultEncoding;
    // A null string leaves the full text unchecked.
    QString expected;
    QString logFragment; // a line that must have been logged
    bool latin1Reading; // the text is the bytes read one byte per character
};

TEST(TextProcessorEncodings, UnicodeFromData)
{
    // In these cases a charset from a meta tag replaces the one in the XML declaration, and one in
    // a content type counts before a charset attribute. A hint decides for bytes without tags.
    // Where nothing is declared, valid UTF-8 is read as such before an 8-bit default, and Latin-1
    // is the last resort. The byte E9 shows which rule won: it reads й in windows-1251 and é in
    // Latin-1, and alone it is no valid UTF-8.
    const QList<DecodeCase> cases = {
        {"XML declaration only", fixture("xml-declaration-only.xml"), QString(), 1,
         u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc>caf\u00e9</doc>\n"_qs,
         u"Using String Encoding from XML:UTF-8"_qs, false},
        {"meta replaces the declaration", fixture("xml-declaration-and-meta.html"), QString(), 1,
         QString(),
         u"Replacing String Encoding from XML (UTF-8) with Charset from HTML:windows-1252"_qs,
         false},
        {"no charset, default ASCII reads Latin-1", fixture("no-charset.html"), QString(), 1,
         u"<html><body>plain caf\u00e9 text</body></html>\n"_qs,
         u"converted incoming data to your default string encoding (Western (ASCII))"_qs, true},
        {"UTF-8 page with meta charset", fixture("utf8-meta.html"), QString(), 1, QString(),
         QString(), false},
        {"no tags, hint euc-jp", QByteArray("\xc6\xfc\xcb\xdc"), u"euc-jp"_qs, 1,
         u"\u65e5\u672c"_qs, QString(), false},
        {"no tags, default UTF-8", QByteArray("na\xc3\xafve"), QString(), 4, u"na\u00efve"_qs,
         u"default string encoding (Unicode (UTF-8))"_qs, false},
        {"no tags, default UTF-8 that does not decode", QByteArray("caf\xe9"), QString(), 4,
         u"caf\u00e9"_qs, u"unable to convert incoming data to your default string encoding"_qs,
         true},
        // Any 8-bit default the preferences offer reads the bytes, beyond the encodings
        // availableStringEncodingsFromData lists: Windows 1252 reads 80 as the euro sign.
        {"no tags, default Windows 1252", QByteArray("\x80\xe9"), QString(), 12, u"\u20ac\u00e9"_qs,
         u"converted incoming data to your default string encoding ("_qs, false},
        {"no tags, default Latin 1", QByteArray("caf\xe9"), QString(), 5, u"caf\u00e9"_qs,
         u"converted incoming data to your default string encoding ("_qs, false},
        {"no tags, default Latin 2", QByteArray("\xb1\xe6"), QString(), 9, u"\u0105\u0107"_qs,
         u"converted incoming data to your default string encoding ("_qs, false},
        {"meta names ISO-8859-1",
         QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                    "charset=ISO-8859-1\">\xe9"),
         QString(), 1, QString(), QString(), true},
        // Charset names match in any case.
        {"capitals outside the usual spellings",
         QByteArray("<meta http-equiv=\"Content-Type\" "
                    "content=\"text/html; charset=Iso-8859-1\">\xe9"),
         QString(), 1,
         u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Iso-8859-1\">\u00e9"_qs,
         QString(), true},
        {"Windows-1252 in capitals",
         QByteArray("<meta http-equiv=\"Content-Type\" "
                    "content=\"text/html; charset=Windows-1252\">\x80"),
         QString(), 1,
         u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1252\">\u20ac"_qs,
         QString(), false},
        {"hint in capitals", QByteArray("\x80"), u"WINDOWS-1252"_qs, 1, u"\u20ac"_qs, QString(),
         false},
        {"an unknown charset reads as ASCII",
         QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-none\">\xe9"),
         QString(), 1, QString(),
         u"Warning, unknown/unhandled character set from source data (x-none)"_qs, true},
        // The HTML5 form names the charset too, quoted or not; a content type that names
        // one counts first.
        {"meta charset attribute", QByteArray("<meta charset=\"utf-8\">caf\xc3\xa9"), QString(), 1,
         u"<meta charset=\"utf-8\">caf\u00e9"_qs, QString(), false},
        {"meta charset attribute unquoted, after an XML declaration",
         QByteArray("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><META CharSet = UTF-8>"
                    "\xe6\x97\xa5"),
         QString(), 1,
         u"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><META CharSet = UTF-8>\u65e5"_qs,
         u"Replacing String Encoding from XML (iso-8859-1) with Charset from HTML:UTF-8"_qs, false},
        {"content type before the attribute",
         QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                    "charset=windows-1251\"><meta charset=\"utf-8\">\xe9"),
         QString(), 1,
         u"<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=windows-1251\"><meta charset=\"utf-8\">\u0439"_qs,
         QString(), false},
        {"attribute after a content type without charset",
         QByteArray("<meta charset='windows-1251'><meta http-equiv=\"Content-Type\" "
                    "content=\"text/html\">\xe9"),
         QString(), 1,
         u"<meta charset='windows-1251'><meta http-equiv=\"Content-Type\" "
         "content=\"text/html\">\u0439"_qs,
         QString(), false},
        // UTF-8 that declares nothing reads as UTF-8 before the 8-bit default; declared
        // charsets and bytes that are no UTF-8 read as before.
        {"no tags, UTF-8 bytes", QByteArray("caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5\xe6\x9c\xac"),
         QString(), 1, u"caf\u00e9 \u20ac \u65e5\u672c"_qs,
         u"the incoming data is valid UTF-8, converted it as UTF-8."_qs, false},
        {"tags without charset, UTF-8 bytes", QByteArray("<meta name=x>\xf0\x9f\x98\x80"),
         QString(), 12, u"<meta name=x>\U0001F600"_qs,
         u"the incoming data is valid UTF-8, converted it as UTF-8."_qs, false},
        {"declared Latin-1 holding UTF-8 bytes",
         QByteArray("<meta charset=\"iso-8859-1\">\xc3\xa9"), QString(), 1,
         u"<meta charset=\"iso-8859-1\">\u00c3\u00a9"_qs, QString(), true},
        {"hint Latin-1 holding UTF-8 bytes", QByteArray("\xc3\xa9"), u"iso-8859-1"_qs, 1,
         u"\u00c3\u00a9"_qs, QString(), true},
        {"meta without charset keeps the declaration",
         QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><meta http-equiv=\"Content-Type\" "
                    "content=\"text/html\">\xc3\xa9"),
         QString(), 1, QString(), u"Using String Encoding from XML:utf-8"_qs, false},
        // A language element names a language, not a charset: the text is read as one that
        // declares nothing (a feed with a bare XML declaration).
        {"language elements without charset", QByteArray("<language>en</language>\xe9"), QString(),
         1, u"<language>en</language>\u00e9"_qs,
         u"converted incoming data to your default string encoding (Western (ASCII))"_qs, true},
        {"UTF-8 feed with a language and no charset",
         QByteArray("<?xml version=\"1.0\"?><rss><language>fr</language>caf\xc3\xa9</rss>"),
         QString(), 1, u"<?xml version=\"1.0\"?><rss><language>fr</language>caf\u00e9</rss>"_qs,
         u"the incoming data is valid UTF-8, converted it as UTF-8"_qs, false},
        {"closing language tag alone", QByteArray("<meta>x>y</LANGUAGE>caf\xc3\xa9"), QString(), 1,
         u"<meta>x>y</LANGUAGE>caf\u00e9"_qs,
         u"the incoming data is valid UTF-8, converted it as UTF-8"_qs, false},
        // Plain ASCII pages read alike in every charset that reads ASCII as itself, so they
        // are the bytes' own reading whatever the charset or default names.
        {"ASCII page, meta charset UTF-8",
         QByteArray(
             "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">ab\x01"),
         QString(), 1,
         u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">ab\x01"_qs,
         QString(), true},
        {"ASCII page with tags, default UTF-8", QByteArray("<meta name=x>plain"), QString(), 4,
         u"<meta name=x>plain"_qs, u"default string encoding (Unicode (UTF-8))"_qs, true},
        {"page with tags and a high byte, default UTF-8 that does not decode",
         QByteArray("<meta name=x>caf\xe9"), QString(), 4, u"<meta name=x>caf\u00e9"_qs,
         u"unable to convert incoming data to your default string encoding"_qs, true},
        // The meta tags are found in any case, the last that names a content type counts,
        // and a tag that never closes is none.
        {"last content-type meta in capitals",
         QByteArray("<META NAME=a><Meta http-equiv=\"CONTENT-TYPE\" content=\"text/html; "
                    "charset=windows-1251\"><meta name=b>\xe9"),
         QString(), 1, QString(), QString(), false},
        {"unclosed meta",
         QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                    "charset=windows-1251\" \xe9"),
         QString(), 1,
         u"<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=windows-1251\" \u00e9"_qs,
         QString(), true},
    };
    for (const DecodeCase& c : cases) {
        DefaultEncoding defaults(c.defaultEncoding);
        LogCapture log;
        const QString text = TextProcessor::unicodeFromDataWithEncodingHint(c.data, c.hint);
        // A caller that keeps the bytes in place of the text gets no text, but the same one.
        bool latin1Reading = !c.latin1Reading;
        // The flag goes in holding the opposite of the expected answer, so a call that left it
        // unwritten would fail the next check.
        const QString kept =
            TextProcessor::unicodeFromDataWithEncodingHint(c.data, c.hint, &latin1Reading);
        EXPECT_EQ(latin1Reading, c.latin1Reading) << c.name;
        EXPECT_EQ(kept.isNull(), c.latin1Reading) << c.name;
        // Rebuilds the text from the bytes where none was returned, so both ways of calling must
        // agree in the end.
        EXPECT_EQ(c.latin1Reading ? QString::fromLatin1(c.data) : kept, text) << c.name;
        if (!c.expected.isNull()) {
            EXPECT_EQ(text, c.expected) << c.name;
        }
        if (!c.logFragment.isEmpty()) {
            EXPECT_TRUE(log.contains(c.logFragment)) << c.name << "\n"
                                                     << log.texts().join(u'\n').toStdString();
        }
    }
    // The destructor of the last pass cleared the store path, so the calls below need a default of
    // their own. They cover four inputs from the table that gave no full text, by a telling piece
    // or the last character.
    DefaultEncoding defaults(1);
    EXPECT_TRUE(TextProcessor::unicodeFromData(fixture("xml-declaration-and-meta.html"))
                    .contains(u"caf\u00e9 \u20ac"_qs));
    EXPECT_TRUE(TextProcessor::unicodeFromData(fixture("utf8-meta.html"))
                    .contains(u"na\u00efve \u20ac \u4e2d"_qs));
    EXPECT_TRUE(
        TextProcessor::unicodeFromData(
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">\xe9")
            .endsWith(u'\u00e9'));
    EXPECT_TRUE(TextProcessor::unicodeFromData(
                    "<META NAME=a><Meta http-equiv=\"CONTENT-TYPE\" content=\"text/html; "
                    "charset=windows-1251\"><meta name=b>\xe9")
                    .endsWith(u'\u0439'));
}

// The byte scan the loader uses must answer as the text scan does, case and bytes >= 0x80
// included.
TEST(TextProcessorEncodings, ByteTagScanAgreesWithTextScan)
{
    // The two entries with a NUL inside give their length, as a plain literal would be cut at it.
    // Near misses such as <met and encoding=' stand beside real tags, so a scan that stops
    // comparing early is caught.
    const QByteArray cases[] = {
        "",
        "plain",
        "<meta",
        "<META charset",
        "x<Meta",
        "<met",
        "< meta",
        "<language>",
        "<LANGUAGE",
        "<languag",
        "encoding=\"",
        "ENCODING=\"u",
        "Encoding =\"",
        "encoding='",
        "encoding=",
        "=\"encoding",
        "\xe9<m\xe9ta",
        "\xff<mEtA\x80",
        QByteArray("<\0meta", 6),
        QByteArray("enc\0ding=\"", 10),
        "<<<<meta",
        "=====encoding=\"",
    };
    // Each also behind every length of padding up to two blocks of sixteen bytes, so that a
    // tag stands across each block boundary of the scan.
    for (const QByteArray& tail : cases) {
        // With 14 bytes of padding, for example, <meta fills bytes 14 to 18 and crosses the
        // boundary at 16.
        for (qsizetype padding = 0; padding <= 33; ++padding) {
            const QByteArray bytes = QByteArray(padding, 'x') + tail;
            EXPECT_EQ(TextProcessor::bytesHaveUsefulEncodingTags(bytes),
                      TextProcessor::hasUsefulEncodingTags(QString::fromLatin1(bytes)))
                << bytes.toStdString();
        }
    }
}

TEST(TextProcessorEncodings, LargeDataIsNotSniffed)
{
    QByteArray data(10'000'000, 'a');
    data.prepend("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\xc3\xa9");
    LogCapture log;
    const QString text = TextProcessor::unicodeFromData(data);
    // C3 A9 is one character in UTF-8, which would make the text one shorter than the data.
    EXPECT_EQ(text.size(), data.size()); // read byte for byte, not as UTF-8
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(TextProcessorEncodings, AvailableEncodingsAndConverters)
{
    // Order counts in these lists. The ten bytes of "plain text" are offered 10, the three bytes
    // of "odd" are not.
    EXPECT_EQ(TextProcessor::availableStringEncodingsFromData("plain text"),
              (QList<int>{1, 4, 7, 10, 8}));
    EXPECT_EQ(TextProcessor::availableStringEncodingsFromData("odd"), (QList<int>{1, 4, 7, 8}));
    // C3 opens a two-byte sequence that is cut off here, which rules out UTF-8, number 4.
    EXPECT_FALSE(TextProcessor::availableStringEncodingsFromData("caf\xc3").contains(4));

    EXPECT_EQ(TextProcessor::convertDataToUnicodeFromEncoding("\x93\xfa\x96\x7b", 0x0A01),
              u"\u65e5\u672c"_qs);
    EXPECT_EQ(TextProcessor::convertDataToUnicodeFromEncoding("\xf9", 0x0208), u"\u05e9"_qs);
    ConsoleCapture console;
    // A number without a converter gives null and a console line; it does not fall back to another
    // encoding.
    EXPECT_TRUE(TextProcessor::convertDataToUnicodeFromEncoding("x", 0x7777).isNull());
    EXPECT_TRUE(
        console.contains(u"TextProcessor:convertDataToUnicode:Failed on TECCreateConverter"_qs));
    // The detected encodings are not looked at; the check is that the sniffer reports how many it
    // has.
    TextProcessor::sniffTextEncodingsFromData("plain ascii text for the detector");
    EXPECT_TRUE(console.contains(u"TextProcessor:sniffTextEncoding:available sniffers count:"_qs));

    // After the C++ escapes the bytes are a, a backslash escape for 00E9 and two backslashes,
    // which decode to three characters.
    EXPECT_EQ(StringEncodings::decode("a\\u00e9\\\\", StringEncodings::NonLossyASCII),
              u"a\u00e9\\"_qs);
    // A raw byte above 127 is not part of this encoding, which writes such characters as escapes,
    // so decoding gives null.
    EXPECT_TRUE(StringEncodings::decode("\xe9", StringEncodings::NonLossyASCII).isNull());
    // FF FE is the little-endian byte order mark and is left out of the text. The literal is split
    // because the letter a would extend the hex escape, and the length of 4 keeps the final zero
    // byte.
    EXPECT_EQ(StringEncodings::decode(QByteArray("\xff\xfe"
                                                 "a\0",
                                                 4),
                                      StringEncodings::Unicode),
              u"a"_qs);
    EXPECT_EQ(StringEncodings::decode("\xc0", StringEncodings::WindowsCP1251), u"\u0410"_qs);
    EXPECT_EQ(StringEncodings::displayName(StringEncodings::UTF8), u"Unicode (UTF-8)"_qs);
}

TEST(TextProcessorSummary, RanksSentencesDeterministically)
{
    // Rivers comes up three times and valleys twice. The second and fourth sentences hold both
    // words, the first holds one and the third neither, so a limit of two picks the second and
    // fourth.
    const QString text = u"Rivers carry water to the sea. Rivers shape valleys over time. "
                         u"My cousin likes cake. Valleys and rivers hold towns."_qs;
    const QString summary = TextProcessor::summarizeIntoSentences(text, 2);
    // The sentences richest in the text's frequent words win, given back in text order.
    EXPECT_EQ(summary, u"Rivers shape valleys over time. Valleys and rivers hold towns."_qs);
    EXPECT_EQ(TextProcessor::summarizeIntoSentences(text, 2), summary);
    // A limit above the number of sentences gives back the four there are.
    EXPECT_EQ(TextProcessor::summarizeIntoSentences(text, 10).count(u'.'), 4);
    ConsoleCapture console;
    // Empty input gives null, not an empty summary, with one console line.
    EXPECT_TRUE(TextProcessor::summarizeNewIntoSentences(u""_qs, 2).isNull());
    EXPECT_EQ(console.lines(),
              QStringList{u"TP:summarizeNew:ERROR:SKSummaryCreateWithString returned NULL"_qs});
}

QVariantList row(std::initializer_list<const char16_t*> cells)
{
    QVariantList list;
    for (const char16_t* c : cells)
        list.append(QString::fromUtf16(c));
    return list;
}

TEST(TextProcessorArrays, DelimitedText)
{
    // Wrapping each row in a QVariant makes it one element of the outer list; this nesting is what
    // the functions under test go by.
    const QVariantList twoD{QVariant(row({u"a", u"b"})), QVariant(row({u"c"}))};
    struct Case
    {
        const char* name;
        QVariantList array;
        bool numbering;
        QString expected;
    };
    // A bare string gets no delimiter or line end, a row gets both. Row numbers start at 0, are
    // followed by a comma though the delimiter is a tab, and count rows written, not positions: in
    // the last case the 3 is skipped and the row after it is still 0. Rows inside a 2-D element go
    // unnumbered, and a 3-D element gives one line for each plane, so a, b and c share a line.
    const QList<Case> cases = {
        {"empty", {}, false, u""_qs},
        {"1-D strings run together", row({u"x", u"y"}), false, u"xy"_qs},
        {"rows numbered from 0 with a comma", twoD, true, u"0,a\tb\n1,c\n"_qs},
        {"2-D element without numbers", {QVariant(twoD)}, true, u"a\tb\nc\n"_qs},
        {"3-D element collapsed per plane",
         {QVariant(QVariantList{QVariant(twoD), QVariant(twoD)})},
         false,
         u"a\tb\tc\na\tb\tc\n"_qs},
        {"mixed list recurses",
         {QVariant(QVariantList{u"s"_qs, QVariant(row({u"p"}))})},
         false,
         u"sp\n"_qs},
        {"other objects skipped", {QVariant(3), QVariant(row({u"r"}))}, true, u"0,r\n"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextProcessor::MDArrayToStringWithDelimiterAndReturnsNumberingRows(
                      c.array, u"\t"_qs, u"\n"_qs, c.numbering),
                  c.expected)
            << c.name;
    }
    ConsoleCapture console;
    TextProcessor tp;
    // Here a comma parts the cells, and a bare string is left out with a console line, where the
    // function above runs it into the text.
    EXPECT_EQ(tp.MDArrayToString({QVariant(row({u"a", u"b"})), u"skip"_qs}), u"a,b\n"_qs);
    EXPECT_EQ(console.lines().size(), 1);
}

TEST(TextProcessorArrays, DelimitedTextWithQuotedCells)
{
    const QVariantList awkward = row({u"a,b", u"say \"hi\"", u"x\ty", u"two\r\nlines", u"plain"});
    // The plane becomes one line, so its cells must be quoted before they are joined; quoting the
    // joined line would wrap the three cells as one.
    const QVariantList plane{QVariant(row({u"p,q", u"r"})), QVariant(row({u"s\"t"}))};
    struct Case
    {
        const char* name;
        QVariantList array;
        QString delimiter;
        QString expected;
    };
    // A comma calls for quotes around cells with a comma, a quote or a line break, a tab for cells
    // with a tab or a line break, and a semicolon for none of these. Inner quotes are doubled in a
    // quoted cell: say "hi" becomes "say ""hi""" with a comma and stays as it is with a tab.
    const QList<Case> cases = {
        {"comma: delimiter, quote and line breaks",
         {QVariant(awkward)},
         u","_qs,
         u"\"a,b\",\"say \"\"hi\"\"\",x\ty,\"two\r\nlines\",plain\n"_qs},
        {"tab: tab and line breaks only",
         {QVariant(awkward)},
         u"\t"_qs,
         u"a,b\tsay \"hi\"\t\"x\ty\"\t\"two\r\nlines\"\tplain\n"_qs},
        {"other delimiters as they are",
         {QVariant(awkward)},
         u";"_qs,
         u"a,b;say \"hi\";x\ty;two\r\nlines;plain\n"_qs},
        {"rows of a 2-D element",
         {QVariant(QVariantList{QVariant(awkward), QVariant(row({u"\""}))})},
         u","_qs,
         u"\"a,b\",\"say \"\"hi\"\"\",x\ty,\"two\r\nlines\",plain\n\"\"\"\"\n"_qs},
        {"cells of a 3-D plane, not the collapsed rows",
         {QVariant(QVariantList{QVariant(plane)})},
         u","_qs,
         u"\"p,q\",r,\"s\"\"t\"\n"_qs},
        {"a bare string is no cell", {u"a,b"_qs}, u","_qs, u"a,b"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DelimitedCell::arrayText(c.array, c.delimiter, u"\n"_qs), c.expected);
    }
}

TEST(TextProcessorArrays, HtmlTables)
{
    QTemporaryDir dir;
    UserDefaults::setPrivateStorePath(dir.filePath(u"defaults.ini"_qs));
    // The semicolon turns up in x;y below, which shows that the nested cell takes its delimiter
    // from the preference.
    UserDefaults::standardUserDefaults().setObjectForKey(u";"_qs,
                                                         u"QUIL Pref Key Default Delimiter"_qs);
    TextProcessor tp;
    // A string fills one cell as it stands, a row one cell per entry, and the deeper list becomes
    // delimited text inside a single cell. The number 7 yields no row, except when numbering is
    // on, where its row holds 4 alone.
    const QVariantList array{
        u"<s&>"_qs, QVariant(row({u"a", u"b"})),
        QVariant(QVariantList{QVariant(QVariantList{QVariant(row({u"x", u"y"}))})}), QVariant(7)};
    EXPECT_EQ(tp.arrayToHTMLTableWithTableAttributes({}, QString()), u"<table></table>"_qs);
    EXPECT_EQ(tp.arrayToHTMLTableWithTableAttributes(array, u"border=\"1\""_qs),
              u"<table border=\"1\"><tr><td><s&></td></tr><tr><td>a</td><td>b</td></tr>"
              u"<tr><td>x;y\n</td></tr></table>"_qs);
    // Numbers start at 1 and follow the position in the array, unlike the delimited text, which
    // starts at 0 and passes over other objects.
    EXPECT_EQ(tp.arrayToHTMLTableWithTableAttributesNumberingRows(array, QString(), true),
              u"<table><tr><td>1</td><td><s&></td></tr><tr><td>2</td><td>a</td><td>b</td></tr>"
              u"<tr><td>3</td><td>x;y\n</td></tr><tr><td>4</td></tr></table>"_qs);
    // The checks above are EXPECTs, which do not leave the test early, so this line is reached
    // before the folder is removed.
    UserDefaults::setPrivateStorePath(QString());
}

TEST(TextProcessorSelfTest, SuitePasses)
{
    ConsoleCapture console;
    TextProcessor tp;
    EXPECT_NO_THROW(tp.textProcessorTestSuite());
    // last() needs a line to return, so an empty console stops the test here.
    ASSERT_FALSE(console.lines().isEmpty());
    EXPECT_EQ(console.lines().last(), u"TextProcessor:textProcessorTestSuite:ALL TESTS PASSED"_qs);
}

} // namespace
