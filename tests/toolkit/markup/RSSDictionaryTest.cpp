/*
 * Checks how a dictionary of strings, data objects and lists of data objects is turned into RSS
 * items, and which log and console lines accompany values that do not fit. A data object directly
 * under a key gives a single item, while a list holding one gives an item per element of its
 * payload. Item markup is compared to the last tab and line feed, and some complete feeds are also
 * parsed by xmllint. The fixture keeps the preferences in a temporary file because list payloads
 * are joined with a delimiter read from there.
 */
#include "tests/toolkit/markup/FeedCheck.h"
#include "toolkit/data/BoxDataObj.h"
#include "tests/support/DiagnosticLines.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/markup/TagMan.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Prioritised log lines as "priority:text" and console lines, over private defaults.
class RSSDictionaryTest : public ::testing::Test
{
protected:
    // The order matters: the private store has to be in place before the delimiter is set, or the
    // value would be written to the store used until then. The delimiter is what makes the list
    // {"a", "b"} come out as "a, b".
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        UserDefaults::setPrivateStorePath(m_dir.filePath(QStringLiteral("defaults.ini")));
        UserDefaults::standardUserDefaults().setObjectForKey(QStringLiteral(", "),
                                                             QUILPrefKeyDefaultDelimiter);
    }
    // The store path is static and would outlive the temporary directory, so it is reset before
    // m_dir is removed.
    void TearDown() override { UserDefaults::setPrivateStorePath(QString()); }

    // Wraps a payload as a data object inside a QVariant. The kind and source URL are the same for
    // all tests and do not appear in any expected output.
    static QVariant dataObject(const QVariant& payload)
    {
        return BoxDataObj::toVariant(BoxDataObj::initWithDataOfTypeFromSourceURL(
            payload, BoxDataObj::KindSource, QStringLiteral("http://example.com/")));
    }
    // The outer list is what asks for several items: the elements of the payload inside become the
    // items, not the list's single entry.
    static QVariant inList(const QVariant& payload) { return QVariantList{dataObject(payload)}; }
    // Builds a 2-D payload in which each row is a list of its own, so {{"a", "b"}, {"c"}} has two
    // rows and three strings.
    static QVariant rows(std::initializer_list<QStringList> table)
    {
        QVariantList list;
        for (const QStringList& row : table)
            list << QVariant(QVariantList(row.begin(), row.end()));
        return list;
    }
    static QVariant strings(const QStringList& list)
    {
        return QVariant(QVariantList(list.begin(), list.end()));
    }

    QTemporaryDir m_dir;
    DiagnosticLines m_lines;
    // These two references are shorthands into m_lines and must stay declared after it, since
    // members are initialised in declaration order.
    QStringList& m_console = m_lines.console;
    QStringList& m_log = m_lines.log;
};

// The start of a feed whose channel has just the title "Feed"; the blank line at its end separates
// the channel elements from the items.
const char kHeader[] = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\">\n\t<channel>\n"
                       "\t\t<title>Feed</title>\n"
                       "\t\t<docs>https://www.rssboard.org/rss-specification</docs>\n\n";

TEST_F(RSSDictionaryTest, DataObjectsWithTextGiveOneItem)
{
    // QVariantMap keeps its keys sorted and capitals come before small letters, so the elements
    // follow as "Page Box", "link", "list". The space in the first key becomes an underscore in
    // the element name.
    const QVariantMap dictionary = {{"Page Box", dataObject(QString("Fish & <Chips>"))},
                                    {"link", QString("http://example.com/?a=1&b=2")},
                                    {"list", dataObject(strings({"a", "b"}))}};
    const QString feed =
        TagMan::rssFromDictionaryWithChannelInfo(dictionary, QVariantMap{{"title", "Feed"}});
    // The description collects the texts of the data objects, one per line, and leaves out the
    // plain string under "link".
    EXPECT_EQ(feed,
              QString(kHeader)
                  + "\t\t<item>\n"
                    "\t\t\t<Page_Box>Fish &amp; &lt;Chips&gt;</Page_Box>\n"
                    "\t\t\t<link>http://example.com/?a=1&amp;b=2</link>\n"
                    "\t\t\t<list>a, b</list>\n"
                    "\t\t\t<description>Fish &amp; &lt;Chips&gt;\na, b</description>\n"
                    "\t\t</item>\n"
                  + kClosing);
    EXPECT_EQ(xmllintComplaints(feed), QString());
}

TEST_F(RSSDictionaryTest, WithoutChannelOnlyItemMarkupIsWritten)
{
    // With nullopt for the channel there is no XML header and no closing tags, so the result is a
    // fragment and is not passed to xmllint.
    const QString items = TagMan::rssFromDictionaryWithChannelInfo(
        {{"text", dataObject(QString("t"))}}, std::nullopt);
    EXPECT_EQ(items,
              "\t\t<item>\n\t\t\t<text>t</text>\n\t\t\t<description>t</description>\n"
              "\t\t</item>\n");
}

TEST_F(RSSDictionaryTest, TwoDPayloadsWithEqualTotalsGiveOneItemPerString)
{
    // Flattening gives a, b, c on the left (2 + 1) and x, y, z on the right (1 + 1 + 1). The
    // totals agree, so item i pairs the i-th string of each. The plain string under "link" has no
    // elements to pair and is repeated in every item.
    const QVariantMap dictionary = {{"left", inList(rows({{"a", "b"}, {"c"}}))},
                                    {"link", QString("http://example.com/")},
                                    {"right", inList(rows({{"x"}, {"y"}, {"z"}}))}};
    const QString feed =
        TagMan::rssFromDictionaryWithChannelInfo(dictionary, QVariantMap{{"title", "Feed"}});
    QString expected = kHeader;
    const char* left[] = {"a", "b", "c"};
    const char* right[] = {"x", "y", "z"};
    // The two-string form of arg replaces both markers in one pass, so each text lands in its own
    // element and again in the description.
    for (int i = 0; i < 3; ++i)
        expected += QString("\t\t<item>\n\t\t\t<left>%1</left>\n"
                            "\t\t\t<link>http://example.com/</link>\n"
                            "\t\t\t<right>%2</right>\n"
                            "\t\t\t<description>%1\n%2</description>\n\t\t</item>\n\n")
                        .arg(left[i], right[i]);
    expected += kClosing;
    EXPECT_EQ(feed, expected);
    EXPECT_EQ(xmllintComplaints(feed), QString());
    // Row counts differ (2 and 3) before the payloads are flattened to three strings each.
    EXPECT_EQ(m_log,
              (QStringList{"5:Error making RDF output, input arrays not all same count "
                           "(this: 3, last: 2)",
                           "1:During RSS Generation, found an item in an outer array that "
                           "was not an array, instead it was of type QString"}));
}

TEST_F(RSSDictionaryTest, OneDPayloadsOfEqualCountAreNotFlattened)
{
    // Both payloads hold two plain strings, so they are paired as they stand. The log still gets
    // the line about unequal subcounts, although two items are written.
    const QVariantMap dictionary = {{"a", inList(strings({"1", "2"}))},
                                    {"b", inList(strings({"<3>", "4"}))}};
    const QString items = TagMan::rssFromDictionaryWithChannelInfo(dictionary, std::nullopt);
    EXPECT_EQ(items,
              "\t\t<item>\n\t\t\t<a>1</a>\n\t\t\t<b>&lt;3&gt;</b>\n"
              "\t\t\t<description>1\n&lt;3&gt;</description>\n\t\t</item>\n\n"
              "\t\t<item>\n\t\t\t<a>2</a>\n\t\t\t<b>4</b>\n"
              "\t\t\t<description>2\n4</description>\n\t\t</item>\n\n");
    EXPECT_EQ(m_log,
              QStringList{"1:During RSS Generation, found all arrays were 2D, but not "
                          "same subcount."});
}

TEST_F(RSSDictionaryTest, ValuesThatCannotFormItems)
{
    struct Case
    {
        const char* name;
        QVariantMap dictionary;
        QString items;
        QStringList log;
        QStringList console;
    };
    // This line ends the log of each case below that yields no items.
    const QString notSameCount = "5:Error making RDF output, Inputs were not all the same count.";
    const QString noFlatten =
        "1:During RSS Generation, found all arrays were 2D, but not same subcount.";
    // Keys are handled in sorted order, so log lines repeat per key. In the 2-D case the totals
    // are 2 and 1, so nothing is flattened; both payloads have one row, which gives one item. Row
    // {"1", "2"} cannot be a single element and is left out with a console line, while row {"3"}
    // is written as 3.
    const Case cases[] = {
        {"only strings",
         {{"a", QString("x")}, {"b", QString("y")}},
         "",
         {"1:During RSS Generation, found an item in an outer array that was not an array, "
          "instead it was of type QString",
          "1:During RSS Generation, found an item in an outer array that was not an array, "
          "instead it was of type QString",
          notSameCount},
         {}},
        {"1-D payloads of different counts",
         {{"a", inList(strings({"1", "2"}))}, {"b", inList(strings({"3"}))}},
         "",
         {"5:Error making RDF output, input arrays not all same count (this: 1, last: 2)",
          noFlatten, notSameCount},
         {}},
        {"2-D payloads of different totals: one item from the row counts",
         {{"a", inList(rows({{"1", "2"}}))}, {"b", inList(rows({{"3"}}))}},
         "\t\t<item>\n\t\t\t<b>3</b>\n\t\t\t<description>3</description>\n\t\t</item>\n\n",
         {noFlatten},
         {"TagMan:rssFromDictionary:DEBUG:multiple items (2) in anObj for a"}},
        {"list element is no data object, payload is text",
         {{"a", QVariantList{QString("bare")}}, {"b", inList(QString("text"))}},
         "",
         {"5:Error making RDF output, data element not array, instead found:QString",
          "1:During RSS Generation, found an outer object that was not an Quillmere Data "
          "Object, instead it was of type QString",
          "1:During RSS Generation, found an inner object that was not an array, instead it "
          "was of type QString",
          notSameCount},
         {"TagMan:rssFromDictionary:ERROR:thisBDObj is NOT Box Data Obj (instead: QString)"}},
        {"number value",
         {{"n", QVariant(3)}},
         "",
         {"5:Error making RDF output, Result Object not array, instead found:int",
          "1:During RSS Generation, found an item in an outer array that was not an array, "
          "instead it was of type int",
          notSameCount},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture spans the whole loop, so it is emptied for each case; otherwise lines of the
        // previous case would be compared too.
        m_log.clear();
        m_console.clear();
        EXPECT_EQ(TagMan::rssFromDictionaryWithChannelInfo(c.dictionary, std::nullopt), c.items);
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(m_console, c.console);
    }
}

TEST_F(RSSDictionaryTest, ItemElementsThatCannotBeWritten)
{
    // The counts are 2, 2 and 2, so there are two items. In "b" the one-string row is written as
    // "one", but the row {"p", "q"} has no single text. The second item therefore lacks "b" in
    // both its elements and its description, yet keeps "a" and "c".
    const QVariantMap dictionary = {
        {"a", inList(strings({"1", "2"}))},
        {"b",
         inList(
             QVariantList{QVariantList{QString("one")}, QVariantList{QString("p"), QString("q")}})},
        {"c", inList(strings({"only", "two"}))},
    };
    const QString items = TagMan::rssFromDictionaryWithChannelInfo(dictionary, std::nullopt);
    EXPECT_EQ(items,
              "\t\t<item>\n\t\t\t<a>1</a>\n\t\t\t<b>one</b>\n\t\t\t<c>only</c>\n"
              "\t\t\t<description>1\none\nonly</description>\n\t\t</item>\n\n"
              "\t\t<item>\n\t\t\t<a>2</a>\n\t\t\t<c>two</c>\n"
              "\t\t\t<description>2\ntwo</description>\n\t\t</item>\n\n");
    EXPECT_EQ(m_log,
              QStringList{"1:During RSS Generation, found all arrays were 2D, but not "
                          "same subcount."});
    // The skipped row is reported on the console, not in the log.
    EXPECT_EQ(m_console,
              QStringList{"TagMan:rssFromDictionary:DEBUG:multiple items (2) in anObj for b"});
}

TEST_F(RSSDictionaryTest, FeedsStayWellFormedWhateverTheTexts)
{
    // The space after \x07 ends the hex escape as well as being part of the text. The bell
    // character is not allowed in XML 1.0, and dropping it leaves the two spaces expected below.
    const QVariantMap channel = {{"title", "A & B <c> 'd' \"e\""},
                                 {"link", "http://x/?q=1&r=<2>"},
                                 {"description", QString("bell \x07 here")}};
    // The key is no valid element name: a digit cannot come first, and neither a space nor an
    // exclamation mark may occur in one. The text tries to open and close a CDATA section, which
    // works as plain content just when its markup characters are encoded.
    const QVariantMap dictionary = {{"1 odd key!", dataObject(QString("]]> & <![CDATA["))},
                                    {"link", QString("a&b")}};
    const QString feed = TagMan::rssFromDictionaryWithChannelInfo(dictionary, channel);
    EXPECT_EQ(xmllintComplaints(feed), QString());
    EXPECT_TRUE(feed.contains("\t\t\t<_1_odd_key_>]]&gt; &amp; &lt;![CDATA[</_1_odd_key_>\n"));
    EXPECT_TRUE(feed.contains("\t\t<description>bell  here</description>\n"));
}

} // namespace
