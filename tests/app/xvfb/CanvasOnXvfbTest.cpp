#include "tests/app/xvfb/CanvasInk.h"
#include "tests/app/xvfb/XvfbSession.h"

#include "document/DocumentFile.h"
#include "engine/BoxTypeKeys.h"

#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace CanvasInk;

// The canvas in a real document window, driven by real keys and mouse.
class CanvasOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isRunning())
            GTEST_SKIP() << "no X server: " << m_x.error().toStdString();
        QDir().mkpath(kShots);
        QDir().mkpath(m_home.filePath(QStringLiteral("documents")));
        DocumentFile::registerBoxClasses();
    }
    void TearDown() override { XvfbSession::stopProgram(m_app); }

    QString start(const QString& document, const QString& title)
    {
        return m_x.startProgram(m_app, {document}, m_home.path(), title, QPoint(0, 0),
                                QSize(1000, 720));
    }
    QString xdotool(const QStringList& arguments) const
    {
        return m_x.run(QStringLiteral("xdotool"), arguments);
    }
    void pause(int ms) const { QThread::msleep(ms); }
    void clickAt(const QString& window, QPoint at) const
    {
        xdotool(
            {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
        pause(150);
        xdotool({"click", "1"});
        pause(300);
    }
    // Where the canvas shows the boxes, once they are drawn.
    Placement placementOf(const QString& window, const BoxList& boxes, const QString& shot) const
    {
        Placement place;
        QDeadlineTimer painted(15000);
        do {
            pause(300);
            place = findPlacement(InkMap(m_x.screenshot(window, kShots + shot)), boxes);
        } while (place.worstFill < 0.2 && !painted.hasExpired());
        return place;
    }

    XvfbSession m_x;
    TempDir m_home;
    QProcess m_app;
};

BoxPtr boxAt(const QString& title, double x, double y)
{
    auto box = std::make_shared<BoxBaseObj>();
    box->setType(WCKObjTypeKeyProcessor);
    box->setTitle(title);
    box->setIsEnabled(true);
    box->setRect(QRectF(x, y, 64, 64));
    return box;
}

// After Tab has moved the focus on and Shift-Tab has brought it back, the canvas's keys
// work again: Delete asks to delete the current box.
TEST_F(CanvasOnXvfb, ShiftTabGivesTheCanvasItsKeysBack)
{
    const QString document = m_home.filePath(QStringLiteral("documents/sample.quill"));
    ASSERT_TRUE(QFile::copy(kSample, document));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const BoxList boxes = DocumentFile::boxesFromData(file.readAll()).value_or(BoxList{});
    ASSERT_FALSE(boxes.isEmpty());
    const QString window = start(document, QStringLiteral("QUIL DOC"));
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const Placement place = placementOf(window, boxes, QStringLiteral("/canvas-keys.png"));
    ASSERT_GE(place.worstFill, 0.2);

    clickAt(window, windowRect(boxes.first()->rect(), place).center());
    const int before = int(m_x.programWindows(m_app).size());
    for (const char* key : {"Tab", "shift+Tab", "Delete"}) {
        xdotool({"key", key});
        pause(400);
    }
    QDeadlineTimer asked(10000);
    QStringList shown;
    do {
        pause(200);
        shown = m_x.programWindows(m_app);
    } while (shown.size() <= before && !asked.hasExpired());
    EXPECT_GT(shown.size(), before) << "Delete after Shift-Tab asked nothing";
    for (const QString& id : shown) {
        if (id != window)
            m_x.screenshot(id, kShots + QStringLiteral("/canvas-keys-question.png"));
    }
}

// A box moved in a canvas scrolled to the right stays where it was dropped: the release
// does not scroll the view back to the content's upper-left corner, nor does a focus move.
TEST_F(CanvasOnXvfb, AMoveKeepsTheScrollPosition)
{
    // Wider than the window: the two boxes on the right are out of sight at first.
    const BoxList boxes{
        boxAt(QStringLiteral("Left"), 64, 352), boxAt(QStringLiteral("Near"), 320, 352),
        boxAt(QStringLiteral("Right"), 800, 352), boxAt(QStringLiteral("Far right"), 1056, 352)};
    const QString document = m_home.filePath(QStringLiteral("documents/wide.quill"));
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write(DocumentFile::dataOfBoxes(boxes)), 0);
    file.close();
    const QString window = start(document, QStringLiteral("wide QUIL DOC"));
    ASSERT_FALSE(window.isEmpty()) << "no document window";

    // To the far right with the horizontal wheel.
    xdotool({"mousemove", "--window", window, "500", "300"});
    xdotool({"click", "--repeat", "30", "--delay", "20", "7"});
    const BoxList right{boxes[2], boxes[3]};
    const Placement scrolled = placementOf(window, right, QStringLiteral("/canvas-scrolled.png"));
    ASSERT_GE(scrolled.worstFill, 0.2) << "the right-hand boxes never came into view";

    const QPoint grab = windowRect(boxes[3]->rect(), scrolled).center();
    xdotool(
        {"mousemove", "--window", window, QString::number(grab.x()), QString::number(grab.y())});
    pause(150);
    xdotool({"mousedown", "1"});
    pause(150);
    for (int step = 1; step <= 4; ++step) {
        xdotool({"mousemove", "--window", window, QString::number(grab.x()),
                 QString::number(grab.y() - 24 * step)});
        pause(60);
    }
    xdotool({"mouseup", "1"});
    // The release is handled once the title shows the edit; a scroll back would come with it.
    ASSERT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true)) << "the move was no edit";

    // The moved box 96 points higher, on the grid; the other one where it was.
    boxes[3]->setRect(boxes[3]->rect().translated(0, 96));
    const Placement after = placementOf(window, right, QStringLiteral("/canvas-after-move.png"));
    EXPECT_GE(after.worstFill, 0.2) << "the moved box or its neighbour left the view";
    EXPECT_EQ(after.ax, scrolled.ax);
    EXPECT_EQ(after.ay, scrolled.ay);

    // Tab away and Shift-Tab back: the view stays where it was. Delete then asks about the
    // moved box: the keys have reached the canvas by then. Escape keeps the box.
    const QStringList before = m_x.programWindows(m_app);
    for (const char* key : {"Tab", "shift+Tab", "Delete"}) {
        xdotool({"key", key});
        pause(400);
    }
    const QString question = m_x.waitForNewWindow(m_app, before);
    ASSERT_FALSE(question.isEmpty()) << "Delete after Shift-Tab asked nothing";
    xdotool({"key", "Escape"});
    ASSERT_TRUE(XvfbSession::waitFor([&] { return !m_x.programWindows(m_app).contains(question); }))
        << "Escape left the question";
    const Placement tabbed = placementOf(window, right, QStringLiteral("/canvas-after-tabs.png"));
    EXPECT_GE(tabbed.worstFill, 0.2) << "Shift-Tab back into the canvas scrolled it away";
    EXPECT_EQ(tabbed.ax, scrolled.ax);
    EXPECT_EQ(tabbed.ay, scrolled.ay);
}

} // namespace
