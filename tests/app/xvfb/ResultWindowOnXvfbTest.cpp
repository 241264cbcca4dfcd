#include "tests/app/xvfb/CanvasInk.h"
#include "tests/app/xvfb/XvfbSession.h"

#include "document/DocumentFile.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/data/BoxDataObj.h"

#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The boxes of the shipped sample, or none when it cannot be read.
std::optional<BoxList> sampleBoxes()
{
    QFile in(kSample);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DocumentFile::boxesFromData(in.readAll());
}

bool writeBoxes(const QString& path, const BoxList& boxes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(DocumentFile::dataOfBoxes(boxes)) > 0;
}

// The sample with one kept run in its results box: a table of visitor figures, as a run of
// the sample delivers it.
bool writeSampleWithKeptRun(const QString& path)
{
    std::optional<BoxList> boxes = sampleBoxes();
    if (!boxes)
        return false;
    for (const BoxPtr& box : *boxes) {
        auto results = std::dynamic_pointer_cast<BoxResultObject>(box);
        if (!results)
            continue;
        QVariantList table;
        for (int row = 0; row < 40; ++row)
            table << QVariant(QVariantList{QStringLiteral("Quayside %1").arg(row),
                                           QString::number(1200 + row), QStringLiteral("May")});
        auto run = std::make_shared<WickleResultObject>();
        run->setTitle(QStringLiteral("Process Results"));
        run->setDatestamp(QDateTime::currentDateTime());
        auto entry = std::make_shared<WickleResultObject>();
        entry->setType(QStringLiteral("Array"));
        entry->setDataArray({BoxDataObj::toVariant(BoxDataObj::initWithDataOfTypeFromSourceURL(
            QVariant(table), BoxDataObj::KindProcessor,
            QStringLiteral("file:///pages/red-cliff.html")))});
        run->dataArray() << QVariant::fromValue(entry);
        results->results()->append(run);
        return writeBoxes(path, *boxes);
    }
    return false;
}

// The sample as it ships, but reading its pages from the source tree and writing its files
// into `outFolder`, so that a run from its window works from any folder.
bool writeRunnableSample(const QString& path, const QString& outFolder)
{
    std::optional<BoxList> boxes = sampleBoxes();
    if (!boxes)
        return false;
    for (const BoxPtr& box : *boxes) {
        if (auto source = std::dynamic_pointer_cast<BoxSourceObject>(box))
            source->setDirlistPathStr(QStringLiteral(QUILL_SOURCE_DIR "/")
                                      + source->dirlistPathStr());
        if (auto exporter = std::dynamic_pointer_cast<BoxExportObject>(box))
            exporter->setExportPathStr(outFolder);
    }
    return writeBoxes(path, *boxes);
}

class ResultWindowOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isRunning())
            GTEST_SKIP() << "no X server: " << m_x.error().toStdString();
        QDir().mkpath(kShots);
        DocumentFile::registerBoxClasses();
        m_document = m_home.filePath(QStringLiteral("documents/kept.quill"));
        QDir().mkpath(m_home.filePath(QStringLiteral("documents")));
        ASSERT_TRUE(writeSampleWithKeptRun(m_document));
        XvfbSession::askForNoLogWindow(m_home.path());
    }
    void TearDown() override { XvfbSession::stopProgram(m_app); }
    bool start(const QStringList& arguments)
    {
        return m_x.launchProgram(m_app, arguments, m_home.path());
    }

    XvfbSession m_x;
    TempDir m_home;
    QString m_document;
    QProcess m_app;
};

// The share of ink in the middle of a result window, where its table is.
double middleInk(const QImage& shot)
{
    return CanvasInk::inkIn(shot, QRect(20, 60, shot.width() - 40, shot.height() - 120));
}

TEST_F(ResultWindowOnXvfb, SearchingTheSampleOpensTheKeptTableInAResultWindow)
{
    // Only the kept run holds the term: the results box answers with a window on its table.
    ASSERT_TRUE(start({QStringLiteral("--search"), QStringLiteral("quayside 7"), m_document}));
    ASSERT_EQ(m_x.waitForWindows(QStringLiteral("QUIL DOC"), 60000).size(), 1)
        << "no document window";
    const QStringList windows = m_x.waitForWindows(QStringLiteral("^Table Result$"), 60000);
    ASSERT_EQ(windows.size(), 1) << "no result window";
    const QString window = windows.first();
    m_x.run(QStringLiteral("xdotool"), {"windowmove", window, "0", "0"});
    m_x.run(QStringLiteral("xdotool"), {"windowsize", window, "640", "480"});
    // The table fills the middle of the window with its cells' text and grid.
    const QImage shot = m_x.screenshotWhen(
        window, kShots + QStringLiteral("/result-window-table.png"), [](const QImage& shot) {
            return shot.width() >= 600 && shot.height() >= 440 && middleInk(shot) > 0.02;
        });
    ASSERT_FALSE(shot.isNull());
    ASSERT_GE(shot.width(), 600);
    ASSERT_GE(shot.height(), 440);
    EXPECT_GT(middleInk(shot), 0.02) << "the table shows nothing";
}

TEST_F(ResultWindowOnXvfb, SearchingTheSampleForABoxTitleOpensThatBoxsSheet)
{
    ASSERT_TRUE(start({QStringLiteral("--search"), QStringLiteral("catalogue"), m_document}));
    const QStringList documents = m_x.waitForWindows(QStringLiteral("QUIL DOC"), 60000);
    ASSERT_EQ(documents.size(), 1) << "no document window";
    const QStringList sheets = m_x.waitForWindows(QStringLiteral("^Edit Object$"), 60000);
    ASSERT_EQ(sheets.size(), 1) << "no edit sheet";
    const QImage shot = m_x.screenshotWhen(
        sheets.first(), kShots + QStringLiteral("/search-opens-sheet.png"), XvfbSession::isPainted);
    EXPECT_TRUE(XvfbSession::isPainted(shot));
    // A box that is no results box opens no result window.
    EXPECT_TRUE(m_x.visibleWindows(QStringLiteral("^Table Result$")).isEmpty());
}

// The results box's sheet, opened from the canvas, lists the kept run; a double click on
// its item opens the result window on its table.
TEST_F(ResultWindowOnXvfb, ARunFromTheWindowThenADoubleClickInTheResultsSheetOpensTheTable)
{
    const QString output = m_home.filePath(QStringLiteral("output"));
    ASSERT_TRUE(QDir().mkpath(output));
    ASSERT_TRUE(writeRunnableSample(m_document, output));
    ASSERT_TRUE(start({m_document}));
    const QStringList documents = m_x.waitForWindows(QStringLiteral("QUIL DOC"), 60000);
    ASSERT_EQ(documents.size(), 1) << "no document window";
    const QString window = documents.first();
    auto xdotool = [this](const QStringList& arguments) {
        return m_x.run(QStringLiteral("xdotool"), arguments);
    };
    xdotool({"windowmove", window, "0", "0"});
    xdotool({"windowsize", window, "1000", "720"});
    m_x.waitForSplashToClose();

    QFile file(m_document);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const BoxList boxes = DocumentFile::boxesFromData(file.readAll()).value_or(BoxList{});
    BoxPtr kept;
    for (const BoxPtr& box : boxes)
        if (std::dynamic_pointer_cast<BoxResultObject>(box))
            kept = box;
    ASSERT_NE(kept, nullptr);
    CanvasInk::Placement place;
    QDeadlineTimer painted(20000);
    do {
        QThread::msleep(300);
        const QImage shot =
            m_x.screenshot(window, kShots + QStringLiteral("/results-sheet-canvas.png"));
        ASSERT_FALSE(shot.isNull());
        place = CanvasInk::findPlacement(CanvasInk::InkMap(shot), boxes);
    } while (place.worstFill < 0.2 && !painted.hasExpired());
    ASSERT_GE(place.worstFill, 0.2) << "the boxes are not where the canvas should draw them";

    // Run the document from its window (the Document menu's Run, Ctrl+R); its exports write
    // their files when the run has ended.
    xdotool({"mousemove", "--window", window, "900", "650", "click", "1"});
    QThread::msleep(300);
    xdotool({"key", "ctrl+r"});
    QDeadlineTimer ran(60000);
    while (!QFileInfo::exists(output + QStringLiteral("/lighthouses.csv")) && !ran.hasExpired())
        QThread::msleep(200);
    ASSERT_TRUE(QFileInfo::exists(output + QStringLiteral("/lighthouses.csv")))
        << "the run did not end";

    // A double click while the run is still ending may go unanswered: again until a sheet.
    const QPoint box = CanvasInk::windowRect(kept->rect(), place).center();
    QStringList sheets;
    QDeadlineTimer opened(30000);
    do {
        xdotool(
            {"mousemove", "--window", window, QString::number(box.x()), QString::number(box.y())});
        QThread::msleep(200);
        xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        sheets = m_x.waitForWindows(QStringLiteral("^Edit Object$"), 3000);
    } while (sheets.isEmpty() && !opened.hasExpired());
    ASSERT_EQ(sheets.size(), 1) << "no edit sheet";
    const QString sheet = sheets.first();
    m_x.screenshotWhen(sheet, kShots + QStringLiteral("/results-sheet.png"),
                       XvfbSession::isPainted);

    // The newest run is opened, its item in the row below it: go down the outline's rows
    // with double clicks (on the run they do nothing) until the item's window comes.
    QStringList tables;
    for (int y = 100; y < 300 && tables.isEmpty(); y += 6) {
        xdotool({"mousemove", "--window", sheet, "120", QString::number(y)});
        QThread::msleep(100);
        xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
        tables = m_x.waitForWindows(QStringLiteral("^Table Result$"), 700);
    }
    ASSERT_EQ(tables.size(), 1) << "no result window";
    xdotool({"windowmove", tables.first(), "0", "0"});
    xdotool({"windowsize", tables.first(), "640", "480"});
    // A run's table is small (a few rows of two cells, tall rows): its text and grid lines.
    const QImage shot =
        m_x.screenshotWhen(tables.first(), kShots + QStringLiteral("/results-sheet-table.png"),
                           [](const QImage& shot) { return middleInk(shot) > 0.004; });
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(middleInk(shot), 0.004) << "the table shows nothing";
}

} // namespace
