/*
 * Checks the sheet's processor panel in both directions: fill() puts the values of a box into the
 * controls of its subtype's view, and writeBack() stores the controls in the box. The tests work
 * on a box with known values, fill the panel, change controls, write back and compare the box
 * again. The table of views, the function that stores values and the one that takes a snapshot are
 * also handed to shared checks that go through the subtypes. A controller reached through a relay
 * supplies the tag names, and captured console and log output shows what the panel reports.
 */
#include "document/editsheet/KindPanel.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/workers/XSLTWorker.h"
#include "toolkit/data/BoxDataObj.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/FakeAppController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeEditSheet.h"
#include "tests/support/widgets/PanelTesting.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace PanelTesting;

namespace {

using Box = BoxProcessorObject;

// The order counts: the tests refer to these tags by position in the pop-up, so "script" is 0,
// "table" is 1 and "img" is 2.
const QStringList tagNames = {QStringLiteral("script"), QStringLiteral("table"),
                              QStringLiteral("img")};

// Every subtype with a panel, and its view.
const PanelViews panelViews = {
    {WCKProcessorTypeKeyFindReplace, "WKLEditFindReplaceView"},
    {WCKProcessorTypeKeyTextBetween, "WKLEditTextBetweenView"},
    {WCKProcessorTypeKeyTextNear, "WKLEditTextNearView"},
    {WCKProcessorTypeKeyUNIXCmd, "WKLEditUNIXCmdView"},
    {WCKProcessorTypeKeyStrip, "WKLEditStripView"},
    {QUILProcessorTypeKeyHTMLEntities, "QUILEditHTMLEntitiesView"},
    {WCKProcessorTypeKeyRegex, "WKLEditRegexView"},
    {WCKProcessorTypeKeyTable, "WKLEditTableView"},
    {WCKProcessorTypeKeyWrap, "WKLEditWrapView"},
    {WCKProcessorTypeKeyFixLinks, "WKLEditFixLinksView"},
    {WCKProcessorTypeKeyUnifyLinefeeds, "WKLEditUnifyLinefeedsView"},
    {WCKProcessorTypeKeyExcerpt, "WKLEditExcerptView"},
    {WCKProcessorTypeKeySplitJoin, "WKLEditSplitJoinView"},
    {WCKProcessorTypeKeySummarize, "WKLEditSummarizeView"},
    {QUILProcessorTypeKeyXpath, "QUILEditXPathProcessorView"},
    {QUILProcessorTypeKeyConditional, "QUILEditConditionalProcessorView"},
    {QUILProcessorTypeKeyFilterTag, "QUILEditRemoveTagView"},
    {QUILProcessorTypeKeyXSLT, "QUILEditXSLTView"},
};

// A box whose every field differs from its default and from the controls' first items.
void storeEverything(Box& box)
{
    // Holds a tab, a line feed and a backslash before q, so the untouched round trip covers
    // characters shown as escapes as well as a pair that is no escape.
    box.setFindString("one\ttwo\nthree\\q");
    box.setReplaceString("r\r\n");
    box.setFindReplaceShouldUseRegex(true);
    box.setStartString("<b>");
    box.setEndString("</b>");
    box.setTextbtwnIgnoreCase(false);
    box.setTextbtwnIncludeStart(false);
    box.setTextbtwnIncludeEnd(true);
    box.setTextNearSearchString("needle");
    // The minus sign has to survive being shown as text and read back.
    box.setTextNearWithinBytes(-42);
    box.setTextNearPositionMethod(2);
    box.setTextNearIgnoreCase(false);
    box.setTextNearAllowOverlap(true);
    box.setUnixCMDStr("/usr/bin/sort");
    box.setUnixCMDArgs({"-r", "-u"});
    box.setUnixCMDUnifyLF(false);
    box.setUnixCMDForceASCII(false);
    box.setStripTags(true);
    box.setStripReturns(true);
    box.setStripTabs(false);
    box.setStripChar(true);
    box.setStripBlankLines(true);
    box.setStripTrim(false);
    box.setStripCharString("#");
    box.setHtmlEntitiesToFromSetting(1);
    box.setRegexString("a(b+)c");
    box.setRegexExtended(false);
    box.setRegexIgnoreCase(true);
    box.setRegexUseNewlines(true);
    box.setTableExtractAll(false);
    box.setTableSpecific("2");
    box.setTableMakeHTMLIntoArray(true);
    box.setTableExtractRowCol(true);
    box.setTableSpecificRow("3");
    // Row and column are kept as text, so a value that is not a number must come back unchanged.
    box.setTableSpecificCol("x4");
    box.setWrapStart("[");
    box.setWrapEnd("]");
    box.setFixLinksMethod(2);
    box.setFixLinksAHREF(true);
    box.setFixLinksIMGSRC(false);
    // One of the six line ends the pop-up knows; another value would leave no item to select.
    box.setUnifyLFSetting("<br>\n");
    box.setExcerptStart(5);
    box.setExcerptEnd(9);
    box.setExcerptType(1);
    box.setExcerptRowsCols(1);
    box.setSplitJoinString(";");
    box.setSplitJoinSetting(1);
    box.setSummarizeNumSentences(4);
    box.setXpathCommandString("//a/@href");
    box.setXpathCommandStringMethod(2);
    box.setXpathTidyXML(true);
    box.setXpathTidyHTML(true);
    box.setConditionalMatchType(5);
    box.setConditionalMatchString("x+");
    box.setConditionalIgnoreCase(true);
    box.setConditionalThenActionType(2);
    box.setConditionalThenActionScope(1);
    box.setConditionalShouldPassEmpty(true);
    box.setConditionalReplaceText("gone");
    // Has to be one of tagNames, because the pop-up falls back to its first item for a tag it does
    // not find.
    box.setRemoveTagChosenTagString("table");
    box.setRemoveTagShouldRemoveTagOnly(false);
    box.setFilterTagFilterType(1);
    // The "other" entry sits beside the settings the panel edits and shows whether a write
    // replaces the whole dictionary or just its own part.
    box.setBaseSettingsDict({{"xsltSettings",
                              QVariantMap{{"XSLT", "<xsl:stylesheet/>"},
                                          {"NSXMLDocumentTidyXML", "YES"},
                                          {"NSXMLDocumentXInclude", "YES"}}},
                             {"other", "kept"}});
}

// The settings of every subtype, and the extra settings beside them.
QMap<QString, QVariant> everyGroup(Box& box)
{
    QMap<QString, QVariant> all = settingsOfSubtypes(box, subtypesOf(panelViews));
    // The dictionary gets a key of its own in the snapshot, so a change in it makes two snapshots
    // differ just as a changed field does.
    all.insert("baseSettingsDict", box.baseSettingsDict());
    return all;
}

class ProcessorPanelTest : public ::testing::Test
{
protected:
    ProcessorPanelTest()
    {
        // The panel already exists at this point, as members are built before this body runs. That
        // is early enough, since the tag list is asked for during a fill.
        controller->tags = tagNames;
        // The sheet window is the parent and deletes this group box, so the fixture keeps a plain
        // pointer. The test of subtypes without a panel reads its title.
        panelBox = new QGroupBox(sheet.sheetWindow());
        panelBox->setObjectName("WKLEditBox");
        storeEverything(box);
    }

    // Looks the control up within the view of the given subtype. The default type suits groups of
    // buttons, which the helpers take as plain widgets; name the class where its own methods are
    // needed.
    template <class Control = QWidget>
    Control* at(const QString& subtype, const QString& name)
    {
        return control<Control>(sheet, viewOf(panelViews, subtype), name);
    }

    // The shared checks get the two functions along with the panel, so they can put the box into
    // its known state and compare snapshots of it.
    KindUnderTest<Box> kind()
    {
        return {sheet, *panel, box, panelViews, storeEverything, everyGroup};
    }

    // The subtype has to be set before the fill, because fill() picks the view by it. Filling
    // again also replaces whatever was typed but not written back.
    void show(const QString& subtype)
    {
        box.setSubtype(subtype);
        panel->fill(box);
    }

    // Held by pointer so that a test can remove the controller halfway through. Being declared
    // first, it is destroyed after the panel and the sheet.
    std::unique_ptr<FakeAppController> controller =
        std::make_unique<FakeAppController>(FakeAppController::ThroughRelay);
    FakeEditSheet sheet;
    // Built from the sheet, so it must stay declared below it; the panel is then destroyed while
    // the sheet still exists.
    std::unique_ptr<KindPanel> panel = makeProcessorPanel(sheet);
    QGroupBox* panelBox = nullptr;
    Box box;
};

TEST_F(ProcessorPanelTest, EverySubtypeShowsItsViewAndOKUntouchedChangesNothing)
{
    // Since the stored values differ from the defaults, a control that was not filled would write
    // back its own starting state and show up as a change.
    expectUntouchedOKChangesNothing(kind());
}

TEST_F(ProcessorPanelTest, ControlsAreBoundToRowsOfTheirSubtype)
{
    expectBoundKeysAreRowsOfTheirSubtype(*panel, box, subtypesOf(panelViews));
}

TEST_F(ProcessorPanelTest, TypedValuesReachTheirFieldsAndNoOtherSubtypesFields)
{
    // A case gives the subtype, the control, the value put into it, the getter and the result
    // expected. The values differ from those of storeEverything, so a write that does nothing
    // fails. Number fields read an optional sign and digits after leading blanks and stop at the
    // first other character: " +17 chars" gives 17, "12abc" gives 12, and "letters" or an empty
    // text gives 0. Table rows stay text, so "07" keeps its zero. For buttons and pop-ups the
    // value is a position: tag item 2 gives "img".
    const QList<TypedValue<Box>> cases = {
        {WCKProcessorTypeKeyFindReplace, "QUILEditFindReplaceUseRegexCheckbox", false,
         [](const Box& b) { return b.findReplaceShouldUseRegex(); }, false},
        {WCKProcessorTypeKeyTextBetween, "WKLEditTextBetweenStartField", "<i>",
         [](const Box& b) { return b.startString(); }, "<i>"},
        {WCKProcessorTypeKeyTextBetween, "WKLEditTextBetweenIncludeStartCheckbox", true,
         [](const Box& b) { return b.textbtwnIncludeStart(); }, true},
        {WCKProcessorTypeKeyTextNear, "WKLEditTextNearNumChars", " +17 chars",
         [](const Box& b) { return b.textNearWithinBytes(); }, 17},
        {WCKProcessorTypeKeyTextNear, "WKLEditTextNearPositionPopUp", 1,
         [](const Box& b) { return b.textNearPositionMethod(); }, 1},
        {WCKProcessorTypeKeyUNIXCmd, "WKLEditUNIXCommandCmdField", "/bin/cat",
         [](const Box& b) { return b.unixCMDStr(); }, "/bin/cat"},
        {WCKProcessorTypeKeyUNIXCmd, "QUILEditUNIXCommandForceASCII", true,
         [](const Box& b) { return b.unixCMDForceASCII(); }, true},
        {WCKProcessorTypeKeyStrip, "WKLEditStripTabsCheckbox", true,
         [](const Box& b) { return b.stripTabs(); }, true},
        {WCKProcessorTypeKeyStrip, "WKLEditStripCharEntryField", "%",
         [](const Box& b) { return b.stripCharString(); }, "%"},
        {QUILProcessorTypeKeyHTMLEntities, "QUILEditHTMLEntitiesToFromPopUp", 0,
         [](const Box& b) { return b.htmlEntitiesToFromSetting(); }, 0},
        {WCKProcessorTypeKeyRegex, "WKLEditRegexExtended", true,
         [](const Box& b) { return b.regexExtended(); }, true},
        {WCKProcessorTypeKeyTable, "WKLEditTableMethodRadioButtons", 0,
         [](const Box& b) { return b.tableExtractAll(); }, true},
        {WCKProcessorTypeKeyTable, "WKLEditTableSpecificRowEntryField", "07",
         [](const Box& b) { return b.tableSpecificRow(); }, "07"},
        {WCKProcessorTypeKeyTable, "WKLEditTableSpecificColEntryField", "second",
         [](const Box& b) { return b.tableSpecificCol(); }, "second"},
        {WCKProcessorTypeKeyWrap, "WKLWrapEndField", "}", [](const Box& b) { return b.wrapEnd(); },
         "}"},
        {WCKProcessorTypeKeyFixLinks, "WKLFixLinksMethodSelector", 0,
         [](const Box& b) { return b.fixLinksMethod(); }, 0},
        {WCKProcessorTypeKeyExcerpt, "WKLEditExcerptStartField", "12abc",
         [](const Box& b) { return b.excerptStart(); }, 12},
        {WCKProcessorTypeKeyExcerpt, "WKLEditExcerptEndField", "",
         [](const Box& b) { return b.excerptEnd(); }, 0},
        {WCKProcessorTypeKeyExcerpt, "WKLEditExcerptEndField", "letters",
         [](const Box& b) { return b.excerptEnd(); }, 0},
        {WCKProcessorTypeKeyExcerpt, "QUILEditExcerptTypeRadioButtons", 0,
         [](const Box& b) { return b.excerptType(); }, 0},
        {WCKProcessorTypeKeyExcerpt, "QUILEditExcerptArrayRowColsSelector", 0,
         [](const Box& b) { return b.excerptRowsCols(); }, 0},
        {WCKProcessorTypeKeySplitJoin, "QUILEditSplitJoinPopUp", 0,
         [](const Box& b) { return b.splitJoinSetting(); }, 0},
        {WCKProcessorTypeKeySummarize, "WKLEditSummarizeSentencesField", "-3",
         [](const Box& b) { return b.summarizeNumSentences(); }, -3},
        {QUILProcessorTypeKeyXpath, "QUILEditXpathStringMethodPopUp", 1,
         [](const Box& b) { return b.xpathCommandStringMethod(); }, 1},
        {QUILProcessorTypeKeyConditional, "QUILConditionalMatchTypePopUp", 2,
         [](const Box& b) { return b.conditionalMatchType(); }, 2},
        {QUILProcessorTypeKeyConditional, "QUILConditionalThenRadioButtons", 1,
         [](const Box& b) { return b.conditionalThenActionType(); }, 1},
        {QUILProcessorTypeKeyConditional, "QUILConditionalThenScopePopUp", 0,
         [](const Box& b) { return b.conditionalThenActionScope(); }, 0},
        {QUILProcessorTypeKeyConditional, "QUILConditionalReplaceTextField", "new",
         [](const Box& b) { return b.conditionalReplaceText(); }, "new"},
        {QUILProcessorTypeKeyFilterTag, "QUILRemoveTagPopUp", 2,
         [](const Box& b) { return b.removeTagChosenTagString(); }, "img"},
        {QUILProcessorTypeKeyFilterTag, "QUILRemoveTagRadioButtons", 1,
         [](const Box& b) { return b.removeTagShouldRemoveTagOnly(); }, true},
        {QUILProcessorTypeKeyFilterTag, "QUILFilterTagFilterTypeButtons", 0,
         [](const Box& b) { return b.filterTagFilterType(); }, 0},
    };
    expectTypedValues(kind(), cases);
}

TEST_F(ProcessorPanelTest, FindAndReplaceTextsShowControlCharactersEscaped)
{
    struct Case
    {
        QString stored;
        QString shown;
    };
    // Tab, carriage return and line feed become two characters each, but a backslash is not
    // doubled. A stored line feed and a stored backslash followed by n therefore look the same in
    // the field, and the shown text alone cannot tell which one was stored.
    const QList<Case> cases = {
        {"plain", "plain"},
        {"a\tb", "a\\tb"},
        {"line\r\nnext\n", "line\\r\\nnext\\n"},
        {"back\\slash", "back\\slash"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        box.setFindString(c.stored);
        box.setReplaceString(c.stored);
        show(WCKProcessorTypeKeyFindReplace);
        EXPECT_EQ(at<QLineEdit>(WCKProcessorTypeKeyFindReplace, "WKLEditFindEntryField")->text(),
                  c.shown);
        EXPECT_EQ(at<QLineEdit>(WCKProcessorTypeKeyFindReplace, "WKLEditReplaceEntryField")->text(),
                  c.shown);
    }
}

TEST_F(ProcessorPanelTest, TypedFindAndReplaceTextsAreUnescapedOnlyWithABackslash)
{
    struct Case
    {
        QString typed;
        QString stored;
    };
    // The sequences for tab, line feed and carriage return are converted. A backslash before
    // another letter stays, and so does one at the end, with nothing after it. In the fifth case
    // two backslashes stand before the n: the second is not taken as the start of an escape, so
    // all three characters remain.
    const QList<Case> cases = {
        {"a\\tb", "a\tb"},
        {"x\\ny\\rz", "x\ny\rz"},
        {"a\\qb", "a\\qb"},
        {"ends in\\", "ends in\\"},
        {"two\\\\n", "two\\\\n"},
        {"no escapes at all", "no escapes at all"},
        // Typed tabs and line feeds (pasted) stay as they are.
        {"pasted\ttab", "pasted\ttab"},
    };
    // One fill is enough for all cases, as writeBack() reads the fields afresh and the new text
    // differs from the one filled in.
    show(WCKProcessorTypeKeyFindReplace);
    auto* find = at<QLineEdit>(WCKProcessorTypeKeyFindReplace, "WKLEditFindEntryField");
    auto* replace = at<QLineEdit>(WCKProcessorTypeKeyFindReplace, "WKLEditReplaceEntryField");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        find->setText(c.typed);
        replace->setText(c.typed);
        panel->writeBack(box);
        EXPECT_EQ(box.findString(), c.stored);
        EXPECT_EQ(box.replaceString(), c.stored);
    }
}

TEST_F(ProcessorPanelTest, AStoredBackslashNStaysThroughAnUntouchedOK)
{
    // A literal backslash and n shows as the escape it looks like; only a text the user types
    // is unescaped, so an untouched OK keeps the stored one.
    box.setFindString("C:\\new");
    show(WCKProcessorTypeKeyFindReplace);
    auto* find = at<QLineEdit>(WCKProcessorTypeKeyFindReplace, "WKLEditFindEntryField");
    EXPECT_EQ(find->text(), "C:\\new");
    panel->writeBack(box);
    EXPECT_EQ(box.findString(), "C:\\new");
    find->setText("C:\\tmp");
    panel->writeBack(box);
    // The typed text now goes through unescaping: the backslash and t turn into one tab, which
    // leaves "C:", a tab and "mp".
    EXPECT_EQ(box.findString(), "C:\tmp");
}

TEST_F(ProcessorPanelTest, NumberFieldsShowDecimalTextAndExcerptEndZeroShowsEmpty)
{
    box.setTextNearWithinBytes(-42);
    show(WCKProcessorTypeKeyTextNear);
    EXPECT_EQ(at<QLineEdit>(WCKProcessorTypeKeyTextNear, "WKLEditTextNearNumChars")->text(), "-42");
    // Zero is shown as an empty field, and an empty field is read as 0, so the two directions
    // agree.
    for (const auto& [end, shown] : QList<std::pair<int, QString>>{{0, ""}, {9, "9"}}) {
        box.setExcerptEnd(end);
        show(WCKProcessorTypeKeyExcerpt);
        EXPECT_EQ(at<QLineEdit>(WCKProcessorTypeKeyExcerpt, "WKLEditExcerptEndField")->text(),
                  shown);
    }
}

TEST_F(ProcessorPanelTest, LineEndPopUpSelectsByLineEndAndStoresByTag)
{
    // Listed in the order of the pop-up's items, so an index here is also an item's position.
    // Items 3 and 4 differ only in the case of the letters, so the comparison has to respect case.
    const QStringList lineEnds = {"\n", "\r", "\r\n", "<BR>\n", "<br>\n", "<br />"};
    auto* popUp = at<QComboBox>(WCKProcessorTypeKeyUnifyLinefeeds, "WKLEditUnifyLineFeedsPopUp");
    ASSERT_EQ(popUp->count(), 6);
    for (int position = 0; position < lineEnds.size(); ++position) {
        SCOPED_TRACE(position);
        box.setUnifyLFSetting(lineEnds.at(position));
        show(WCKProcessorTypeKeyUnifyLinefeeds);
        EXPECT_EQ(popUp->currentIndex(), position);
        // Moves on to the next item and wraps at the end: from position 5, (5 + 1) % 6 selects
        // item 0 and "\n" is stored. In this way all six items are stored once.
        popUp->setCurrentIndex((position + 1) % 6);
        panel->writeBack(box);
        EXPECT_EQ(box.unifyLFSetting(), lineEnds.at((position + 1) % 6));
    }

    // An empty or unknown line end leaves the pop-up as it was; an untouched OK keeps the
    // setting, a chosen item replaces it.
    ConsoleCapture console;
    // Item 3 matches neither of the settings below, so finding it still selected shows that the
    // fill left the pop-up alone.
    popUp->setCurrentIndex(3);
    for (const QString& setting : {QString(""), QString("\n\r")}) {
        box.setUnifyLFSetting(setting);
        show(WCKProcessorTypeKeyUnifyLinefeeds);
        EXPECT_EQ(popUp->currentIndex(), 3);
    }
    // The setting comes from a document: its line breaks show as escapes in the line.
    EXPECT_TRUE(console.contains("Unknown unifyLFSetting:\\u000A\\u000D"));
    // The box holds the unknown line end from the last round while the pop-up shows item 3.
    // Nothing was chosen since the fill, so the shown item must not be stored.
    panel->writeBack(box);
    EXPECT_EQ(box.unifyLFSetting(), "\n\r");
    // Has to be another item than the one shown during the fill, so that it counts as a choice.
    popUp->setCurrentIndex(4);
    panel->writeBack(box);
    EXPECT_EQ(box.unifyLFSetting(), "<br>\n");
}

TEST_F(ProcessorPanelTest, AnUnknownLineEndItemLeavesTheSettingAndSaysSo)
{
    auto* popUp = at<QComboBox>(WCKProcessorTypeKeyUnifyLinefeeds, "WKLEditUnifyLineFeedsPopUp");
    box.setUnifyLFSetting("\r");
    show(WCKProcessorTypeKeyUnifyLinefeeds);
    // The second argument is the item's tag. The six regular items use 0 to 5 as both position and
    // tag, so 6 selects an item that stands for no line end.
    popUp->addItem("Paragraph", 6);
    popUp->setCurrentIndex(6);
    // Capturing starts after the fill, so the lines found below come from writeBack().
    ConsoleCapture console;
    LogCapture log;
    panel->writeBack(box);
    EXPECT_EQ(box.unifyLFSetting(), "\r");
    // The console line names the chosen item, while the log line below has the message without the
    // title.
    EXPECT_TRUE(console.contains("Unknown Unify Linefeed Menu Selection:Paragraph"));
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{4, "ERROR: Unknown Unify Linefeed Menu Selection"}));
}

TEST_F(ProcessorPanelTest, TableMethodShowsRowZeroForAllTables)
{
    auto* method = at(WCKProcessorTypeKeyTable, "WKLEditTableMethodRadioButtons");
    for (const bool all : {true, false}) {
        box.setTableExtractAll(all);
        show(WCKProcessorTypeKeyTable);
        // The rows run against the numeric value of the flag: true is row 0 and false is row 1. A
        // plain conversion from bool to row would swap them.
        EXPECT_EQ(checkedRow(method), all ? 0 : 1);
    }
    setControl(method, 0);
    panel->writeBack(box);
    EXPECT_TRUE(box.tableExtractAll());
    setControl(method, 1);
    panel->writeBack(box);
    EXPECT_FALSE(box.tableExtractAll());
}

TEST_F(ProcessorPanelTest, ExcerptTypeWithoutACellKeepsTheGroupAndSaysSo)
{
    auto* type = at(WCKProcessorTypeKeyExcerpt, "QUILEditExcerptTypeRadioButtons");
    box.setExcerptType(1);
    show(WCKProcessorTypeKeyExcerpt);
    ASSERT_EQ(checkedRow(type), 1);
    ConsoleCapture console;
    // The group has no cell with tag 7, so row 1 from the first fill must stay checked and the
    // console line must carry the tag that was looked for.
    box.setExcerptType(7);
    show(WCKProcessorTypeKeyExcerpt);
    EXPECT_EQ(checkedRow(type), 1);
    EXPECT_TRUE(console.contains("Selecting cell with tag 7 from ExcerptType radio buttons."));
}

TEST_F(ProcessorPanelTest, XSLTSettingsFillAndWriteBack)
{
    const QString view = QUILProcessorTypeKeyXSLT;
    auto* text = at<QPlainTextEdit>(view, "QUILEditXSLTTextView");
    // The cells are fetched once and used across several fills, so this test relies on the panel
    // keeping the same buttons when it fills again.
    QList<QAbstractButton*> options = cells(at(view, "QUILEditXSLTCheckboxMatrix"));
    ASSERT_EQ(options.size(), 4);
    auto shownOptions = [&] {
        QList<bool> on;
        for (QAbstractButton* cell : options)
            on << cell->isChecked();
        return on;
    };

    // Stored options turn their cells on whatever their value; OK stores them as "YES".
    box.setBaseSettingsDict(
        {{"xsltSettings",
          QVariantMap{
              {"XSLT", "<s/>"}, {"NSXMLDocumentValidate", "NO"}, {"NSXMLDocumentTidyHTML", "YES"}}},
         {"other", 5}});
    show(view);
    EXPECT_EQ(text->toPlainText(), "<s/>");
    // Cells 1 and 2 belong to the two stored options. Validation counts as on although its value
    // is "NO", because the presence of the key decides.
    EXPECT_EQ(shownOptions(), (QList<bool>{false, true, true, false}));
    options.at(3)->setChecked(true);
    panel->writeBack(box);
    // The "NO" has become "YES", cell 3 has added the XInclude key, and cell 0, which is off, has
    // no key at all. The entry "other" passes through with its number unchanged.
    EXPECT_EQ(box.baseSettingsDict(),
              (QVariantMap{{"xsltSettings",
                            QVariantMap{{"XSLT", "<s/>"},
                                        {"NSXMLDocumentValidate", "YES"},
                                        {"NSXMLDocumentTidyHTML", "YES"},
                                        {"NSXMLDocumentXInclude", "YES"}}},
                           {"other", 5}}));

    // Without an entry: empty text and every option off; an untouched OK adds none, a typed
    // text is stored alone.
    box.setBaseSettingsDict({});
    // This fill also has to clear what the first part left behind: the text "<s/>" and the three
    // cells that are on.
    show(view);
    EXPECT_EQ(text->toPlainText(), "");
    EXPECT_EQ(shownOptions(), (QList<bool>{false, false, false, false}));
    panel->writeBack(box);
    EXPECT_EQ(box.baseSettingsDict(), QVariantMap());
    text->setPlainText("<t/>");
    // The options that are off add no keys, so the new entry holds the text and nothing else.
    panel->writeBack(box);
    EXPECT_EQ(box.baseSettingsDict(),
              (QVariantMap{{"xsltSettings", QVariantMap{{"XSLT", "<t/>"}}}}));
}

TEST_F(ProcessorPanelTest, EveryXSLTOptionOnStillReadsNothingOutsideThePage)
{
    TempDir dir;
    const QString secret = dir.writeFile("secret.txt", QByteArray("top secret"));
    const QString view = QUILProcessorTypeKeyXSLT;
    box.setBaseSettingsDict({});
    show(view);
    // The template writes the text of the whole page into its output, so the content of the file
    // would appear in the result if parsing the page had brought it in.
    at<QPlainTextEdit>(view, "QUILEditXSLTTextView")
        ->setPlainText("<xsl:stylesheet version='1.0' "
                       "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                       "<xsl:template match='/'><out><xsl:value-of select='.'/></out>"
                       "</xsl:template></xsl:stylesheet>");
    for (QAbstractButton* option : cells(at(view, "QUILEditXSLTCheckboxMatrix")))
        option->setChecked(true);
    panel->writeBack(box);
    // The style sheet text and four options make five entries. Checking this first shows that the
    // options did reach the box before the pages are run.
    ASSERT_EQ(box.baseSettingsDict().value("xsltSettings").toMap().size(), 5);

    // The two pages name the same file in different ways, one through an external entity and one
    // through an XInclude element that asks for plain text.
    const QStringList pages = {
        QString("<!DOCTYPE r [<!ENTITY x SYSTEM 'file://%1'>]><r>&x;</r>").arg(secret),
        QString("<r xmlns:xi='http://www.w3.org/2001/XInclude'>"
                "<xi:include href='file://%1' parse='text'/></r>")
            .arg(secret)};
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        ConsoleCapture console;
        LogCapture log;
        box.setValueArray({BoxDataObj::toVariant(
            BoxDataObj::initWithDataOfTypeFromSourceURL(page, 1, "http://example.org/"))});
        // The worker takes the style sheet and options from the box the panel wrote to, and its
        // result replaces the input.
        box.setValueArray(XSLTWorker().process(box, box.valueArray()));
        // An empty result would let the loop below pass without checking anything.
        ASSERT_EQ(box.valueArray().size(), 1);
        for (const QVariant& value : box.valueArray()) {
            const auto data = BoxDataObj::fromVariant(value);
            ASSERT_TRUE(data);
            EXPECT_FALSE(data->boxDataObject().toString().contains("top secret"));
        }
    }
}

TEST_F(ProcessorPanelTest, TagListComesFromTheApplicationControllerThroughTheRelay)
{
    auto* popUp = at<QComboBox>(QUILProcessorTypeKeyFilterTag, "QUILRemoveTagPopUp");
    struct Case
    {
        QString chosen;
        int shown;
        bool complains;
    };
    // A known tag selects its own position. An empty one selects the first item silently, and one
    // that is missing from the list selects the first item too but is reported.
    const QList<Case> cases = {{"img", 2, false}, {"", 0, false}, {"blink", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        ConsoleCapture console;
        box.setRemoveTagChosenTagString(c.chosen);
        show(QUILProcessorTypeKeyFilterTag);
        QStringList titles;
        for (int i = 0; i < popUp->count(); ++i)
            titles << popUp->itemText(i);
        // The list is compared whole after repeated fills, so a fill must replace the items and
        // not append to them.
        EXPECT_EQ(titles, tagNames);
        EXPECT_EQ(popUp->currentIndex(), c.shown);
        EXPECT_EQ(console.contains("removeTagList does not contain removeTagChosenString"),
                  c.complains);
        EXPECT_EQ(console.contains("removeTagChosenString:blink"), c.complains);
        // An untouched OK keeps the stored tag, or over none stores the tag shown; a chosen
        // item replaces it.
        panel->writeBack(box);
        // "img" and "blink" stay as stored, although the pop-up shows "script" for the latter. For
        // the empty tag the shown item 0 is written, which is "script".
        EXPECT_EQ(box.removeTagChosenTagString(),
                  c.chosen.isEmpty() ? tagNames.at(c.shown) : c.chosen);
        popUp->setCurrentIndex(1);
        panel->writeBack(box);
        EXPECT_EQ(box.removeTagChosenTagString(), tagNames.at(1));
    }
}

TEST_F(ProcessorPanelTest, WithoutATagListThePopUpKeepsItsItems)
{
    box.setRemoveTagChosenTagString("table");
    // This first fill has to happen while the controller exists; it puts the three tags into the
    // pop-up.
    show(QUILProcessorTypeKeyFilterTag);
    auto* popUp = at<QComboBox>(QUILProcessorTypeKeyFilterTag, "QUILRemoveTagPopUp");
    ASSERT_EQ(popUp->currentText(), "table");

    // No controller answers the relay any more.
    controller.reset();
    ConsoleCapture console;
    box.setRemoveTagChosenTagString("img");
    // The fill asks for the list again. Getting none is not the same as getting an empty list: the
    // items of the earlier fill stay, hence the count of 3 below.
    show(QUILProcessorTypeKeyFilterTag);
    EXPECT_TRUE(console.contains("removeTagList NIL!"));
    EXPECT_EQ(popUp->count(), 3);
}

TEST_F(ProcessorPanelTest, PassEmptyIsEnabledOnlyForTheBlockingAction)
{
    const QString subtype = QUILProcessorTypeKeyConditional;
    auto* then = at(subtype, "QUILConditionalThenRadioButtons");
    auto* passEmpty = at<QCheckBox>(subtype, "QUILConditionalPassEmptyCheckbox");
    // Row 1 is the action that makes the checkbox available. Going through 0, 1 and 2 has the
    // checkbox switched on and then off again by fills alone.
    for (const int action : {0, 1, 2}) {
        box.setConditionalThenActionType(action);
        show(subtype);
        EXPECT_EQ(checkedRow(then), action);
        EXPECT_EQ(passEmpty->isEnabled(), action == 1) << action;
    }
    // The user's choice in the group follows the same rule.
    setControl(then, 1);
    EXPECT_TRUE(passEmpty->isEnabled());
    setControl(then, 0);
    EXPECT_FALSE(passEmpty->isEnabled());
    // A disabled checkbox is stored as it stands.
    passEmpty->setChecked(false);
    // The box gets the opposite of what the checkbox shows, so a write that skipped disabled
    // controls would leave true here.
    box.setConditionalShouldPassEmpty(true);
    panel->writeBack(box);
    EXPECT_FALSE(box.conditionalShouldPassEmpty());
    EXPECT_EQ(box.conditionalThenActionType(), 0);
}

TEST_F(ProcessorPanelTest, SwitchingSubtypesShowsTheCopyAgainAndWritesOnlyTheShownOne)
{
    show(WCKProcessorTypeKeyFindReplace);
    auto* find = at<QLineEdit>(WCKProcessorTypeKeyFindReplace, "WKLEditFindEntryField");
    const QString shown = find->text();
    // This text is not written back before the subtype changes, so it has to be lost.
    find->setText("typed but never confirmed");
    show(WCKProcessorTypeKeyStrip);
    const QString storedFind = box.findString();
    at<QCheckBox>(WCKProcessorTypeKeyStrip, "WKLEditStripTabsCheckbox")->setChecked(true);
    // Strip is the subtype shown now. Its tab setting is stored, while the find field, which was
    // edited earlier and belongs to another view, must not be written.
    panel->writeBack(box);
    EXPECT_TRUE(box.stripTabs());
    EXPECT_EQ(box.findString(), storedFind);
    show(WCKProcessorTypeKeyFindReplace);
    // Filling from the box brings back the text from before the typing, which also shows that
    // changing the subtype did not store it.
    EXPECT_EQ(find->text(), shown);
}

TEST_F(ProcessorPanelTest, TheArgumentTableEditsTheCopysListInPlace)
{
    const QString subtype = WCKProcessorTypeKeyUNIXCmd;
    auto copy = std::make_shared<Box>();
    copy->setSubtype(subtype);
    copy->setUnixCMDArgs({"-r", "-u"});
    // The table goes on working with the box given to this fill, so the edits below reach its list
    // at once, without a writeBack(). The box must therefore stay alive while the table is in use.
    panel->fill(*copy);
    auto* table = at<QTableView>(subtype, "WKLEditUNIXCommandArgsTable");
    ASSERT_TRUE(table->model());
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), "-u");

    at<QPushButton>(subtype, "WKLEditUNIXCommandArgsAddButton")->click();
    // Adding appends an empty argument, which then becomes row 2 and can be edited there.
    EXPECT_EQ(copy->unixCMDArgs(), (QStringList{"-r", "-u", ""}));
    EXPECT_EQ(table->model()->rowCount(), 3);
    ASSERT_TRUE(table->model()->setData(table->model()->index(2, 0), "-n"));
    EXPECT_EQ(copy->unixCMDArgs(), (QStringList{"-r", "-u", "-n"}));

    auto* remove = at<QPushButton>(subtype, "WKLEditUNIXCommandArgsRemoveButton");
    // With no row selected, removing must do nothing and not fall back to the first or last row.
    table->clearSelection();
    remove->click();
    EXPECT_EQ(copy->unixCMDArgs(), (QStringList{"-r", "-u", "-n"}));
    // Row 0 is "-r". Once it is removed the others move up, and the model reports two rows again.
    table->selectRow(0);
    remove->click();
    EXPECT_EQ(copy->unixCMDArgs(), (QStringList{"-u", "-n"}));
    EXPECT_EQ(table->model()->rowCount(), 2);

    // OK writes nothing of its own into the list.
    panel->writeBack(*copy);
    EXPECT_EQ(copy->unixCMDArgs(), (QStringList{"-u", "-n"}));
}

TEST_F(ProcessorPanelTest, SubtypesWithoutAPanel)
{
    struct Case
    {
        QString subtype;
        QString fillLine;
        QString writeLine;
        bool unknown;
    };
    // The four cases differ in what is reported. The first two report a line on filling and
    // another on writing; the last two have an empty fill line because just their line on writing
    // is checked.
    const QList<Case> cases = {
        // A known subtype without a panel keeps the title the sheet gave it (its own name).
        {WCKProcessorTypeKeyConcatenate, "WARNING:subtype Concatenate (UNHANDLED)",
         "DEBUG:UNKNOWN/UNHANDLED SUBTYPE:Concatenate", false},
        {"Made Up", "WARNING:subtype Made Up (UNHANDLED)",
         "DEBUG:UNKNOWN/UNHANDLED SUBTYPE:Made Up", true},
        {WCKProcessorTypeKeyTEST, "", "doHandleProcessorObjectEdits:DEBUG:TEST", false},
        {WCKProcessorTypeKeyNOOP, "", "doHandleProcessorObjectEdits:DEBUG:NOOP", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtype.toStdString());
        // A marker that no subtype uses as its title, so a change made by the fill can be seen.
        panelBox->setTitle("Before");
        // Shows a subtype that has a panel first, so that the view name is set and the next fill
        // has something to clear.
        show(WCKProcessorTypeKeyWrap);
        ASSERT_FALSE(sheet.shownName.isEmpty());
        // Created anew in each round, so a line from an earlier case cannot satisfy the checks of
        // this one.
        ConsoleCapture console;
        const QMap<QString, QVariant> before = everyGroup(box);
        show(c.subtype);
        EXPECT_TRUE(sheet.shownName.isEmpty());
        // Only the made-up name replaces the title; the three known subtypes leave the marker in
        // place.
        EXPECT_EQ(panelBox->title(), c.unknown ? "Unknown Subtype" : "Before");
        if (!c.fillLine.isEmpty()) {
            EXPECT_TRUE(console.contains(c.fillLine));
        }
        panel->writeBack(box);
        EXPECT_TRUE(console.contains(c.writeLine));
        // The snapshot covers the fields of all subtypes that have a panel, so a write that stored
        // the controls of the Wrap view shown before would be noticed.
        EXPECT_EQ(everyGroup(box), before);
    }
}

} // namespace
