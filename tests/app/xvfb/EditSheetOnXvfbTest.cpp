#include "tests/app/xvfb/XvfbSession.h"

#include "document/DocumentFile.h"
#include "engine/sources/BoxSourceObject.h"

#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kScreenshots = QStringLiteral(QUILL_BINARY_DIR "/screenshots");
const QString kTitle = QStringLiteral("Sheet source");
const QString kTypedURL = QStringLiteral("http://typed.example/page");

QVariantList storedURLs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const BoxPtr& box : DocumentFile::boxesFromData(file.readAll()).value_or(BoxList{}))
        if (auto* source = dynamic_cast<BoxSourceObject*>(box.get());
            source && source->title() == kTitle)
            return source->urlArray();
    return {QStringLiteral("no box titled ") + kTitle};
}

// The middle of the ink on the canvas: the document holds one box, so that is the box.
QPoint inkCentre(const QImage& shot)
{
    qint64 sx = 0, sy = 0, count = 0;
    // Below the menu bar and the toolbar, above the status line.
    for (int y = 80; y < shot.height() - 40; ++y) {
        for (int x = 10; x < shot.width() - 30; ++x) {
            const QRgb pixel = shot.pixel(x, y);
            if (qRed(pixel) < 200 || qGreen(pixel) < 200 || qBlue(pixel) < 200) {
                sx += x;
                sy += y;
                ++count;
            }
        }
    }
    return count ? QPoint(int(sx / count), int(sy / count)) : QPoint();
}

// The URL table of the sheet: the tallest band of rows that are mostly white (a text field
// is white too, but only one line high).
QRect whiteTable(const QImage& shot)
{
    int bestTop = 0, bestHeight = 0, top = -1;
    for (int y = 0; y <= shot.height(); ++y) {
        int white = 0;
        for (int x = 0; y < shot.height() && x < shot.width(); ++x)
            white += shot.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        const bool band = white > shot.width() / 2;
        if (band && top < 0)
            top = y;
        if (!band && top >= 0) {
            if (y - top > bestHeight) {
                bestTop = top;
                bestHeight = y - top;
            }
            top = -1;
        }
    }
    if (bestHeight == 0)
        return QRect();
    const int middle = bestTop + bestHeight / 2;
    int left = 0;
    while (left < shot.width() && shot.pixel(left, middle) != qRgb(255, 255, 255))
        ++left;
    int right = shot.width() - 1;
    while (right > left && shot.pixel(right, middle) != qRgb(255, 255, 255))
        --right;
    return QRect(left, bestTop, right - left + 1, bestHeight);
}

class EditSheetOnXvfb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_x.isRunning())
            GTEST_SKIP() << "no X server: " << m_x.error().toStdString();
        QDir().mkpath(kScreenshots);
        DocumentFile::registerBoxClasses();
        auto box = std::make_shared<BoxSourceObject>();
        box->setType(WCKObjTypeKeySource);
        box->setTitle(kTitle);
        box->setSubtype(WCKSourceObjTypeKeyURLList);
        box->setRect(QRectF(160, 160, 64, 64));
        m_document = m_home.filePath(QStringLiteral("sheet.quill"));
        QFile file(m_document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DocumentFile::dataOfBoxes({box}));
        file.close();
    }
    void TearDown() override { XvfbSession::stopProgram(m_app); }

    QString start()
    {
        return m_x.startProgram(m_app, {m_document}, m_home.path(), QStringLiteral("QUIL DOC"),
                                QPoint(0, 0), QSize(800, 600));
    }

    QStringList programWindows() const
    {
        return m_x
            .run(QStringLiteral("xdotool"),
                 {"search", "--onlyvisible", "--pid", QString::number(m_app.processId()), "--name",
                  "."})
            .split('\n', Qt::SkipEmptyParts);
    }
    void key(const QStringList& arguments) const
    {
        m_x.run(QStringLiteral("xdotool"), arguments);
        pause(150);
    }
    // Saves with the keyboard in the window and waits for the file to change.
    void save(const QString& window) const
    {
        const QDateTime before = QFileInfo(m_document).lastModified();
        key({"windowfocus", "--sync", window});
        key({"key", "ctrl+s"});
        QDeadlineTimer written(15000);
        while (QFileInfo(m_document).lastModified() == before && !written.hasExpired())
            pause(100);
        pause(300);
        EXPECT_NE(QFileInfo(m_document).lastModified(), before) << "not saved";
    }
    static void pause(int ms) { QThread::msleep(ms); }

    XvfbSession m_x;
    TempDir m_home;
    QString m_document;
    QProcess m_app;
};

TEST_F(EditSheetOnXvfb, URLTypedIntoTheListIsSavedThenUndone)
{
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const QPoint box =
        inkCentre(m_x.screenshot(window, kScreenshots + QStringLiteral("/sheet-document.png")));
    ASSERT_FALSE(box.isNull()) << "the box is not drawn";

    const QStringList before = programWindows();
    key({"mousemove", "--window", window, QString::number(box.x()), QString::number(box.y())});
    key({"click", "--repeat", "2", "--delay", "80", "1"});
    QString sheet;
    QDeadlineTimer opened(15000);
    while (sheet.isEmpty() && !opened.hasExpired()) {
        pause(200);
        for (const QString& id : programWindows())
            if (!before.contains(id))
                sheet = id;
    }
    ASSERT_FALSE(sheet.isEmpty()) << "no edit sheet opened";
    pause(500);

    const QRect table = whiteTable(
        m_x.screenshot(sheet, kScreenshots + QStringLiteral("/edit-sheet-url-list.png")));
    ASSERT_GT(table.height(), 100) << "no URL table in the sheet";
    // "+" sits below the table's left end; the row it adds is the table's first.
    const auto clickAt = [&](QPoint at, int clicks) {
        key({"mousemove", "--window", sheet, QString::number(at.x()), QString::number(at.y())});
        key({"click", "--repeat", QString::number(clicks), "--delay", "80", "1"});
    };
    clickAt(QPoint(table.left() + 30, table.bottom() + 14), 1);
    pause(300);
    clickAt(QPoint(table.center().x(), table.top() + 8), 2);
    pause(300);
    key({"type", "--delay", "20", kTypedURL});
    key({"key", "Return"});
    m_x.screenshot(sheet, kScreenshots + QStringLiteral("/edit-sheet-typed.png"));
    key({"key", "Return"});
    QDeadlineTimer closed(10000);
    while (programWindows().contains(sheet) && !closed.hasExpired())
        pause(100);
    ASSERT_FALSE(programWindows().contains(sheet)) << "OK did not end the sheet";

    save(window);
    EXPECT_EQ(storedURLs(m_document), QVariantList{kTypedURL});

    key({"windowfocus", "--sync", window});
    key({"key", "ctrl+z"});
    save(window);
    EXPECT_EQ(storedURLs(m_document), QVariantList{});
}

} // namespace
