#include "tests/app/xvfb/CanvasInk.h"
#include "tests/app/xvfb/XvfbSession.h"

#include "document/DocumentFile.h"

#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineF>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace CanvasInk;

const double kBox = 64; // the registered box size
const int kGrid = 32; // half the box size

BoxList savedBoxes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DocumentFile::boxesFromData(file.readAll()).value_or(BoxList{});
}

BoxPtr boxTitled(const BoxList& boxes, const QString& title)
{
    for (const BoxPtr& box : boxes)
        if (box->title() == title)
            return box;
    return nullptr;
}

// Far from every box (and its title below or beside it) and from every arrow, the canvas
// is white: nothing is drawn where no box is.
double strayInk(const InkMap& ink, const BoxList& boxes, const Placement& p)
{
    QRect area;
    std::vector<QLineF> arrows;
    for (const BoxPtr& box : boxes) {
        area = area.united(windowRect(box->rect(), p));
        for (const BoxPtr& to : box->outConnections())
            arrows.emplace_back(windowRect(box->rect(), p).center(),
                                windowRect(to->rect(), p).center());
    }
    area.adjust(-int(kBox), -int(kBox), int(kBox), int(kBox));
    // Only the canvas: not the menu bar, the status line or the scroll area's frame.
    area = area.intersected(QRect(4, 28, ink.width() - 8, ink.height() - 56));
    int probes = 0;
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); y += 6) {
        for (int x = area.left(); x <= area.right(); x += 6) {
            const QPointF point(x, y);
            bool near = false;
            for (const BoxPtr& box : boxes) {
                const QRect r = windowRect(box->rect(), p)
                                    .adjusted(-int(kBox), -12, int(kBox), int(kBox) / 2 + 12);
                near = near || r.contains(point.toPoint());
            }
            for (const QLineF& arrow : arrows) {
                const QPointF d = arrow.p2() - arrow.p1();
                const double t = std::clamp(QPointF::dotProduct(point - arrow.p1(), d)
                                                / QPointF::dotProduct(d, d),
                                            0.0, 1.0);
                near = near || QLineF(point, arrow.p1() + t * d).length() < 14;
            }
            if (near || x < 0 || y < 0 || x >= ink.width() || y >= ink.height())
                continue;
            ++probes;
            inked += ink.ink(x, y) ? 1 : 0;
        }
    }
    return probes ? double(inked) / probes : 1;
}

double snapped(double value)
{
    // The nearest multiple of the grid; an exact half goes down.
    const double below = std::floor(value / kGrid) * kGrid;
    return value - below > kGrid / 2.0 ? below + kGrid : below;
}

class DocumentWindowOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isRunning())
            GTEST_SKIP() << "no X server: " << m_x.error().toStdString();
        QDir().mkpath(kShots);
        DocumentFile::registerBoxClasses();
        m_document = m_home.filePath(QStringLiteral("documents/sample.quill"));
        QDir().mkpath(QFileInfo(m_document).absolutePath());
        ASSERT_TRUE(QFile::copy(kSample, m_document));
    }
    void TearDown() override { XvfbSession::stopProgram(m_app); }

    // Starts the program on the copied sample and answers its document window, placed and
    // sized, once the splash has gone (empty when no window came).
    QString startProgram()
    {
        // The opened document keeps the program reachable without its log window.
        return m_x.startProgram(m_app, {m_document}, m_home.path(), QStringLiteral("QUIL DOC"),
                                QPoint(0, 0), QSize(1000, 720));
    }

    QString xdotool(const QStringList& arguments) const
    {
        return m_x.run(QStringLiteral("xdotool"), arguments);
    }
    void pause(int ms) const { QThread::msleep(ms); }

    // A drag with the left button from one window point to another, in steps.
    void drag(const QString& window, QPoint from, QPoint to) const
    {
        xdotool({"mousemove", "--window", window, QString::number(from.x()),
                 QString::number(from.y())});
        pause(150);
        xdotool({"mousedown", "1"});
        pause(150);
        for (int step = 1; step <= 6; ++step) {
            const QPoint at = from + (to - from) * step / 6;
            xdotool({"mousemove", "--window", window, QString::number(at.x()),
                     QString::number(at.y())});
            pause(60);
        }
        xdotool({"mouseup", "1"});
        pause(300);
    }

    // Where the window draws the boxes, once it has drawn them all (the screenshot is kept).
    Placement drawnPlacement(const QString& window, const BoxList& boxes, const QString& shot) const
    {
        return findPlacement(InkMap(m_x.screenshotWhen(
                                 window, kShots + QLatin1Char('/') + shot,
                                 [&](const QImage& seen) {
                                     return findPlacement(InkMap(seen), boxes).worstFill >= 0.2;
                                 })),
                             boxes);
    }

    XvfbSession m_x;
    TempDir m_home;
    QString m_document;
    QProcess m_app;
};

TEST_F(DocumentWindowOnXvfb, DrawsTheSampleThenADragIsSnappedSavedAndReopened)
{
    const QString window = startProgram();
    ASSERT_FALSE(window.isEmpty()) << "no document window";

    const BoxList boxes = savedBoxes(m_document);
    ASSERT_FALSE(boxes.empty());
    QImage shot;
    Placement place;
    QDeadlineTimer painted(20000);
    do {
        pause(300);
        shot = m_x.screenshot(window, kShots + QStringLiteral("/document-window.png"));
        ASSERT_FALSE(shot.isNull());
        place = findPlacement(InkMap(shot), boxes);
    } while (place.worstFill < 0.2 && !painted.hasExpired());
    EXPECT_GE(place.worstFill, 0.2) << "some box is not drawn where the others put it";
    EXPECT_LT(strayInk(InkMap(shot), boxes, place), 0.01) << "ink where no box is";

    // Drag the pages source by (50, 45) points up and right; it lands on the grid.
    const BoxPtr moved = boxTitled(boxes, QStringLiteral("Lighthouse pages"));
    ASSERT_NE(moved, nullptr);
    const QRectF before = moved->rect();
    const QPoint grab = windowRect(before, place).center();
    drag(window, grab, grab + QPoint(50, -45));
    // The canvas may have snapped every box already when it scrolled to them (without marking
    // the document edited); the drag starts from where the box was drawn.
    const QRectF fromStored(snapped(before.x() + 50), snapped(before.y() + 45), kBox, kBox);
    const QRectF fromSnapped(snapped(snapped(before.x()) + 50), snapped(snapped(before.y()) + 45),
                             kBox, kBox);
    ASSERT_NE(fromStored.topLeft(), before.topLeft());

    const QDateTime saved = QFileInfo(m_document).lastModified();
    xdotool({"key", "ctrl+s"});
    ASSERT_TRUE(XvfbSession::waitForNewerFile(m_document, saved)) << "not saved";
    m_x.screenshot(window, kShots + QStringLiteral("/document-window-after-drag.png"));

    const BoxList reopened = savedBoxes(m_document);
    ASSERT_EQ(reopened.size(), boxes.size());
    const BoxPtr again = boxTitled(reopened, QStringLiteral("Lighthouse pages"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->rect() == fromStored || again->rect() == fromSnapped)
        << again->rect().x() << "," << again->rect().y();
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRectF r = boxes[i]->rect();
        const QRectF onGrid(snapped(r.x()), snapped(r.y()), r.width(), r.height());
        if (boxes[i]->title() != QStringLiteral("Lighthouse pages")) {
            EXPECT_TRUE(reopened[i]->rect() == r || reopened[i]->rect() == onGrid)
                << boxes[i]->title().toStdString();
        }
    }
}

// A move with the mouse and Document > Clean Up are edits of their own: the title shows each,
// and Undo takes back the newest one, down to the saved document, whose title then loses
// its mark. The file saved after that holds the places the document was opened with.
TEST_F(DocumentWindowOnXvfb, AMoveAndACleanUpAreEditsThatUndoTakesBackToTheSavedDocument)
{
    const QString window = startProgram();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const BoxList boxes = savedBoxes(m_document);
    const Placement place = drawnPlacement(window, boxes, QStringLiteral("undo-before.png"));
    ASSERT_GE(place.worstFill, 0.2);
    ASSERT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), false));
    const BoxPtr moved = boxTitled(boxes, QStringLiteral("Visitor figures"));
    const QPoint grab = windowRect(moved->rect(), place).center();
    drag(window, grab, grab + QPoint(70, 0));
    ASSERT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true)) << "the move was no edit";
    m_x.screenshot(window, kShots + QStringLiteral("/undo-moved.png"));
    xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), false))
        << "undone to the saved document, the title still shows an edit";
    m_x.screenshot(window, kShots + QStringLiteral("/undo-move-undone.png"));

    // Document > Clean Up, from the keyboard: the menu's second item.
    xdotool({"key", "alt+d"});
    pause(400);
    xdotool({"key", "--delay", "100", "Down", "Return"});
    EXPECT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true)) << "Clean Up was no edit";
    m_x.screenshot(window, kShots + QStringLiteral("/undo-cleaned-up.png"));
    xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), false));

    const QDateTime saved = QFileInfo(m_document).lastModified();
    xdotool({"key", "ctrl+s"});
    ASSERT_TRUE(XvfbSession::waitForNewerFile(m_document, saved)) << "not saved";
    const BoxList reopened = savedBoxes(m_document);
    ASSERT_EQ(reopened.size(), boxes.size());
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRectF r = boxes[i]->rect();
        const QRectF onGrid(snapped(r.x()), snapped(r.y()), r.width(), r.height());
        EXPECT_TRUE(reopened[i]->rect() == r || reopened[i]->rect() == onGrid)
            << boxes[i]->title().toStdString();
    }
}

TEST_F(DocumentWindowOnXvfb, ClosingWithUnsavedChangesAsksFirst)
{
    const QString window = startProgram();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const BoxList boxes = savedBoxes(m_document);
    const Placement place = drawnPlacement(window, boxes, QStringLiteral("before-close.png"));
    ASSERT_GE(place.worstFill, 0.2);
    const QPoint grab =
        windowRect(boxTitled(boxes, QStringLiteral("Visitor figures"))->rect(), place).center();
    drag(window, grab, grab + QPoint(70, 0));
    ASSERT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true)) << "the drag was no edit";

    const QString pid = QString::number(m_app.processId());
    const int before = xdotool({"search", "--onlyvisible", "--pid", pid, "--name", "."})
                           .split('\n', Qt::SkipEmptyParts)
                           .size();
    xdotool({"key", "ctrl+w"});
    QDeadlineTimer asked(15000);
    QStringList shown;
    do {
        pause(200);
        shown = xdotool({"search", "--onlyvisible", "--pid", pid, "--name", "."})
                    .split('\n', Qt::SkipEmptyParts);
    } while (shown.size() <= before && !asked.hasExpired());
    EXPECT_GT(shown.size(), before) << "no question before closing";
    EXPECT_TRUE(shown.contains(window)) << "the window closed without asking";
    for (const QString& id : shown) {
        if (id != window)
            m_x.screenshot(id, kShots + QStringLiteral("/close-question.png"));
    }
    EXPECT_EQ(savedBoxes(m_document).size(), boxes.size());
    EXPECT_EQ(m_app.state(), QProcess::Running);
}

} // namespace

// The line the launch benchmarks wait for comes once the whole canvas is on the screen: a
// screenshot taken on it shows no part of the window left black, as where the splash lay
// over the windows of start-up until it closed.
TEST_F(DocumentWindowOnXvfb, TheFirstFullPaintLineComesWithTheWholeWindowOnTheScreen)
{
    XvfbSession::askForNoLogWindow(m_home.path());
    QProcessEnvironment environment = m_x.programEnvironment(m_home.path());
    environment.insert(QStringLiteral("QUILL_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    m_app.setProcessEnvironment(environment);
    m_app.setStandardOutputFile(QProcess::nullDevice());
    m_app.setReadChannel(QProcess::StandardError);
    m_app.start(QStringLiteral(QUILL_BINARY_DIR "/bin/Quillmere"), {m_document});
    ASSERT_TRUE(m_app.waitForStarted(20000));
    QByteArray console;
    QDeadlineTimer deadline(60000);
    while (!console.contains(":firstFullPaint:") && !deadline.hasExpired()
           && m_app.state() == QProcess::Running) {
        m_app.waitForReadyRead(100);
        console += m_app.readAllStandardError();
    }
    ASSERT_TRUE(console.contains("DocumentWindow:firstFullPaint:INFO:first full paint done"))
        << console.toStdString();
    const QStringList windows = m_x.visibleWindows(QStringLiteral("QUIL DOC"));
    ASSERT_FALSE(windows.isEmpty());
    const QImage shot =
        m_x.screenshot(windows.first(), kShots + QStringLiteral("/first-full-paint.png"));
    ASSERT_FALSE(shot.isNull());
    // Nothing the window draws is a black square of 16 pixels.
    QStringList blackSquares;
    for (int y = 0; y + 16 <= shot.height(); y += 16)
        for (int x = 0; x + 16 <= shot.width(); x += 16) {
            bool black = true;
            for (int dy = 0; black && dy < 16; ++dy)
                for (int dx = 0; black && dx < 16; ++dx)
                    black = qGray(shot.pixel(x + dx, y + dy)) < 8;
            if (black)
                blackSquares << QStringLiteral("%1,%2").arg(x).arg(y);
        }
    EXPECT_TRUE(blackSquares.isEmpty()) << blackSquares.size() << " black squares, the first at "
                                        << blackSquares.value(0).toStdString();
}
