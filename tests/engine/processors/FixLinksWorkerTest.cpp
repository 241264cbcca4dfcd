/*
 * Runs pieces of HTML through a box's link fixing and checks which href and src values are
 * completed from the data object's source URL and which stay as they are. The parameterised cases
 * each hold one text and expect no error; the single tests after them cover a source URL that
 * cannot be used, payloads of other shapes, and an empty value array. Each test sets up the box
 * first, installs its captures, and then calls runWorker().
 */
#include "engine/processors/BoxProcessorObject.h"

#include <gtest/gtest.h>

#include "tests/engine/processors/WorkerTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/foundation/archive/StyledText.h"

using namespace WorkerTestSupport;

namespace {

struct LinkCase
{
    const char* name;
    // 1 builds on the page's host and 0 on the page's folder; 7, which is neither, leaves the text
    // unchanged.
    int method;
    // This and the next field switch the two attributes separately: with anchors off, an href
    // stays relative while the src in the same text is completed.
    bool anchors;
    bool images;
    QString sourceURL;
    QString input;
    QString expected;
};

class LinkFixing : public ::testing::TestWithParam<LinkCase>
{
protected:
    // As a member it is constructed before the test body creates its box and destroyed after that
    // box is gone.
    PrivateDefaults defaults;
};

TEST_P(LinkFixing, CompletesRelativeLinksOnly)
{
    const LinkCase& c = GetParam();
    auto box = makeProcessor(QStringLiteral("Fix Links"));
    box->setFixLinksMethod(c.method);
    box->setFixLinksAHREF(c.anchors);
    box->setFixLinksIMGSRC(c.images);
    // The base address travels with the data object, not with the box, so each case can name its
    // own page here.
    box->setValueArray({dataObject(c.input, c.sourceURL)});
    ConsoleCapture console;

    box->runWorker();

    ASSERT_EQ(payloads(*box).size(), 1);
    EXPECT_EQ(payloads(*box).first().toString(), c.expected);
    EXPECT_TRUE(allProcessorKindFrom(*box, c.sourceURL));
    // This holds for unusable settings too: neither an invalid source URL under method 1 nor the
    // unknown method 7 counts as an error.
    EXPECT_FALSE(box->hasError());
}

// The page lies in a folder so that the two methods differ: y.html becomes /y.html on the host
// under method 1 and /a/y.html under method 0.
const QString page = QStringLiteral("http://example.com/a/page.html");

// A link starting with one slash goes to the scheme, host and port under both methods, so port
// 8080 is kept, whereas two slashes name a host of their own and stay. Unquoted values are
// completed only when they start with a slash. A fragment alone keeps the page's query: #top on
// page.html?x=1#f gives page.html?x=1#top. A query alone replaces both parts: ?q=2#s gives
// page.html?q=2#s.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkFixing,
    ::testing::Values(
        LinkCase{"HostRootRelative", 1, true, true, page, QStringLiteral("<a href=\"/x.html\">"),
                 QStringLiteral("<a href=\"http://example.com/x.html\">")},
        LinkCase{"HostPlainRelative", 1, true, true, page, QStringLiteral("<a href=\"y.html\">"),
                 QStringLiteral("<a href=\"http://example.com/y.html\">")},
        LinkCase{"HostAbsoluteHttpLeftAlone", 1, true, true, page,
                 QStringLiteral("<a href=\"http://other.org/z\">"),
                 QStringLiteral("<a href=\"http://other.org/z\">")},
        LinkCase{"HostImageSource", 1, true, true, page, QStringLiteral("<img src=\"/i.png\">"),
                 QStringLiteral("<img src=\"http://example.com/i.png\">")},
        LinkCase{"PageFolderJoinsWithOneSlash", 0, true, true, page,
                 QStringLiteral("<a href=\"y.html\">"),
                 QStringLiteral("<a href=\"http://example.com/a/y.html\">")},
        // A root-relative link starts at the host, whatever the page's folder.
        LinkCase{"PageRootRelativeStartsAtTheHost", 0, true, true, page,
                 QStringLiteral("<a href=\"/x.html\"><img src='/i.png'><a href=/u.html>"),
                 QStringLiteral("<a href=\"http://example.com/x.html\">"
                                "<img src='http://example.com/i.png'>"
                                "<a href=http://example.com/u.html>")},
        LinkCase{"PageRootRelativeKeepsThePort", 0, true, true,
                 QStringLiteral("http://example.com:8080/a/b/page.html"),
                 QStringLiteral("<a href=\"/x.html\"><a href=\"y.html\">"),
                 QStringLiteral("<a href=\"http://example.com:8080/x.html\">"
                                "<a href=\"http://example.com:8080/a/b/y.html\">")},
        LinkCase{"PageAtHostRootHasNoDoubleSlash", 0, true, true,
                 QStringLiteral("http://example.com/page.html"),
                 QStringLiteral("<a href=\"y.html\">"),
                 QStringLiteral("<a href=\"http://example.com/y.html\">")},
        LinkCase{"PageURLEndingInSlash", 0, true, true, QStringLiteral("http://example.com/a/"),
                 QStringLiteral("<a href='y.html'>"),
                 QStringLiteral("<a href='http://example.com/a/y.html'>")},
        LinkCase{"OtherSchemesLeftAlone", 1, true, true, page,
                 QStringLiteral("<a href=\"https://s.org/\"><a href=\"mailto:me@x.org\">"
                                "<a HREF='ftp://f.org/x'>"),
                 QStringLiteral("<a href=\"https://s.org/\"><a href=\"mailto:me@x.org\">"
                                "<a HREF='ftp://f.org/x'>")},
        LinkCase{"SchemeRelativeLeftAlone", 1, true, true, page,
                 QStringLiteral("<img src=\"//cdn.example.net/i.png\">"),
                 QStringLiteral("<img src=\"//cdn.example.net/i.png\">")},
        // The base itself begins with https: a rewritten link is never rewritten again.
        LinkCase{"SecureBaseNotDoubled", 1, true, true,
                 QStringLiteral("https://secure.example.com/p/q.html"),
                 QStringLiteral("<a href=\"/x\"><a href='y'>"),
                 QStringLiteral("<a href=\"https://secure.example.com/x\">"
                                "<a href='https://secure.example.com/y'>")},
        LinkCase{"UnquotedOnlyWhenRooted", 1, true, true, page,
                 QStringLiteral("<a href=/x.html><a href=y.html>"),
                 QStringLiteral("<a href=http://example.com/x.html><a href=y.html>")},
        LinkCase{
            "AttributeNameAnyCase", 1, true, true, page,
            QStringLiteral("<A HREF=\"x\"><IMG SRC=\"i\">"),
            QStringLiteral("<A HREF=\"http://example.com/x\"><IMG SRC=\"http://example.com/i\">")},
        // A fragment or a query alone names the page itself, whatever the base.
        LinkCase{"FragmentStaysOnThePage", 1, true, true, page, QStringLiteral("<a href=\"#top\">"),
                 QStringLiteral("<a href=\"http://example.com/a/page.html#top\">")},
        LinkCase{"QueryStaysOnThePage", 0, true, true, page, QStringLiteral("<a href='?q=1'>"),
                 QStringLiteral("<a href='http://example.com/a/page.html?q=1'>")},
        LinkCase{"PageOwnQueryAndFragment", 0, true, true,
                 QStringLiteral("http://example.com/a/page.html?x=1#f"),
                 QStringLiteral("<a href=\"#top\"><a href=\"?q=2#s\">"),
                 QStringLiteral("<a href=\"http://example.com/a/page.html?x=1#top\">"
                                "<a href=\"http://example.com/a/page.html?q=2#s\">")},
        LinkCase{"OnlyImageSources", 1, false, true, page,
                 QStringLiteral("<a href=\"/x\"><img src=\"/i\">"),
                 QStringLiteral("<a href=\"/x\"><img src=\"http://example.com/i\">")},
        LinkCase{"OnlyAnchors", 1, true, false, page,
                 QStringLiteral("<a href=\"/x\"><img src=\"/i\">"),
                 QStringLiteral("<a href=\"http://example.com/x\"><img src=\"/i\">")},
        LinkCase{"InvalidURLForHostLeavesTextAlone", 1, true, true,
                 QStringLiteral("not a url at all"), QStringLiteral("<a href=\"/x\">"),
                 QStringLiteral("<a href=\"/x\">")},
        LinkCase{"UnknownMethodLeavesTextAlone", 7, true, true, page,
                 QStringLiteral("<a href=\"/x\">"), QStringLiteral("<a href=\"/x\">")}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// No method is set, and the expected message shows that the box then works relative to the page.
// There an unusable source URL is an error, while method 1 lets one pass quietly in the cases
// above. The text is still handed on unchanged.
TEST(FixLinksWorker, UnusableSourceURLForPageIsAnError)
{
    PrivateDefaults defaults;
    auto box = makeProcessor(QStringLiteral("Fix Links"));
    box->setFixLinksAHREF(true);
    box->setValueArray({dataObject(QStringLiteral("<a href=\"/x\">"), QStringLiteral("label"))});
    LogCapture log;

    box->runWorker();

    EXPECT_EQ(payloads(*box), list({QStringLiteral("<a href=\"/x\">")}));
    EXPECT_TRUE(box->hasError());
    bool found = false;
    for (const LogCapture::Line& line : log.lines())
        found = found
            || (line.priority == 5
                && line.text.startsWith(QStringLiteral(
                    "Processor Object (P):Fix Links:Relative To Page:ERROR:unable to use "
                    "source URL:label")));
    EXPECT_TRUE(found);
}

TEST(FixLinksWorker, PayloadShapes)
{
    PrivateDefaults defaults;
    auto box = makeProcessor(QStringLiteral("Fix Links"));
    box->setFixLinksMethod(1);
    box->setFixLinksAHREF(true);
    const QString link = QStringLiteral("<a href=\"/x\">");
    const QString fixed = QStringLiteral("<a href=\"http://example.com/x\">");
    // Seven shapes in one run, so that an element which yields nothing is seen not to stop those
    // after it. No source URL is passed, so the links are completed from the one dataObject()
    // fills in.
    box->setValueArray({dataObject(link.toLatin1()), dataObject(QString::fromLatin1("")),
                        dataObject(list({link, QString::fromLatin1(""), link})),
                        dataObject(list({list({link}), list({QString::fromLatin1("")})})),
                        dataObject(list({list({list({link})})})),
                        dataObject(QVariant::fromValue(StyledText(link))), QVariant(42)});
    ConsoleCapture console;

    box->runWorker();

    // Six results for seven inputs, in input order: the bare 42 is dropped because it is no data
    // object. Bytes come back as text. An item without a result is left out of its list, so three
    // items become two, but an inner list that loses all its items stays as an empty row. The list
    // nested three deep gives an empty list, and the styled text gives empty bytes.
    const QVariantList expected{
        fixed,    emptyBytes(), list({fixed, fixed}), list({list({fixed}), list({})}),
        list({}), emptyBytes()};
    const QVariantList out = payloads(*box);
    // Both lists are read by the same index below, so their lengths must agree first.
    ASSERT_EQ(out.size(), expected.size());
    for (qsizetype i = 0; i < out.size(); ++i)
        EXPECT_TRUE(samePayload(out.at(i), expected.at(i))) << "element " << i;
    // The elements that gave nothing are reported on the console without marking the box as
    // failed.
    EXPECT_FALSE(box->hasError());
    EXPECT_TRUE(console.contains(QStringLiteral("returned NIL from string type data")));
    EXPECT_TRUE(console.contains(QStringLiteral("returned NIL for 1D array")));
    EXPECT_TRUE(console.contains(QStringLiteral("returned NIL for 2D array")));
    EXPECT_TRUE(console.contains(QStringLiteral("Unknown type of array")));
    EXPECT_TRUE(console.contains(QStringLiteral("Can only process BoxDataObjs in valueArray, not: "
                                                "NSNumber")));
}

// A box that was given no values keeps its empty array and posts a line at priority 4, one below
// the 5 used for an unusable source URL. Priority and text must both match exactly.
TEST(FixLinksWorker, EmptyValueArrayIsReported)
{
    auto box = makeProcessor(QStringLiteral("Fix Links"));
    LogCapture log;

    box->runWorker();

    EXPECT_TRUE(box->valueArray().isEmpty());
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        4,
        QStringLiteral("Processor Object:Fix Links Subprocessor:WARNING:There were no values in "
                       "the valueArray to process")}));
}

} // namespace
