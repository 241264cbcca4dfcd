// The start-up hints tell the user what the program does: each test here does what one hint
// says, through the real paths (a command-line run of a document file, the canvas's
// connection rules, the statistics of the preferences), and reads the hint's own text.
#include "app/desktop/windows/HintMan.h"
#include "app/desktop/windows/LogWindowController.h"
#include "app/desktop/windows/PreferenceController.h"
#include "app/launch/CommandLineRun.h"
#include "document/DocumentFile.h"
#include "document/canvas/ConnectionRules.h"
#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "examples/generator/SampleDocument.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/logging/LogMessageSender.h"

#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

QString hint(const char* key)
{
    const QString text = StringTable::localizedString(QString::fromLatin1(key));
    EXPECT_TRUE(HintMan::hintKeys().contains(QString::fromLatin1(key))) << key;
    EXPECT_NE(text, QString::fromLatin1(key)) << "no text for " << key;
    return text;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder to run documents in: the boxes' relative paths resolve inside it.
class HintRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    // Runs the boxes as `Quillmere -f DOC -r` does; the exit status.
    int run(const BoxList& boxes)
    {
        const QString path =
            m_dir.writeFile(QStringLiteral("hint.quill"), DocumentFile::dataOfBoxes(boxes));
        QStringList printed;
        return CommandLineRun::execute({"Quillmere", "-f", path, "-r"},
                                       [&printed](const QString& line) { printed << line; })
            .value_or(-1);
    }

    PrivateDefaults m_defaults;
    TempDir m_dir;
    QString m_previous;
};

// "Connect processors titled title and description to a combined Files export with the
// extension .rdf": a folder of local pages becomes a feed that a feed reader takes, one item
// per page. The connections are the ones the canvas allows.
TEST_F(HintRun, PagesThroughTitleAndDescriptionBecomeAnRssFeed)
{
    const QString text = hint("Hint-EasyRDFGeneration");
    for (const char* named : {"title", "description", "Files export", ".rdf", "RSS feed"})
        EXPECT_TRUE(text.contains(QLatin1String(named))) << named;
    EXPECT_TRUE(hint("Hint-LocalCache").contains(QStringLiteral("local files")));

    const QStringList names{"Gull Point", "Red Cliff"};
    for (const QString& name : names)
        m_dir.writeFile(QStringLiteral("pages/") + name + QStringLiteral(".html"),
                        ("<html><head><title>" + name + "</title></head><body><p>About " + name
                         + ".</p></body></html>")
                            .toUtf8());
    auto pages = SampleDocument::directorySource(QStringLiteral("Pages"), QStringLiteral("pages"),
                                                 QStringLiteral("html"), {0, 0});
    auto title = SampleDocument::textBetween(QStringLiteral("title"), QStringLiteral("<title>"),
                                             QStringLiteral("</title>"), {100, 0});
    auto description = SampleDocument::textBetween(
        QStringLiteral("description"), QStringLiteral("<p>"), QStringLiteral("</p>"), {100, 100});
    auto feed =
        SampleDocument::fileExport(QStringLiteral("Feed"), QStringLiteral("out"),
                                   QStringLiteral("pages"), QStringLiteral(".rdf"), true, {200, 0});
    for (const auto& [from, to] : {std::pair<BoxPtr, BoxPtr>{pages, title},
                                   {pages, description},
                                   {title, feed},
                                   {description, feed}}) {
        EXPECT_TRUE(ConnectionRules::refusalForConnecting(*from, *to).isNull());
        SampleDocument::connect(from, to);
    }
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    ASSERT_EQ(run({pages, title, description, feed}), CommandLineRun::Completed);

    QXmlStreamReader reader(readAll(m_dir.filePath(QStringLiteral("out/pages.rdf"))));
    QStringList titles;
    QStringList descriptions;
    QString rssVersion;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("rss"))
            rssVersion = reader.attributes().value(QStringLiteral("version")).toString();
        else if (reader.name() == QLatin1String("item"))
            titles << QString();
        else if (reader.name() == QLatin1String("title") && !titles.isEmpty())
            titles.last() = reader.readElementText();
        else if (reader.name() == QLatin1String("description") && !titles.isEmpty())
            descriptions << reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(rssVersion, QStringLiteral("2.0"));
    titles.sort();
    EXPECT_EQ(titles, names);
    descriptions.sort();
    EXPECT_EQ(descriptions, QStringList({"About Gull Point.", "About Red Cliff."}));
}

// "A negative excerpt start or end counts back from the end of the text."
TEST_F(HintRun, ANegativeExcerptStartCountsFromTheEnd)
{
    const QString text = hint("Hint-ExcerptNegative");
    EXPECT_TRUE(text.contains(QStringLiteral("negative excerpt start")));
    m_dir.writeFile(QStringLiteral("pages/alphabet.txt"), QByteArray("abcdefghijklmnopqrstuvwxyz"));
    auto page = SampleDocument::directorySource(QStringLiteral("Page"), QStringLiteral("pages"),
                                                QStringLiteral("txt"), {0, 0});
    auto excerpt = BoxProcessorObject::create();
    excerpt->setType(WCKObjTypeKeyProcessor);
    excerpt->setSubtype(WCKProcessorTypeKeyExcerpt);
    excerpt->setTitle(QStringLiteral("Tail"));
    excerpt->setIsEnabled(true);
    excerpt->setExcerptType(0);
    excerpt->setExcerptStart(-5);
    excerpt->setExcerptEnd(-1);
    auto out =
        SampleDocument::fileExport(QStringLiteral("Out"), QStringLiteral("out"),
                                   QStringLiteral("tail"), QStringLiteral(".txt"), true, {200, 0});
    SampleDocument::connect(page, excerpt);
    SampleDocument::connect(excerpt, out);
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    ASSERT_EQ(run({page, excerpt, out}), CommandLineRun::Completed);
    const QByteArray tail = readAll(m_dir.filePath(QStringLiteral("out/tail.txt"))).trimmed();
    EXPECT_FALSE(tail.isEmpty());
    EXPECT_TRUE(QByteArray("vwxyz").contains(tail)) << tail.toStdString();
}

// "A REGEX processor pulls every match of its pattern out of a text" and "An XPath processor
// with Tidy as HTML ticked can query web pages that are no well-formed XML": each through a
// run from a local page to a file.
TEST_F(HintRun, RegexAndTidiedXPathPullTheirPiecesOutOfAPage)
{
    EXPECT_TRUE(hint("Hint-EmailsFromEmails").contains(QStringLiteral("REGEX processor")));
    EXPECT_TRUE(hint("Hint-XpathTidy").contains(QStringLiteral("Tidy as HTML")));
    m_dir.writeFile(
        QStringLiteral("pages/contacts.html"),
        QByteArray("<html><body><p>Write to amy@example.org<p>or to bob@example.net</body>"));
    auto regex = BoxProcessorObject::create();
    regex->setSubtype(WCKProcessorTypeKeyRegex);
    regex->setRegexString(QStringLiteral("[a-z]+@[a-z]+\\.[a-z]+"));
    regex->setRegexExtended(true);
    auto xpath = BoxProcessorObject::create();
    xpath->setSubtype(QUILProcessorTypeKeyXpath);
    xpath->setXpathCommandString(QStringLiteral("//p"));
    xpath->setXpathTidyHTML(true);
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    for (const auto& [name, box] :
         {std::pair<QString, std::shared_ptr<BoxProcessorObject>>{QStringLiteral("regex"), regex},
          {QStringLiteral("xpath"), xpath}}) {
        SCOPED_TRACE(name.toStdString());
        box->setType(WCKObjTypeKeyProcessor);
        box->setTitle(name);
        box->setIsEnabled(true);
        auto page = SampleDocument::directorySource(QStringLiteral("Page"), QStringLiteral("pages"),
                                                    QStringLiteral("html"), {0, 0});
        auto out = SampleDocument::fileExport(QStringLiteral("Out"), QStringLiteral("out"), name,
                                              QStringLiteral(".txt"), true, {200, 0});
        SampleDocument::connect(page, box);
        SampleDocument::connect(box, out);
        EXPECT_EQ(run({page, box, out}), CommandLineRun::Completed);
        const QByteArray written = readAll(m_dir.filePath(QStringLiteral("out/") + name + ".txt"));
        EXPECT_TRUE(written.contains("amy@example.org")) << written.toStdString();
        EXPECT_TRUE(written.contains("bob@example.net")) << written.toStdString();
        if (box == regex) {
            EXPECT_FALSE(written.contains("Write to")) << written.toStdString();
        }
    }
}

// "An export box writes only when data reaches it, so an empty source leaves old files
// alone."
TEST_F(HintRun, AnExportThatGetsNoDataLeavesTheOldFileAlone)
{
    EXPECT_TRUE(hint("Hint-ConditionalOutput").contains(QStringLiteral("leaves old files alone")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("empty")));
    const QString old =
        m_dir.writeFile(QStringLiteral("out/kept.txt"), QByteArray("from an earlier run\n"));
    auto nothing = SampleDocument::directorySource(
        QStringLiteral("Nothing"), QStringLiteral("empty"), QStringLiteral("txt"), {0, 0});
    auto out =
        SampleDocument::fileExport(QStringLiteral("Out"), QStringLiteral("out"),
                                   QStringLiteral("kept"), QStringLiteral(".txt"), true, {200, 0});
    SampleDocument::connect(nothing, out);
    run({nothing, out});
    EXPECT_EQ(readAll(old), "from an earlier run\n");
}

// "Hold Ctrl and drag from one box to another to connect them": the rules the drag obeys
// connect a source to a processor and a processor to an export.
TEST(StartupHints, CtrlDragConnectsBoxesTheRulesAllow)
{
    PrivateDefaults defaults;
    EXPECT_TRUE(hint("Hint-NewFeaturesOneFour").contains(QStringLiteral("Ctrl")));
    auto source = SampleDocument::directorySource(QStringLiteral("S"), QStringLiteral("pages"),
                                                  QStringLiteral("html"), {0, 0});
    auto strip = SampleDocument::stripTags(QStringLiteral("P"), {100, 0});
    auto out =
        SampleDocument::fileExport(QStringLiteral("E"), QStringLiteral("out"), QStringLiteral("x"),
                                   QStringLiteral(".txt"), true, {200, 0});
    EXPECT_TRUE(ConnectionRules::refusalForConnecting(*source, *strip).isNull());
    EXPECT_TRUE(ConnectionRules::refusalForConnecting(*strip, *out).isNull());
}

// "Search sources count their queries; the statistics in the preferences show how many you
// ran in all": the counter is a lifetime one, not one a day.
TEST(StartupHints, TheStatisticsShowTheLifetimeCountOfSearchQueries)
{
    PrivateDefaults defaults;
    const QString text = hint("Hint-GoogleAPIUpdate");
    EXPECT_FALSE(text.contains(QStringLiteral("a day")));
    EXPECT_TRUE(text.contains(QStringLiteral("in all")));
    defaults.defaults().setIntegerForKey(41, WKLPrefKeyGoogleQueriesLifetimeCount);
    EXPECT_TRUE(PreferenceController::formatAppInfo().contains(
        StringTable::localizedString(QStringLiteral("Number of Google Queries"))
        + QStringLiteral(": 41\n")));
}

// The log hints, with the real windows: "Switch on logging to a file in the preferences",
// "Set the log level to Verbose to see every step" and "The log window's Clear button empties
// the window; the log file keeps every line."
TEST(StartupHints, TheLogWindowAndTheLogFileDoWhatTheirHintsSay)
{
    PrivateDefaults defaults;
    TempDir folder;
    defaults.defaults().setObjectForKey(folder.path() + QStringLiteral("/"),
                                        QUILPrefKeyLogFilePath);
    EXPECT_TRUE(hint("Hint-NewFeaturesOneSevenFour").contains(QStringLiteral("preferences")));
    EXPECT_TRUE(hint("Hint-FeedbackMenu").contains(QStringLiteral("Verbose")));
    EXPECT_TRUE(hint("Hint-ClearLogWindow").contains(QStringLiteral("Clear button")));

    PreferenceController prefs;
    prefs.showWindow();
    auto* toFile = prefs.window()->findChild<QCheckBox*>("prefsShouldLogToFileCheckbox");
    ASSERT_TRUE(toFile);
    if (!toFile->isChecked())
        toFile->click();
    LogWindowController log;
    log.showWindow();
    auto* level = log.window()->findChild<QComboBox*>("logLevelPopUpButton");
    auto* view = log.window()->findChild<QPlainTextEdit*>("logTextView");
    ASSERT_TRUE(level && view);
    level->setCurrentIndex(level->findText(QStringLiteral("Verbose")));
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("a verbose step"), 1);
    LogMessageSender::sendLogMessageWithPriority(QStringLiteral("an info step"), 2);
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("VERBOSE: a verbose step")));

    QPushButton* clear = nullptr;
    for (QPushButton* button : log.window()->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Clear"))
            clear = button;
    ASSERT_TRUE(clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(view->toPlainText().isEmpty());
    const QByteArray file = readAll(folder.filePath(QStringLiteral("Quillmere.log")));
    EXPECT_TRUE(file.contains("VERBOSE: a verbose step")) << file.toStdString();
    EXPECT_TRUE(file.contains("INFO: an info step")) << file.toStdString();
}

} // namespace
