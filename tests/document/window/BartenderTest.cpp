/*
 * Checks the document window's toolbar: which items it holds, what a click does and how stored
 * presets become items. A DocumentWindow is built around a new document, its bartender supplies
 * the items as QActions, and triggering one acts on that document, by adding a box, running or
 * opening the presets sheet. Presets live in the defaults as entries keyed by an identifier and a
 * number, which later windows read. When a document announces a change to them, its open toolbar
 * follows.
 */
#include "document/MyDocument.h"
#include "document/ToolbarPresets.h"
#include "document/canvas/WickleView.h"
#include "document/window/Bartender.h"
#include "document/window/DocumentWindow.h"
#include "document/window/PresetsSheet.h"
#include "engine/BoxTypeKeys.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/RecordingBox.h"
#include "tests/support/widgets/FakeDialogs.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

class BartenderTest : public ::testing::Test
{
protected:
    // The journal of RecordingBox is static and so outlives a single test; startTest runs first so
    // that each test begins from a known state.
    void SetUp() override { RecordingBox::startTest(); }
    std::unique_ptr<DocumentWindow> window()
    {
        return std::make_unique<DocumentWindow>(new MyDocument);
    }
    // Only the title varies, so two calls with the same title give equal presets. The deletion
    // test depends on that.
    static QVariantMap exportPreset(const QString& title)
    {
        return {{"title", title},
                {"type", "Export"},
                {"subtype", "Files Export"},
                {"exportFilePath", "/tmp/out"}};
    }
    PrivateDefaults store;
    FakeAlerts alerts;
};

TEST_F(BartenderTest, AFreshToolbarShowsTheFixedItemsInOrder)
{
    auto shown = window();
    Bartender* bartender = shown->bartender();
    ASSERT_TRUE(bartender->toolbar());
    EXPECT_EQ(bartender->toolbar()->window(), shown.get());
    EXPECT_FALSE(bartender->toolbar()->isMovable());
    EXPECT_EQ(bartender->itemIdentifiers(), Bartender::toolbarDefaultItemIdentifiers());
    EXPECT_EQ(bartender->itemIdentifiers().size(), 11);
    EXPECT_FALSE(bartender->itemIdentifiers().contains(docToolbarItemSave));

    struct Case
    {
        // The references point at the identifier constants, which outlive the table; a temporary
        // string here would leave them dangling.
        const QString& identifier;
        const char* label;
        const char* toolTip;
        int tag;
    };
    const Case cases[] = {
        {docToolbarItemRun, "Run", "Run Process", 32000},
        {docToolbarItemSource, "Source", "Add a new source box", 32002},
        {docToolbarItemProcessor, "Processor", "Add a new processor box", 32003},
        {docToolbarItemReport, "Report", "Add a new report box", 32004},
        {docToolbarItemExport, "Export", "Add a new export box", 32005},
        {docToolbarItemResult, "Results", "Add a new results box", 32006},
        {docToolbarItemEditPresets, "Presets", "Edit the presets", 32007},
        {docToolbarItemProcessorDefaultExtractLinks, "Extract Links", "Extract Links Preset",
         32100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        QAction* item = bartender->itemWithIdentifier(c.identifier);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->text(), c.label);
        EXPECT_EQ(item->toolTip(), c.toolTip);
        EXPECT_EQ(item->data().toInt(), c.tag);
        EXPECT_FALSE(item->icon().isNull());
        EXPECT_TRUE(item->isEnabled());
    }
}

// No preset is stored here, yet "PRESET_REPORT:3" is valid: the number after the colon is not
// looked up. "SOMETHING_ELSE:1" fails because its first part is unknown, and an empty identifier
// fails too.
TEST_F(BartenderTest, ValidationGoesByThePartBeforeTheColon)
{
    const std::pair<const char*, bool> cases[] = {
        {"TOOLBAR_RUN", true},
        {"PRESET_SOURCE", true},
        {"PRESET_REPORT:3", true},
        {"PRESET_EXPORT:2", true},
        {"TOOLBAR_EDITPRESETS", true},
        {"PRESET_PROCESSOR_DEFAULT_EXTRACTLINKS", true},
        {"TOOLBAR_SAVE", false},
        {"SOMETHING_ELSE:1", false},
        {"", false},
    };
    for (const auto& [identifier, enabled] : cases)
        EXPECT_EQ(Bartender::validateToolbarItem(identifier), enabled) << identifier;
}

TEST_F(BartenderTest, ClicksMakeTheBoxesOfTheirItems)
{
    struct Case
    {
        const QString& identifier;
        const QString& type;
        const char* subtype;
        const char* title;
    };
    const Case cases[] = {
        {docToolbarItemSource, WCKObjTypeKeySource, "URL List", "New Source"},
        {docToolbarItemProcessor, WCKObjTypeKeyProcessor, "Find/Replace", "New Processor"},
        {docToolbarItemReport, WCKObjTypeKeyReport, "Template Report", "New Report"},
        {docToolbarItemExport, WCKObjTypeKeyExport, "Files Export", "New Export"},
        {docToolbarItemResult, WCKObjTypeKeyResults, "", "New Results"},
        {docToolbarItemProcessorDefaultExtractLinks, WCKObjTypeKeyProcessor, "Filter Tag",
         "Extract Links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        // A new window for each case starts with an empty document, so the count of 1 and the
        // first box belong to this click alone. trigger() runs its slots before it returns, so the
        // box can be read at once.
        auto shown = window();
        shown->bartender()->itemWithIdentifier(c.identifier)->trigger();
        const BoxList& boxes = shown->document()->mySetOfBoxObjects();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first()->type(), c.type);
        EXPECT_EQ(boxes.first()->subtype(), c.subtype);
        EXPECT_EQ(boxes.first()->title(), c.title);
    }
    // The link extractor is a tag filter that keeps the "a" tags.
    auto shown = window();
    shown->bartender()->itemWithIdentifier(docToolbarItemProcessorDefaultExtractLinks)->trigger();
    // Settings are optional. An empty map in their place turns absent settings into the values 0
    // and "", which fail the two checks below.
    const QVariantMap settings =
        shown->document()->mySetOfBoxObjects().first()->settings().value_or(QVariantMap());
    EXPECT_EQ(settings.value("filterTagFilterType").toInt(), 1);
    EXPECT_EQ(settings.value("removeTagChosenTagString").toString(), "a");
}

TEST_F(BartenderTest, RunAndEditPresetsGoToTheDocument)
{
    auto shown = window();
    auto source = RecordingBox::make("feed", WCKObjTypeKeySource);
    auto sink = RecordingBox::make("sink", WCKObjTypeKeyResults);
    // The boxes are put in the document before they are connected. The journal entry of the sink,
    // the second of the two, shows that the run passed along the connection.
    shown->document()->setBoxes({source, sink});
    shown->document()->connectBoxes(source, sink);
    shown->bartender()->itemWithIdentifier(docToolbarItemRun)->trigger();
    EXPECT_TRUE(RecordingBox::journal().contains("sink:end"))
        << RecordingBox::journal().join(' ').toStdString();

    shown->bartender()->itemWithIdentifier(docToolbarItemEditPresets)->trigger();
    ASSERT_TRUE(shown->presetsSheet());
    EXPECT_TRUE(shown->presetsSheet()->isVisible());
    // The sheet is closed before the window that owns the test's document goes away.
    shown->presetsSheet()->reject();
}

TEST_F(BartenderTest, PresetItemsAreBuiltFromTheirEntries)
{
    ToolbarPresets::store(
        {{"PRESET_EXPORT:2", exportPreset("Weekly files")},
         {"PRESET_SOURCE:0", QVariantMap{{"title", ""}, {"type", "Source"}}},
         {"PRESET_REPORT:1",
          QVariantMap{{"title", "Digest"}, {"type", "Report"}, {"subtype", "Template Report"}}}});
    // No window or document is involved: items are built from the stored entries alone. The number
    // in the identifier becomes the item's data, so "PRESET_EXPORT:2" gives 2, and the tooltip
    // joins type and subtype with a colon.
    Bartender bartender;
    QObject owner;
    ConsoleCapture console;

    QAction* item = bartender.itemForItemIdentifier("PRESET_EXPORT:2", &owner);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "Weekly files");
    EXPECT_EQ(item->toolTip(), "Export:Files Export");
    EXPECT_EQ(item->data().toInt(), 2);
    EXPECT_FALSE(item->icon().isNull());

    // No title, no entry: no item.
    EXPECT_EQ(bartender.itemForItemIdentifier("PRESET_SOURCE:0", &owner), nullptr);
    EXPECT_EQ(bartender.itemForItemIdentifier("PRESET_SOURCE:7", &owner), nullptr);

    // A report preset has no toolbar image.
    QAction* report = bartender.itemForItemIdentifier("PRESET_REPORT:1", &owner);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->icon().isNull());
    EXPECT_TRUE(console.contains(
        "Bartender:toolbar itemForItemIdentifier:WARNING:PRESET_REPORT:1 (Unknown, no image set)"));

    // An unrecognised identifier is treated differently from a preset that cannot be built: it
    // gives an item labelled "Unknown" with data 0, where the preset gives a null pointer.
    QAction* unknown = bartender.itemForItemIdentifier("NOT_AN_ITEM", &owner);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->text(), "Unknown");
    EXPECT_EQ(unknown->data().toInt(), 0);
    EXPECT_TRUE(
        console.contains("Bartender:itemForItemIdentifier:Unknown Item/Format:NOT_AN_ITEM"));

    // The presets follow the fixed items in the order of their keys, not the order in which they
    // were written above. "PRESET_SOURCE:0" is listed although its empty title means no item is
    // made for it.
    const QStringList presets = {"PRESET_EXPORT:2", "PRESET_REPORT:1", "PRESET_SOURCE:0"};
    EXPECT_EQ(Bartender::toolbarAllowedItemIdentifiers(),
              Bartender::toolbarDefaultItemIdentifiers() + presets);
}

TEST_F(BartenderTest, AnAddedPresetShowsBeforeTheLastTwoItemsAndInLaterWindows)
{
    auto first = window();
    MyDocument* document = first->document();
    BoxPtr box = document->doAddBoxFromSettings(exportPreset("Weekly files"));
    ASSERT_TRUE(box);
    // The request to add a preset takes the selected box, so the selection has to come first. With
    // no presets stored yet, the new one gets the number 0.
    first->myWickleView()->setCurrentlySelectedBoxObject(box);
    document->doHandleAddToPresetsRequest();

    // The 11 fixed items are split into 9 and 2, and the preset goes between them, which keeps the
    // flexible space and the presets button at the right end.
    const QStringList expected = QStringList(Bartender::toolbarDefaultItemIdentifiers().mid(0, 9))
        << "PRESET_EXPORT:0" << ToolbarFlexibleSpaceItemIdentifier << docToolbarItemEditPresets;
    EXPECT_EQ(first->bartender()->itemIdentifiers(), expected);

    auto later = window();
    EXPECT_EQ(later->bartender()->itemIdentifiers(), expected);
    // A click adds a box with the preset's own title and settings.
    later->bartender()->itemWithIdentifier("PRESET_EXPORT:0")->trigger();
    // The first window's box is in its own document. Only the preset is shared, so the later
    // document holds just the box made by this click.
    ASSERT_EQ(later->document()->numberOfBoxObjects(), 1);
    const BoxPtr made = later->document()->mySetOfBoxObjects().first();
    EXPECT_EQ(made->title(), "Weekly files");
    EXPECT_EQ(made->type(), WCKObjTypeKeyExport);
}

TEST_F(BartenderTest, DeletingPresetsRemovesTheirOwnItems)
{
    // Two identical presets go together; the one between them stays.
    ToolbarPresets::store({{"PRESET_EXPORT:0", exportPreset("Same")},
                           {"PRESET_EXPORT:1", exportPreset("Other")},
                           {"PRESET_EXPORT:2", exportPreset("Same")}});
    auto shown = window();
    Bartender* bartender = shown->bartender();
    // Inserted in the order of the dictionary, as adding them one by one would.
    Q_EMIT shown->document()->presetsChanged();
    ASSERT_EQ(bartender->itemIdentifiers().mid(Bartender::FixedHeadCount, 3),
              (QStringList{"PRESET_EXPORT:0", "PRESET_EXPORT:1", "PRESET_EXPORT:2"}));

    // The argument is a position among the presets, here the first. Its twin with equal content is
    // removed with it, and the returned identifiers tell the toolbar which items to drop.
    EXPECT_EQ(shown->document()->doHandleDeletePresetRequest(0),
              (QStringList{"PRESET_EXPORT:0", "PRESET_EXPORT:2"}));
    const QStringList after = bartender->itemIdentifiers();
    // The 11 fixed items and the one preset left make 12. A preset inserted twice would raise the
    // count.
    EXPECT_EQ(after.size(), 12);
    EXPECT_EQ(after.at(Bartender::FixedHeadCount), "PRESET_EXPORT:1");
    EXPECT_EQ(after.mid(10),
              (QStringList{ToolbarFlexibleSpaceItemIdentifier, docToolbarItemEditPresets}));

    // Removing an identifier the toolbar does not show changes nothing.
    bartender->handleRemoveItem("PRESET_EXPORT:9");
    EXPECT_EQ(bartender->itemIdentifiers(), after);
}

TEST_F(BartenderTest, AClickFromAnythingButAnItemAddsNothing)
{
    auto shown = window();
    ConsoleCapture console;
    // A plain QObject is no action and has no identifier. The class name in the warning comes from
    // the sender itself.
    QObject stranger;
    shown->bartender()->handleMyTBarItemClick(&stranger);
    EXPECT_EQ(shown->document()->numberOfBoxObjects(), 0);
    EXPECT_TRUE(
        console.contains("Bartender:handleMyTBarItemClick:WARNING:Unknown sender class:QObject"));
}

} // namespace
