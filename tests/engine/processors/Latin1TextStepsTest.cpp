#include "engine/processors/BoxProcessorObject.h"

#include <gtest/gtest.h>

#include "engine/processors/BoxProcessorTypeKeys.h"
#include "tests/engine/processors/WorkerTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"

using namespace WorkerTestSupport;

namespace {

struct Outcome
{
    QVariantList payloads;
    QStringList log;
    QStringList console;
};

// The worker's payloads and lines for one data object holding the page, as a text or as the
// Latin-1 bytes that spell it.
Outcome outcomeOf(const QString& subtype, const Setup& setup, const QByteArray& page, bool latin1)
{
    auto box = makeProcessor(subtype);
    setup(*box);
    auto input = BoxDataObj::initWithDataOfTypeFromSourceURL(QVariant(), 1, kPageURL);
    if (latin1)
        input->setLatin1TextPayload(page);
    else
        input->setBoxDataObject(QString::fromLatin1(page));
    box->setValueArray({BoxDataObj::toVariant(input)});
    const LogCapture log;
    const ConsoleCapture console;
    box->runWorker();
    return {payloads(*box), log.texts(), console.lines()};
}

Setup strip(bool trim, bool tags, bool returns = false, bool tabs = false, bool blankLines = false)
{
    return [=](BoxProcessorObject& b) {
        b.setStripTrim(trim);
        b.setStripTags(tags);
        b.setStripReturns(returns);
        b.setStripTabs(tabs);
        b.setStripBlankLines(blankLines);
    };
}
Setup findReplace(const QString& find, const QString& replace, bool regex = false)
{
    return [=](BoxProcessorObject& b) {
        b.setFindString(find);
        b.setReplaceString(replace);
        b.setFindReplaceShouldUseRegex(regex);
    };
}
Setup regex(const QString& pattern, bool ignoreCase = true)
{
    return [=](BoxProcessorObject& b) {
        b.setRegexString(pattern);
        b.setRegexExtended(true);
        b.setRegexIgnoreCase(ignoreCase);
    };
}

Setup xpath(const QString& expression, int method, bool html)
{
    return [=](BoxProcessorObject& b) {
        b.setXpathCommandString(expression);
        b.setXpathCommandStringMethod(method);
        b.setXpathTidyHTML(html);
    };
}

class Latin1TextSteps : public ::testing::TestWithParam<PageCase>
{ };

// Characters outside ASCII that the text steps might read otherwise than their bytes: a
// no-break space and a next-line that trimming keeps, a form feed, letters that fold.
const QByteArray kPage = "\x0c \t<p class=\"x\">caf\xe9 &amp; <b>CR\xc8ME</b></p>\r\n\t<br/>\xa0"
                         "tide &AMP; fog\x85 \n";

const PageCase kCases[] = {
    {"strip tags", WCKProcessorTypeKeyStrip, strip(false, true), kPage},
    {"trim and strip tags", WCKProcessorTypeKeyStrip, strip(true, true), kPage},
    {"trim only", WCKProcessorTypeKeyStrip, strip(true, false), kPage},
    {"returns, tabs and tags", WCKProcessorTypeKeyStrip, strip(true, true, true, true), kPage},
    {"a closing bracket alone", WCKProcessorTypeKeyStrip, strip(true, true), " a > b "},
    {"nothing but a tag", WCKProcessorTypeKeyStrip, strip(true, true), " <p> "},
    {"nothing but white space", WCKProcessorTypeKeyStrip, strip(true, true), " \t\r\n "},
    {"blank lines, on the text", WCKProcessorTypeKeyStrip, strip(true, true, false, false, true),
     kPage},
    {"a shorter replacement, ignoring case", WCKProcessorTypeKeyFindReplace,
     findReplace("&amp;", "&"), kPage},
    {"a longer replacement in Latin-1", WCKProcessorTypeKeyFindReplace,
     findReplace("e", QString::fromLatin1("\xe9\xe9")), kPage},
    {"a deletion", WCKProcessorTypeKeyFindReplace, findReplace("<b>", ""), kPage},
    {"runs of the find text", WCKProcessorTypeKeyFindReplace, findReplace("aa", "b"), "aaaaa"},
    {"no find text", WCKProcessorTypeKeyFindReplace, findReplace("", "x"), kPage},
    {"no match", WCKProcessorTypeKeyFindReplace, findReplace("absent", "x"), kPage},
    {"a find text in Latin-1, on the text", WCKProcessorTypeKeyFindReplace,
     findReplace(QString::fromLatin1("\xc8"), "E"), kPage},
    {"a replacement outside Latin-1, on the text", WCKProcessorTypeKeyFindReplace,
     findReplace("fog", QStringLiteral("\u20ac")), kPage},
    {"a pattern, on the text", WCKProcessorTypeKeyFindReplace, findReplace("t[a-z]+", "T", true),
     kPage},
    {"matches ignoring case", WCKProcessorTypeKeyRegex, regex("[a-z]+ & [a-z]+"),
     "tide & Fog, CR\xc8ME & caf\xe9 reef &amp; x"},
    {"matches of Latin-1 letters", WCKProcessorTypeKeyRegex, regex("[^ <>]*\xe9[^ <>]*", false),
     kPage},
    {"one match", WCKProcessorTypeKeyRegex, regex("tide"), kPage},
    {"no match at all", WCKProcessorTypeKeyRegex, regex("absent"), kPage},
    {"a pattern that does not compile", WCKProcessorTypeKeyRegex, regex("(unclosed"), kPage},
    {"xpath on tidied ASCII", QUILProcessorTypeKeyXpath, xpath("//b", 1, true),
     "<p>harbour <b>tide</b> &amp;<b>fog</b></p> <td>after"},
    {"xpath on tidied Latin-1", QUILProcessorTypeKeyXpath, xpath("//b", 0, true), kPage},
    {"xpath on ASCII that is not XML", QUILProcessorTypeKeyXpath, xpath("//b", 1, false),
     "<a><b>x</a>"},
    {"xpath with no expression", QUILProcessorTypeKeyXpath, xpath("", 1, true), "<b>x</b>"},
};

} // namespace

// A text held as the Latin-1 bytes that spell it goes through these steps as those bytes;
// what they hand on and post must be what they give for the text itself.
TEST_P(Latin1TextSteps, BytesGiveWhatTheirTextGives)
{
    const PageCase& c = GetParam();
    const Outcome fromText = outcomeOf(c.subtype, c.setup, c.page, false);
    const Outcome fromBytes = outcomeOf(c.subtype, c.setup, c.page, true);
    ASSERT_EQ(fromBytes.payloads.size(), fromText.payloads.size());
    for (qsizetype i = 0; i < fromText.payloads.size(); ++i)
        EXPECT_TRUE(samePayload(fromBytes.payloads.at(i), fromText.payloads.at(i)));
    EXPECT_EQ(fromBytes.log, fromText.log);
    EXPECT_EQ(fromBytes.console, fromText.console);
}

INSTANTIATE_TEST_SUITE_P(Cases, Latin1TextSteps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return testNameOf(info.param.name);
                         });
