#include "document/canvas/CanvasPasteboard.h"
#include "document/canvas/WickleView.h"

#include "document/MyDocument.h"
#include "document/ToolbarPresets.h"
#include "engine/BoxTypeKeys.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StackRoom.h"
#include "toolkit/scripting/RectStrings.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/DeepValues.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"

#include "document/undo/DocumentUndo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QString kFeedUrl = QStringLiteral("http://example.org/feed.xml");

// A box whose settings are what the test says, to see what a copy leaves out.
class SettingsBox : public RecordingBox
{
public:
    SettingsBox(const QString& title, std::optional<QVariantMap> settings)
        : RecordingBox(title, WCKObjTypeKeySource), m_settings(std::move(settings))
    {
    }
    std::optional<QVariantMap> settings() const override { return m_settings; }

private:
    std::optional<QVariantMap> m_settings;
};

class CanvasEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingBox::startTest();
        QGuiApplication::clipboard()->clear();
        view = std::make_unique<WickleView>(&document);
        view->setFixedSize(800, 600);
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // A real URL-list source, made the way pasted and dropped boxes are.
    BoxPtr feed(const QString& title, double x, double y, MyDocument* into = nullptr)
    {
        MyDocument& target = into ? *into : document;
        return target.doAddBoxFromSettings({
            {QStringLiteral("type"), WCKObjTypeKeySource},
            {QStringLiteral("subtype"), WCKSourceObjTypeKeyURLList},
            {QStringLiteral("title"), title},
            {QStringLiteral("urlArray"), QVariantList{kFeedUrl}},
            {QStringLiteral("rect"), RectStrings::NSStringFromRect(QRectF(x, y, 64, 64))},
        });
    }
    BoxPtr recording(const QString& title, const QString& type, double x, double y)
    {
        BoxPtr box = RecordingBox::make(title, type);
        box->setRect(QRectF(x, y, 64, 64));
        document.insertBox(box);
        return box;
    }
    QPoint at(QPointF model) const
    {
        return QPoint(qRound(model.x()), qRound(view->height() - model.y()));
    }
    // The current box as a click makes it.
    void click(const BoxPtr& box)
    {
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, at(box->rect().center()));
    }

    static QStringList titles(const BoxList& boxes)
    {
        QStringList all;
        for (const BoxPtr& box : boxes)
            all << box->title();
        return all;
    }
    // The menu as lines: "title #tag", "-" for a separator, "title > a, b" for a submenu.
    static QStringList structure(const QMenu& menu)
    {
        QStringList lines;
        for (const QAction* item : menu.actions()) {
            if (item->isSeparator()) {
                lines << QStringLiteral("-");
            } else if (item->menu()) {
                QStringList inside;
                for (const QAction* sub : item->menu()->actions())
                    inside << sub->text();
                lines << item->text() + QStringLiteral(" > ") + inside.join(QStringLiteral(", "));
            } else {
                lines << item->text() + QStringLiteral(" #") + item->data().toString();
            }
        }
        return lines;
    }
    static QAction* itemTagged(const QMenu& menu, int tag)
    {
        for (QAction* item : menu.actions())
            if (!item->isSeparator() && !item->menu() && item->data().toInt() == tag)
                return item;
        return nullptr;
    }

    PrivateDefaults defaults;
    FakeAlerts alerts;
    MyDocument document;
    std::unique_ptr<WickleView> view;
};

// --- Context menu --------------------------------------------------------------------------

TEST_F(CanvasEditingTest, TheContextMenuListsTheCommandsOfWhatWasHit)
{
    const BoxPtr up1 = recording("Up one", WCKObjTypeKeySource, 64, 320);
    const BoxPtr up2 = recording("Up two", WCKObjTypeKeySource, 192, 320);
    const BoxPtr middle = recording("Middle", WCKObjTypeKeyProcessor, 128, 192);
    const BoxPtr down = recording("Down", WCKObjTypeKeyResults, 128, 64);
    const BoxPtr alone = recording("Alone", WCKObjTypeKeyResults, 448, 64);
    const BoxPtr off = recording("Off", WCKObjTypeKeyResults, 448, 320);
    off->setIsEnabled(false);
    document.connectBoxes(up1, middle);
    document.connectBoxes(up2, middle);
    document.connectBoxes(middle, down);
    const QStringList commands{"Edit \"%1\"... #1", "Add to Presets #2", "Duplicate #3",
                               "Delete... #4"};
    auto boxCommands = [&commands](const QString& title, const QString& toggle) {
        QStringList lines = commands;
        lines[0] = lines[0].arg(title);
        return lines << toggle;
    };
    struct Case
    {
        const char* name;
        QPointF point;
        QStringList lines;
    };
    const Case cases[] = {
        {"both ways", middle->rect().center(),
         boxCommands("Middle", "Disable #5") << "-"
                                             << "Delete Incoming Connection > Up one, Up two"
                                             << "Delete Outgoing Connection > Down"},
        {"only upstream", down->rect().center(),
         boxCommands("Down", "Disable #5") << "-"
                                           << "Delete Incoming Connection > Middle"},
        {"no connections", alone->rect().center(), boxCommands("Alone", "Disable #5")},
        {"disabled", off->rect().center(), boxCommands("Off", "Enable #5")},
        {"empty canvas", {700, 500}, {"Run #6", "Save #7"}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<QMenu> menu = view->menuForEvent(at(c.point));
        EXPECT_EQ(menu->title(), QStringLiteral("ContextMenu")) << c.name;
        EXPECT_EQ(structure(*menu), c.lines) << c.name;
    }
}

TEST_F(CanvasEditingTest, AContextClickMakesTheBoxCurrentWithoutSelectingItAndEmptyCanvasKeepsIt)
{
    const BoxPtr first = recording("First", WCKObjTypeKeySource, 64, 64);
    const BoxPtr second = recording("Second", WCKObjTypeKeyProcessor, 256, 64);
    click(first);
    ASSERT_TRUE(first->selected());
    view->menuForEvent(at(second->rect().center()));
    EXPECT_EQ(view->currentlySelectedBoxObject(), second);
    EXPECT_FALSE(second->selected());
    EXPECT_FALSE(first->selected());
    view->menuForEvent(at({700, 500}));
    EXPECT_EQ(view->currentlySelectedBoxObject(), second);

    // On the current box itself its selection stays.
    click(second);
    ASSERT_TRUE(second->selected());
    view->menuForEvent(at(second->rect().center()));
    EXPECT_TRUE(second->selected());
}

TEST_F(CanvasEditingTest, EachTagOfTheMenuReachesItsCommand)
{
    ConsoleCapture console;
    LogCapture log;
    const BoxPtr box = feed("Feed", 64, 64);
    QSignalSpy sheets(&document, &MyDocument::editSheetRequested);
    QSignalSpy presets(&document, &MyDocument::presetsChanged);
    QSignalSpy runs(&document, &MyDocument::runStateChanged);
    QSignalSpy saves(view.get(), &WickleView::saveDocumentRequested);
    std::unique_ptr<QMenu> menu = view->menuForEvent(at(box->rect().center()));
    document.setModified(false);

    itemTagged(*menu, 1)->trigger();
    ASSERT_EQ(sheets.count(), 1);
    EXPECT_EQ(sheets.at(0).at(0).value<BoxPtr>(), box)
        << "the sheet opens on the unselected current box";

    itemTagged(*menu, 2)->trigger();
    EXPECT_EQ(presets.count(), 1);
    EXPECT_EQ(ToolbarPresets::count(), 1);

    itemTagged(*menu, 3)->trigger();
    EXPECT_EQ(titles(document.mySetOfBoxObjects()), QStringList({"Feed", "Copy of Feed"}));

    document.setModified(false);
    itemTagged(*menu, 5)->trigger();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(document.isModified()) << "toggling is an edit";
    EXPECT_EQ(documentUndoStack(&document)->undoText(), "Disable");
    documentUndoStack(&document)->undo();
    EXPECT_TRUE(box->isEnabled());
    documentUndoStack(&document)->redo();
    EXPECT_FALSE(box->isEnabled());
    itemTagged(*menu, 5)->trigger();
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(documentUndoStack(&document)->undoText(), "Enable");

    QAction describe;
    describe.setData(8);
    view->doHandleContextMenuAction(&describe);
    EXPECT_TRUE(log.contains(QStringLiteral("Describe Object Feed")));

    alerts.answer = QMessageBox::Cancel;
    itemTagged(*menu, 4)->trigger();
    EXPECT_EQ(alerts.asked, QStringList{"Delete"});
    EXPECT_EQ(document.numberOfBoxObjects(), 2) << "cancelled";

    const std::unique_ptr<QMenu> empty = view->menuForEvent(at({700, 500}));
    itemTagged(*empty, 7)->trigger();
    EXPECT_EQ(saves.count(), 1);
    box->setIsEnabled(false); // a run without network
    document.mySetOfBoxObjects().last()->setIsEnabled(false);
    itemTagged(*empty, 6)->trigger();
    EXPECT_EQ(runs.count(), 2) << "started and ended";

    QAction stray;
    stray.setData(42);
    view->doHandleContextMenuAction(&stray);
    view->doHandleContextMenuAction(&document);
    EXPECT_TRUE(console.contains(
        QStringLiteral("WickleView:doHandleContextMenuAction:UNKNOWN MENU ITEM TAG:42")));
    EXPECT_TRUE(
        console.contains(QStringLiteral("WickleView:doHandleContextMenuAction:UNKNOWN sender:")));
}

TEST_F(CanvasEditingTest, ASubmenuItemDeletesOneConnectionOnBothSidesAsAnUndoableEdit)
{
    ConsoleCapture console;
    const BoxPtr up1 = recording("Up one", WCKObjTypeKeySource, 64, 320);
    const BoxPtr up2 = recording("Up two", WCKObjTypeKeySource, 192, 320);
    const BoxPtr middle = recording("Middle", WCKObjTypeKeyProcessor, 128, 192);
    const BoxPtr down = recording("Down", WCKObjTypeKeyResults, 128, 64);
    document.connectBoxes(up1, middle);
    document.connectBoxes(up2, middle);
    document.connectBoxes(middle, down);
    document.setModified(false);

    const std::unique_ptr<QMenu> menu = view->menuForEvent(at(middle->rect().center()));
    const QList<QAction*> items = menu->actions();
    QMenu* incoming = items.at(items.size() - 2)->menu();
    QMenu* outgoing = items.last()->menu();
    ASSERT_TRUE(incoming && outgoing);
    incoming->actions().at(0)->trigger();
    EXPECT_EQ(middle->inConnections(), BoxList{up2});
    EXPECT_TRUE(up1->outConnections().isEmpty());
    EXPECT_EQ(up2->outConnections(), BoxList{middle});
    EXPECT_TRUE(document.isModified()) << "a deleted connection is an edit";
    outgoing->actions().at(0)->trigger();
    EXPECT_TRUE(middle->outConnections().isEmpty());
    EXPECT_TRUE(down->inConnections().isEmpty());

    // Undone, each comes back where it was in both lists: the run follows their order.
    QUndoStack* steps = documentUndoStack(&document);
    EXPECT_EQ(steps->undoText(), "Delete Connection");
    steps->undo();
    EXPECT_EQ(middle->outConnections(), BoxList{down});
    EXPECT_EQ(down->inConnections(), BoxList{middle});
    steps->undo();
    EXPECT_EQ(middle->inConnections(), (BoxList{up1, up2}));
    EXPECT_EQ(up1->outConnections(), BoxList{middle});
    document.setModified(false);
    steps->redo();
    EXPECT_EQ(middle->inConnections(), BoxList{up2});
    EXPECT_TRUE(document.isModified());

    // A stale item (its box deleted meanwhile) and a sender of the wrong kind change nothing.
    document.deleteBox(up2);
    incoming->actions().at(1)->trigger();
    view->doHandleContextMenuDeleteInAction(&document);
    view->doHandleContextMenuDeleteOutAction(nullptr);
    EXPECT_TRUE(console.contains(
        QStringLiteral("WickleView:doHandleContextMenuDeleteINAction:UNKNOWN sender:")));
    EXPECT_TRUE(console.contains(
        QStringLiteral("WickleView:doHandleContextMenuDeleteOUTAction:UNKNOWN sender:(null)")));
}

TEST_F(CanvasEditingTest, EditItemsAreValidatedByTheCurrentBoxAndTheClipboard)
{
    WickleView orphan(nullptr);
    const BoxPtr box = recording("Linked", WCKObjTypeKeyProcessor, 64, 64);
    const BoxPtr other = recording("Other", WCKObjTypeKeyResults, 256, 64);
    document.connectBoxes(box, other);
    auto copied = [] {
        QGuiApplication::clipboard()->setMimeData(CanvasPasteboard::mimeDataForBox(
            SettingsBox("Feed", QVariantMap{{"type", WCKObjTypeKeySource}})));
    };
    auto textOnly = [] { QGuiApplication::clipboard()->setText(QStringLiteral("plain words")); };
    struct Case
    {
        const char* name;
        WickleView* canvas;
        bool selected;
        std::function<void()> clipboard;
        bool cut, copy, paste, other;
    };
    const Case cases[] = {
        {"no document", &orphan, false, textOnly, false, false, false, true},
        {"no document, a copied box", &orphan, false, copied, false, false, true, true},
        {"no selection", view.get(), false, textOnly, false, false, false, true},
        {"selected box with connections", view.get(), true, textOnly, true, true, false, true},
        {"selected box, a copied box", view.get(), true, copied, true, true, true, true},
    };
    for (const Case& c : cases) {
        c.clipboard();
        view->setCurrentlySelectedBoxObject(c.selected ? box : nullptr);
        EXPECT_EQ(c.canvas->validateKeyEquivalent("x"), c.cut) << c.name;
        EXPECT_EQ(c.canvas->validateKeyEquivalent("c"), c.copy) << c.name;
        EXPECT_EQ(c.canvas->validateKeyEquivalent("v"), c.paste) << c.name;
        EXPECT_EQ(c.canvas->validateKeyEquivalent("a"), c.other) << c.name;
        // The same through the actions' Ctrl shortcuts.
        QAction cut, copy, paste, plain;
        cut.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
        copy.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
        paste.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
        plain.setShortcut(QKeySequence(Qt::Key_V));
        EXPECT_EQ(c.canvas->validateMenuItem(&cut), c.cut) << c.name;
        EXPECT_EQ(c.canvas->validateMenuItem(&copy), c.copy) << c.name;
        EXPECT_EQ(c.canvas->validateMenuItem(&paste), c.paste) << c.name;
        EXPECT_TRUE(c.canvas->validateMenuItem(&plain)) << c.name;
    }
}

// --- Run animation -------------------------------------------------------------------------

TEST_F(CanvasEditingTest, TheRunDrivesTheAnimationTimer)
{
    view->startProcessing();
    const QTimer* timer = view->processAnimationTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 125);
    EXPECT_TRUE(timer->isActive());
    EXPECT_FALSE(timer->isSingleShot());
    EXPECT_EQ(view->viewAnimCurFrame(), 0);
    view->doUpdateAnimation();
    view->doUpdateAnimation();
    EXPECT_EQ(view->viewAnimCurFrame(), 2);
    // A second start counts from 0 again with the one timer.
    view->startProcessing();
    EXPECT_EQ(view->viewAnimCurFrame(), 0);
    EXPECT_EQ(view->processAnimationTimer(), timer);
    view->finishProcessing();
    EXPECT_FALSE(view->processing());
    EXPECT_EQ(view->processAnimationTimer(), nullptr);
    view->finishProcessing();
    EXPECT_FALSE(view->processing());

    // A document run turns it on for its length and off at its end.
    const BoxPtr source = recording("Source", WCKObjTypeKeySource, 64, 64);
    document.connectBoxes(source, recording("Sink", WCKObjTypeKeyResults, 256, 64));
    bool onDuringRun = false;
    RecordingBox::onAnyProcess() = [this, &onDuringRun](RecordingBox&) {
        onDuringRun = view->processing() && view->processAnimationTimer()
            && view->processAnimationTimer()->isActive();
    };
    document.doProcess();
    EXPECT_TRUE(onDuringRun);
    EXPECT_FALSE(view->processing());
    EXPECT_EQ(view->processAnimationTimer(), nullptr);
}

// --- Clipboard -----------------------------------------------------------------------------

TEST_F(CanvasEditingTest, ACopiedBoxPastesAsOftenAsWantedIntoAnotherDocument)
{
    const BoxPtr box = feed("Feed", 64, 64);
    view->setCurrentlySelectedBoxObject(box);
    view->copy();
    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->formats(), QStringList{"application/x-quillmere-box"}) << "declared alone";
    EXPECT_EQ(box->title(), QStringLiteral("Feed"));

    MyDocument other;
    WickleView otherView(&other);
    otherView.paste();
    otherView.paste();
    ASSERT_EQ(other.numberOfBoxObjects(), 2);
    for (const BoxPtr& pasted : other.mySetOfBoxObjects()) {
        EXPECT_EQ(pasted->title(), QStringLiteral("Copy of Feed"));
        EXPECT_EQ(pasted->type(), WCKObjTypeKeySource);
        EXPECT_EQ(pasted->subtype(), WCKSourceObjTypeKeyURLList);
        EXPECT_EQ(pasted->settings()->value("urlArray"), QVariantList{kFeedUrl});
    }
    EXPECT_TRUE(other.isModified());

    // Cut takes the box away without asking; the clipboard keeps it, copied before the box
    // went.
    QGuiApplication::clipboard()->clear();
    view->cut();
    EXPECT_EQ(document.numberOfBoxObjects(), 0);
    EXPECT_EQ(view->currentlySelectedBoxObject(), nullptr);
    EXPECT_TRUE(alerts.asked.isEmpty());
    view->paste();
    EXPECT_EQ(titles(document.mySetOfBoxObjects()), QStringList{"Copy of Feed"});
}

TEST_F(CanvasEditingTest, ABoxNestedTooDeeplyIsNeitherPastedNorCopiedIntoACrash)
{
    // Any program can put such a box on the clipboard; a document can hold one.
    QVariantMap settings{{"type", WCKObjTypeKeySource},
                         {"title", "Deep"},
                         {"deep", DeepValues::nestedDictionaries(100000)}};
    QByteArray archive;
    StackRoom::runOnLargeStack(
        [&] { archive = Archiver::archivedDataWithRootObject(QVariant(settings)); });
    ASSERT_FALSE(archive.isEmpty());
    auto* data = new QMimeData;
    data->setData(CanvasPasteboard::mimeType(), archive);
    QGuiApplication::clipboard()->setMimeData(data);
    LogCapture log;
    view->paste();
    EXPECT_EQ(document.numberOfBoxObjects(), 0);
    ASSERT_EQ(log.prioritisedLines().size(), 1);
    EXPECT_TRUE(log.prioritisedLines().first().text.startsWith(
        QStringLiteral("Nothing was pasted: values nested too deeply")))
        << log.prioritisedLines().first().text.toStdString();

    // Copying a box that holds them leaves out every password, however deep, without a
    // stack frame per level: the stack here holds Qt's own destruction of the copy, which
    // takes far less per level than a walk that recurses.
    auto deep = std::make_shared<SettingsBox>("Deep", settings);
    std::unique_ptr<QMimeData> copied;
    DeepValues::onStackOf(16 << 20, [&] { copied.reset(CanvasPasteboard::mimeDataForBox(*deep)); });
    if (copied) {
        EXPECT_FALSE(copied->data(CanvasPasteboard::mimeType()).contains("secret"));
    }
    DeepValues::release(settings);
    DeepValues::release(deep);
}

TEST_F(CanvasEditingTest, ACopyCarriesNoPasswordAndNoPlace)
{
    const QVariantMap nested{{"password", "inner secret"}, {"user", "reader"}};
    const SettingsBox box("Locked",
                          QVariantMap{{"type", WCKObjTypeKeySource},
                                      {"title", "Locked"},
                                      {"sourceCURLPassword", "top secret"},
                                      {"rect", "{{1, 2}, {64, 64}}"},
                                      {"sourcePostgresSettings", nested}});
    const std::unique_ptr<QMimeData> data(CanvasPasteboard::mimeDataForBox(box));
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->data(CanvasPasteboard::mimeType()).contains("secret"));
    const std::optional<QVariantMap> read =
        CanvasPasteboard::settingsFromMimeData(data.get(), nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read,
              (QVariantMap{{"type", WCKObjTypeKeySource},
                           {"title", "Copy of Locked"},
                           {"sourcePostgresSettings", QVariantMap{{"user", "reader"}}}}));

    // A box without settings leaves the clipboard as it was.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const auto empty = std::make_shared<SettingsBox>("Empty", std::nullopt);
    document.insertBox(empty);
    view->setCurrentlySelectedBoxObject(empty);
    view->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

// Another program can read the clipboard and the defaults file: what Copy and Add to Presets
// keep of a box carries no password of a URL, in a field, a list or nested settings, and no
// cookie or credential header; everything else stays as it was.
TEST_F(CanvasEditingTest, CopiesAndPresetsKeepNoPasswordOfAURL)
{
    const struct
    {
        const char* name;
        QString subtype;
        QString key;
        QVariant stored;
        QVariant kept;
    } cases[] = {
        {"URL list", WCKSourceObjTypeKeyURLList, "urlArray",
         QVariantList{"http://carol:PWsecret@127.0.0.1/a", "https://example.org/b"},
         QVariantList{"http://carol@127.0.0.1/a", "https://example.org/b"}},
        {"Expert URL", WCKSourceObjTypeKeyExpertURL, "expertURLString",
         "https://carol:PWsecret@example.org/x?q=1", "https://carol@example.org/x?q=1"},
        {"Expert URL header parts", WCKSourceObjTypeKeyExpertURL, "expertURLHeaderParts",
         QVariantMap{{"Authorization", "Basic UFdzZWNyZXQ="}, {"Accept", "text/html"}},
         QVariantMap{{"Accept", "text/html"}}},
        {"CURL URL", WCKSourceObjTypeKeyCURL, "sourceCURLURL", "ftp://carol:PWsecret@host/f",
         "ftp://carol@host/f"},
        {"CURL header lines", WCKSourceObjTypeKeyCURL, "sourceCURLHeaderLines",
         QVariantList{"authorization: Basic UFdzZWNyZXQ=", "X-From: http://u:PWsecret@h/",
                      "Accept: */*"},
         QVariantList{"authorization:", "X-From: http://u@h/", "Accept: */*"}},
        {"SOAP endpoint", QUILSourceObjTypeKeySOAP, "sourceSOAPSettings",
         QVariantMap{{"endpoint", "https://carol:PWsecret@example.org/soap"}, {"methodname", "f"}},
         QVariantMap{{"endpoint", "https://carol@example.org/soap"}, {"methodname", "f"}}},
        {"CURL cookie", WCKSourceObjTypeKeyCURL, "sourceCURLCookie", "session=PWsecret",
         QVariant()},
        {"cookie header line", WCKSourceObjTypeKeyCURL, "sourceCURLHeaderLines",
         QVariantList{"Cookie: session=PWsecret", "Accept: */*"},
         QVariantList{"Cookie:", "Accept: */*"}},
        {"Expert URL cookie", WCKSourceObjTypeKeyExpertURL, "expertURLHeaderParts",
         QVariantMap{{"cookie", "session=PWsecret"}, {"Accept", "text/html"}},
         QVariantMap{{"Accept", "text/html"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolbarPresets::store({});
        const BoxPtr box = document.doAddBoxFromSettings(
            {{"type", WCKObjTypeKeySource},
             {"subtype", c.subtype},
             {"title", "Locked"},
             {c.key, c.stored},
             {"rect", RectStrings::NSStringFromRect(QRectF(100, 100, 64, 64))}});
        ASSERT_TRUE(box);
        ASSERT_EQ(box->settings()->value(c.key), c.stored);
        click(box);
        view->copy();
        const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
        ASSERT_TRUE(CanvasPasteboard::offersBox(clipboard));
        EXPECT_FALSE(clipboard->data(CanvasPasteboard::mimeType()).contains("PWsecret"));
        const std::optional<QVariantMap> copied =
            CanvasPasteboard::settingsFromMimeData(clipboard, nullptr);
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->value(c.key), c.kept);

        document.doHandleAddToPresetsRequest();
        defaults.relaunch();
        QFile file(defaults.storePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("PWsecret") || bytes.contains("UFdzZWNyZXQ"));
        const QVariantMap presets = ToolbarPresets::presets();
        ASSERT_EQ(presets.size(), 1);
        EXPECT_EQ(presets.first().toMap().value(c.key), c.kept);
        document.deleteBox(box);
    }
}

TEST_F(CanvasEditingTest, ClipboardDataThatIsNoCopiedBoxPastesNothing)
{
    LogCapture log;
    const QByteArray good = Archiver::archivedDataWithRootObject(QVariantMap{
        {"type", WCKObjTypeKeySource}, {"subtype", WCKSourceObjTypeKeyURLList}, {"title", "T"}});
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"not an archive", QByteArray("\x00\x01garbage", 9)},
        {"truncated", good.left(good.size() / 2)},
        {"trailing bytes", good + QByteArray("xx")},
        {"a list", Archiver::archivedDataWithRootObject(QVariantList{QStringLiteral("a")})},
        {"a string", Archiver::archivedDataWithRootObject(QStringLiteral("{type = Source;}"))},
    };
    for (const Case& c : cases) {
        auto* data = new QMimeData;
        data->setData(CanvasPasteboard::mimeType(), c.bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        log.clear();
        view->paste();
        EXPECT_EQ(document.numberOfBoxObjects(), 0) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("Nothing was pasted: "))) << c.name;
    }
    // A dictionary naming no kind of box makes none either.
    auto* unknown = new QMimeData;
    unknown->setData(CanvasPasteboard::mimeType(),
                     Archiver::archivedDataWithRootObject(QVariantMap{{"type", "Teapot"}}));
    QGuiApplication::clipboard()->setMimeData(unknown);
    view->paste();
    EXPECT_EQ(document.numberOfBoxObjects(), 0);
    // Text on the clipboard is not a box.
    QGuiApplication::clipboard()->setText(QStringLiteral("Feed"));
    view->paste();
    EXPECT_EQ(document.numberOfBoxObjects(), 0);
    document.setModified(false);
}

// --- Keys ----------------------------------------------------------------------------------

TEST_F(CanvasEditingTest, DeleteAndBackspaceAskOnReleaseAndIgnoreRepeats)
{
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        const BoxPtr box = feed("Feed", 64, 64);
        click(box);
        alerts.asked.clear();
        alerts.answer = QMessageBox::Ok;
        QTest::sendKeyEvent(QTest::Press, view.get(), key, QString(), Qt::NoModifier);
        EXPECT_TRUE(alerts.asked.isEmpty()) << "a press does nothing";
        QKeyEvent repeat(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(view.get(), &repeat);
        EXPECT_TRUE(alerts.asked.isEmpty()) << "an auto-repeat does nothing";
        QTest::sendKeyEvent(QTest::Release, view.get(), key, QString(), Qt::NoModifier);
        EXPECT_EQ(alerts.asked, QStringList{"Delete"});
        EXPECT_EQ(document.numberOfBoxObjects(), 0);
        EXPECT_EQ(view->currentlySelectedBoxObject(), nullptr);
        // Nothing is current now: no question.
        QTest::sendKeyEvent(QTest::Release, view.get(), key, QString(), Qt::NoModifier);
        EXPECT_EQ(alerts.asked.size(), 1);
    }
    // Cancel keeps the box.
    const BoxPtr kept = feed("Kept", 64, 64);
    click(kept);
    alerts.answer = QMessageBox::Cancel;
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(alerts.asked.size(), 2);
    EXPECT_EQ(document.numberOfBoxObjects(), 1);
}

// A deletion marks the document edited, and undo puts the box back at its place in the
// document with its connections at their places; redo deletes it again.
TEST_F(CanvasEditingTest, ADeletedBoxComesBackWithItsPlaceAndConnectionsOnUndo)
{
    const BoxPtr first = recording("First", WCKObjTypeKeySource, 64, 320);
    const BoxPtr other = recording("Other", WCKObjTypeKeySource, 192, 320);
    const BoxPtr middle = recording("Middle", WCKObjTypeKeyProcessor, 128, 192);
    const BoxPtr last = recording("Last", WCKObjTypeKeyResults, 128, 64);
    document.connectBoxes(other, last);
    document.connectBoxes(first, middle);
    document.connectBoxes(middle, last);
    document.connectBoxes(other, middle);
    document.setModified(false);
    click(middle);
    alerts.answer = QMessageBox::Ok;
    QTest::keyClick(view.get(), Qt::Key_Delete);
    // The question promises nothing the Edit menu then contradicts.
    EXPECT_EQ(alerts.informed, QStringList{"Do you really want to delete \"Middle\"?"});
    ASSERT_EQ(titles(document.mySetOfBoxObjects()), QStringList({"First", "Other", "Last"}));
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(other->outConnections(), BoxList{last});

    QUndoStack* steps = documentUndoStack(&document);
    EXPECT_EQ(steps->undoText(), "Delete");
    steps->undo();
    EXPECT_EQ(titles(document.mySetOfBoxObjects()),
              QStringList({"First", "Other", "Middle", "Last"}));
    EXPECT_EQ(middle->inConnections(), (BoxList{first, other}));
    EXPECT_EQ(middle->outConnections(), BoxList{last});
    EXPECT_EQ(other->outConnections(), (BoxList{last, middle}));
    EXPECT_EQ(last->inConnections(), (BoxList{other, middle}));
    EXPECT_EQ(middle->myDocument(), &document);
    steps->redo();
    EXPECT_FALSE(document.mySetOfBoxObjects().contains(middle));
    EXPECT_EQ(last->inConnections(), BoxList{other});
}

TEST_F(CanvasEditingTest, TabMovesTheFocusOnReleaseAndEscapeCancelsTheRun)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit(&window);
    auto* canvas = new WickleView(&document, &window);
    auto* after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(canvas);
    layout->addWidget(after);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    canvas->setFocus();
    ASSERT_TRUE(canvas->hasFocus());
    QTest::keyPress(canvas, Qt::Key_Tab);
    EXPECT_TRUE(canvas->hasFocus()) << "the press keeps the focus";
    QTest::keyRelease(canvas, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    canvas->setFocus();
    QTest::keyPress(canvas, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(canvas->hasFocus());
    QTest::keyRelease(canvas, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    // A neighbour moves the focus on the press: Shift-Tab there brings it back to the canvas,
    // whose release then reaches the canvas and must leave it there.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Tab);
    ASSERT_TRUE(after->hasFocus());
    QTest::keyPress(after, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(canvas->hasFocus());
    QTest::keyRelease(canvas, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(canvas->hasFocus()) << "the release of a press made elsewhere moved the focus";

    // Escape cancels even without a run under way, as the cancel's log line shows.
    LogCapture log;
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_TRUE(document.shouldCancelProcessing());
    EXPECT_TRUE(log.contains(QStringLiteral("Cancel Processing...")));
    ConsoleCapture console;
    WickleView orphan(nullptr);
    QTest::keyClick(&orphan, Qt::Key_Escape);
    EXPECT_TRUE(console.contains(
        QStringLiteral("WickleView:keyUp:ERROR:myDocument is nil, can't cancel processing...")));

    // The Edit keys and Delete go to the canvas while it has the focus, before any window
    // shortcut on the same keys.
    int shortcutsFired = 0;
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_V),
          QKeySequence(Qt::Key_Delete)}) {
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        QObject::connect(action, &QAction::triggered, [&shortcutsFired] { ++shortcutsFired; });
        window.addAction(action);
    }
    const BoxPtr box = feed("Feed", 64, 64);
    canvas->setCurrentlySelectedBoxObject(box);
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(CanvasPasteboard::offersBox(QGuiApplication::clipboard()->mimeData()));
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(titles(document.mySetOfBoxObjects()), QStringList({"Feed", "Copy of Feed"}));
    alerts.answer = QMessageBox::Cancel;
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(alerts.asked, QStringList{"Delete"});
    EXPECT_EQ(shortcutsFired, 0);
}

// Every edit of the canvas is one undo step of its own name that marks the document edited;
// undo takes back exactly that edit, back to the saved state, and redo does it again.
TEST_F(CanvasEditingTest, EachEditIsOneNamedStepThatUndoTakesBack)
{
    QUndoStack* steps = documentUndoStack(&document);
    BoxPtr source, processor, results;
    auto drag = [this](const BoxPtr& box, QPointF to, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF from = box->rect().center();
        QTest::mousePress(view.get(), Qt::LeftButton, modifiers, at(from));
        QTest::mouseMove(view.get(), at((from + to) / 2));
        QTest::mouseMove(view.get(), at(to));
        QTest::mouseRelease(view.get(), Qt::LeftButton, modifiers, at(to));
    };
    struct Case
    {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"Add", [&] { document.doAddBox(1); }},
        {"Paste",
         [&] {
             click(source);
             view->copy();
             view->paste();
         }},
        {"Duplicate",
         [&] {
             click(source);
             document.doHandleDuplicateRequest();
         }},
        {"Drop",
         [&] {
             QMimeData data;
             data.setUrls({QUrl(QStringLiteral("http://one.example/")),
                           QUrl(QStringLiteral("http://two.example/"))});
             data.setText(QStringLiteral("http://one.example/"));
             view->performDragOperation(&data, QPointF(448, 448));
         }},
        {"Move", [&] { drag(source, QPointF(480, 480)); }},
        {"Connect", [&] { drag(source, results->rect().center(), Qt::ControlModifier); }},
        // Onto the middle of the line from the source to the results box.
        {"Insert", [&] { drag(processor, QPointF(352, 352)); }},
        {"Clean Up", [&] { view->doArrangeInGrid(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        document.setBoxes({});
        source = feed("Source", 64, 321);
        processor = recording("Processor", WCKObjTypeKeyProcessor, 320, 67);
        results = recording("Results", WCKObjTypeKeyResults, 576, 321);
        if (QString::fromLatin1(c.name) == QStringLiteral("Insert"))
            document.connectBoxes(source, results);
        steps->clear();
        document.setModified(false);
        const BoxGraphState before = document.graphState();

        c.edit();
        const BoxGraphState after = document.graphState();
        EXPECT_FALSE(after == before) << "the edit changed nothing";
        EXPECT_EQ(steps->count(), 1);
        EXPECT_EQ(steps->undoText(), QString::fromLatin1(c.name));
        EXPECT_TRUE(document.isModified());

        steps->undo();
        EXPECT_TRUE(document.graphState() == before);
        EXPECT_FALSE(document.isModified()) << "undone back to the saved state";
        steps->redo();
        EXPECT_TRUE(document.graphState() == after);
        EXPECT_TRUE(document.isModified());
    }
}

// Undo reverts the newest edit: after a Cut and a Paste it takes the pasted copy away first,
// then brings the cut box back, alone. A change made past the steps keeps the document
// edited whatever is undone.
TEST_F(CanvasEditingTest, UndoRevertsTheNewestEditFirst)
{
    QUndoStack* steps = documentUndoStack(&document);
    const BoxPtr box = feed("Feed", 64, 64);
    steps->clear();
    document.setModified(false);
    click(box);
    view->cut();
    view->paste();
    EXPECT_EQ(titles(document.mySetOfBoxObjects()), QStringList{"Copy of Feed"});
    EXPECT_EQ(steps->undoText(), QStringLiteral("Paste"));
    steps->undo();
    EXPECT_TRUE(document.mySetOfBoxObjects().isEmpty());
    EXPECT_EQ(steps->undoText(), QStringLiteral("Delete"));
    steps->undo();
    EXPECT_EQ(document.mySetOfBoxObjects(), BoxList{box});
    EXPECT_FALSE(document.isModified());

    // Saved after the paste: undoing it is an edit, redoing it is back at the save.
    steps->redo();
    steps->redo();
    document.setModified(false);
    steps->undo();
    EXPECT_TRUE(document.isModified());
    steps->redo();
    EXPECT_FALSE(document.isModified());
    // A run's results change the document past the steps: no step leads back, also when
    // the document was edited already.
    for (const bool editedBefore : {false, true}) {
        SCOPED_TRACE(editedBefore);
        document.setModified(false);
        if (editedBefore)
            steps->undo();
        document.setModified(true);
        if (editedBefore)
            steps->redo();
        else {
            steps->undo();
            steps->redo();
        }
        EXPECT_TRUE(document.isModified());
    }
}

// A sheet, a menu or another window closes on the press of Escape or Delete and hands the
// focus back to the canvas, which then gets the release: that release does nothing.
TEST_F(CanvasEditingTest, TheReleaseOfAKeyPressedElsewhereDoesNothing)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* canvas = new WickleView(&document, &window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(canvas);
    layout->addWidget(field);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const BoxPtr box = feed("Feed", 64, 64);
    canvas->setCurrentlySelectedBoxObject(box);
    alerts.answer = QMessageBox::Ok;
    LogCapture log;

    const std::vector<std::pair<const char*, std::function<void(Qt::Key)>>> closers = {
        {"a sheet",
         [&](Qt::Key key) {
             QDialog sheet(&window);
             sheet.setWindowModality(Qt::WindowModal);
             auto* own = new QLineEdit(&sheet);
             sheet.open();
             own->setFocus();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
             QTest::keyPress(own, key);
             if (key == Qt::Key_Delete)
                 sheet.reject();
             ASSERT_FALSE(sheet.isVisible());
         }},
        {"a menu",
         [&](Qt::Key key) {
             QMenu menu(&window);
             menu.addAction(QStringLiteral("Item"));
             menu.popup(canvas->mapToGlobal(QPoint(10, 10)));
             QTest::keyPress(&menu, key);
             menu.close();
         }},
        {"a neighbour that gives the focus back",
         [&](Qt::Key key) {
             canvas->setFocus();
             QTest::keyPress(canvas, key);
             field->setFocus();
             ASSERT_TRUE(field->hasFocus());
         }},
    };
    for (const auto& [what, close] : closers) {
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Delete}) {
            SCOPED_TRACE(what);
            SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Delete");
            alerts.asked.clear();
            document.setShouldCancelProcessing(false);
            close(key);
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            canvas->setFocus();
            ASSERT_TRUE(canvas->hasFocus());
            QTest::keyRelease(canvas, key);
            EXPECT_FALSE(document.shouldCancelProcessing());
            EXPECT_FALSE(log.contains(QStringLiteral("Cancel Processing...")));
            EXPECT_TRUE(alerts.asked.isEmpty());
            EXPECT_EQ(document.numberOfBoxObjects(), 1);
        }
    }
    // A whole press and release on the canvas still acts.
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_TRUE(log.contains(QStringLiteral("Cancel Processing...")));
}

TEST_F(CanvasEditingTest, DeletingDuringARunIsRefusedAndTheRunGoesOn)
{
    LogCapture log;
    const BoxPtr source = recording("Source", WCKObjTypeKeySource, 64, 320);
    const BoxPtr sink = recording("Sink", WCKObjTypeKeyResults, 64, 64);
    document.connectBoxes(source, sink);
    alerts.answer = QMessageBox::Ok;
    RecordingBox::onAnyProcess() = [this, &source, &sink](RecordingBox& running) {
        if (running.title() != QStringLiteral("Source"))
            return;
        view->setCurrentlySelectedBoxObject(sink);
        view->delete_();
        view->cut();
        view->doHandleDeleteBoxRequest();
        QTest::keyClick(view.get(), Qt::Key_Delete);
        view->setCurrentlySelectedBoxObject(source);
        const std::unique_ptr<QMenu> menu = view->menuForEvent(at(source->rect().center()));
        menu->actions().last()->menu()->actions().first()->trigger();
    };
    document.doProcess();
    EXPECT_EQ(titles(document.mySetOfBoxObjects()), QStringList({"Source", "Sink"}));
    EXPECT_EQ(source->outConnections(), BoxList{sink});
    EXPECT_TRUE(alerts.asked.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("The document is running: the box was not deleted.")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("The document is running: the connection was not deleted.")));
    EXPECT_TRUE(RecordingBox::journal().contains(QStringLiteral("Sink:add =Source")));
    // After the run the same request deletes.
    view->setCurrentlySelectedBoxObject(sink);
    view->delete_();
    EXPECT_EQ(titles(document.mySetOfBoxObjects()), QStringList{"Source"});
}

// --- Drops ---------------------------------------------------------------------------------

struct DroppedBox
{
    QString title;
    QString subtype;
    QString key;
    QVariant content;
    bool operator==(const DroppedBox&) const = default;
};

void PrintTo(const DroppedBox& box, std::ostream* out)
{
    *out << box.title.toStdString() << "/" << box.subtype.toStdString() << "/"
         << box.key.toStdString() << "=" << box.content.toString().toStdString()
         << box.content.toStringList().join(",").toStdString();
}

class CanvasDropTest : public CanvasEditingTest
{
protected:
    QList<DroppedBox> dropped() const
    {
        QList<DroppedBox> all;
        for (const BoxPtr& box : document.mySetOfBoxObjects()) {
            const QVariantMap settings = box->settings().value_or(QVariantMap());
            DroppedBox d{box->title(), box->subtype(), {}, {}};
            if (box->subtype() == WCKSourceObjTypeKeyDirectory)
                d.key = "dirlistPathStr";
            else if (box->subtype() == WCKSourceObjTypeKeyURLList)
                d.key = "urlArray";
            else
                d.key = "sourceStaticText";
            d.content = settings.value(d.key);
            all << d;
        }
        return all;
    }
    static QString fileUrl(const QString& path) { return QStringLiteral("file://") + path; }

    TempDir files;
};

TEST_F(CanvasDropTest, DroppedItemsBecomeTheSourceBoxesOfTheirKind)
{
    const QString a = files.writeFile("a.txt", QByteArray("a"));
    const QString b = files.writeFile("b b.html", QByteArray("b"));
    const QString c = files.writeFile("c#1?%.csv", QByteArray("c"));
    const QString folder = files.makeFolder("Folder");
    const QString webloc = files.writeFile("Site.webloc", QByteArray("<plist/>"));
    const QString link = files.filePath("link.txt");
    ASSERT_TRUE(QFile::link(a, link));
    const QByteArray rtf("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 Rich \\b words\\b0}");

    struct Case
    {
        const char* name;
        QList<QUrl> urls;
        QString text; // null: no plain-text flavour
        QByteArray rtf;
        bool handled;
        QList<DroppedBox> boxes;
    };
    auto local = [](const QString& path) { return QUrl::fromLocalFile(path); };
    const QString text = QStringLiteral("Dropped Text");
    const Case cases[] = {
        {"three files",
         {local(a), local(b), local(c)},
         {},
         {},
         true,
         {{"a.txt", WCKSourceObjTypeKeyURLList, "urlArray", QVariantList{fileUrl(a)}},
          {"b b.html", WCKSourceObjTypeKeyURLList, "urlArray", QVariantList{fileUrl(b)}},
          {"c#1?%.csv", WCKSourceObjTypeKeyURLList, "urlArray", QVariantList{fileUrl(c)}}}},
        {"a folder and a file, with a URL and text",
         {local(folder), local(a)},
         "http://example.org/",
         {},
         true,
         {{"Folder", WCKSourceObjTypeKeyDirectory, "dirlistPathStr", folder},
          {"a.txt", WCKSourceObjTypeKeyURLList, "urlArray", QVariantList{fileUrl(a)}}}},
        {"a webloc file", {local(webloc)}, {}, {}, false, {}},
        {"a webloc file with two words",
         {local(webloc)},
         "two words",
         {},
         true,
         {{text, QUILSourceObjTypeKeyStaticText, "sourceStaticText", "two words"}}},
        {"a symbolic link", {local(link)}, fileUrl(link), {}, false, {}},
        {"a web address",
         {QUrl("https://news.example.com/a?b=1")},
         "https://news.example.com/a?b=1",
         {},
         true,
         {{"news.example.com", WCKSourceObjTypeKeyURLList, "urlArray",
           QVariantList{"https://news.example.com/a?b=1"}}}},
        {"a web address as text",
         {},
         "http://example.org/page",
         {},
         true,
         {{"example.org", WCKSourceObjTypeKeyURLList, "urlArray",
           QVariantList{"http://example.org/page"}}}},
        {"a webloc URL", {QUrl("http://example.org/Site.webloc")}, {}, {}, false, {}},
        {"two words",
         {},
         "two words",
         {},
         true,
         {{text, QUILSourceObjTypeKeyStaticText, "sourceStaticText", "two words"}}},
        {"one word", {}, "word", {}, false, {}},
        {"rich text that is no URL",
         {},
         "http://[",
         rtf,
         true,
         {{text, QUILSourceObjTypeKeyStaticText, "sourceStaticText", "Rich words"}}},
        {"rich text without plain text", {}, {}, rtf, false, {}},
        {"plain text failing the URL test", {}, "http://[", {}, false, {}},
    };
    const QPointF point(192, 288); // on the grid: the canvas snaps what it places
    for (const Case& c : cases) {
        document.setBoxes({});
        QMimeData data;
        if (!c.urls.isEmpty())
            data.setUrls(c.urls);
        if (!c.text.isNull())
            data.setText(c.text);
        if (!c.rtf.isEmpty())
            data.setData("text/rtf", c.rtf);
        EXPECT_EQ(view->performDragOperation(&data, point), c.handled) << c.name;
        EXPECT_EQ(dropped(), c.boxes) << c.name;
        for (const BoxPtr& box : document.mySetOfBoxObjects())
            EXPECT_EQ(box->rect(), QRectF(point, QSizeF(64, 64)))
                << c.name << ": every box at the drop point";
    }
    // The URL list finds the file again: it reads what follows "file://" as the path.
    EXPECT_TRUE(QFileInfo::exists(fileUrl(c).mid(7)));
}

TEST_F(CanvasDropTest, OnlyDragsOfHandledKindsFromElsewhereAreTakenAndHighlightTheCanvas)
{
    QMimeData text;
    text.setText("two words");
    QMimeData image;
    image.setData("image/png", QByteArray("png"));
    QMimeData rtf;
    rtf.setData("text/rtf", QByteArray("{\\rtf1 x}"));
    EXPECT_FALSE(view->draggingEntered(&text, view.get())) << "a drag from the canvas itself";
    EXPECT_FALSE(view->draggingEntered(&image, nullptr));
    EXPECT_TRUE(view->draggingEntered(&rtf, nullptr));
    view->draggingExited();

    // Through the widget's own drag events, the drop lands at the pointer in model points.
    view->show();
    const QPoint where = at({320, 192});
    QDragEnterEvent enter(where, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(where), Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(dropped(),
              (QList<DroppedBox>{{"Dropped Text", QUILSourceObjTypeKeyStaticText,
                                  "sourceStaticText", "two words"}}));
    ASSERT_EQ(document.numberOfBoxObjects(), 1);
    EXPECT_EQ(document.mySetOfBoxObjects().first()->rect().topLeft(), QPointF(320, 192));

    QMimeData word;
    word.setText("word");
    QDropEvent refused(QPointF(where), Qt::CopyAction, &word, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(document.numberOfBoxObjects(), 1);
}

TEST_F(CanvasDropTest, WithoutADocumentADropMakesNothing)
{
    ConsoleCapture console;
    WickleView orphan(nullptr);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(files.makeFolder("F")),
                  QUrl::fromLocalFile(files.writeFile("f.txt", QByteArray("f")))});
    EXPECT_FALSE(orphan.performDragOperation(&data, {10, 10}));
    EXPECT_TRUE(console.contains(
        QStringLiteral("myDocument handle is nil, couldn't create new directory source object")));
    EXPECT_TRUE(console.contains(
        QStringLiteral("WickleView:performDragOperation:DEBUG:WARNING:myDocument handle is nil!")));
    EXPECT_TRUE(
        console.contains(QStringLiteral("Pasteboard Data was NOT handled! (returning NO)")));
}

} // namespace
