/*
 * Drives the export panel as a user would, on a fake sheet: a box is filled into the controls,
 * some of them are changed, and writeBack plays the OK button. The fixture starts from a box with
 * settings stored for several subtypes, so a test can tell a row that was written from one that
 * had to stay. Passwords go to an in-memory keychain installed for the fixture's lifetime, while
 * Postgres settings pass through a plug-in's own view, reached by way of a fake controller. The
 * subtype must be set before a fill, because it picks the view.
 */
#include "document/editsheet/KindPanel.h"
#include "engine/exports/BoxExportObject.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"

#include "tests/engine/exports/ExportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/CsvRows.h"
#include "tests/support/FakeAppController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/Rss2Feed.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"
#include "tests/support/widgets/FakeEditSheet.h"
#include "tests/support/widgets/PanelTesting.h"

#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace PanelTesting;

namespace {

using Box = BoxExportObject;

// Postgres is missing here because its view comes from the plug-in, not from the sheet; everyGroup
// adds that subtype by itself.
const PanelViews panelViews = {
    {WCKExportObjTypeKeyFile, "WKLEditExportView"},
    {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLView"},
    {QUILExportObjTypeKeyAppleScript, "QUILEditExportAppleScriptView"},
    {QUILExportObjTypeKeyStdOut, "QUILEditExportStdOutView"},
};

// A database plug-in with a settings view of its own, keeping what it is configured with.
class SettingsViewPlugin : public QObject, public QUILPlugin_Protocol
{
    Q_OBJECT
    Q_INTERFACES(QUILPlugin_Protocol)
public:
    QVariant doPlugin(const QVariantMap&) override { return {}; }
    // Answers for "Export" alone. The view is a member, so the plug-in keeps ownership and whoever
    // shows it must not delete it.
    QObject* contentViewForType(const QString& type) override
    {
        return type == "Export" ? &view : nullptr;
    }
    QVariantMap settings() const override { return edited; }
    // Appends instead of replacing, so a test can count how often a fill configured the plug-in.
    void configureWithSettings(const QVariantMap& settings) override { configured << settings; }

    QWidget view;
    QList<QVariantMap> configured;
    // What settings() hands back at OK. It is independent of configured, so a test sets it to play
    // the user's edits in the view.
    QVariantMap edited;
};

// Every value is non-empty, non-zero or true, so a row that gets cleared or reset by mistake
// differs from what was stored. User, host and port come before the password because the keychain
// account is made from those three.
void storeEverything(Box& box)
{
    box.setExportPathStr("/tmp/out");
    box.setExportNameMethod(2);
    box.setExportNameStr("report");
    box.setExportModMethod(1);
    box.setExportModStr("-day");
    box.setExportExtensionStr(".csv");
    box.setExportReturnMethod(2);
    box.setExportEncodingMethod(7);
    box.setExportOverwriteOK(true);
    box.setExportShouldAppend(true);
    box.setExportPrependInfo(true);
    box.setExportFileOutputMethod(1);
    box.setExportMySQLHost("db.internal");
    box.setExportMySQLPort("3307");
    box.setExportMySQLSocket("/run/mysqld.sock");
    box.setExportMySQLUser("ann");
    box.setExportMySQLPassword("s3cret");
    box.setExportMySQLBatchSize(250);
    box.setExportMySQLDB("news");
    box.setExportMySQLTable("items");
    box.setExportMySQLIncludeURL(true);
    box.setExportMySQLIncludeURLField("url");
    box.setExportMySQLIncludeProcPath(true);
    box.setExportMySQLIncludeProcPathField("path");
    box.setExportMySQLEntryMethod(1);
    box.setExportMySQLSingleDelimMethod(3);
    box.setExportMySQLMultipleMismatchMethod(2);
    box.setExportAppleScript("say \"done\"\nquit");
    box.setExportPostgresSettings({{"user", "pg"}, {"host", "pg.internal"}, {"table", "t"}});
}

// The settings of every subtype. The export options are left out: OK on MySQL or Standard
// Out replaces the options of both on purpose.
// The password is compared too: it lives in the keychain, not in the settings.
QMap<QString, QVariant> everyGroup(Box& box)
{
    // The two option keys are named as exceptions, so a comparison before and after an OK ignores
    // them. Postgres is added by hand since it has no entry in panelViews.
    QMap<QString, QVariant> all = settingsOfSubtypes(
        box, subtypesOf(panelViews) << QUILExportObjTypeKeyPostgres,
        {QUILExportObjSettingsKeyMySQLQuoteValues, QUILExportObjSettingsKeyStdOutBuffer});
    // Added under a key of its own, so a password lost or changed by an OK shows up in the same
    // comparison as the settings.
    all.insert(WCKExportObjTypeKeyMySQL + ": password", box.exportMySQLPassword());
    return all;
}

// Holds one box, one panel and one sheet per test. The secret store must be set before
// storeEverything, which stores a password, and is unset in the destructor body, while the
// keychain member still exists.
class ExportPanelTest : public ::testing::Test
{
protected:
    ExportPanelTest()
    {
        Locksmith::setSecretStore(&keychain);
        storeEverything(box);
    }
    ~ExportPanelTest() override { Locksmith::setSecretStore(nullptr); }

    // Looks a control up by view and name. The type defaults to QWidget, which is enough for tests
    // that ask just whether it is enabled.
    template <class Control = QWidget>
    Control* at(const QString& view, const QString& name)
    {
        return control<Control>(sheet, view, name);
    }
    template <class Control = QWidget>
    Control* files(const QString& name)
    {
        return at<Control>("WKLEditExportView", name);
    }

    // Packs what the shared checks in PanelTesting need: the objects under test, the function that
    // stores known values and the one that takes a snapshot of them.
    KindUnderTest<Box> kind()
    {
        return {sheet, *panel, box, panelViews, storeEverything, everyGroup};
    }

    // Opens the sheet for a subtype. The subtype is set first because fill reads it from the box
    // to choose the view. It can be called again in a test to refill the controls after the box
    // has changed.
    void show(const QString& subtype)
    {
        box.setSubtype(subtype);
        panel->fill(box);
    }

    // The order of these members matters: the panel is made from the sheet, so the sheet has to be
    // constructed before it and destroyed after it.
    InMemorySecretStore keychain;
    FakeEditSheet sheet;
    std::unique_ptr<KindPanel> panel = makeExportPanel(sheet);
    Box box;
};

TEST_F(ExportPanelTest, EverySubtypeShowsItsViewAndOKUntouchedChangesNothing)
{
    expectUntouchedOKChangesNothing(kind());
}

TEST_F(ExportPanelTest, ControlsAreBoundToRowsOfTheirSubtype)
{
    expectBoundKeysAreRowsOfTheirSubtype(*panel, box, subtypesOf(panelViews));
}

TEST_F(ExportPanelTest, TypedValuesReachTheirFieldsAndNoOtherSubtypesFields)
{
    // Each row gives the subtype, the control, what is entered, the field to read and the value
    // expected there. For a pop-up the entry is an item's index, so 2 in the extension pop-up
    // yields ".html" and 0 yields an empty text. The batch size is parsed from its leading digits:
    // "40 rows" becomes 40 and "letters" 0, while the port is kept as text, so "33x" stays. The
    // expected values differ from those of storeEverything, so an OK that wrote nothing fails.
    const QList<TypedValue<Box>> cases = {
        {WCKExportObjTypeKeyFile, "WKLEditExportPathField", "/srv/x",
         [](const Box& b) { return b.exportPathStr(); }, "/srv/x"},
        {WCKExportObjTypeKeyFile, "WKLEditExportNameMethodPopUp", 4,
         [](const Box& b) { return b.exportNameMethod(); }, 4},
        {WCKExportObjTypeKeyFile, "WKLEditExportNameField", "n",
         [](const Box& b) { return b.exportNameStr(); }, "n"},
        {WCKExportObjTypeKeyFile, "WKLEditExportNameModField", "m",
         [](const Box& b) { return b.exportModStr(); }, "m"},
        {WCKExportObjTypeKeyFile, "WKLEditExportNameModMethodPopUp", 0,
         [](const Box& b) { return b.exportModMethod(); }, 0},
        {WCKExportObjTypeKeyFile, "WKLEditExportNameExtensionPopUp", 0,
         [](const Box& b) { return b.exportExtensionStr(); }, ""},
        {WCKExportObjTypeKeyFile, "WKLEditExportNameExtensionPopUp", 2,
         [](const Box& b) { return b.exportExtensionStr(); }, ".html"},
        {WCKExportObjTypeKeyFile, "WKLEditExportReturnMethodPopUp", 3,
         [](const Box& b) { return b.exportReturnMethod(); }, 3},
        {WCKExportObjTypeKeyFile, "WKLEditExportEncodingMethodPopUp", 9,
         [](const Box& b) { return b.exportEncodingMethod(); }, 9},
        {WCKExportObjTypeKeyFile, "WKLEditExportOverwriteOKCheckbox", false,
         [](const Box& b) { return b.exportOverwriteOK(); }, false},
        {WCKExportObjTypeKeyFile, "WKLEditExportCombinedOutputCheckbox", false,
         [](const Box& b) { return b.exportFileOutputMethod(); }, 0},
        {WCKExportObjTypeKeyFile, "WKLEditExportAppendFileCheckbox", false,
         [](const Box& b) { return b.exportShouldAppend(); }, false},
        {WCKExportObjTypeKeyFile, "WKLEditExportPrependInfoCheckbox", false,
         [](const Box& b) { return b.exportPrependInfo(); }, false},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLHostField", "h2",
         [](const Box& b) { return b.exportMySQLHost(); }, "h2"},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLPortField", "33x",
         [](const Box& b) { return b.exportMySQLPort(); }, "33x"},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLSocketField", "",
         [](const Box& b) { return b.exportMySQLSocket(); }, ""},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLDBField", "db2",
         [](const Box& b) { return b.exportMySQLDB(); }, "db2"},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLTableField", "t2",
         [](const Box& b) { return b.exportMySQLTable(); }, "t2"},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLPasswordField", "new pass",
         [](const Box& b) { return b.exportMySQLPassword(); }, "new pass"},
        {WCKExportObjTypeKeyMySQL, "QUILEditExportMySQLBatchSizeField", "letters",
         [](const Box& b) { return b.exportMySQLBatchSize(); }, 0},
        {WCKExportObjTypeKeyMySQL, "QUILEditExportMySQLBatchSizeField", "40 rows",
         [](const Box& b) { return b.exportMySQLBatchSize(); }, 40},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLSourceURLCheckbox", false,
         [](const Box& b) { return b.exportMySQLIncludeURL(); }, false},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLSourceURLField", "link",
         [](const Box& b) { return b.exportMySQLIncludeURLField(); }, "link"},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLProcPathCheckbox", false,
         [](const Box& b) { return b.exportMySQLIncludeProcPath(); }, false},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLProcPathField", "via",
         [](const Box& b) { return b.exportMySQLIncludeProcPathField(); }, "via"},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLEntryMethod", 0,
         [](const Box& b) { return b.exportMySQLEntryMethod(); }, 0},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLSingleDelimiterMethodSelector", 1,
         [](const Box& b) { return b.exportMySQLSingleDelimMethod(); }, 1},
        {WCKExportObjTypeKeyMySQL, "WKLEditExportMySQLMultipleMismatchMethodSelector", 0,
         [](const Box& b) { return b.exportMySQLMultipleMismatchMethod(); }, 0},
        {QUILExportObjTypeKeyAppleScript, "QUILEditExportAppleScriptTextView", "beep\n",
         [](const Box& b) { return b.exportAppleScript(); }, "beep\n"},
    };
    expectTypedValues(kind(), cases);
}

TEST_F(ExportPanelTest, TheNameFieldOpensEnabledOnlyForAFixedName)
{
    // Walks the methods 0 to 4 through a fill alone, without touching the pop-up; method 2 is the
    // one that takes the typed name.
    for (int method = 0; method < 5; ++method) {
        box.setExportNameMethod(method);
        show(WCKExportObjTypeKeyFile);
        EXPECT_EQ(files<QLineEdit>("WKLEditExportNameField")->isEnabled(), method == 2) << method;
    }
}

TEST_F(ExportPanelTest, ChoosingANameMethodEnablesTheNamingControls)
{
    // Stored as combined, so that the checkbox starts on and the full path has something to turn
    // off.
    box.setExportFileOutputMethod(1);
    show(WCKExportObjTypeKeyFile);
    auto* method = files<QComboBox>("WKLEditExportNameMethodPopUp");
    auto* combined = files<QCheckBox>("WKLEditExportCombinedOutputCheckbox");
    // The name field must stay first: the loop below checks it alone and takes the rest through
    // mid(1), as they share one expected state.
    const QList<QWidget*> naming = {
        files("WKLEditExportNameField"), files("WKLEditExportNameModField"),
        files("WKLEditExportNameModMethodPopUp"), files("WKLEditExportNameExtensionPopUp")};
    // The rows run in order on the same controls, so each starts where the last one ended. Item 2
    // leaves combined output on, item 4 turns it off, and the second visit to item 2 expects it
    // still off, because choosing another method does not turn it back on.
    struct Case
    {
        int item;
        bool nameEnabled;
        bool othersEnabled;
        bool combinedAfter;
    };
    // The full path turns combined output off; the others leave it as it is.
    const QList<Case> cases = {{2, true, true, true},   {4, false, false, false},
                               {0, false, true, false}, {2, true, true, false},
                               {3, false, true, false}, {1, false, true, false}};
    combined->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        method->setCurrentIndex(c.item);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice,
        // so the test emits it itself.
        Q_EMIT method->activated(c.item);
        EXPECT_EQ(naming.at(0)->isEnabled(), c.nameEnabled);
        for (QWidget* other : naming.mid(1))
            EXPECT_EQ(other->isEnabled(), c.othersEnabled) << other->objectName().toStdString();
        EXPECT_EQ(combined->isChecked(), c.combinedAfter);
    }
}

TEST_F(ExportPanelTest, ExtensionsAreShownAndStoredByTitle)
{
    // The pop-up shows titles while the box stores extensions. The two agree except for no
    // extension, which is stored as an empty text and shown as "(none)"; the OK must turn that
    // title back into an empty text.
    auto* extension = files<QComboBox>("WKLEditExportNameExtensionPopUp");
    box.setExportExtensionStr("");
    show(WCKExportObjTypeKeyFile);
    EXPECT_EQ(extension->currentText(), "(none)");
    panel->writeBack(box);
    EXPECT_EQ(box.exportExtensionStr(), "");

    box.setExportExtensionStr(".xml");
    show(WCKExportObjTypeKeyFile);
    EXPECT_EQ(extension->currentText(), ".xml");

    // An extension the pop-up lacks selects no item but shows as text, which an untouched OK
    // keeps; the user may type another.
    box.setExportExtensionStr(".tsv");
    show(WCKExportObjTypeKeyFile);
    // With no item selected the index says nothing, so the OK has to go by the text.
    EXPECT_EQ(extension->currentIndex(), -1);
    EXPECT_EQ(extension->currentText(), ".tsv");
    panel->writeBack(box);
    EXPECT_EQ(box.exportExtensionStr(), ".tsv");
    // Typing leaves the menu's items alone, so ".atom" reaches the box although the menu does not
    // list it.
    extension->setEditText(".atom");
    panel->writeBack(box);
    EXPECT_EQ(box.exportExtensionStr(), ".atom");
}

// Takes the extensions from the menu itself, not from a list of its own, then exports a list and a
// table with each and reads the files back. An extension that the menu offers but the exporter
// cannot write properly fails here.
TEST_F(ExportPanelTest, EveryExtensionTheMenuOffersWritesAListAndATable)
{
    using Rows = QList<QStringList>;
    using Reader = std::function<std::optional<Rows>(const QString& path)>;
    // Reads a text file as rows of one cell. Text mode turns the platform's line ends into a
    // single newline, which chopped(1) removes; this relies on every line ending in one, or the
    // last text would lose a character.
    const Reader lines = [](const QString& path) -> std::optional<Rows> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return std::nullopt;
        Rows rows;
        while (!file.atEnd())
            rows << QStringList{QString::fromUtf8(file.readLine()).chopped(1)};
        return rows;
    };
    // Reads a feed as one row per item, holding its description. Problems found in the feed are
    // reported with EXPECT because a lambda that returns a value cannot use ASSERT. A file that
    // will not open gives nullopt, which differs from a feed without items.
    const Reader feedItems = [](const QString& path) -> std::optional<Rows> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const Rss2Feed feed = readRss2Feed(file.readAll());
        EXPECT_EQ(feed.problems, QStringList()) << path.toStdString();
        Rows rows;
        for (const Rss2Feed::Elements& item : feed.items)
            rows << QStringList{Rss2Feed::text(item, "description")};
        return rows;
    };
    // How to read one extension back, and the rows expected for each kind of data.
    struct Case
    {
        Reader read;
        Rows list; // read back from the list {x & y, 1 < 2}
        Rows table; // from the table {{x & y, 1 < 2}, {c, d}}
        int tableOutputMethod = 0; // a feed holds a table only in the combined file, an item a cell
    };
    // Texts a markup writer must encode, and an HTML cell may hold as they are.
    const QString a = QStringLiteral("x & y");
    // Between them the two texts hold an ampersand and a less-than sign, so a writer that leaves
    // markup unencoded, or a reader that fails to decode it, changes the rows.
    const QString b = QStringLiteral("1 < 2");
    // The same two texts as one cell per row; the formats differ in whether a list runs down or
    // across.
    const Rows column{{a}, {b}};
    const Rows row{{a, b}};
    const Rows table{{a, b}, {"c", "d"}};
    // A table flattened cell by cell, for formats without columns: {x & y, 1 < 2}, {c, d} becomes
    // four rows.
    const Rows cellLines{{a}, {b}, {"c"}, {"d"}};
    // For example, ".csv" writes the list as a single row of two cells and the table as two such
    // rows, while ".txt" writes two lines for the list and four for the table. Only ".rdf" sets an
    // output method, 1, and it applies to the table alone.
    const QMap<QString, Case> byExtension = {
        {"", {lines, column, cellLines}},
        {".txt", {lines, column, cellLines}},
        {".html", {htmlTableRowsOf, column, table}},
        {".htm", {htmlTableRowsOf, column, table}},
        {".xml", {xmlArrayRowsOf, row, table}},
        {".csv", {[](const QString& path) { return csvRowsOf(path); }, row, table}},
        {".rdf", {feedItems, column, cellLines, 1}},
    };
    auto* menu = files<QComboBox>("WKLEditExportNameExtensionPopUp");
    QStringList offered;
    for (int item = 0; item < menu->count(); ++item) {
        // Refilling each round starts the pop-up from the box's present extension; the index set
        // next is then written by the OK, and the box tells which extension the item stands for.
        show(WCKExportObjTypeKeyFile);
        menu->setCurrentIndex(item);
        panel->writeBack(box);
        const QString ext = box.exportExtensionStr();
        offered << ext;
        SCOPED_TRACE(ext.toStdString());
        const auto found = byExtension.constFind(ext);
        // An item added to the menu stops the test here until the map says how to read it.
        ASSERT_NE(found, byExtension.constEnd()) << "offered, but no reader for it";
        const QVariantList table2D{QVariant(strings({a, b})), QVariant(strings({"c", "d"}))};
        for (const bool isTable : {false, true}) {
            // Made anew for each export, so no file from the round before can be read in place of
            // a missing one.
            PrivateDefaults defaults;
            TempDir dir;
            auto out = makeExportBox(WCKExportObjTypeKeyFile);
            out->setExportPathStr(dir.path());
            out->setExportNameMethod(1);
            out->setExportExtensionStr(ext);
            out->setExportEncodingMethod(3);
            out->setExportReturnMethod(1);
            // The list is exported with method 0 for every extension, ".rdf" included.
            const int method = isTable ? found->tableOutputMethod : 0;
            out->setExportFileOutputMethod(method);
            // The export box works in this order: start, delivery, end. The file is read after the
            // end, when the run is over.
            out->handleDocumentDidStartProcessing();
            deliver(*out, "Src",
                    {dataObject(isTable ? QVariant(table2D) : QVariant(strings({a, b})))});
            out->handleDocumentDidEndProcessing();
            EXPECT_FALSE(out->hasError()) << (isTable ? "table" : "list");
            // Method 1 puts everything in one file named after the feed, such as "Feed.rdf";
            // otherwise the file carries a number, such as "Feed_0.csv".
            const QString path = dir.filePath((method == 1 ? "Feed" : "Feed_0") + ext);
            // The expected rows are wrapped in an optional, so a file that could not be opened
            // fails the comparison instead of passing for an empty one.
            EXPECT_EQ(found->read(path), std::optional(isTable ? found->table : found->list))
                << (isTable ? "table" : "list");
        }
    }
    // The loop would pass without a single check on an empty menu; this proves that it ran and
    // reached the feed format.
    EXPECT_TRUE(offered.contains(".rdf")) << offered.join(' ').toStdString();
}

TEST_F(ExportPanelTest, CombinedOutputIsOnExactlyForMethodOne)
{
    auto* combined = files<QCheckBox>("WKLEditExportCombinedOutputCheckbox");
    // Each entry holds the stored method, whether the checkbox shows on, and the method after it
    // is toggled. Method 3 shows off just like 0, so an OK that wrote whatever the checkbox shows
    // would turn 3 into 0.
    for (const auto& [stored, on, after] :
         QList<std::tuple<int, bool, int>>{{0, false, 1}, {1, true, 0}, {3, false, 1}}) {
        box.setExportFileOutputMethod(stored);
        show(WCKExportObjTypeKeyFile);
        EXPECT_EQ(combined->isChecked(), on) << stored;
        // Untouched, the method stays as stored; the checkbox sets method one or none.
        panel->writeBack(box);
        EXPECT_EQ(box.exportFileOutputMethod(), stored);
        // Toggling away from the shown state counts as an edit: 3 becomes 1 when the box is
        // ticked, and 1 becomes 0 when it is cleared.
        combined->setChecked(!on);
        panel->writeBack(box);
        EXPECT_EQ(box.exportFileOutputMethod(), after) << stored;
    }
}

TEST_F(ExportPanelTest, OKReplacesTheExportOptionsByTheShownSubtypesOwn)
{
    const QString quote = QUILExportObjSettingsKeyMySQLQuoteValues;
    const QString buffer = QUILExportObjSettingsKeyStdOutBuffer;
    auto* quoteBox =
        at<QCheckBox>("WKLEditExportMySQLView", "QUILEditExportMySQLShouldQuoteCheckbox");
    auto* bufferBox =
        at<QCheckBox>("QUILEditExportStdOutView", "QUILEditExportDeferAllOutputCheckbox");

    // Only the exact text "YES" shows as on; "yes" in lower case, the number 1 and a null value
    // all show as off.
    struct Case
    {
        QVariant stored;
        bool shown;
    };
    for (const Case& c : QList<Case>{
             {"YES", true}, {"NO", false}, {QVariant(), false}, {"yes", false}, {1, false}}) {
        // Both options get the same value, so one pass checks the MySQL and the Standard Out
        // checkbox.
        box.setQUILExportObjectSettings({{quote, c.stored}, {buffer, c.stored}});
        show(WCKExportObjTypeKeyMySQL);
        EXPECT_EQ(quoteBox->isChecked(), c.shown) << c.stored.toString().toStdString();
        show(QUILExportObjTypeKeyStdOut);
        EXPECT_EQ(bufferBox->isChecked(), c.shown) << c.stored.toString().toStdString();
    }

    // Starts with only the other subtype's option stored, so the replacement is visible: after the
    // OK on MySQL the buffer entry is gone, not merged with the quote entry.
    box.setQUILExportObjectSettings({{buffer, "YES"}});
    show(WCKExportObjTypeKeyMySQL);
    quoteBox->setChecked(true);
    panel->writeBack(box);
    EXPECT_EQ(box.QUILExportObjectSettings(), (QVariantMap{{quote, "YES"}}));
    show(QUILExportObjTypeKeyStdOut);
    // The buffer entry was dropped by the OK on MySQL, so its checkbox now opens off.
    EXPECT_FALSE(bufferBox->isChecked());
    // Untouched, the options stay; a changed checkbox replaces them by its own.
    panel->writeBack(box);
    EXPECT_EQ(box.QUILExportObjectSettings(), (QVariantMap{{quote, "YES"}}));
    bufferBox->setChecked(true);
    panel->writeBack(box);
    EXPECT_EQ(box.QUILExportObjectSettings(), (QVariantMap{{buffer, "YES"}}));
}

TEST_F(ExportPanelTest, ANewUserAndPasswordAreStoredTogether)
{
    // The box opens with the user "ann" and her password, stored under her name with the host and
    // port.
    show(WCKExportObjTypeKeyMySQL);
    auto* password = at<QLineEdit>("WKLEditExportMySQLView", "WKLEditExportMySQLPasswordField");
    EXPECT_EQ(password->text(), "s3cret");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // User and password change before a single OK. The password must be filed under the new user:
    // written before the user, it would land in ann's entry and replace hers.
    at<QLineEdit>("WKLEditExportMySQLView", "WKLEditExportMySQLUserField")->setText("bob");
    password->setText("bobs");
    panel->writeBack(box);
    EXPECT_EQ(Locksmith::getGenericPasswordForServerAccount(
                  "MySQL", Locksmith::serverAccount("bob", "db.internal", "3307")),
              "bobs");
    // The old account keeps its own password; changing the user adds an entry and does not move
    // the old one.
    EXPECT_EQ(Locksmith::getGenericPasswordForServerAccount(
                  "MySQL", Locksmith::serverAccount("ann", "db.internal", "3307")),
              "s3cret");
    EXPECT_EQ(box.exportMySQLPassword(), "bobs");
    // The password goes to the keychain only, never into the settings.
    for (const QVariant& value : box.settings()->values())
        EXPECT_NE(value.toString(), "bobs");
}

TEST_F(ExportPanelTest, TheFolderChooserSetsThePathOrLeavesItOnCancel)
{
    // Answers the folder dialog with folderPath and records each request, so no real dialog opens.
    FakeFileChooser chooser;
    LogCapture log;
    show(WCKExportObjTypeKeyFile);
    auto* path = files<QLineEdit>("WKLEditExportPathField");
    auto* choose = files<QPushButton>("WKLEditExportSetPathButton");

    chooser.folderPath = "/srv/exports";
    choose->click();
    EXPECT_EQ(path->text(), "/srv/exports");
    // The dialog is asked for on the sheet's window, so it belongs to the sheet being edited.
    EXPECT_EQ(chooser.lastWindow, sheet.sheetWindow());
    ASSERT_EQ(log.prioritisedLines().size(), 1);
    EXPECT_EQ(log.prioritisedLines().at(0).priority, 1);
    EXPECT_EQ(log.prioritisedLines().at(0).text,
              cocoaFormat(StringTable::localizedString("LogVerboseSetExportDirectory"),
                          {"/srv/exports"}));
    // The comparison above uses the same string table on both sides, so it would also pass if the
    // table gave a text with no place for the path. This check makes sure that the path is really
    // in the line.
    EXPECT_TRUE(log.prioritisedLines().at(0).text.contains("/srv/exports"));

    // A null path plays the user cancelling: the field keeps the earlier folder and a different
    // line is logged.
    chooser.folderPath = QString();
    choose->click();
    EXPECT_EQ(path->text(), "/srv/exports");
    ASSERT_EQ(log.prioritisedLines().size(), 2);
    EXPECT_EQ(
        log.prioritisedLines().at(1),
        (LogCapture::Line{1, StringTable::localizedString("LogVerboseSetExportDirectoryCancel")}));
    // Both clicks reached the chooser, so the unchanged path comes from the cancel and not from a
    // button that did nothing.
    EXPECT_EQ(chooser.asked.size(), 2);
}

TEST_F(ExportPanelTest, PostgresWithoutAControllerShowsTheDefaultAndKeepsTheSettings)
{
    {
        // Clears the controller an earlier test left with the log sender.
        FakeAppController passing(FakeAppController::ThroughRelay);
    }
    // Showing the File view first gives the sheet a name to lose, so the empty name below proves
    // that the default replaced it.
    show(WCKExportObjTypeKeyFile);
    ConsoleCapture console;
    show(QUILExportObjTypeKeyPostgres);
    EXPECT_TRUE(console.contains("doHandleEditExport:DEBUG:myAppController is nil"));
    EXPECT_TRUE(sheet.shownName.isEmpty());
    EXPECT_FALSE(sheet.shownForeign);
    // Taken after the fill, so the comparison covers the OK alone: with no view to read from, it
    // must leave the stored Postgres settings as they are.
    const QMap<QString, QVariant> before = everyGroup(box);
    panel->writeBack(box);
    EXPECT_EQ(everyGroup(box), before);
}

TEST_F(ExportPanelTest, PostgresWithoutThePluginsViewShowsNothingNewAndKeepsTheSettings)
{
    FakeAppController controller(FakeAppController::ThroughRelay);
    FakePlugin viewless;
    struct Case
    {
        const char* name;
        QObject* plugin;
    };
    // The order of the cases counts: the controller is shared, and a plug-in added for one round
    // is still there in the next, so "not loaded" has to run first.
    for (const Case& c : {Case{"not loaded", nullptr}, Case{"no view", &viewless}}) {
        SCOPED_TRACE(c.name);
        if (c.plugin)
            controller.addPlugin(QUILPostgresPluginClassName, c.plugin);
        show(WCKExportObjTypeKeyFile);
        show(QUILExportObjTypeKeyPostgres);
        // Unlike the case without a controller, the sheet keeps the view it had. The File controls
        // are therefore still visible while the box is of the Postgres subtype, and the OK below
        // must not write them.
        EXPECT_EQ(sheet.shownName, "WKLEditExportView");
        EXPECT_FALSE(sheet.shownForeign);
        const QMap<QString, QVariant> before = everyGroup(box);
        panel->writeBack(box);
        EXPECT_EQ(everyGroup(box), before);
    }
}

TEST_F(ExportPanelTest, PostgresIsEditedInThePluginsOwnView)
{
    // Both objects live until the test ends; the controller is given a pointer to the plug-in,
    // which is how the panel gets to its view.
    FakeAppController controller(FakeAppController::ThroughRelay);
    SettingsViewPlugin plugin;
    controller.addPlugin(QUILPostgresPluginClassName, &plugin);
    box.setTitle("Rows");
    show(QUILExportObjTypeKeyPostgres);
    // Compared by address, so the sheet must show the plug-in's very own widget.
    EXPECT_EQ(sheet.shownForeign, &plugin.view);
    // One fill configures the plug-in exactly once, with the settings stored in the box.
    ASSERT_EQ(plugin.configured.size(), 1);
    EXPECT_EQ(plugin.configured.at(0),
              (QVariantMap{{"user", "pg"}, {"host", "pg.internal"}, {"table", "t"}}));

    // The user and the table change and the host stays, and the OK must store the whole map as the
    // plug-in returns it.
    plugin.edited = {{"user", "pg2"}, {"host", "pg.internal"}, {"table", "t2"}};
    panel->writeBack(box);
    EXPECT_EQ(box.exportPostgresSettings(), plugin.edited);
    // The box's title and subtype lie outside the plug-in's settings and must survive the OK.
    EXPECT_EQ(box.title(), "Rows");
    EXPECT_EQ(box.subtype(), QUILExportObjTypeKeyPostgres);
}

TEST_F(ExportPanelTest, UnknownSubtypesShowTheDefaultAndWriteNothing)
{
    // Leaves the File view on the sheet, so the empty name below shows that the unknown subtype
    // took it away.
    show(WCKExportObjTypeKeyFile);
    ConsoleCapture console;
    show("Carrier Pigeon");
    EXPECT_TRUE(
        console.contains("Edit Window Controller:ERROR:Unknown Export Object Type:Carrier Pigeon"));
    EXPECT_TRUE(sheet.shownName.isEmpty());
    // The snapshot covers the known subtypes' settings, including the File ones whose controls
    // were filled a moment ago; an OK for the unknown subtype may touch none of them.
    const QMap<QString, QVariant> before = everyGroup(box);
    panel->writeBack(box);
    // The fill and the OK each report the unknown subtype in their own words, so both messages are
    // checked.
    EXPECT_TRUE(console.contains("doHandleExportObjectEdits:ERROR:Unknown Subtype:Carrier Pigeon"));
    EXPECT_EQ(everyGroup(box), before);
}

} // namespace

#include "ExportPanelTest.moc"
