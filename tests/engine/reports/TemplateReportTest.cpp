#include <gtest/gtest.h>

#include <QDateTime>

#include "engine/results/ResultsMan.h"
#include "tests/engine/reports/ReportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/CutBodies.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

using namespace reporttest;

namespace {

QString tag(const QString& name)
{
    return "<!--#quillmere name=\"" + name + "\"-->";
}

// A report box with its inputs connected; deliveries go in through addResultFrom.
struct TemplateFixture
{
    PrivateDefaults defaults;
    std::shared_ptr<BoxReportObject> report = reportBox(WCKReportObjTypeKeyTemplate, "Weekly");
    QList<BoxPtr> inputs;

    explicit TemplateFixture(const QStringList& titles, int type = 1)
    {
        defaults.defaults().setObjectForKey(QStringLiteral("|"), QUILPrefKeyDefaultDelimiter);
        report->setBoxReportTemplateType(type);
        for (const QString& title : titles) {
            inputs << inputBox(title);
            connect(inputs.last(), report);
        }
    }
    void deliver(const QString& input, const QVariantList& objects)
    {
        report->addResultFrom(QVariant(objects), input);
    }
    QString custom(const QString& text)
    {
        report->setBoxReportTemplate(text);
        return report->doGenerateReport();
    }
};

class FixedClock
{
public:
    explicit FixedClock(const QDateTime& t)
    {
        BoxReportObject::setClock([t] { return t; });
    }
    ~FixedClock() { BoxReportObject::setClock({}); }
};

TEST(TemplateDefaults, NamesInOrder)
{
    EXPECT_EQ(BoxReportObject::QUILDefaultTemplateTags(),
              QStringList({"VERSION", "OBJECT_TITLE", "DATE", "TIME", "TIMESTAMP"}));
}

TEST(TemplateDefaults, DefaultTagsTakeTheClockTitleAndVersion)
{
    struct ClockCase
    {
        QDateTime at;
        QString date, time, stamp;
    };
    const QList<ClockCase> cases = {
        {QDateTime(QDate(2026, 3, 4), QTime(0, 5, 9)), "03/04/26", "12:05 AM", "20260304000509"},
        {QDateTime(QDate(2009, 12, 31), QTime(13, 7, 0)), "12/31/09", "01:07 PM", "20091231130700"},
        {QDateTime(QDate(2030, 7, 1), QTime(12, 0, 0)), "07/01/30", "12:00 PM", "20300701120000"},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.stamp.toStdString());
        FixedClock clock(c.at);
        TemplateFixture f({"In"});
        f.deliver("In", {textObject("x", "u")});
        const QString filled =
            f.custom("__VERSION__;__OBJECT_TITLE__;__DATE__;__TIME__;__TIMESTAMP__");
        EXPECT_EQ(filled,
                  StringTable::localizedString("QUILUserAgent") + ";Weekly;" + c.date + ";" + c.time
                      + ";" + c.stamp);
    }
}

TEST(CustomTemplate, MarkerCaseDecidesBetweenDefaultAndInputTag)
{
    FixedClock clock(QDateTime(QDate(2026, 1, 2), QTime(9, 30)));
    TemplateFixture f({"date"});
    f.deliver("date", {textObject("D-input", "u")});
    EXPECT_EQ(f.custom("[__DATE__][__date__]"), "[01/02/26][D-input]");
}

TEST(CustomTemplate, RepeatedMarkersAreFilledEverywhere)
{
    FixedClock clock(QDateTime(QDate(2026, 1, 2), QTime(9, 30)));
    const QList<QPair<QString, QString>> cases = {
        {"[__DATE__][__DATE__]", "[01/02/26][01/02/26]"},
        {"__OBJECT_TITLE__ __In__ __OBJECT_TITLE__ __In__", "Weekly v Weekly v"},
        {"__SOURCE__/__TIME__/__SOURCE__/__TIME__", "U/09:30 AM/U/09:30 AM"},
        {"[__DATE__][__date__][__DATE__]", "[01/02/26][d][01/02/26]"},
    };
    for (const auto& [custom, expected] : cases) {
        SCOPED_TRACE(custom.toStdString());
        TemplateFixture f({"In", "date"});
        f.deliver("In", {textObject("v", "U")});
        f.deliver("date", {textObject("d", "U")});
        EXPECT_EQ(f.custom(custom), expected);
    }
}

TEST(CustomTemplate, RowsPerSourceAndElement)
{
    struct RowCase
    {
        const char* name;
        QList<QPair<QString, QVariantList>> deliveries;
        QString expected;
    };
    const QString paragraph = "<p>__Links__ from __SOURCE__</p>";
    const QList<RowCase> cases = {
        {"one list from one source",
         {{"Links", {dataObject(listOf({"a", "b", "c"}), "U")}}},
         "<p>a from U</p><p>b from U</p><p>c from U</p>"},
        {"one text from each of two sources",
         {{"Links", {textObject("t1", "U1"), textObject("t2", "U2")}}},
         "<p>t1 from U1</p><p>t2 from U2</p>"},
        // A source the input never delivered keeps the tag in that section.
        {"nothing from this input",
         {{"Other", {textObject("o", "U")}}},
         "<p>" + tag("Links") + " from U</p>"},
        {"nothing delivered at all", {}, ""},
        {"a source with a password",
         {{"Links", {textObject("t", "ftp://bob:pw@h/f")}}},
         "<p>t from ftp://bob@h/f</p>"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateFixture f({"Links"});
        for (const auto& d : c.deliveries)
            f.deliver(d.first, d.second);
        EXPECT_EQ(f.custom(paragraph), c.expected);
    }
}

TEST(CustomTemplate, ListsOfDifferentLengthsAreJoinedWithTheDefaultDelimiter)
{
    LogCapture log;
    TemplateFixture f({"A", "B"});
    f.deliver("A", {dataObject(listOf({"a1", "a2", "a3"}), "U")});
    f.deliver("B", {dataObject(listOf({"b1", "b2"}), "U")});
    EXPECT_EQ(f.custom("(__A__/__B__)"), "(a1|a2|a3/b1|b2)");
    int warnings = 0;
    for (const LogCapture::Line& line : log.prioritisedLines())
        warnings += line.priority == 4 && line.text.contains("Your Inputs have different numbers");
    EXPECT_EQ(warnings, 2);
    EXPECT_TRUE(log.contains("(A has 3)"));
    EXPECT_TRUE(log.contains("(B has 2)"));
}

TEST(CustomTemplate, RowsOfListsRepeatPerColumn)
{
    LogCapture log;
    TemplateFixture f({"A", "B"});
    const QVariantList rowsA = {listOf({"a1", "a2"}), listOf({"c1"}), QVariantList()};
    const QVariantList rowsB = {listOf({"x1", "x2"}), listOf({"z1", "z2"}), listOf({"e"})};
    f.deliver("A", {dataObject(rowsA, "U")});
    f.deliver("B", {dataObject(rowsB, "U")});
    // Row 0: two columns. Row 1: A has one cell, B two, so A's second column is out of
    // range and its tag stays. Row 2: each column starts from a fresh copy, so A's empty
    // row has nothing to give and its tag stays there too.
    EXPECT_EQ(f.custom("[__A__:__B__]"),
              "[a1:x1][a2:x2][c1:z1][" + tag("A") + ":z2][" + tag("A") + ":e]");
    EXPECT_TRUE(log.contains("Report Object (Weekly):Warning:Replacement Index Out of Range!:Input "
                             "\"A\" element 2, asked for 2 of 1, no replacement made."));
}

TEST(CustomTemplate, TextIsNeverAFormatAndControlEscapesBecomeCharacters)
{
    TemplateFixture f({"In"});
    f.deliver("In", {textObject("%@ %d", "U")});
    EXPECT_EQ(f.custom("100%% %@ %d %s\\t__In__\\n"), "100%% %@ %d %s\t%@ %d\n");
}

TEST(CustomTemplate, TagWithSpacesIsNotRecognised)
{
    TemplateFixture f({"In"});
    f.deliver("In", {textObject("v", "U")});
    const QString spaced = "<!-- #quillmere name=\"In\"-->";
    EXPECT_EQ(f.custom(spaced + tag("in")), spaced + "v");
}

struct UrlTemplateFixture : TemplateFixture
{
    HttpTestServer server;
    UrlTemplateFixture() : TemplateFixture({"Feed", "Quiet"}, 0) { }
};

TEST(UrlTemplate, FilledOnceFromTheLoopbackServerAndFromAFile)
{
    const QByteArray page = "<html>" + tag("Feed").toUtf8() + "|" + tag("quiet").toUtf8() + "|"
        + tag("Unknown").toUtf8() + "|" + tag("SOURCE").toUtf8() + "|"
        + tag("__object_title__").toUtf8() + "</html>"; // default tags ignore case
    const QString expected =
        "<html>onetwo||" + tag("Unknown") + "|" + tag("SOURCE") + "|Weekly</html>";

    UrlTemplateFixture f;
    ASSERT_TRUE(f.server.start());
    f.server.addRoute("/template.html", HttpResponse::text(200, page));
    f.deliver("Feed", {textObject("one", "U1")});
    f.deliver("Feed", {textObject("two", "U2")});
    EXPECT_EQ(f.custom(f.server.url("/template.html")), expected);
    EXPECT_FALSE(f.report->hasError());

    TempDir dir;
    const QString path = dir.writeFile("template.html", page);
    EXPECT_EQ(f.custom(path), expected);

    // A template beyond ASCII is read as any page is: UTF-8 when it is valid UTF-8, else
    // the 8-bit default.
    const QString cafe = QStringLiteral("<p>caf\u00e9 ") + tag("Feed") + "</p>";
    for (const QByteArray& bytes : {cafe.toUtf8(), cafe.toLatin1()}) {
        EXPECT_EQ(f.custom(dir.writeFile("cafe.html", bytes)),
                  QStringLiteral("<p>caf\u00e9 onetwo</p>"));
        EXPECT_FALSE(f.report->hasError());
    }
}

TEST(UrlTemplate, InputPayloadsBecomeText)
{
    UrlTemplateFixture f;
    TempDir dir;
    const QString path = dir.writeFile("t.html", tag("Feed").toUtf8());
    ConsoleCapture console;
    f.deliver("Feed",
              {dataObject(QByteArray("caf\xc3\xa9"), "U"), dataObject(listOf({"r"}), "U"),
               dataObject(QByteArray("\xff\xfe"), "U")});
    EXPECT_EQ(f.custom(path), QString::fromUtf8("café") + "<table><tr><td>r</td></tr></table>");
    EXPECT_TRUE(console.contains("Unable to convert Raw Data into UTF8 String"));
}

TEST(UrlTemplate, FailuresLogAndLeaveTheReportEmpty)
{
    UrlTemplateFixture f;
    ASSERT_TRUE(f.server.start());
    f.server.addRoute("/empty", HttpResponse::text(200, ""));
    TempDir dir;
    f.deliver("Feed", {textObject("one", "U")});

    struct FailCase
    {
        const char* name;
        QString templateText;
        QString logged;
        bool setsError;
    };
    QList<FailCase> cases = {
        // Without a scheme and naming no file, a template "URL" is refused.
        {"plain text", "my template %@ %d", "LogErrorReportTemplateURLInvalid", false},
        {"missing file", dir.filePath("absent.html"), "LogErrorReportTemplateURLInvalid", false},
        {"empty body", f.server.url("/empty"), "LogErrorReportTemplateLoadFail", true},
    };
    // The front of a body that broke off is not the template.
    for (const QByteArray& path : addCutBodyRoutes(f.server, "/cut", "<p>%@</p>"))
        cases.append({"cut body", f.server.url(QString::fromLatin1(path)),
                      "LogErrorReportTemplateLoadFail", true});
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        f.report->setHasError(false);
        EXPECT_EQ(f.custom(c.templateText), "");
        EXPECT_EQ(f.report->hasError(), c.setsError);
        ASSERT_FALSE(log.prioritisedLines().isEmpty());
        const LogCapture::Line line = log.prioritisedLines().first();
        EXPECT_EQ(line.priority, 5);
        EXPECT_EQ(line.text, StringTable::localizedString(c.logged).replace("%@", c.templateText));
    }
}

} // namespace
