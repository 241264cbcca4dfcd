/*
 * Checks the markup helpers one by one: tagging of lists, HTML encoding and decoding, styled text
 * as HTML, RFC 822 dates, feeds built from lists or ready text, and element names. Most tests run
 * a table of inputs against exact output, and the feeds are parsed by xmllint as well. Decoding
 * depends on desktop hooks that are installed for the whole process, so each test that decodes or
 * runs the self-test first installs the hooks it needs and does not rely on test order.
 */
#include "tests/toolkit/markup/FeedCheck.h"
#include "tests/support/DiagnosticLines.h"
#include "toolkit/foundation/archive/StyleValues.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/gui/InstallDesktopHooks.h"
#include "toolkit/markup/DesktopHooks.h"
#include "toolkit/markup/TagMan.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

const char kHeaderStart[] = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\">\n\t<channel>\n";
// The end of a feed without items: the docs element, its blank line and the closing tags in one
// piece. Feeds with items use kDocs and put the items between it and kClosing.
const char kDocsAndClosing[] =
    "\t\t<docs>https://www.rssboard.org/rss-specification</docs>\n\n\t</channel>\n</rss>\n";
const char kDocs[] = "\t\t<docs>https://www.rssboard.org/rss-specification</docs>\n\n";

TEST(TagManTest, Tagging)
{
    struct Case
    {
        const char* name;
        QVariantList array;
        bool twoD;
        const char* expected;
    };
    // An empty 1-D list still gives one empty element, the same as a list with one empty string,
    // and so does an empty row of a 2-D list. An empty 2-D list has no rows and gives just the
    // outer tags. Text that already parses as XML content is kept, so "<b>x</b> &amp; y" is
    // unchanged while "a<b" is encoded.
    const Case cases[] = {
        {"empty 1-D", {}, false, "<array>\n<element></element>\n</array>\n"},
        {"one empty string", {QString("")}, false, "<array>\n<element></element>\n</array>\n"},
        {"text that is not XML content encoded, ready markup kept",
         {QString("a<b"), QString("&"), QString("<b>x</b> &amp; y")},
         false,
         "<array>\n<element>a&lt;b</element>\n<element>&amp;</element>\n"
         "<element><b>x</b> &amp; y</element>\n</array>\n"},
        {"number element",
         {QString("x"), QVariant(5)},
         false,
         "<array>\n<element>x</element>\n<element>5</element>\n</array>\n"},
        {"empty 2-D", {}, true, "<array>\n</array>\n"},
        {"two rows, one empty",
         {QVariantList{QString("a"), QString("b")}, QVariantList{}},
         true,
         "<array>\n<array>\n<element>a</element>\n<element>b</element>\n</array>\n"
         "<array>\n<element></element>\n</array>\n</array>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.twoD ? TagMan::tag2DArrayOfStrings(c.array)
                         : TagMan::tag1DArrayOfStrings(c.array),
                  QString::fromUtf8(c.expected));
    }
}

TEST(TagManTest, EncodeHTML)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Double quotes stay as they are, but the apostrophe becomes a numeric entity. The input is
    // taken as plain text, so an entity already in it is encoded again: "&amp;" turns into
    // "&amp;amp;". Encoding twice therefore changes the result. Characters outside ASCII pass
    // through, including one that takes a surrogate pair.
    const Case cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"\"quoted\"", "\"quoted\""},
        {"it's", "it&#39;s"},
        {"&amp;", "&amp;amp;"},
        {"<a href='x?a=1&b=2'>", "&lt;a href=&#39;x?a=1&amp;b=2&#39;&gt;"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TagMan::encodeHTML(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(TagManTest, DecodeHTMLEntities)
{
    // Decoding goes through the installed renderer. Another test installs an empty set of hooks,
    // so this has to be done here whatever ran before.
    installDesktopHooks();
    struct Case
    {
        const char* in;
        const char* out;
    };
    // One level of entities is decoded, so "&amp;amp;" gives "&amp;". Real tags vanish, while
    // paragraph ends and <br> turn into line feeds. The expected no-break space is split from the
    // "b" after it because b is a hex digit and would be read as part of the escape.
    const Case cases[] = {
        {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        {"&amp;amp; &quot;q&quot; &#39;", "&amp; \"q\" '"},
        {"&#233;&#x263A; &eacute;", "\xc3\xa9\xe2\x98\xba \xc3\xa9"},
        {"<b>real</b> tags <i>vanish</i>", "real tags vanish"},
        {"<p>one</p><p>two</p>", "one\ntwo"},
        {"line<br>break", "line\nbreak"},
        {"a&nbsp;b",
         "a\xc2\xa0"
         "b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(TagMan::decodeHTMLEntities(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(TagManTest, StyledTextToHTML)
{
    using Run = StyledText::Run;
    // The colour is looked up in a run's attributes under this key; a run without it is written in
    // black.
    auto colour = [](const ColorValue& c) {
        return QVariantMap{{QStringLiteral("NSColor"), QVariant::fromValue(c)}};
    };
    struct Case
    {
        const char* name;
        StyledText text;
        const char* expected;
    };
    // Run lengths count characters: 2 and 3 split "a<b>c" into "a<" and "b>c". Channels are cut,
    // not rounded: 0.5 * 255 = 127.5 gives 7F and 0.999 * 255 = 254.7 gives FE. The CMYK case has
    // red (1 - 0) * (1 - 0.5) = 0.5, again 7F, with green and blue at 0. A line feed at the end
    // adds <BR>, one in the middle does not.
    const Case cases[] = {
        {"red run ending in a line feed",
         StyledText(QStringLiteral("Alert\n"), colour(ColorValue::fromRgb(255, 0, 0))),
         "<font color=\"#FF0000\"><b>Alert\n</b></font><BR>\n"},
        {"two runs, characters not encoded",
         StyledText(QStringLiteral("a<b>c"),
                    QList<Run>{{2, colour(ColorValue::fromRgb(0, 0, 255))},
                               {3, colour(ColorValue::fromRgb(0, 128, 0))}}),
         "<font color=\"#0000FF\"><b>a<</b></font><font color=\"#008000\"><b>b>c</b></font>"},
        {"fractions are truncated",
         StyledText(QStringLiteral("x"), colour(ColorValue::fromRgbF(0.5f, 0.999f, 0.0f))),
         "<font color=\"#7FFE00\"><b>x</b></font>"},
        {"no colour is black", StyledText(QStringLiteral("y")),
         "<font color=\"#000000\"><b>y</b></font>"},
        {"cmyk is written as its rgb",
         StyledText(QStringLiteral("c"), colour(ColorValue::fromCmykF(0.0f, 1.0f, 1.0f, 0.5f))),
         "<font color=\"#7F0000\"><b>c</b></font>"},
        {"line feed inside a run stays",
         StyledText(QStringLiteral("p\nq"), colour(ColorValue::fromRgb(255, 255, 255))),
         "<font color=\"#FFFFFF\"><b>p\nq</b></font>"},
        {"empty text", StyledText(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TagMan::htmlFromAttributedString(c.text), QString::fromUtf8(c.expected));
    }
}

TEST(TagManTest, RFC822Dates)
{
    const QDate date(2026, 3, 5);
    const QTime time(7, 4, 9);
    struct Case
    {
        int offsetSeconds;
        const char* expected;
    };
    // The clock time is the same in every case because the date-time is built with the offset, not
    // converted to it. An offset of 3600 * 5 + 1800 = 19800 seconds is written as +0530, and the
    // day is padded to two digits.
    const Case cases[] = {{0, "Thu, 05 Mar 2026 07:04:09 +0000"},
                          {3600 * 5 + 1800, "Thu, 05 Mar 2026 07:04:09 +0530"},
                          {-3600 * 8, "Thu, 05 Mar 2026 07:04:09 -0800"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(
            TagMan::rfc822DateString(QDateTime(date, time, Qt::OffsetFromUTC, c.offsetSeconds)),
            QLatin1String(c.expected));
    }
}

TEST(TagManTest, FeedFromListIsWellFormedAndEncodedOnce)
{
    // The map sorts its keys, but the feed has title, link, description, language and generator in
    // that order, so the order comes from the writer. The channel's pubDate is not written by the
    // list form.
    const QVariantMap channel = {
        {"title", "News & <Views>"}, {"link", "http://example.com/?a=1&b=2"},
        {"description", "it's"},     {"language", "en"},
        {"generator", "Quillmere"},  {"pubDate", "ignored here"}};
    // A lone surrogate has no UTF-8 form and no place in XML; a pair stays whole.
    const QString loneSurrogates = QString("third ") + QChar(0xD800) + QString(" high, ")
        + QChar(0xDC00) + QString(" low, ") + QString::fromUtf8("\xF0\x9F\x98\x80 pair");
    // Items count as plain text: "<b>" is encoded and "&amp;" becomes "&amp;amp;". The \x01 and
    // both lone surrogates are dropped, leaving two spaces or a space before a comma's neighbour
    // where they stood.
    const QString feed = TagMan::rssFromArrayWithChannelInfo(
        {QString("first <b>bold</b> & more"), QString("second &amp; \x01 bell"), loneSurrogates},
        channel);
    int dates = 0;
    // The test supplies no item dates, so they are masked before the comparison; a malformed one
    // would show as BAD DATE and fail it.
    EXPECT_EQ(withDatesMasked(feed, &dates),
              QString(kHeaderStart)
                  + "\t\t<title>News &amp; &lt;Views&gt;</title>\n"
                    "\t\t<link>http://example.com/?a=1&amp;b=2</link>\n"
                    "\t\t<description>it&#39;s</description>\n"
                    "\t\t<language>en</language>\n"
                    "\t\t<generator>Quillmere</generator>\n"
                  + kDocs
                  + "\t\t\t<item>\n"
                    "\t\t\t<description>first &lt;b&gt;bold&lt;/b&gt; &amp; more</description>\n"
                    "\t\t\t<pubDate>DATE</pubDate>\n"
                    "\t\t\t</item>\n\n"
                    "\t\t\t<item>\n"
                    "\t\t\t<description>second &amp;amp;  bell</description>\n"
                    "\t\t\t<pubDate>DATE</pubDate>\n"
                    "\t\t\t</item>\n\n"
                    "\t\t\t<item>\n"
                    "\t\t\t<description>third  high,  low, \U0001F600 pair</description>\n"
                    "\t\t\t<pubDate>DATE</pubDate>\n"
                    "\t\t\t</item>\n\n"
                  + kClosing);
    // Three items give three dates. A channel pubDate written by mistake would make it four.
    EXPECT_EQ(dates, 3);
    EXPECT_EQ(xmllintComplaints(feed), QString());
}

TEST(TagManTest, FeedsWithoutItemsOrChannelKeys)
{
    struct Case
    {
        const char* name;
        QString feed;
        QString expected;
    };
    // The feeds are built while the table is filled, before the loop starts. A channel key the
    // writer does not know, such as "other", is left out. The preformatted form does write the
    // channel's pubDate, after the generator, and inserts its text without encoding, so the caller
    // has to pass markup that is already well-formed.
    const Case cases[] = {
        {"empty list, empty channel", TagMan::rssFromArrayWithChannelInfo({}, {}),
         QString(kHeaderStart) + kDocsAndClosing},
        {"empty list, a title",
         TagMan::rssFromArrayWithChannelInfo({}, {{"title", "T"}, {"other", "left out"}}),
         QString(kHeaderStart) + "\t\t<title>T</title>\n" + kDocsAndClosing},
        {"preformatted with pubDate",
         TagMan::rssWithPreformattedTextWithChannelInfo(
             "\t\t<item><title>x</title></item>\n",
             {{"pubDate", "Thu, 05 Mar 2026 07:04:09 +0000"}, {"generator", "g"}}),
         QString(kHeaderStart)
             + "\t\t<generator>g</generator>\n"
               "\t\t<pubDate>Thu, 05 Mar 2026 07:04:09 +0000</pubDate>\n"
             + kDocs + "\t\t<item><title>x</title></item>\n" + kClosing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.feed, c.expected);
        EXPECT_EQ(xmllintComplaints(c.feed), QString());
    }
}

TEST(TagManTest, FeedElementNames)
{
    struct Case
    {
        const char* key;
        const char* name;
    };
    // Characters not allowed in the name become underscores, and a name whose first character may
    // not come first gets one in front. "-x" keeps its hyphen and becomes "_-x", while in ":x" the
    // colon itself is replaced, so "_x" needs nothing more. An empty key still gives a usable
    // name, and accented letters stay.
    const Case cases[] = {{"link", "link"}, {"Box Title", "Box_Title"},
                          {"1st", "_1st"},  {"a&b<c>", "a_b_c_"},
                          {"", "_"},        {"dc:creator", "dc_creator"},
                          {"-x", "_-x"},    {"caf\xc3\xa9", "caf\xc3\xa9"},
                          {":x", "_x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(TagMan::feedElementName(QString::fromUtf8(c.key)), QString::fromUtf8(c.name));
    }
}

TEST(TagManTest, SelfTestPasses)
{
    // Without the renderer the decoding line below would read NOT RUN instead of PASS.
    installDesktopHooks();
    DiagnosticLines console;
    TagMan man;
    EXPECT_NO_THROW(man.tagManTestSuite());
    // The whole list is compared, so the order of the checks is fixed too. The RSS check reports
    // NOT RUN even with the hooks installed.
    EXPECT_EQ(console.console,
              (QStringList{"TagMan:tagManTestSuite:test1DTags:PASS",
                           "TagMan:tagManTestSuite:test2DTags:PASS",
                           "TagMan:tagManTestSuite:testEncodeHTML:PASS",
                           "TagMan:tagManTestSuite:testDecodeHTMLEntities:PASS",
                           "TagMan:tagManTestSuite:testRSSFromArray:NOT RUN"}));
}

// A command-line run without the desktop side: decoding gives nil with an error line, and the
// self-test leaves the decoding check out instead of failing the start-up.
TEST(TagManTest, WithoutTheHTMLRendererDecodingIsNilWithAnError)
{
    // An empty set replaces hooks that an earlier test may have installed and stays in force
    // afterwards.
    DesktopHooks::install({});
    DiagnosticLines console;
    // A null QString compares equal to an empty one, so isNull is needed to tell a failed decoding
    // from text that decodes to nothing.
    EXPECT_TRUE(TagMan::decodeHTMLEntities(QStringLiteral("&lt;b&gt;")).isNull());
    // Stops the test here if there is no line, since first() must not be called on an empty list.
    ASSERT_EQ(console.console.size(), 1);
    EXPECT_TRUE(console.console.first().startsWith("TagMan:decodeHTMLEntities:ERROR:"))
        << console.console.first().toStdString();
    // Drops the line from the direct call, so what follows looks at the self-test's output alone.
    console.clear();
    EXPECT_NO_THROW(TagMan().tagManTestSuite());
    EXPECT_TRUE(console.console.contains("TagMan:tagManTestSuite:testDecodeHTMLEntities:NOT RUN"));
}

} // namespace
