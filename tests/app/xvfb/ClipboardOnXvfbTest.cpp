#include "tests/app/xvfb/XvfbSession.h"

#include "document/DocumentFile.h"
#include "engine/BoxTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"

#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QSize kWindow(600, 500);

BoxList readBoxes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DocumentFile::boxesFromData(file.readAll()).value_or(BoxList{});
}

bool dark(QRgb pixel)
{
    return qRed(pixel) < 200 || qGreen(pixel) < 200 || qBlue(pixel) < 200;
}

// The inked area of the canvas (below the menu bar and the toolbar, above the status line):
// where its one box and title are drawn.
QRect inkedArea(const QImage& shot)
{
    QRect area;
    for (int y = 130; y < shot.height() - 40; ++y)
        for (int x = 8; x < shot.width() - 24; ++x)
            if (dark(shot.pixel(x, y)))
                area = area.united(QRect(x, y, 1, 1));
    return area;
}

// Pixels that differ between two shots of the screen inside a rectangle.
int changedPixels(const QImage& before, const QImage& after, const QRect& where)
{
    int changed = 0;
    const QRect r = where.intersected(before.rect()).intersected(after.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
    return changed;
}

// Two running programs, each on its own document, side by side on one X server: what one
// copies reaches the other only through the real X clipboard.
class ClipboardOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isRunning())
            GTEST_SKIP() << "no X server: " << m_x.error().toStdString();
        QDir().mkpath(kShots);
        DocumentFile::registerBoxClasses();
        auto feed = std::make_shared<BoxSourceObject>();
        feed->configureFromSettings({
            {QStringLiteral("type"), WCKObjTypeKeySource},
            {QStringLiteral("subtype"), WCKSourceObjTypeKeyURLList},
            {QStringLiteral("title"), QStringLiteral("Harbour feed")},
            {QStringLiteral("urlArray"),
             QVariantList{QStringLiteral("http://127.0.0.1:9/harbour.xml")}},
        });
        feed->setRect(QRectF(160, 160, 64, 64));
        m_from = writeDocument(QStringLiteral("from.quill"), {feed});
        m_to = writeDocument(QStringLiteral("to.quill"), {});
    }
    void TearDown() override
    {
        XvfbSession::stopProgram(m_first);
        XvfbSession::stopProgram(m_second);
    }

    QString writeDocument(const QString& name, const BoxList& boxes) const
    {
        const QString path = m_home.filePath(QStringLiteral("documents/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(DocumentFile::dataOfBoxes(boxes));
        return path;
    }

    // The program on a document, its window at x.
    QString startProgram(QProcess& app, const QString& document, int x)
    {
        const QString pattern =
            QFileInfo(document).completeBaseName() + QStringLiteral(" QUIL DOC");
        return m_x.startProgram(app, {document}, m_home.path(), pattern, QPoint(x, 0), kWindow);
    }

    QString xdotool(const QStringList& arguments) const
    {
        return m_x.run(QStringLiteral("xdotool"), arguments);
    }
    void pause(int ms) const { QThread::msleep(ms); }
    // The pointer over a window point; keys go to the window under it.
    void pointAt(const QString& window, QPoint at) const
    {
        xdotool(
            {"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
        pause(200);
    }
    void click(const QString& window, QPoint at, int button = 1) const
    {
        pointAt(window, at);
        xdotool({"click", QString::number(button)});
        pause(400);
    }
    // Where the canvas draws its one box: the middle of its icon, above the title.
    QPoint boxCentre(const QString& window, const QString& shotName) const
    {
        QDeadlineTimer painted(20000);
        QRect ink;
        do {
            pause(300);
            ink = inkedArea(m_x.screenshot(window, kShots + QStringLiteral("/") + shotName));
        } while ((ink.width() < 40 || ink.height() < 60) && !painted.hasExpired());
        return QPoint(ink.center().x(), ink.top() + 32);
    }
    // Whether a screenshot of the window passes the check before the time-out.
    bool shownWhen(const QString& window, const QString& shotName,
                   const std::function<bool(const QImage&)>& check) const
    {
        return check(m_x.screenshotWhen(window, kShots + QStringLiteral("/") + shotName, check));
    }
    // Ctrl+S and the wait for the file to change.
    bool save(const QString& path) const
    {
        const QDateTime before = QFileInfo(path).lastModified();
        xdotool({"key", "ctrl+s"});
        return XvfbSession::waitForNewerFile(path, before);
    }

    XvfbSession m_x;
    TempDir m_home;
    QString m_from;
    QString m_to;
    QProcess m_first;
    QProcess m_second;
};

TEST_F(ClipboardOnXvfb, ABoxCopiedInOneProgramIsPastedIntoAnother)
{
    const QString from = startProgram(m_first, m_from, 0);
    ASSERT_FALSE(from.isEmpty()) << "no window of the first program";
    const QString to = startProgram(m_second, m_to, 640);
    ASSERT_FALSE(to.isEmpty()) << "no window of the second program";

    const QPoint box = boxCentre(from, QStringLiteral("clipboard-from.png"));
    const QRect around(box - QPoint(40, 40), QSize(80, 90));
    const QImage plain = m_x.screenshot(from, kShots + QStringLiteral("/clipboard-plain.png"));
    click(from, box);
    ASSERT_TRUE(shownWhen(from, QStringLiteral("clipboard-selected.png"), [&](const QImage& seen) {
        return changedPixels(plain, seen, around) > 0;
    })) << "the click did not select the box";
    xdotool({"key", "ctrl+c"});
    // A click on an empty spot (above right of the box) deselects the box: once the canvas
    // shows that, the copy before it has been handled and the clipboard holds the box.
    click(from, QPoint(kWindow.width() - 80, 200));
    ASSERT_TRUE(
        shownWhen(from, QStringLiteral("clipboard-deselected.png"),
                  [&](const QImage& seen) { return changedPixels(plain, seen, around) == 0; }))
        << "the box stayed selected";

    // An empty spot of the other canvas takes the focus; the paste and the save follow.
    click(to, QPoint(kWindow.width() / 2, kWindow.height() / 2));
    xdotool({"key", "ctrl+v"});
    ASSERT_TRUE(m_x.waitForTitle(to, QStringLiteral("*"), true)) << "nothing was pasted";
    m_x.screenshot(to, kShots + QStringLiteral("/clipboard-pasted.png"));
    ASSERT_TRUE(save(m_to)) << "the second document was not saved";

    const BoxList pasted = readBoxes(m_to);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.first()->title(), QStringLiteral("Copy of Harbour feed"));
    EXPECT_EQ(pasted.first()->subtype(), WCKSourceObjTypeKeyURLList);
    const std::optional<QVariantMap> settings = pasted.first()->settings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->value(QStringLiteral("urlArray")),
              QVariantList{QStringLiteral("http://127.0.0.1:9/harbour.xml")});
    EXPECT_EQ(readBoxes(m_from).first()->title(), QStringLiteral("Harbour feed"));
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

TEST_F(ClipboardOnXvfb, ARightClickOnABoxOpensItsMenuWhoseDuplicateWorks)
{
    const QString window = startProgram(m_first, m_from, 0);
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const QPoint box = boxCentre(window, QStringLiteral("context-menu-before.png"));
    pointAt(window, box);
    const QImage before =
        m_x.screenshot(QStringLiteral("root"), kShots + QStringLiteral("/context-menu-closed.png"));
    xdotool({"click", "3"});
    QImage open;
    QDeadlineTimer shown(10000);
    // The menu opens at the pointer, to its lower right. Its white ground over the white
    // canvas changes no pixel: its frame, its items' text and what it covers of the box do.
    const QRect below(box + QPoint(4, 4), QSize(100, 90));
    const int enough = below.width() * below.height() / 8;
    do {
        pause(300);
        open = m_x.screenshot(QStringLiteral("root"),
                              kShots + QStringLiteral("/context-menu-open.png"));
    } while (changedPixels(before, open, below) < enough && !shown.hasExpired());
    EXPECT_GE(changedPixels(before, open, below), enough) << "no menu at the click";

    // Edit, Add to Presets, Duplicate: the third item.
    for (int i = 0; i < 3; ++i) {
        xdotool({"key", "Down"});
        pause(150);
    }
    xdotool({"key", "Return"});
    ASSERT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true)) << "nothing was duplicated";
    pointAt(window, QPoint(40, kWindow.height() - 80));
    ASSERT_TRUE(save(m_from));
    const BoxList boxes = readBoxes(m_from);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(1)->title(), QStringLiteral("Copy of Harbour feed"));
}

} // namespace
