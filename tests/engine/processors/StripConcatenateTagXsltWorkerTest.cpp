#include "engine/processors/BoxProcessorObject.h"

#include <gtest/gtest.h>

#include "engine/processors/workers/StripWorker.h"
#include "tests/engine/processors/WorkerTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/text/TextProcessor.h"

using namespace WorkerTestSupport;

namespace {

// ---- Strip step ----

struct StripCase
{
    const char* name;
    bool trim, returns, tabs, tags, character, blankLines;
    QString characterString;
    QString input;
    QString expected;
    QString consoleFragment; // empty: no strip diagnostic at all
};

class StripStep : public ::testing::TestWithParam<StripCase>
{ };

TEST_P(StripStep, AppliesTheChosenStepsInOrder)
{
    const StripCase& c = GetParam();
    auto box = makeProcessor(QStringLiteral("Strip"));
    box->setStripTrim(c.trim);
    box->setStripReturns(c.returns);
    box->setStripTabs(c.tabs);
    box->setStripTags(c.tags);
    box->setStripChar(c.character);
    box->setStripBlankLines(c.blankLines);
    box->setStripCharString(c.characterString);
    TextProcessor tp;
    QString text = c.input;
    const QString input(c.input.constData(), c.input.size());
    ConsoleCapture console;

    StripWorker::stripTextInPlace(*box, text, tp);

    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(c.input, input); // the text handed in is shared with the upstream box
    if (c.consoleFragment.isEmpty()) {
        EXPECT_FALSE(console.contains(QStringLiteral("doSubprocessStripTextInPlace")));
    } else {
        EXPECT_TRUE(console.contains(c.consoleFragment));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StripStep,
    ::testing::Values(
        StripCase{"TrimThenReturns",
                  true,
                  true,
                  false,
                  false,
                  false,
                  false,
                  {},
                  QStringLiteral("  a\r\nb  "),
                  QStringLiteral("ab"),
                  {}},
        StripCase{"TrimThenTags",
                  true,
                  false,
                  false,
                  true,
                  false,
                  false,
                  {},
                  QStringLiteral(" \n<p> a </p>\t"),
                  QStringLiteral(" a "),
                  {}},
        StripCase{"TrimThenTagsThenCharacter",
                  true,
                  false,
                  false,
                  true,
                  true,
                  false,
                  QStringLiteral("y"),
                  QStringLiteral("\t<b>x</b>y<i>\n"),
                  QStringLiteral("x"),
                  {}},
        StripCase{"TrimReturnsThenTags",
                  true,
                  true,
                  false,
                  true,
                  false,
                  false,
                  {},
                  QStringLiteral(" <b>\n</b>a\r\nb "),
                  QStringLiteral("ab"),
                  {}},
        StripCase{"ReturnsAndTabs",
                  false,
                  true,
                  true,
                  false,
                  false,
                  false,
                  {},
                  QStringLiteral("\ta\tb\r\n\rc\n"),
                  QStringLiteral("abc"),
                  {}},
        StripCase{"TabsOnly",
                  false,
                  false,
                  true,
                  false,
                  false,
                  false,
                  {},
                  QStringLiteral("\ta\tb\n"),
                  QStringLiteral("ab\n"),
                  {}},
        StripCase{"Tags",
                  false,
                  false,
                  false,
                  true,
                  false,
                  false,
                  {},
                  QStringLiteral("<b>x</b> y"),
                  QStringLiteral("x y"),
                  {}},
        StripCase{"UnclosedTagKept",
                  false,
                  false,
                  false,
                  true,
                  false,
                  false,
                  {},
                  QStringLiteral("a < b"),
                  QStringLiteral("a < b"),
                  {}},
        StripCase{"FirstOfSeveralCharacters", false, false, false, false, true, false,
                  QStringLiteral("xyz"), QStringLiteral("axbycxz"), QStringLiteral("abycz"),
                  QStringLiteral("WARNING: Only using first of multiple chars provided to strip")},
        StripCase{"EscapedTab",
                  false,
                  false,
                  false,
                  false,
                  true,
                  false,
                  QStringLiteral("\\t"),
                  QStringLiteral("a\tb\tc"),
                  QStringLiteral("abc"),
                  {}},
        StripCase{"EscapedLineFeed",
                  false,
                  false,
                  false,
                  false,
                  true,
                  false,
                  QStringLiteral("\\n"),
                  QStringLiteral("a\nb"),
                  QStringLiteral("ab"),
                  {}},
        StripCase{"LoneBackslash",
                  false,
                  false,
                  false,
                  false,
                  true,
                  false,
                  QStringLiteral("\\"),
                  QStringLiteral("a\\b"),
                  QStringLiteral("ab"),
                  {}},
        StripCase{"MissingCharacter",
                  false,
                  false,
                  false,
                  false,
                  true,
                  false,
                  {},
                  QStringLiteral("abc"),
                  QStringLiteral("abc"),
                  QStringLiteral("ERROR:Asked to stripChar, but no Char provided!")},
        StripCase{"BlankLines",
                  false,
                  false,
                  false,
                  false,
                  false,
                  true,
                  {},
                  QStringLiteral("a\n \t\n\nb\n"),
                  QStringLiteral("a\nb\n"),
                  {}},
        StripCase{"NothingChosen",
                  false,
                  false,
                  false,
                  false,
                  false,
                  false,
                  QStringLiteral("a"),
                  QStringLiteral(" <a>\t\n"),
                  QStringLiteral(" <a>\t\n"),
                  {}}),
    [](const ::testing::TestParamInfo<StripCase>& info) { return std::string(info.param.name); });

// ---- Concatenate ----

struct ConcatenateCase
{
    const char* name;
    QString joinString;
    QVariantList payloads;
    QString expected;
};

class Concatenate : public ::testing::TestWithParam<ConcatenateCase>
{ };

TEST_P(Concatenate, JoinsThePayloadsIntoOneDataObject)
{
    const ConcatenateCase& c = GetParam();
    auto box = makeProcessor(QStringLiteral("Concatenate"));
    box->setJoinString(c.joinString);
    QVariantList input;
    for (const QVariant& payload : c.payloads)
        input << dataObject(payload);
    box->setValueArray(input);
    ConsoleCapture console;

    box->runWorker();

    ASSERT_EQ(box->valueArray().size(), 1);
    EXPECT_TRUE(samePayload(payloads(*box).first(), c.expected));
    EXPECT_TRUE(allProcessorKindFrom(*box, kPageURL));
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, Concatenate,
    ::testing::Values(
        ConcatenateCase{"TextsWithSeparatorAfterEach",
                        QStringLiteral(","),
                        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                        QStringLiteral("a,b,c,")},
        ConcatenateCase{"TextsWithoutSeparator",
                        {},
                        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                        QStringLiteral("abc")},
        ConcatenateCase{"TwoDimensionalUsesCommas",
                        QStringLiteral(";"),
                        {list({list({QStringLiteral("1"), QStringLiteral("2")}),
                               list({QStringLiteral("3"), QStringLiteral("4")})})},
                        QStringLiteral("1,2\n3,4\n;")},
        ConcatenateCase{"OneDimensionalJoined",
                        QStringLiteral("-"),
                        {list({QStringLiteral("x"), QStringLiteral("y")}), QStringLiteral("z")},
                        QStringLiteral("x-y-z-")},
        ConcatenateCase{"OtherPayloadsAddOnlyTheSeparator",
                        QStringLiteral("|"),
                        {QByteArray("raw"), list({list({list({QStringLiteral("deep")})})}),
                         QStringLiteral("t")},
                        QStringLiteral("||t|")}),
    [](const ::testing::TestParamInfo<ConcatenateCase>& info) {
        return std::string(info.param.name);
    });

TEST(ConcatenateWorker, InputsFromSeveralPagesAreLabelledWithTheTitle)
{
    auto box = makeProcessor(QStringLiteral("Concatenate"));
    box->setValueArray({dataObject(QStringLiteral("a"), QStringLiteral("http://one/")),
                        dataObject(QStringLiteral("b"), QStringLiteral("http://two/"))});

    box->runWorker();

    ASSERT_EQ(box->valueArray().size(), 1);
    EXPECT_EQ(BoxDataObj::fromVariant(box->valueArray().first())->boxSourceURL(),
              QStringLiteral("P"));
}

TEST(ConcatenateWorker, EmptyValueArrayWarnsAndStaysEmpty)
{
    auto box = makeProcessor(QStringLiteral("Concatenate"));
    ConsoleCapture console;

    box->runWorker();

    EXPECT_TRUE(box->valueArray().isEmpty());
    EXPECT_TRUE(console.contains(QStringLiteral(
        "BoxProcessorObject:doSubprocessConcatenate:WARNING:There was nothing in the Value Array "
        "to process.")));
}

// ---- Filter Tag ----

struct TagCase
{
    const char* name;
    int filterType;
    bool tagOnly;
    QString input;
    QVariant expected; // invalid: a data object without payload
};

class FilterTag : public ::testing::TestWithParam<TagCase>
{
protected:
    PrivateDefaults defaults;
};

TEST_P(FilterTag, RemovesOrKeepsTheTag)
{
    const TagCase& c = GetParam();
    auto box = makeProcessor(QStringLiteral("Filter Tag"));
    box->setRemoveTagChosenTagString(QStringLiteral("b"));
    box->setRemoveTagShouldRemoveTagOnly(c.tagOnly);
    box->setFilterTagFilterType(c.filterType);
    box->setValueArray({dataObject(c.input)});

    box->runWorker();

    ASSERT_EQ(box->valueArray().size(), 1);
    EXPECT_TRUE(samePayload(payloads(*box).first(), c.expected));
    EXPECT_TRUE(allProcessorKindFrom(*box, kPageURL));
    EXPECT_FALSE(box->hasError());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FilterTag,
    ::testing::Values(
        TagCase{"RemoveMarkupOnly", 0, true, QStringLiteral("x<b>y</b>z"), QStringLiteral("xyz")},
        TagCase{"RemoveWholeElement", 0, false, QStringLiteral("x<b>y</b>z"), QStringLiteral("xz")},
        TagCase{"KeepWholeElements", 1, false, QStringLiteral("x<b>y</b>z<b>w</b>"),
                QStringLiteral("<b>y</b>\n<b>w</b>")},
        TagCase{"KeepWithoutOccurrenceHasNoPayload", 1, false, QStringLiteral("plain"), QVariant()},
        TagCase{"EmptyTextHasNoPayload", 0, true, QString::fromLatin1(""), QVariant()}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

TEST(FilterTagWorker, OtherPayloadsAreDroppedAndReported)
{
    auto box = makeProcessor(QStringLiteral("Filter Tag"));
    box->setRemoveTagChosenTagString(QStringLiteral("b"));
    box->setValueArray(
        {dataObject(list({QStringLiteral("<b>x</b>")})), dataObject(QByteArray("<b>x</b>"))});
    LogCapture log;

    box->runWorker();

    EXPECT_TRUE(box->valueArray().isEmpty());
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        4,
        QStringLiteral("Processor Object (P):Filter Tag encountered an unhandled class of data "
                       "(NSArray)")}));
    EXPECT_TRUE(log.lines().contains(LogCapture::Line{
        4,
        QStringLiteral("Processor Object (P):Filter Tag encountered an unhandled class of data "
                       "(NSData)")}));
}

// ---- XSLT ----

const QString textOfRoot = QStringLiteral(
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/><xsl:template match=\"/\">[<xsl:value-of select=\"/r\"/>]"
    "</xsl:template></xsl:stylesheet>");

std::shared_ptr<BoxProcessorObject> xsltBox(const QVariant& stylesheet)
{
    auto box = makeProcessor(QStringLiteral("XSLT"));
    QVariantMap settings;
    if (stylesheet.isValid())
        settings.insert(QStringLiteral("xsltSettings"),
                        QVariantMap{{QStringLiteral("XSLT"), stylesheet}});
    box->setBaseSettingsDict(settings);
    return box;
}

TEST(XsltWorker, TransformsEveryTextAndKeepsFailuresAsEmptyDataObjects)
{
    struct Case
    {
        const char* name;
        QVariant stylesheet;
        QString document;
        QVariant expected;
    };
    const Case cases[] = {
        {"Transformed", textOfRoot, QStringLiteral("<r>hello</r>"), QStringLiteral("[hello]")},
        {"DocumentNotXML", textOfRoot, QStringLiteral("not <xml"), QVariant()},
        {"StylesheetBroken", QStringLiteral("<xsl:stylesheet"), QStringLiteral("<r/>"), QVariant()},
        {"NoSettings", QVariant(), QStringLiteral("<r/>"), QVariant()},
    };
    for (const Case& c : cases) {
        auto box = xsltBox(c.stylesheet);
        box->setValueArray({dataObject(c.document), dataObject(c.document)});
        LogCapture log;
        ConsoleCapture console;

        box->runWorker();

        ASSERT_EQ(box->valueArray().size(), 2) << c.name;
        for (const QVariant& payload : payloads(*box))
            EXPECT_TRUE(samePayload(payload, c.expected)) << c.name;
        EXPECT_TRUE(allProcessorKindFrom(*box, kPageURL)) << c.name;
        EXPECT_FALSE(box->hasError()) << c.name;
    }
}

TEST(XsltWorker, ExternalEntitiesOfThePageAreNotRead)
{
    TempDir dir;
    const QString secretPath =
        dir.writeFile(QStringLiteral("secret.txt"), QByteArray("top secret"));
    auto box = xsltBox(textOfRoot);
    const QString page =
        QStringLiteral("<!DOCTYPE r [<!ENTITY x SYSTEM \"file://%1\">]><r>&x;</r>").arg(secretPath);
    box->setValueArray({dataObject(page)});
    LogCapture log;
    ConsoleCapture console;

    box->runWorker();

    ASSERT_EQ(box->valueArray().size(), 1);
    EXPECT_FALSE(payloads(*box).first().toString().contains(QStringLiteral("top secret")));
}

TEST(XsltWorker, OtherPayloadsAreDroppedAndEmptyInputPasses)
{
    auto box = xsltBox(textOfRoot);
    ConsoleCapture console;
    box->runWorker();
    EXPECT_TRUE(box->valueArray().isEmpty());

    box->setValueArray(
        {dataObject(QByteArray("<r/>")), dataObject(list({QStringLiteral("<r/>")}))});
    box->runWorker();

    EXPECT_TRUE(box->valueArray().isEmpty());
    EXPECT_TRUE(console.contains(QStringLiteral(
        "BoxProcessorObject:doSubprocessXSLT:ERROR:unhandled box data class:NSData")));
    EXPECT_TRUE(console.contains(QStringLiteral(
        "BoxProcessorObject:doSubprocessXSLT:ERROR:unhandled box data class:NSArray")));
}

} // namespace
