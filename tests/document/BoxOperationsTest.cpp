/*
 * Exercises adding, placing, connecting, duplicating and deleting boxes in a MyDocument, along
 * with its presets and status texts. Tests that need positions attach a FakeCanvas, which supplies
 * the visible area and the selection and passes each requested rectangle back to the document.
 * SignalLog turns the document's signals into ordered strings that a test compares as a whole.
 * FakeCanvas detaches itself when destroyed, so it has to be declared after its document.
 */
#include "document/BoxKinds.h"
#include "document/DocumentCanvas.h"
#include "document/MyDocument.h"
#include "document/StatusText.h"
#include "document/ToolbarPresets.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/results/BoxResultObject.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

#include "tests/support/DeepValues.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"

#include <gtest/gtest.h>

namespace {

// A canvas with a fixed visible area that snaps nothing and records what it was asked.
class FakeCanvas : public DocumentCanvas
{
public:
    // With the default area of 800 by 600, a centred 64 by 64 box lands at (800 - 64) / 2 = 368
    // and (600 - 64) / 2 = 268.
    explicit FakeCanvas(MyDocument& document, QRectF visible = QRectF(0, 0, 800, 600))
        : m_document(document), m_visible(visible)
    {
        document.setCanvas(this);
    }
    ~FakeCanvas() override { m_document.setCanvas(nullptr); }
    QRectF visibleRect() const override { return m_visible; }
    void setRectForBoxObj(const QRectF& rect, const BoxPtr& box) override
    {
        requested.append(rect);
        m_document.setBoxRect(box, rect);
    }
    BoxPtr currentlySelectedBoxObject() const override { return current; }

    BoxPtr current;
    QList<QRectF> requested;

private:
    MyDocument& m_document;
    QRectF m_visible;
};

// Counts every signal of one document.
struct SignalLog
{
    // The lambdas capture this and are connected without a context object, so nothing disconnects
    // them when the log goes: it has to stay alive, at the same address, for as long as the
    // document emits.
    explicit SignalLog(MyDocument& doc)
    {
        QObject::connect(&doc, &MyDocument::boxInserted,
                         [this](const BoxPtr& b) { lines << "inserted " + b->title(); });
        QObject::connect(&doc, &MyDocument::boxRemoved,
                         [this](const BoxPtr& b) { lines << "removed " + b->title(); });
        QObject::connect(&doc, &MyDocument::boxChanged, [this](const BoxPtr& b, BoxAspect aspect) {
            lines << QStringLiteral("changed %1 %2").arg(b->title()).arg(int(aspect));
        });
        QObject::connect(&doc, &MyDocument::connectionsChanged, [this] { lines << "connections"; });
        QObject::connect(&doc, &MyDocument::modifiedChanged,
                         [this](bool m) { lines << (m ? "modified" : "saved"); });
    }
    QStringList lines;
};

class BoxOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override { RecordingBox::startTest(); }
    // googletest builds a new fixture for each test, so each test gets its own PrivateDefaults.
    // The preset tests rely on starting with nothing stored.
    PrivateDefaults store;
};

TEST_F(BoxOperationsTest, DefaultBoxesOfEachColumnAndTheirPlaces)
{
    struct Kind
    {
        const char* type;
        const char* subtype;
        const char* title;
    };
    // Indexed by the column number doAddBox() takes. A null subtype means that the subtype is not
    // checked.
    const Kind kinds[] = {
        {"Source", "URL List", "New Source Object"},
        {"Processor", "Find/Replace", "New Processor Object"},
        {"Results", nullptr, "New Result Object"},
        {"Export", "Files Export", "New Export Object"},
        {"Report", "Template Report", "New Report Object"},
    };
    MyDocument doc;
    FakeCanvas canvas(doc, QRectF(0, 0, 400, 400));
    LogCapture log;
    for (int column = 0; column < 5; ++column) {
        SCOPED_TRACE(column);
        doc.doAddBox(column);
        ASSERT_EQ(doc.numberOfBoxObjects(), column + 1);
        const BoxPtr box = doc.mySetOfBoxObjects().last();
        EXPECT_EQ(box->type(), kinds[column].type);
        if (kinds[column].subtype) {
            EXPECT_EQ(box->subtype(), kinds[column].subtype);
        }
        EXPECT_EQ(box->title(), kinds[column].title);
        EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{1, "Added:" + box->title()}));
    }
    // The first box is centred; each next one 1.5 box sizes right and down while that stays
    // visible; the fourth would leave the area and is centred again, over the first.
    const QList<QRectF> expected = {
        QRectF(168, 168, 64, 64), QRectF(264, 72, 64, 64),  QRectF(168, 168, 64, 64),
        QRectF(264, 72, 64, 64),  QRectF(168, 168, 64, 64),
    };
    // From 168, 168 a step of 1.5 * 64 = 96 gives x 264 and y 72. Another step would give x 360,
    // whose right edge 424 is past 400, and y -24, so the third box starts again at the centre.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(doc.mySetOfBoxObjects()[i]->rect(), expected[i]) << i;
    EXPECT_TRUE(doc.isModified());

    ConsoleCapture console;
    // Cleared first so that the last check sees what doAddBox(7) does by itself: an unknown column
    // adds no box but still marks the document modified.
    doc.setModified(false);
    doc.doAddBox(7);
    EXPECT_EQ(doc.numberOfBoxObjects(), 5);
    EXPECT_TRUE(console.contains("MyDocument:doAddBox:ERROR:Unknown boxType:7"));
    EXPECT_TRUE(doc.isModified());
}

TEST_F(BoxOperationsTest, BoxesFromSettingsTakeTheirPlaceThroughTheCanvas)
{
    MyDocument doc;
    FakeCanvas canvas(doc);
    const BoxPtr first = doc.doAddBoxFromSettings({{"type", "Results"}, {"title", "first"}});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rect(), QRectF(368, 268, 64, 64));
    EXPECT_EQ(first->myDocument(), &doc);

    // Only the origin of the given rectangle is kept: it asks for 300 by 300 and the box still
    // gets 64 by 64.
    const BoxPtr placed = doc.doAddBoxFromSettings(
        {{"type", "Export"}, {"title", "placed"}, {"rect", "{{10, 20}, {300, 300}}"}});
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->rect(), QRectF(10, 20, 64, 64));
    EXPECT_TRUE(std::dynamic_pointer_cast<BoxExportObject>(placed));

    // Next to the selected box rather than the last one.
    canvas.current = first;
    // One step from the selected box: 368 + 96 = 464 and 268 - 96 = 172. The last box, at 10, 20,
    // could not lead there by one step.
    const BoxPtr next = doc.doAddBoxFromSettings({{"type", "Results"}, {"title", "next"}});
    EXPECT_EQ(next->rect(), QRectF(464, 172, 64, 64));
    EXPECT_EQ(canvas.requested.size(), 3);

    ConsoleCapture console;
    EXPECT_FALSE(doc.doAddBoxFromSettings({{"type", "Teapot"}, {"title", "t"}}));
    EXPECT_FALSE(doc.doAddBoxFromSettings({{"title", "no type"}}));
    EXPECT_EQ(doc.numberOfBoxObjects(), 3);
    EXPECT_TRUE(console.contains("MyDoc:doAddBoxFromSettings:ERROR:Unknown type or unable to get "
                                 "type from objectSettings:Teapot"));
}

TEST_F(BoxOperationsTest, DuplicateGoesNextToTheOriginalWithoutConnections)
{
    MyDocument doc;
    FakeCanvas canvas(doc);
    const BoxPtr fetch = doc.doAddBoxFromSettings({{"type", "Results"}, {"title", "Fetch"}});
    const BoxPtr other = doc.doAddBoxFromSettings({{"type", "Results"}, {"title", "Other"}});
    // Inserted straight into the document, without asking the canvas for a place. Its connection
    // to Fetch is what gives the check for empty inConnections() on the copy its meaning.
    auto source = RecordingBox::make("S", "Source");
    doc.insertBox(source);
    doc.connectBoxes(source, fetch);
    canvas.current = fetch;
    LogCapture log;
    doc.doHandleDuplicateRequest();
    ASSERT_EQ(doc.numberOfBoxObjects(), 4);
    const BoxPtr copy = doc.mySetOfBoxObjects().last();
    EXPECT_EQ(copy->title(), StringTable::localizedString("CopyOfString") + " Fetch");
    EXPECT_EQ(copy->rect(), fetch->rect().translated(96, -96));
    EXPECT_TRUE(copy->inConnections().isEmpty());
    EXPECT_EQ(canvas.current, fetch);
    EXPECT_TRUE(
        log.prioritisedLines().contains(LogCapture::Line{1, "Duplicated Object \"Fetch\"."}));
    Q_UNUSED(other);
}

TEST_F(BoxOperationsTest, DeleteLeavesNothingReferringToTheBox)
{
    MyDocument doc;
    auto s = RecordingBox::make("S", "Source");
    auto p = RecordingBox::make("P", "Processor");
    auto r = RecordingBox::make("R", "Results");
    doc.setBoxes({s, p, r});
    doc.connectBoxes(s, p);
    doc.connectBoxes(p, r);
    SignalLog observed(doc);
    SignalLog second(doc);
    LogCapture log;
    // Watches P without owning it. After p.reset() the test holds no reference of its own, so
    // expiry proves that neither the document, a neighbouring box nor a log kept one.
    std::weak_ptr<BoxBaseObj> gone = p;
    doc.deleteBox(p);
    p.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(s->outConnections().isEmpty());
    EXPECT_TRUE(r->inConnections().isEmpty());
    EXPECT_EQ(doc.numberOfBoxObjects(), 2);
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{3, "Deleted Object \"P\""}));
    // P had two connections, S to P and P to R, yet their loss is reported once, after the removal
    // of the box.
    const QStringList expected = {"removed P", "connections", "modified"};
    EXPECT_EQ(observed.lines, expected);
    // Every observer hears every change.
    EXPECT_EQ(second.lines, expected);
}

TEST_F(BoxOperationsTest, MutatorsSignalEachChangeAndIgnoreForeignBoxes)
{
    MyDocument doc;
    auto a = RecordingBox::make("A", "Source");
    auto b = RecordingBox::make("B", "Results");
    auto foreign = RecordingBox::make("F", "Results");
    SignalLog observed(doc);
    doc.insertBox(a);
    doc.insertBox(b);
    // A is already in the document, so this adds and emits nothing. The next call is just as
    // silent, because one of its ends is not in the document.
    doc.insertBox(a);
    doc.connectBoxes(a, foreign);
    doc.connectBoxes(a, b);
    doc.setBoxRect(a, QRectF(1, 2, 64, 64));
    doc.setBoxRect(a, QRectF(1, 2, 64, 64));
    doc.setBoxSelected(b, true);
    // Accounts for the second Selection line: B was selected, so clearing the selection changes it
    // again.
    doc.deselectAll();
    doc.disconnectBoxes(a, b);
    doc.boxesChanged();
    // The repeated setBoxRect() leaves no second Geometry line, since the rectangle was the same.
    // The single "modified" comes last: inserting, connecting, moving and selecting pass without
    // one.
    const QStringList expected = {
        "inserted A",
        "inserted B",
        "connections",
        QStringLiteral("changed A %1").arg(int(BoxAspect::Geometry)),
        QStringLiteral("changed B %1").arg(int(BoxAspect::Selection)),
        QStringLiteral("changed B %1").arg(int(BoxAspect::Selection)),
        "connections",
        "modified",
    };
    EXPECT_EQ(observed.lines, expected);
    EXPECT_TRUE(foreign->inConnections().isEmpty());
    EXPECT_TRUE(a->outConnections().isEmpty());
}

TEST_F(BoxOperationsTest, EditorCopyIsDetachedAndSharesKeptResults)
{
    MyDocument doc;
    FakeCanvas canvas(doc);
    const BoxPtr results = doc.doAddBoxFromSettings({{"type", "Results"}, {"title", "R"}});
    auto original = std::static_pointer_cast<BoxResultObject>(results);
    // Added before copying, so that equal results below cannot come from two empty lists.
    original->addResult(QVariantList{QStringLiteral("kept")});
    const BoxPtr copy = BoxKinds::detachedCopy(results);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, results);
    EXPECT_EQ(copy->title(), "R");
    EXPECT_EQ(copy->rect(), results->rect());
    EXPECT_EQ(copy->myDocument(), nullptr);
    EXPECT_EQ(std::static_pointer_cast<BoxResultObject>(copy)->results(), original->results());
    EXPECT_FALSE(doc.mySetOfBoxObjects().contains(copy));

    ConsoleCapture console;
    EXPECT_FALSE(BoxKinds::detachedCopy(RecordingBox::make("X", "Teapot")));
    EXPECT_TRUE(console.contains("MyDocument:copyOfBoxObject:ERROR:Unknown Type:Teapot"));
}

TEST_F(BoxOperationsTest, PresetsTakeAFreeNumberAndNeverAPassword)
{
    MyDocument doc;
    FakeCanvas canvas(doc);
    LogCapture log;
    ConsoleCapture console;
    doc.doHandleAddToPresetsRequest();
    EXPECT_TRUE(
        console.contains("MyDoc:doHandleAddToPresetsRequest:WARNING:objectSettings == nil"));

    canvas.current = doc.doAddBoxFromSettings(
        {{"type", "Export"}, {"title", "Mail"}, {"subtype", "Files Export"}});
    doc.doHandleAddToPresetsRequest();
    const QVariantMap presets = ToolbarPresets::presets();
    ASSERT_EQ(presets.keys(), QStringList{"PRESET_EXPORT:0"});
    // The expected value goes through withoutPasswords() too, so the check holds whether or not
    // settings() carries password entries.
    EXPECT_EQ(presets.value("PRESET_EXPORT:0").toMap(),
              ToolbarPresets::withoutPasswords(canvas.current->settings().value()));
    EXPECT_EQ(ToolbarPresets::titleAtRow(0), "Mail");

    canvas.current = doc.doAddBoxFromSettings({{"type", "Results"}, {"title", "R"}});
    doc.doHandleAddToPresetsRequest();
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{4, "Sorry, can't add a Results Object to Presets..."}));
    EXPECT_EQ(ToolbarPresets::count(), 1);

    // After a deletion the count names a preset in use; the first free number is taken.
    ToolbarPresets::store({{"PRESET_EXPORT:1", QVariantMap{{"title", "one"}}}});
    EXPECT_EQ(ToolbarPresets::newIdentifier("PRESET_EXPORT", ToolbarPresets::presets()),
              "PRESET_EXPORT:0");
    // Numbers are searched for each prefix apart. Two presets exist, but PRESET_EXPORT holds only
    // 0 and so gets 1, while PRESET_SOURCE holds only 1 and so gets 0.
    ToolbarPresets::store({{"PRESET_EXPORT:0", QVariantMap{{"title", "zero"}}},
                           {"PRESET_SOURCE:1", QVariantMap{{"title", "s"}}}});
    EXPECT_EQ(ToolbarPresets::newIdentifier("PRESET_EXPORT", ToolbarPresets::presets()),
              "PRESET_EXPORT:1");
    EXPECT_EQ(ToolbarPresets::newIdentifier("PRESET_SOURCE", ToolbarPresets::presets()),
              "PRESET_SOURCE:0");
    // Passwords go at the top and inside nested settings.
    EXPECT_EQ(
        ToolbarPresets::withoutPasswords(
            {{"exportMySQLPassword", "x"},
             {"sourcePostgresSettings", QVariantMap{{"password", "x"}, {"host", "h"}}},
             {"title", "t"}}),
        (QVariantMap{{"sourcePostgresSettings", QVariantMap{{"host", "h"}}}, {"title", "t"}}));
}

// Filters 100000 nested maps on a small stack, where a recursive removal with one call per level
// would overflow.
TEST(ToolbarPresets, PasswordsGoAtAnyDepthWithoutAStackPerLevel)
{
    QVariantMap deep = DeepValues::nestedDictionaries(100000);
    QVariantMap kept;
    DeepValues::onSmallStack([&] { kept = ToolbarPresets::withoutPasswords(deep); });
    // Samples the outermost map, the one below it, the middle and the last map that still holds k.
    // One more step down, 100000, reaches the leaf.
    for (int level : {0, 1, 50000, 99999}) {
        SCOPED_TRACE(level);
        const QVariantMap map = DeepValues::levelDown(kept, level).toMap();
        EXPECT_EQ(map.keys(), QStringList{"k"});
    }
    EXPECT_EQ(DeepValues::levelDown(kept, 100000), QVariant(QVariantMap{{"leaf", "bottom"}}));
    // Left to their destructors, the nested maps would be destroyed recursively, one inside the
    // other, so both are released explicitly.
    DeepValues::release(deep);
    DeepValues::release(kept);
}

TEST_F(BoxOperationsTest, PresetsWithTheSameSettingsAreDeletedTogether)
{
    MyDocument doc;
    const QVariantMap same{{"title", "same"}, {"type", "Source"}};
    ToolbarPresets::store({{"PRESET_SOURCE:0", same},
                           {"PRESET_SOURCE:1", QVariantMap{{"title", "other"}}},
                           {"PRESET_SOURCE:2", same}});
    ConsoleCapture console;
    // Row -1 means no selection and row 5 is past the three stored presets. Either way the
    // returned list is empty and nothing is deleted.
    EXPECT_TRUE(doc.doHandleDeletePresetRequest(-1).isEmpty());
    EXPECT_TRUE(console.contains("MyDoc:doHandleDeletePresetsRequest:DEBUG:No Row Was Selected!"));
    EXPECT_TRUE(doc.doHandleDeletePresetRequest(5).isEmpty());
    EXPECT_TRUE(console.contains(
        "MyDoc:doHandleDeletePresetsRequest:DEBUG/ERROR:DIDN'T FIND ANY KEYS TO DELETE!"));
    // Rows follow the sorted keys, so row 2 is PRESET_SOURCE:2. Its settings equal those of
    // PRESET_SOURCE:0, so both go and both keys are returned; number 1 differs and stays.
    EXPECT_EQ(doc.doHandleDeletePresetRequest(2),
              (QStringList{"PRESET_SOURCE:0", "PRESET_SOURCE:2"}));
    EXPECT_EQ(ToolbarPresets::presets().keys(), QStringList{"PRESET_SOURCE:1"});
}

TEST_F(BoxOperationsTest, PaletteToolAddsOnlyToTheKeyDocument)
{
    MyDocument key;
    MyDocument other;
    key.setIsKeyDocument(true);
    // Both documents have handled the notification by the time post() returns, and both keep 3 as
    // the next type, but the key document alone adds a box. Neither has a canvas, so adding must
    // work without one.
    NotificationCenter::defaultCenter().post(WKLSelectedToolDidChange, 3);
    EXPECT_EQ(key.numberOfBoxObjects(), 1);
    EXPECT_EQ(other.numberOfBoxObjects(), 0);
    EXPECT_EQ(other.nextObjectType(), 3);
    EXPECT_EQ(key.nextObjectType(), 3);
}

TEST_F(BoxOperationsTest, StatusLineTexts)
{
    struct Case
    {
        int count;
        quint32 size;
        const char* text;
    };
    // A size of 0 reads as unsaved. The unit changes only above a limit: 1024 stays in bytes, 1025
    // / 1024 shows as 1.00 KB, 1048576 is still 1024.00 KB and one byte more is 1.00 MB. The
    // object count has a singular form, the byte count has none.
    const Case cases[] = {
        {0, 0, "0 objects (unsaved)"},       {1, 0, "1 object (unsaved)"},
        {2, 1, "2 objects (1 bytes)"},       {2, 1024, "2 objects (1024 bytes)"},
        {2, 1025, "2 objects (1.00 KB)"},    {2, 1048576, "2 objects (1024.00 KB)"},
        {2, 1048577, "2 objects (1.00 MB)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusText::forBoxCountAndSize(c.count, c.size), c.text) << c.text;

    MyDocument doc;
    QStringList shown;
    QObject::connect(&doc, &MyDocument::statusTextChanged,
                     [&shown](const QString& t, bool) { shown << t; });
    doc.doAddBox(2);
    EXPECT_EQ(shown.last(), "1 object (unsaved)");
    // Building the archive data gives the document a size, which replaces "unsaved" in the status
    // text. The number itself is left unchecked.
    doc.dataRepresentationOfType();
    EXPECT_TRUE(shown.last().startsWith("1 object (")) << shown.last().toStdString();
    EXPECT_NE(shown.last(), "1 object (unsaved)");

    // A cancelled run has no start time: 0.00 seconds until it ends.
    auto s = RecordingBox::make("S", "Source");
    auto r = RecordingBox::make("R", "Results");
    doc.setBoxes({s, r});
    doc.connectBoxes(s, r);
    bool drawnNow = false;
    // Called from inside the run, so the status is refreshed after the cancel but before
    // doProcess() returns.
    s->onProcess = [&] {
        doc.doCancelProcess();
        doc.updateElapsedTimeInStatusField();
    };
    // Keeps the signal's second argument for the zero text alone, so that other status texts of
    // the run cannot overwrite it.
    QObject::connect(&doc, &MyDocument::statusTextChanged, [&](const QString& t, bool now) {
        if (t == "Elapsed Time: 0.00 seconds")
            drawnNow = now;
    });
    doc.doProcess();
    EXPECT_TRUE(drawnNow);
    EXPECT_TRUE(doc.isModified());
}

} // namespace
