#include "tests/app/xvfb/XvfbSession.h"

#include "document/DocumentFile.h"
#include "engine/sources/BoxSourceObject.h"
#include "toolkit/foundation/PreferenceKeys.h"

#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kScreenshots = QStringLiteral(QUILL_BINARY_DIR "/screenshots");
const QString kTitle = QStringLiteral("Sheet source");
const QString kTypedURL = QStringLiteral("http://typed.example/page");
const QString kCancelLine = QStringLiteral("Cancel Processing...");

// The saved source box, or none when the file does not read.
std::shared_ptr<BoxSourceObject> storedSource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    for (const BoxPtr& box : DocumentFile::boxesFromData(file.readAll()).value_or(BoxList{}))
        if (auto source = std::dynamic_pointer_cast<BoxSourceObject>(box);
            source && source->title() == kTitle)
            return source;
    return nullptr;
}

QVariantList storedURLs(const QString& path)
{
    const auto source = storedSource(path);
    return source ? source->urlArray() : QVariantList{QStringLiteral("no box titled ") + kTitle};
}

// The one-line white fields of a window, top to bottom.
QList<QRect> whiteFields(const QImage& shot)
{
    QList<QRect> fields;
    int top = -1;
    for (int y = 0; y <= shot.height(); ++y) {
        int white = 0;
        for (int x = 0; y < shot.height() && x < shot.width(); ++x)
            white += shot.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
        const bool band = white > shot.width() / 3;
        if (band && top < 0)
            top = y;
        if (!band && top >= 0) {
            if (y - top >= 10 && y - top <= 40) {
                const int middle = (top + y) / 2;
                int left = 0;
                while (left < shot.width() && shot.pixel(left, middle) != qRgb(255, 255, 255))
                    ++left;
                fields << QRect(left, top, shot.width() / 3, y - top);
            }
            top = -1;
        }
    }
    return fields;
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
        m_document = m_home.filePath(QStringLiteral("sheet.quill"));
        writeDocument(WCKSourceObjTypeKeyURLList);
    }
    // The document: one source box of the subtype.
    void writeDocument(const QString& subtype,
                       const std::function<void(BoxSourceObject&)>& setUp = {}) const
    {
        auto box = std::make_shared<BoxSourceObject>();
        box->setType(WCKObjTypeKeySource);
        box->setTitle(kTitle);
        box->setSubtype(subtype);
        box->setRect(QRectF(160, 160, 64, 64));
        if (setUp)
            setUp(*box);
        QFile file(m_document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DocumentFile::dataOfBoxes({box}));
    }
    void TearDown() override { XvfbSession::stopProgram(m_app); }

    QString start()
    {
        return m_x.startProgram(m_app, {m_document}, m_home.path(), QStringLiteral("QUIL DOC"),
                                QPoint(0, 0), QSize(800, 600));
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
        EXPECT_TRUE(XvfbSession::waitForNewerFile(m_document, before)) << "not saved";
    }
    static void pause(int ms) { QThread::msleep(ms); }
    // The program writes its log into the home.
    void logToFile() const
    {
        XvfbSession::writeDefaults(m_home.path(),
                                   {{QUILPrefKeyShouldLogToFile, QStringLiteral("YES")},
                                    {QUILPrefKeyLogFilePath, m_home.path()}});
    }
    QString logged() const
    {
        QFile file(m_home.filePath(QStringLiteral("Quillmere.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Double-clicks the document's one box and answers the sheet's window that opens.
    QString openSheetOnTheBox(const QString& window) const
    {
        const QPoint box =
            inkCentre(m_x.screenshot(window, kScreenshots + QStringLiteral("/sheet-document.png")));
        if (box.isNull())
            return QString();
        const QStringList before = m_x.programWindows(m_app);
        clickAt(window, box, 2);
        const QString sheet = m_x.waitForNewWindow(m_app, before);
        // Shown once the server has it painted.
        if (!sheet.isEmpty())
            m_x.screenshotWhen(sheet, kScreenshots + QStringLiteral("/sheet-opened.png"),
                               &XvfbSession::isPainted);
        return sheet;
    }
    QRect urlTable(const QString& sheet, const QString& shot) const
    {
        // The panel's table is drawn after the sheet's frame.
        return whiteTable(
            m_x.screenshotWhen(sheet, kScreenshots + QLatin1Char('/') + shot,
                               [](const QImage& seen) { return whiteTable(seen).height() > 100; }));
    }
    void clickAt(const QString& window, QPoint at, int clicks) const
    {
        key({"mousemove", "--window", window, QString::number(at.x()), QString::number(at.y())});
        key({"click", "--repeat", QString::number(clicks), "--delay", "80", "1"});
    }
    bool waitUntilClosed(const QString& window) const
    {
        QDeadlineTimer closed(10000);
        while (m_x.programWindows(m_app).contains(window) && !closed.hasExpired())
            pause(100);
        return !m_x.programWindows(m_app).contains(window);
    }

    XvfbSession m_x;
    TempDir m_home;
    QString m_document;
    QProcess m_app;
};

TEST_F(EditSheetOnXvfb, URLTypedIntoTheListIsSavedThenUndone)
{
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const QString sheet = openSheetOnTheBox(window);
    ASSERT_FALSE(sheet.isEmpty()) << "no edit sheet opened";
    const QRect table = urlTable(sheet, QStringLiteral("edit-sheet-url-list.png"));
    ASSERT_GT(table.height(), 100) << "no URL table in the sheet";
    // "+" sits below the table's left end; the row it adds is the table's first.
    clickAt(sheet, QPoint(table.left() + 30, table.bottom() + 14), 1);
    pause(300);
    clickAt(sheet, QPoint(table.center().x(), table.top() + 8), 2);
    pause(300);
    key({"type", "--delay", "20", kTypedURL});
    key({"key", "Return"});
    m_x.screenshot(sheet, kScreenshots + QStringLiteral("/edit-sheet-typed.png"));
    key({"key", "Return"});
    ASSERT_TRUE(waitUntilClosed(sheet)) << "OK did not end the sheet";

    save(window);
    EXPECT_EQ(storedURLs(m_document), QVariantList{kTypedURL});

    key({"windowfocus", "--sync", window});
    key({"key", "ctrl+z"});
    save(window);
    EXPECT_EQ(storedURLs(m_document), QVariantList{});
}

// The row "+" adds is saved as an empty URL, and the saved file opens again.
TEST_F(EditSheetOnXvfb, RowAddedWithPlusIsSavedInAFileThatOpens)
{
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const QString sheet = openSheetOnTheBox(window);
    ASSERT_FALSE(sheet.isEmpty()) << "no edit sheet opened";
    const QRect table = urlTable(sheet, QStringLiteral("edit-sheet-plus.png"));
    ASSERT_GT(table.height(), 100) << "no URL table in the sheet";
    clickAt(sheet, QPoint(table.left() + 30, table.bottom() + 14), 1);
    pause(300);
    // Into the table, so that Return reaches the sheet's OK rather than "+".
    clickAt(sheet, QPoint(table.center().x(), table.top() + 8), 1);
    pause(300);
    key({"key", "Return"});
    ASSERT_TRUE(waitUntilClosed(sheet)) << "OK did not end the sheet";

    save(window);
    EXPECT_EQ(storedURLs(m_document), QVariantList{QStringLiteral("")});
    QFile file(m_document);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    EXPECT_TRUE(DocumentFile::boxesFromData(file.readAll(), &error)) << error.toStdString();
}

// The range button takes the characters the user selected in the base URL with the
// keyboard, though the click lands on the button.
TEST_F(EditSheetOnXvfb, RangeButtonTakesTheSelectionOfTheBaseURL)
{
    writeDocument(WCKSourceObjTypeKeyURLGenerator, [](BoxSourceObject& box) {
        box.setUrlgenBaseURLField(QStringLiteral("http://ex.com/page=5"));
    });
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const QString sheet = openSheetOnTheBox(window);
    ASSERT_FALSE(sheet.isEmpty()) << "no edit sheet opened";
    const QList<QRect> fields = whiteFields(
        m_x.screenshotWhen(sheet, kScreenshots + QStringLiteral("/edit-sheet-generator.png"),
                           [](const QImage& seen) { return whiteFields(seen).size() >= 2; }));
    // The name field first, then the base URL with the range button below it.
    ASSERT_GE(fields.size(), 2) << "no base URL field in the sheet";
    const QRect base = fields.at(1);
    clickAt(sheet, QPoint(base.left() + 20, base.center().y()), 1);
    key({"key", "Home"});
    key({"key", "--delay", "30", "Right", "Right", "Right", "Right", "Right", "Right", "Right"});
    key({"key", "--delay", "30", "shift+Right", "shift+Right", "shift+Right"});
    clickAt(sheet, QPoint(base.left() + 40, base.bottom() + 18), 1);
    pause(300);
    m_x.screenshot(sheet, kScreenshots + QStringLiteral("/edit-sheet-range.png"));
    key({"key", "Return"});
    ASSERT_TRUE(waitUntilClosed(sheet)) << "Return did not reach OK";

    save(window);
    const auto source = storedSource(m_document);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->urlgenReplaceRangeString(), QStringLiteral("{7, 3}"));
}

// A window at the top of the screen and a sheet taller than half of it: the sheet opened a
// second time, after Escape, still has its title and first fields on the screen.
TEST_F(EditSheetOnXvfb, TheSheetOpensInsideTheScreenAgainAfterEscape)
{
    logToFile();
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        const QString sheet = openSheetOnTheBox(window);
        ASSERT_FALSE(sheet.isEmpty()) << "no edit sheet opened";
        const QRect frame = m_x.geometry(sheet);
        m_x.screenshot(QStringLiteral("root"),
                       kScreenshots + QStringLiteral("/edit-sheet-opening-%1.png").arg(opening));
        ASSERT_FALSE(frame.isEmpty());
        EXPECT_GE(frame.top(), 0) << "the sheet's top is above the screen";
        EXPECT_GE(frame.left(), 0);
        key({"key", "Escape"});
        ASSERT_TRUE(waitUntilClosed(sheet)) << "Escape did not end the sheet";
        // The canvas gets the release of that Escape: it cancels nothing.
        pause(500);
        EXPECT_FALSE(logged().contains(kCancelLine)) << logged().toStdString();
    }
}

// Escape that closes a menu reaches no further: the canvas gets its release but cancels
// nothing, and the log shows no cancel; Escape on the canvas itself still does.
TEST_F(EditSheetOnXvfb, EscapeThatClosesAMenuCancelsNothing)
{
    logToFile();
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    const QPoint box =
        inkCentre(m_x.screenshot(window, kScreenshots + QStringLiteral("/escape-document.png")));
    ASSERT_FALSE(box.isNull()) << "no box on the canvas";
    const QStringList before = m_x.programWindows(m_app);
    clickAt(window, box, 1);
    key({"click", "3"});
    const QString menu = m_x.waitForNewWindow(m_app, before);
    m_x.screenshot(QStringLiteral("root"), kScreenshots + QStringLiteral("/escape-menu.png"));
    ASSERT_FALSE(menu.isEmpty()) << "no context menu";
    key({"key", "Escape"});
    ASSERT_TRUE(waitUntilClosed(menu)) << "Escape did not close the menu";
    pause(500);
    EXPECT_FALSE(logged().contains(kCancelLine)) << logged().toStdString();

    // The canvas has the focus back and cancels on a whole Escape of its own.
    key({"key", "Escape"});
    EXPECT_TRUE(XvfbSession::waitFor([&] { return logged().contains(kCancelLine); }, 10000))
        << logged().toStdString();
}

// Disabling a box from its context menu is an edit: the title shows it, quitting asks
// about it, and Undo takes it back.
TEST_F(EditSheetOnXvfb, DisablingFromTheContextMenuIsAnEditThatQuittingAsksAbout)
{
    const QString window = start();
    ASSERT_FALSE(window.isEmpty()) << "no document window";
    ASSERT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), false));
    const QPoint box =
        inkCentre(m_x.screenshot(window, kScreenshots + QStringLiteral("/context-document.png")));
    ASSERT_FALSE(box.isNull()) << "no box on the canvas";
    const QStringList before = m_x.programWindows(m_app);
    auto toggleFromTheMenu = [&] {
        clickAt(window, box, 1);
        key({"click", "3"});
        // Edit, Add to presets, Duplicate, Delete, then Disable or Enable.
        key({"key", "--delay", "60", "Down", "Down", "Down", "Down", "Down", "Return"});
    };
    toggleFromTheMenu();
    EXPECT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true))
        << "the title does not show the edit";
    save(window);
    ASSERT_TRUE(storedSource(m_document));
    EXPECT_FALSE(storedSource(m_document)->isEnabled()) << "the saved box is still enabled";

    key({"key", "ctrl+z"});
    EXPECT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true)) << "undo is not an edit";
    save(window);
    ASSERT_TRUE(storedSource(m_document));
    EXPECT_TRUE(storedSource(m_document)->isEnabled()) << "undo did not enable the box again";

    toggleFromTheMenu();
    ASSERT_TRUE(m_x.waitForTitle(window, QStringLiteral("*"), true));
    key({"key", "ctrl+q"});
    const QString question = m_x.waitForNewWindow(m_app, before);
    m_x.screenshot(QStringLiteral("root"), kScreenshots + QStringLiteral("/context-quit.png"));
    EXPECT_FALSE(question.isEmpty()) << "quitting did not ask about the edit";
    EXPECT_EQ(m_app.state(), QProcess::Running);
}

} // namespace
