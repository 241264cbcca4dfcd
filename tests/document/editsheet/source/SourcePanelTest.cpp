#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QDialog>
#include <QDate>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "document/MyDocument.h"
#include "document/editsheet/KindPanel.h"
#include "document/editsheet/WKLEditWindowController.h"
#include "document/editsheet/source/ColorWell.h"
#include "document/undo/DocumentUndo.h"
#include "engine/sources/BoxSourceObject.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/FakeAppController.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"
#include "tests/support/widgets/FakeEditSheet.h"
#include "tests/support/widgets/PanelTesting.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

using Source = std::shared_ptr<BoxSourceObject>;

Source makeSource(const QString& subtype, const std::function<void(BoxSourceObject&)>& setUp = {})
{
    auto box = std::make_shared<BoxSourceObject>();
    box->setSubtype(subtype);
    if (setUp)
        setUp(*box);
    return box;
}

QString firstFixedWidthFont()
{
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            return family;
    return QString();
}

// The document's own sheet on a shown window, with the source panels of this folder.
struct RealSheet
{
    RealSheet() { host.show(); }
    // A new source box of the document, of the subtype.
    std::shared_ptr<BoxSourceObject> addSource(const QString& subtype)
    {
        doc.doAddBox(0);
        const auto box = std::static_pointer_cast<BoxSourceObject>(doc.mySetOfBoxObjects().last());
        box->setSubtype(subtype);
        return box;
    }
    void open(const BoxPtr& box)
    {
        editSheet.doHandleEditWindowViewChange(box);
        editSheet.doAttachSheet();
    }

    QWidget host;
    MyDocument doc;
    WKLEditWindowController editSheet{&doc, &host};
};

class SourcePanelTest : public ::testing::Test
{
public:
    SourcePanelTest()
    {
        Locksmith::setSecretStore(&store);
        controller.agents = {{"Quillmere", "Quillmere/1.0"}, {"Other", "Other/2.0"}};
    }
    ~SourcePanelTest() override { Locksmith::setSecretStore(nullptr); }

    // A control of the panel showing now.
    template <class Widget>
    Widget* control(const char* name)
    {
        QWidget* view = sheet.panel(sheet.shownName);
        Widget* found = view ? view->findChild<Widget*>(QLatin1String(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name << " in " << sheet.shownName.toStdString();
        return found;
    }
    void setText(const char* name, const QString& text) { control<QLineEdit>(name)->setText(text); }
    void checkCell(const char* matrix, int cell)
    {
        control<QRadioButton>(
            QStringLiteral("%1Cell%2").arg(matrix).arg(cell).toLatin1().constData())
            ->click();
    }
    void click(const char* button)
    {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }

    PrivateDefaults defaults;
    InMemorySecretStore store;
    LogCapture log;
    ConsoleCapture console;
    FakeAppController controller;
    FakeEditSheet sheet;
    std::unique_ptr<KindPanel> panel = makeSourcePanel(sheet);
};

// ---- Every panel: what is stored survives a fill and a write-back untouched ----

struct StoredCase
{
    const char* name;
    QString subtype;
    QString view;
    std::function<void(BoxSourceObject&)> setUp;
};

// A box of every panel with values unlike a new box's.
QList<StoredCase> storedCases()
{
    const QString font = firstFixedWidthFont();
    return QList<StoredCase>{
        {"url list", WCKSourceObjTypeKeyURLList, "WKLEditSourceURLListView",
         [](BoxSourceObject& b) {
             b.setUrlArray({"http://a.example/1", "http://b.example/2"});
             b.setBaseSettingsDict({{QUILSourceObjKeyURLListUserAgent, "Other"}, {"kept", 1}});
         }},
        {"url list file", WCKSourceObjTypeKeyURLListFile, "QUILEditSourceURLListFileView",
         [](BoxSourceObject& b) { b.setUrlListFilePath("/tmp/urls.txt"); }},
        {"generator", WCKSourceObjTypeKeyURLGenerator, "WKLEditSourceURLGeneratorView",
         [](BoxSourceObject& b) {
             b.setUrlgenBaseURLField("http://ex.com/page=5");
             b.setUrlgenReplaceRangeString("{19, 1}");
             b.setUrlgenMethod(1);
             b.setUrlgenStartField("1");
             b.setUrlgenEndField("9");
             b.setUrlgenShouldPad(true);
             b.setUrlgenFilePath("/tmp/values");
         }},
        {"directory", WCKSourceObjTypeKeyDirectory, "WKLEditSourceDirectoryView",
         [](BoxSourceObject& b) {
             b.setDirlistPathStr("/srv/data");
             b.setDirlistSearchSubfolders(true);
             b.setDirlistIgnoreDotfiles(true);
             b.setDirlistFileTypesMethod(0);
             b.setDirlistAllowedFileTypes("txt");
         }},
        {"directory without a path", WCKSourceObjTypeKeyDirectory, "WKLEditSourceDirectoryView",
         [](BoxSourceObject& b) { b.setDirlistPathStr(""); }},
        {"search", WCKSourceObjTypeKeyGoogleSearch, "WKLEditGoogleSearchView",
         [](BoxSourceObject& b) {
             b.setGoogleQuery("cats");
             b.setGoogleStartIndex(20);
             b.setGoogleMaxResults(50);
             b.setGoogleFilter(false);
             b.setGoogleSafeSearch(true);
             b.setGoogleRestrict("lang_en");
             b.setGoogleLanguage("en");
             b.setGoogleResultType(0);
         }},
        {"expert url", WCKSourceObjTypeKeyExpertURL, "WKLEditSourceExpertURLView",
         [](BoxSourceObject& b) {
             b.setExpertURLString("https://user@example.com:8443/a/b");
             b.setExpertURLMethod("POST");
             b.setExpertURLIncludeResultHeader(true);
             b.setExpertURLArgs({"q=a=b"});
         }},
        {"expert url with escapes", WCKSourceObjTypeKeyExpertURL, "WKLEditSourceExpertURLView",
         [](BoxSourceObject& b) {
             b.setExpertURLString("http://a%40b@example.com:8080/dir%20x/f%2Fg");
         }},
        {"expert url with a password", WCKSourceObjTypeKeyExpertURL, "WKLEditSourceExpertURLView",
         [](BoxSourceObject& b) { b.setExpertURLString("https://ann:pw@example.com/a"); }},
        {"expert url that does not parse", WCKSourceObjTypeKeyExpertURL,
         "WKLEditSourceExpertURLView",
         [](BoxSourceObject& b) {
             b.setExpertURLString("http://[bad");
             b.setExpertURLMethod("POST");
         }},
        {"command", WCKSourceObjTypeKeyUNIXCommand, "WKLEditSourceUNIXCommandView",
         [](BoxSourceObject& b) {
             b.setSrcUNIXCommandPath("/bin/echo");
             b.setSrcUNIXCommandArgs({"-n", "hi"});
             b.setSrcUNIXCommandForceASCII(false);
         }},
        {"mysql", WCKSourceObjTypeKeyMySQL, "WKLEditSourceMySQLView",
         [](BoxSourceObject& b) {
             b.setMysqlUser("reader");
             b.setMysqlHost("db.example");
             b.setMysqlPort("3307");
             b.setMysqlSocket("/run/db.sock");
             b.setMysqlQuery("SELECT 1;\nSELECT 2;");
             b.setMysqlReturnArray(false);
         }},
        {"links on page", WCKSourceObjTypeKeyLinksOnPage, "WKLEditSourceLinksOnPageView",
         [](BoxSourceObject& b) { b.setSourceLinksOnPageURL("http://ex.com/links"); }},
        {"curl", WCKSourceObjTypeKeyCURL, "WKLEditSourceCURLView",
         [](BoxSourceObject& b) {
             b.setSourceCURLURL("https://ex.com/form");
             b.setSourceCURLUser("cu");
             b.setSourceCURLWhatDataReturned(2);
             b.setSourceCURLShouldFollow(false);
             b.setSourceCURLUserAgent("UA/1");
             b.setSourceCURLCookie("c=1");
             b.setSourceCURLReferer("http://ref.example/");
             b.setSourceCURLWhichFormMethod(1);
             b.setSourceCURLHeaderLines({"X-A: 1"});
             b.setSourceCURLFormData({QVariantList{"a", "b=c"}});
         }},
        {"static text", QUILSourceObjTypeKeyStaticText, "QUILEditSourceStaticTextView",
         [](BoxSourceObject& b) { b.setSourceStaticText("Hello\n\tworld "); }},
        {"script", QUILSourceObjTypeKeyAppleScript, "QUILEditSourceAppleScriptView",
         [](BoxSourceObject& b) { b.setSourceAppleScript("return 1"); }},
        {"soap", QUILSourceObjTypeKeySOAP, "QUILEditSourceSOAPView",
         [](BoxSourceObject& b) {
             b.setSourceSOAPSettings(
                 {{"endpoint", "http://ex.com/soap"},
                  {"namespace", "urn:x"},
                  {"action", "urn:x#do"},
                  {"methodname", "do"},
                  {"protocol", 2},
                  {"resultstype", 1},
                  {"parameters", QVariantList{QVariantMap{{"name", "a"}, {"value", "1"}}}}});
         }},
        {"soap without fields", QUILSourceObjTypeKeySOAP, "QUILEditSourceSOAPView",
         [](BoxSourceObject& b) {
             b.setSourceSOAPSettings(
                 {{"protocol", 0}, {"resultstype", 0}, {"parameters", QVariantList{}}});
         }},
        {"load if changed", QUILSourceObjTypeKeyLoadIfChanged, "QUILEditSourceLoadIfChangedView",
         [](BoxSourceObject& b) {
             b.setSourceLoadIfChangedSettings({{"url", "http://ex.com/feed"}});
         }},
        {"web command", QUILSourceObjTypeKeyYubNub, "QUILEditSourceYubNubView",
         [](BoxSourceObject& b) { b.setSourceYubNubCommand("gim cats"); }},
        {"ascii art", WCKObjTypeKeyASCIIArt, "WKLEditASCIIArtView",
         [font](BoxSourceObject& b) {
             b.setEggASCIISourceURLString("http://ex.com/i.png");
             b.setEggASCIIConversionTable("@#. ");
             b.setEggASCIIFontName(font);
             b.setEggASCIIFontSize(10.5f);
             b.setEggASCIIKerning(1.0f);
             b.setEggASCIILeading(12.0f);
             b.setEggASCIIColumnWidth(80);
             b.setEggASCIIScrunch(0.7f);
             b.setEggASCIIColorOutput(false);
             b.setEggASCIIBackgroundColor(ColorValue::fromRgb(10, 20, 30));
         }},
        // Values the fields show rounded to one decimal.
        {"ascii art with finer values", WCKObjTypeKeyASCIIArt, "WKLEditASCIIArtView",
         [font](BoxSourceObject& b) {
             b.setEggASCIIFontName(font);
             b.setEggASCIIFontSize(10.25f);
             b.setEggASCIIKerning(-3.75f);
             b.setEggASCIILeading(12.125f);
         }},
        {"web command not yet set", QUILSourceObjTypeKeyYubNub, "QUILEditSourceYubNubView",
         [](BoxSourceObject& b) { b.setSourceYubNubCommand(""); }},
    };
}

TEST_F(SourcePanelTest, UntouchedPanelsWriteBackWhatIsStored)
{
    ASSERT_FALSE(firstFixedWidthFont().isEmpty()) << "the tests need a fixed-width font";
    const QList<StoredCase> cases = storedCases();
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A different box first, so every control starts from someone else's value.
        const Source other = makeSource(c.subtype);
        panel->fill(*other);
        const Source box = makeSource(c.subtype, c.setUp);
        const QVariantMap before = *box->settings();
        const QVariantList urls = box->urlArray();
        panel->fill(*box);
        EXPECT_EQ(sheet.shownName, c.view);
        panel->writeBack(*box);
        EXPECT_EQ(*box->settings(), before);
        EXPECT_EQ(box->urlArray(), urls);
    }
}

TEST_F(SourcePanelTest, ControlsAreBoundToRowsOfTheirSubtype)
{
    QStringList subtypes;
    for (const StoredCase& c : storedCases())
        subtypes << c.subtype;
    subtypes.removeDuplicates();
    BoxSourceObject box;
    PanelTesting::expectBoundKeysAreRowsOfTheirSubtype(*panel, box, subtypes);
}

TEST_F(SourcePanelTest, OKOnTheRealSheetWithoutChangesRecordsNoStep)
{
    RealSheet real;
    MyDocument& doc = real.doc;
    WKLEditWindowController& editSheet = real.editSheet;
    for (const StoredCase& c : storedCases()) {
        SCOPED_TRACE(c.name);
        const BoxPtr box = real.addSource(c.subtype);
        c.setUp(static_cast<BoxSourceObject&>(*box));
        const QVariantMap before = *box->settings();
        // Adding the box was a step of its own.
        const int steps = documentUndoStack(&doc)->count();
        real.open(box);
        EXPECT_EQ(editSheet.shownPanelName(), c.view);
        editSheet.doHandleOKButtonClick();
        EXPECT_EQ(*box->settings(), before);
        EXPECT_EQ(documentUndoStack(&doc)->count(), steps);
    }
}

// Emptying the Google query and pressing OK stores the empty query.
TEST_F(SourcePanelTest, AnEmptiedGoogleQueryIsStoredEmpty)
{
    RealSheet real;
    const auto box = real.addSource(WCKSourceObjTypeKeyGoogleSearch);
    box->setGoogleQuery(QStringLiteral("lighthouses"));
    real.open(box);
    auto* query = real.editSheet.panel("WKLEditGoogleSearchView")
                      ->findChild<QComboBox*>("googleQueryComboBox");
    ASSERT_TRUE(query);
    EXPECT_EQ(query->currentText(), "lighthouses");
    query->setEditText(QString());
    real.editSheet.doHandleOKButtonClick();
    EXPECT_EQ(box->googleQuery(), QString());
}

TEST_F(SourcePanelTest, TypedValuesOnTheRealSheetAreOneUndoStep)
{
    RealSheet real;
    MyDocument& doc = real.doc;
    WKLEditWindowController& editSheet = real.editSheet;
    const auto box = real.addSource(WCKSourceObjTypeKeyCURL);
    box->setSourceCURLURL("http://before.example/");
    const QVariantMap before = *box->settings();

    // Cancel throws the typing and the table rows away.
    real.open(box);
    QWidget* curl = editSheet.panel("WKLEditSourceCURLView");
    curl->findChild<QLineEdit*>("WKLEditSourceTypeCURLURLField")
        ->setText("http://cancelled.example/");
    QTest::mouseClick(curl->findChild<QPushButton*>("WKLEditSourceTypeCURLHeaderLinesAddButton"),
                      Qt::LeftButton);
    editSheet.doHandleCancelButtonClick();
    EXPECT_EQ(*box->settings(), before);

    real.open(box);
    EXPECT_EQ(curl->findChild<QLineEdit*>("WKLEditSourceTypeCURLURLField")->text(),
              "http://before.example/");
    curl->findChild<QLineEdit*>("WKLEditSourceTypeCURLURLField")->setText("http://after.example/");
    QTest::mouseClick(curl->findChild<QPushButton*>("WKLEditSourceTypeCURLHeaderLinesAddButton"),
                      Qt::LeftButton);
    editSheet.doHandleOKButtonClick();
    EXPECT_EQ(box->sourceCURLURL(), "http://after.example/");
    EXPECT_EQ(box->sourceCURLHeaderLines(), QVariantList{"X-Quillmere: "});
    ASSERT_EQ(documentUndoStack(&doc)->count(), 1);
    documentUndoStack(&doc)->undo();
    EXPECT_EQ(*box->settings(), before);
}

TEST_F(SourcePanelTest, OKOfTheRealSheetIsOffWhileAURLIsTyped)
{
    RealSheet real;
    WKLEditWindowController& editSheet = real.editSheet;
    const auto box = real.addSource(WCKSourceObjTypeKeyURLList);
    box->setUrlArray({"http://a.example/"});
    real.open(box);
    auto* ok = editSheet.window()->findChild<QPushButton*>("QUILEditOKButton");
    auto* table = editSheet.panel("WKLEditSourceURLListView")
                      ->findChild<QTableView*>("WKLEditSourceTypeURLListTableView");
    table->edit(table->model()->index(0, 0));
    EXPECT_FALSE(ok->isEnabled());
    auto* editor = table->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("http://typed.example/");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes the editor from the event loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(box->urlArray(), QVariantList{"http://typed.example/"});
}

// A drag that proposes a move (Shift held, or the source's default) is taken by the URL list
// as a copy, as one that proposes a copy.
TEST_F(SourcePanelTest, TheURLListTakesEveryDragAsACopy)
{
    RealSheet real;
    const auto box = real.addSource(WCKSourceObjTypeKeyURLList);
    box->setUrlArray({});
    real.open(box);
    auto* table = real.editSheet.panel("WKLEditSourceURLListView")
                      ->findChild<QTableView*>("WKLEditSourceTypeURLListTableView");
    ASSERT_TRUE(table);
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("http://dropped.example/"))});
    const QPoint at = table->viewport()->rect().center();
    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        SCOPED_TRACE(int(held));
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, held);
        QCoreApplication::sendEvent(table->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, held);
        QCoreApplication::sendEvent(table->viewport(), &drop);
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
    real.editSheet.doHandleOKButtonClick();
    EXPECT_EQ(box->urlArray(),
              QVariantList({"http://dropped.example/", "http://dropped.example/"}));
}

// ---- Every panel: what the user types reaches the fields ----

struct TypedCase
{
    const char* name;
    QString subtype;
    std::function<void(BoxSourceObject&)> setUp;
    std::function<void(SourcePanelTest&)> type;
    std::function<void(const BoxSourceObject&)> check;
};

TEST_F(SourcePanelTest, TypedValuesReachTheFields)
{
    using T = SourcePanelTest;
    const QString noneSet = StringTable::localizedString("MyDoc-NoneSet");
    const QList<TypedCase> cases{
        {"user agent", WCKSourceObjTypeKeyURLList,
         [](BoxSourceObject& b) {
             b.setBaseSettingsDict({{"kept", "yes"}});
         },
         [](T& t) {
             t.control<QComboBox>("QUILEditSourceTypeURLListUserAgentPopUp")
                 ->setCurrentText("Other");
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.baseSettingsDict(),
                       (QVariantMap{{"kept", "yes"}, {QUILSourceObjKeyURLListUserAgent, "Other"}}));
         }},
        {"unknown agent shows the application's and stays until one is chosen",
         WCKSourceObjTypeKeyURLList,
         [](BoxSourceObject& b) {
             b.setBaseSettingsDict({{QUILSourceObjKeyURLListUserAgent, "Gone"}});
         },
         [](T& t) {
             EXPECT_EQ(
                 t.control<QComboBox>("QUILEditSourceTypeURLListUserAgentPopUp")->currentText(),
                 "Quillmere");
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.baseSettingsDict().value(QUILSourceObjKeyURLListUserAgent), "Gone");
         }},
        {"url list file",
         WCKSourceObjTypeKeyURLListFile,
         {},
         [](T& t) {
             QTest::keyClicks(t.control<QLineEdit>("QUILEditSourceTypeURLListFilePathField"),
                              "/data/u.txt");
         },
         [](const BoxSourceObject& b) { EXPECT_EQ(b.urlListFilePath(), "/data/u.txt"); }},
        {"generator",
         WCKSourceObjTypeKeyURLGenerator,
         {},
         [](T& t) {
             t.setText("WKLEditSourceTypeURLGenBaseURLField", "http://ex.com/?p=1");
             t.setText("WKLEditSourceTypeURLGenRangeInfoField", "{16, 1}");
             t.checkCell("WKLEditSourceTypeURLGenMethodSelector", 1);
             t.setText("WKLEditSourceTypeURLGenStartField", "3");
             t.setText("WKLEditSourceTypeURLGenEndField", "30");
             t.control<QCheckBox>("WKLEditSourceTypeURLGenShouldPadSelector")->setChecked(true);
             t.setText("WKLEditSourceTypeURLGenListFileField", "/data/values");
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.urlgenBaseURLField(), "http://ex.com/?p=1");
             EXPECT_EQ(b.urlgenReplaceRangeString(), "{16, 1}");
             EXPECT_EQ(b.urlgenMethod(), 1);
             EXPECT_EQ(b.urlgenStartField(), "3");
             EXPECT_EQ(b.urlgenEndField(), "30");
             EXPECT_TRUE(b.urlgenShouldPad());
             EXPECT_EQ(b.urlgenFilePath(), "/data/values");
         }},
        {"directory",
         WCKSourceObjTypeKeyDirectory,
         {},
         [](T& t) {
             t.setText("WKLEditSourceTypeDirFilesPathField", "/data");
             t.checkCell("QUILEditSourceTypeDirFilesFileTypeMethodRadioButtons", 0);
             t.control<QCheckBox>("WKLEditSourceTypeDirFilesSearchSubfoldersButton")
                 ->setChecked(true);
             t.control<QCheckBox>("QUILEditSourceTypeDirFilesIgnoreDotfilesButton")
                 ->setChecked(true);
             t.setText("QUILEditSourceTypeDirFilesTypesListField", "csv, xml");
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.dirlistPathStr(), "/data");
             EXPECT_EQ(b.dirlistFileTypesMethod(), 0);
             EXPECT_TRUE(b.dirlistSearchSubfolders());
             EXPECT_TRUE(b.dirlistIgnoreDotfiles());
             EXPECT_EQ(b.dirlistAllowedFileTypes(), "csv, xml");
         }},
        {"directory placeholder is not a path", WCKSourceObjTypeKeyDirectory,
         [](BoxSourceObject& b) { b.setDirlistPathStr("/kept"); },
         [noneSet](T& t) { t.setText("WKLEditSourceTypeDirFilesPathField", noneSet); },
         [](const BoxSourceObject& b) { EXPECT_EQ(b.dirlistPathStr(), "/kept"); }},
        {"search",
         WCKSourceObjTypeKeyGoogleSearch,
         {},
         [](T& t) {
             t.setText("googleKeyField", "KEY-123");
             t.control<QComboBox>("googleQueryComboBox")->setEditText("dogs");
             t.setText("googleStartIndexField", "5");
             t.setText("googleMaxResultsField", "abc");
             t.checkCell("googleShouldFilterMatrix", 1);
             t.checkCell("googleSafeSearchMatrix", 0);
             t.setText("googleRestrictField", "countryUK");
             t.setText("googleLanguageField", "de");
             t.checkCell("googleResultTypeMatrix", 0);
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.googleKey(), "KEY-123");
             EXPECT_EQ(b.googleQuery(), "dogs");
             EXPECT_EQ(b.googleStartIndex(), 5);
             EXPECT_EQ(b.googleMaxResults(), 0);
             EXPECT_FALSE(b.googleFilter());
             EXPECT_TRUE(b.googleSafeSearch());
             EXPECT_EQ(b.googleRestrict(), "countryUK");
             EXPECT_EQ(b.googleLanguage(), "de");
             EXPECT_EQ(b.googleResultType(), 0);
             EXPECT_FALSE((*b.settings()).value("googleKey").toString().contains("KEY-123"));
         }},
        {"expert url", WCKSourceObjTypeKeyExpertURL,
         [](BoxSourceObject& b) { b.setExpertURLString("http://old.example/"); },
         [](T& t) {
             t.control<QComboBox>("WKLEditSourceTypeExpertURLProtocolSelector")
                 ->setCurrentText("https://");
             t.setText("WKLEditSourceTypeExpertURLHostnameField", "api.example");
             t.setText("WKLEditSourceTypeExpertURLPortNumberField", "8443");
             t.setText("WKLEditSourceTypeExpertURLPathField", "/v1");
             t.control<QComboBox>("WKLEditSourceTypeExpertURLMethodSelector")
                 ->setCurrentText("POST");
             t.control<QCheckBox>("WKLEditSourceTypeExpertURLIncludeHeaderCheckbox")
                 ->setChecked(true);
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.expertURLString(), "https://api.example:8443/v1");
             EXPECT_EQ(b.expertURLMethod(), "POST");
             EXPECT_TRUE(b.expertURLIncludeResultHeader());
         }},
        {"command",
         WCKSourceObjTypeKeyUNIXCommand,
         {},
         [](T& t) {
             t.setText("WKLEditSourceTypeUNIXCommandPathField", "/usr/bin/env");
             t.control<QCheckBox>("QUILEditSourceTypeUNIXCommandForceASCIICheckbox")
                 ->setChecked(false);
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.srcUNIXCommandPath(), "/usr/bin/env");
             EXPECT_FALSE(b.srcUNIXCommandForceASCII());
         }},
        {"mysql",
         WCKSourceObjTypeKeyMySQL,
         {},
         [](T& t) {
             t.setText("WKLEditSourceTypeMySQLUserField", "writer");
             t.setText("WKLEditSourceTypeMySQLPasswordField", "s3cret");
             t.setText("WKLEditSourceTypeMySQLHostField", "db.example");
             t.setText("WKLEditSourceTypeMySQLPortField", "3310");
             t.setText("WKLEditSourceTypeMySQLSocketField", "");
             t.control<QPlainTextEdit>("WKLEditSourceTypeMySQLQueryTextView")
                 ->setPlainText("SELECT * FROM t");
             t.control<QCheckBox>("WKLEditSourceTypeMySQLReturnArrayCheckbox")->setChecked(true);
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.mysqlUser(), "writer");
             EXPECT_EQ(b.mysqlHost(), "db.example");
             EXPECT_EQ(b.mysqlPort(), "3310");
             EXPECT_EQ(b.mysqlQuery(), "SELECT * FROM t");
             EXPECT_TRUE(b.mysqlReturnArray());
             // Filed under the user, host and port typed in the same OK.
             EXPECT_EQ(b.mysqlPassword(), "s3cret");
             EXPECT_FALSE((*b.settings()).values().contains(QVariant("s3cret")));
         }},
        {"mysql host alone files the password under the new host", WCKSourceObjTypeKeyMySQL,
         [](BoxSourceObject& b) {
             b.setMysqlUser("reader");
             b.setMysqlHost("old.example");
             b.setMysqlPassword("pw-kept");
         },
         [](T& t) { t.setText("WKLEditSourceTypeMySQLHostField", "new.example"); },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.mysqlHost(), "new.example");
             EXPECT_EQ(b.mysqlPassword(), "pw-kept");
         }},
        {"links on page",
         WCKSourceObjTypeKeyLinksOnPage,
         {},
         [](T& t) { t.setText("WKLEditSourceTypeLinksOnPageURLField", "http://ex.com/"); },
         [](const BoxSourceObject& b) { EXPECT_EQ(b.sourceLinksOnPageURL(), "http://ex.com/"); }},
        {"curl",
         WCKSourceObjTypeKeyCURL,
         {},
         [](T& t) {
             t.setText("WKLEditSourceTypeCURLURLField", "https://secure.example/x");
             t.setText("WKLEditSourceTypeCURLUserField", "me");
             t.setText("WKLEditSourceTypeCURLPasswordField", "pw-curl");
             t.control<QComboBox>("WKLEditSourceTypeCURLReturnDataPopUp")->setCurrentIndex(1);
             t.control<QCheckBox>("WKLEditSourceTypeCURLShouldFollowCheckbox")->setChecked(false);
             t.setText("WKLEditSourceTypeCURLUserAgentField", "Agent");
             t.setText("WKLEditSourceTypeCURLCookieField", "k=v");
             t.setText("WKLEditSourceTypeCURLRefererField", "http://r/");
             t.control<QComboBox>("WKLEditSourceTypeCURLMethodPopUp")->setCurrentIndex(1);
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.sourceCURLURL(), "https://secure.example/x");
             EXPECT_EQ(b.sourceCURLUser(), "me");
             EXPECT_EQ(b.sourceCURLPassword(), "pw-curl");
             EXPECT_EQ(b.sourceCURLWhatDataReturned(), 1);
             EXPECT_FALSE(b.sourceCURLShouldFollow());
             EXPECT_EQ(b.sourceCURLUserAgent(), "Agent");
             EXPECT_EQ(b.sourceCURLCookie(), "k=v");
             EXPECT_EQ(b.sourceCURLReferer(), "http://r/");
             EXPECT_EQ(b.sourceCURLWhichFormMethod(), 1);
         }},
        {"static text",
         QUILSourceObjTypeKeyStaticText,
         {},
         [](T& t) {
             t.control<QPlainTextEdit>("QUILEditSourceTypeStaticTextView")
                 ->setPlainText("line 1\nline 2");
         },
         [](const BoxSourceObject& b) { EXPECT_EQ(b.sourceStaticText(), "line 1\nline 2"); }},
        {"script",
         QUILSourceObjTypeKeyAppleScript,
         {},
         [](T& t) {
             t.control<QPlainTextEdit>("QUILEditSourceTypeAppleScriptTextView")
                 ->setPlainText("say 1");
         },
         [](const BoxSourceObject& b) { EXPECT_EQ(b.sourceAppleScript(), "say 1"); }},
        {"soap leaves empty fields out", QUILSourceObjTypeKeySOAP,
         [](BoxSourceObject& b) {
             b.setSourceSOAPSettings({{"endpoint", "http://old/"}, {"action", "a"}});
         },
         [](T& t) {
             t.setText("QUILEditSourceTypeSOAPEndpointField", "");
             t.setText("QUILEditSourceTypeSOAPMethodNameField", "getQuote");
             t.control<QComboBox>("QUILEditSourceTypeSOAPCallStylePopUp")
                 ->setCurrentText("XML-RPC");
             t.checkCell("QUILEditSourceTypeSOAPResultsTypeSelector", 1);
         },
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.sourceSOAPSettings(),
                       (QVariantMap{{"action", "a"},
                                    {"methodname", "getQuote"},
                                    {"protocol", 2},
                                    {"resultstype", 1},
                                    {"parameters", QVariantList{}}}));
         }},
        {"load if changed forgets the last load", QUILSourceObjTypeKeyLoadIfChanged,
         [](BoxSourceObject& b) {
             b.setSourceLoadIfChangedSettings({{"url", "http://ex.com/"},
                                               {"header", "ETag: 1"},
                                               {"lastcheck", 5},
                                               {"bodysize", 9}});
         },
         [](T&) {},
         [](const BoxSourceObject& b) {
             EXPECT_EQ(b.sourceLoadIfChangedSettings(), (QVariantMap{{"url", "http://ex.com/"}}));
         }},
        {"web command",
         QUILSourceObjTypeKeyYubNub,
         {},
         [](T& t) {
             EXPECT_EQ(t.control<QLineEdit>("QUILEditSourceYubNubCommandField")->text(), "help");
             t.setText("QUILEditSourceYubNubCommandField", "wp quills");
         },
         [](const BoxSourceObject& b) { EXPECT_EQ(b.sourceYubNubCommand(), "wp quills"); }},
        {"ascii art",
         WCKObjTypeKeyASCIIArt,
         {},
         [](T& t) {
             t.setText("WKLEditASCIISourceURLField", "http://ex.com/p.jpg");
             t.setText("WKLEditASCIIConversionTableField", "#+-");
             t.setText("WKLEditASCIIFontSizeField", "11.25");
             t.setText("WKLEditASCIIKerningField", "-0.5");
             t.setText("WKLEditASCIILineHeightField", "x");
             t.setText("WKLEditASCIIOutputColumnWidthField", "60 columns");
             t.control<QComboBox>("WKLEditASCIIScrunchPopUpButton")->setCurrentText("1.5");
             t.control<QCheckBox>("WKLEditASCIIColorOutputCheckbox")->setChecked(false);
             t.control<ColorWell>("WKLEditASCIIBackgroundColorWell")->setColor(Qt::black);
         },
         [](const BoxSourceObject& b) {
             // A new box has no font: it gets the first fixed-width one.
             EXPECT_EQ(b.eggASCIIFontName(), firstFixedWidthFont());
             EXPECT_EQ(b.eggASCIISourceURLString(), "http://ex.com/p.jpg");
             EXPECT_EQ(b.eggASCIIConversionTable(), "#+-");
             EXPECT_FLOAT_EQ(b.eggASCIIFontSize(), 11.25f);
             EXPECT_FLOAT_EQ(b.eggASCIIKerning(), -0.5f);
             EXPECT_FLOAT_EQ(b.eggASCIILeading(), 0.0f);
             EXPECT_EQ(b.eggASCIIColumnWidth(), 60);
             EXPECT_FLOAT_EQ(b.eggASCIIScrunch(), 1.5f);
             EXPECT_FALSE(b.eggASCIIColorOutput());
             EXPECT_EQ(b.eggASCIIBackgroundColor(), ColorValue::fromRgb(0, 0, 0));
         }},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Source box = makeSource(c.subtype, c.setUp);
        panel->fill(*box);
        c.type(*this);
        panel->writeBack(*box);
        c.check(*box);
    }
}

// With no user agents to choose from the pop-up shows none; a write-back of every row (the
// panel shown last was another subtype's) keeps the box's agent instead of storing "".
TEST_F(SourcePanelTest, WithoutUserAgentsTheBoxKeepsItsAgent)
{
    controller.agents.clear();
    const QVariantMap stored{{QUILSourceObjKeyURLListUserAgent, "Other"}};
    const Source box = makeSource(WCKSourceObjTypeKeyURLList,
                                  [&stored](BoxSourceObject& b) { b.setBaseSettingsDict(stored); });
    panel->fill(*box);
    EXPECT_EQ(control<QComboBox>("QUILEditSourceTypeURLListUserAgentPopUp")->count(), 0);
    panel->fill(*makeSource(WCKSourceObjTypeKeyCURL));
    panel->writeBack(*box);
    EXPECT_EQ(box->baseSettingsDict(), stored);
}

TEST_F(SourcePanelTest, OnlyTheCurrentSubtypesControlsAreWritten)
{
    const Source box = makeSource(WCKSourceObjTypeKeyURLGenerator, [](BoxSourceObject& b) {
        b.setUrlgenBaseURLField("http://kept.example/");
        b.setSourceCURLURL("http://curl.example/");
    });
    panel->fill(*box);
    setText("WKLEditSourceTypeURLGenBaseURLField", "http://typed.example/");
    // The subtype pop-up changes the copy's subtype and fills the other panel.
    box->setSubtype(WCKSourceObjTypeKeyCURL);
    panel->fill(*box);
    EXPECT_EQ(control<QLineEdit>("WKLEditSourceTypeCURLURLField")->text(), "http://curl.example/");
    box->setSubtype(WCKSourceObjTypeKeyURLGenerator);
    panel->fill(*box);
    box->setSubtype(WCKSourceObjTypeKeyCURL);
    panel->fill(*box);
    panel->writeBack(*box);
    EXPECT_EQ(box->urlgenBaseURLField(), "http://kept.example/");
    EXPECT_EQ(box->sourceCURLURL(), "http://curl.example/");
}

TEST_F(SourcePanelTest, FillEdgesOfTheDirectoryAndLoadIfChangedPanels)
{
    panel->fill(*makeSource(WCKSourceObjTypeKeyDirectory,
                            [](BoxSourceObject& b) { b.setDirlistFileTypesMethod(0); }));
    panel->fill(*makeSource(WCKSourceObjTypeKeyDirectory,
                            [](BoxSourceObject& b) { b.setDirlistFileTypesMethod(7); }));
    EXPECT_TRUE(console.contains(
        "WCKSourceObjTypeKeyDirectory:ERROR:Selecting FileType Radio Button with tag:7"));
    EXPECT_TRUE(control<QRadioButton>("QUILEditSourceTypeDirFilesFileTypeMethodRadioButtonsCell0")
                    ->isChecked());
    EXPECT_EQ(control<QLineEdit>("WKLEditSourceTypeDirFilesPathField")->text(),
              StringTable::localizedString("MyDoc-NoneSet"));

    struct Case
    {
        QString url, header;
        bool headerShown;
    };
    for (const Case& c : QList<Case>{{"http://ex.com/", "ETag: 5", true}, {"", "ETag: 5", false}}) {
        panel->fill(*makeSource(QUILSourceObjTypeKeyLoadIfChanged, [&c](BoxSourceObject& b) {
            b.setSourceLoadIfChangedSettings({{"url", c.url}, {"header", c.header}});
        }));
        const QString shown =
            control<QLabel>("QUILEditSourceLoadIfChangedInformationField")->text();
        EXPECT_TRUE(shown.startsWith(StringTable::localizedString("LastLoadedInfo") + ":\n"));
        EXPECT_EQ(shown.contains("ETag: 5"), c.headerShown);
    }
}

// ---- Expert URL ----

TEST_F(SourcePanelTest, ExpertURLIsComposedWithoutItsPassword)
{
    struct Case
    {
        QString stored, port, path, composed;
    };
    const QList<Case> cases{
        // The stored URL's password shows in its field but is never composed back.
        {"http://ann:pw@example.com/", "", "", "http://ann@example.com/"},
        {"http://example.com/a", "8080", "/b", "http://example.com:8080/b"},
        {"http://example.com/a", "web", "/a", "http://example.com:80/a"},
        {"http://example.com/a", "0", "/a", "http://example.com:80/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString() + " " + c.port.toStdString());
        const Source box = makeSource(WCKSourceObjTypeKeyExpertURL,
                                      [&c](BoxSourceObject& b) { b.setExpertURLString(c.stored); });
        panel->fill(*box);
        setText("WKLEditSourceTypeExpertURLPortNumberField", c.port);
        setText("WKLEditSourceTypeExpertURLPathField", c.path);
        panel->writeBack(*box);
        EXPECT_EQ(box->expertURLString(), c.composed);
        EXPECT_FALSE(log.contains("pw@")) << "no log line carries the password";
    }
    const Source noPort = makeSource(WCKSourceObjTypeKeyExpertURL, [](BoxSourceObject& b) {
        b.setExpertURLString("http://user:secret@example.com");
    });
    panel->fill(*noPort);
    EXPECT_EQ(control<QLineEdit>("WKLEditSourceTypeExpertURLPasswordField")->text(), "secret");
    EXPECT_EQ(control<QLineEdit>("WKLEditSourceTypeExpertURLPortNumberField")->text(), "80");
    EXPECT_EQ(control<QLineEdit>("WKLEditSourceTypeExpertURLPathField")->text(), "/");
    // Untouched, the URL stays as stored, password and all.
    panel->writeBack(*noPort);
    EXPECT_EQ(noPort->expertURLString(), "http://user:secret@example.com");
    EXPECT_TRUE(console.contains("expertURLHeaderParts IGNORED"));
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{4,
                          "WKLEditWindowController:doHandleSourceObjectEdits:ExpertURL:WARNING:"
                          "expertURLHeaderParts UNHANDLED"})));
    // Composed again, it leaves the password out, and the keyring keeps it for the user.
    panel->fill(*noPort);
    setText("WKLEditSourceTypeExpertURLPathField", "/p");
    panel->writeBack(*noPort);
    EXPECT_EQ(noPort->expertURLString(), "http://user@example.com:80/p");
    EXPECT_EQ(Locksmith::getInternetPasswordForServerAccount("example.com", "user"), "secret");
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{2,
                          "Stored the Expert URL password for user on example.com in the "
                          "keyring."})));
    EXPECT_FALSE(log.contains("secret"));
}

// The fill of a URL that does not parse shows none of the previous box's parts, and an
// untouched OK keeps the box exactly as it was.
TEST_F(SourcePanelTest, ExpertURLThatDoesNotParseShowsNoOtherBoxsParts)
{
    const Source good = makeSource(WCKSourceObjTypeKeyExpertURL, [](BoxSourceObject& b) {
        b.setExpertURLString("https://ann:pw@good.example:81/x");
        b.setExpertURLMethod("POST");
    });
    panel->fill(*good);
    const Source bad = makeSource(WCKSourceObjTypeKeyExpertURL, [](BoxSourceObject& b) {
        b.setExpertURLString("http://u:pw@[::bad");
    });
    const QVariantMap stored = *bad->settings();
    panel->fill(*bad);
    EXPECT_EQ(sheet.shownName, "WKLEditSourceExpertURLView");
    for (const char* part :
         {"WKLEditSourceTypeExpertURLHostnameField", "WKLEditSourceTypeExpertURLUsernameField",
          "WKLEditSourceTypeExpertURLPasswordField", "WKLEditSourceTypeExpertURLPortNumberField",
          "WKLEditSourceTypeExpertURLPathField"})
        EXPECT_EQ(control<QLineEdit>(part)->text(), "") << part;
    EXPECT_EQ(control<QComboBox>("WKLEditSourceTypeExpertURLMethodSelector")->currentText(), "GET");
    EXPECT_TRUE(console.contains("Couldn't make NSURL from expertURLString:http://u@[::bad"));
    EXPECT_FALSE(console.contains("pw"));
    panel->writeBack(*bad);
    EXPECT_EQ(*bad->settings(), stored);
}

// ---- Search query history and counters ----

TEST_F(SourcePanelTest, QueryHistoryKeepsItsLimit)
{
    QVariantList full;
    for (int i = 0; i < 25; ++i)
        full << QStringLiteral("q%1").arg(i);
    struct Case
    {
        const char* name;
        QVariant history;
        QString query;
        QVariant expected;
    };
    const QList<Case> cases{
        {"new query at the limit drops the oldest", full, "new",
         QVariantList(full.mid(1)) << "new"},
        {"known query leaves it", full, "q7", full},
        {"empty query leaves it", full, "", full},
        {"missing history starts one", QVariant(), "first", QVariantList{"first"}},
        {"short history grows", QVariantList{"a"}, "b", QVariantList{"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.history.isValid())
            defaults.defaults().setObjectForKey(c.history, WKLPrefKeyGoogleQueries);
        else
            defaults.defaults().removeObjectForKey(WKLPrefKeyGoogleQueries);
        const Source box = makeSource(WCKSourceObjTypeKeyGoogleSearch,
                                      [](BoxSourceObject& b) { b.setGoogleQuery("stored"); });
        panel->fill(*box);
        control<QComboBox>("googleQueryComboBox")->setEditText(c.query);
        panel->writeBack(*box);
        EXPECT_EQ(box->googleQuery(), c.query);
        EXPECT_EQ(defaults.defaults().objectForKey(WKLPrefKeyGoogleQueries).toList(),
                  c.expected.toList());
    }
}

TEST_F(SourcePanelTest, QueryFillShowsHistoryAndCounts)
{
    const QString format = QStringLiteral("MM/dd/yy hh:mm AP");
    const QDateTime now = QDateTime::currentDateTime();
    defaults.defaults().setObjectForKey(QVariantList{"a", "b"}, WKLPrefKeyGoogleQueries);
    defaults.defaults().setIntegerForKey(7, WKLPrefKeyGoogleQueriesDailyCount);
    defaults.defaults().setIntegerForKey(99, WKLPrefKeyGoogleQueriesLifetimeCount);
    struct Case
    {
        const char* name;
        QString lastDate;
        QString daily;
    };
    const QList<Case> cases{
        {"today", QLocale::c().toString(now, format), "7"},
        {"same day a year earlier", QLocale::c().toString(now.addYears(-1), format), "0"},
        {"no date", QString(), "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lastDate.isNull())
            defaults.defaults().removeObjectForKey(WKLPrefKeyGoogleQueryLastDate);
        else
            defaults.defaults().setObjectForKey(c.lastDate, WKLPrefKeyGoogleQueryLastDate);
        const Source box = makeSource(WCKSourceObjTypeKeyGoogleSearch,
                                      [](BoxSourceObject& b) { b.setGoogleQuery("b"); });
        panel->fill(*box);
        EXPECT_TRUE(control<QLabel>("googleDailyCountField")->text().endsWith(c.daily));
        EXPECT_TRUE(control<QLabel>("googleLifetimeCountField")->text().contains("99")
                    || control<QLabel>("googleLifetimeCountField")->text()
                        == "GoogleLifetimeCount");
    }
    auto* queries = control<QComboBox>("googleQueryComboBox");
    EXPECT_EQ(queries->count(), 2);
    EXPECT_EQ(queries->currentText(), "b");
    EXPECT_TRUE(log.lines().contains((
        LogCapture::Line{3, "The Google API Key is empty, you must have it to perform queries."})));

    // The registered history is an empty list; a store without registration has none.
    defaults.defaults().removeObjectForKey(WKLPrefKeyGoogleQueries);
    log.clear();
    panel->fill(*makeSource(WCKSourceObjTypeKeyGoogleSearch,
                            [](BoxSourceObject& b) { b.setGoogleQuery("typed"); }));
    EXPECT_EQ(queries->count(), 0);
    EXPECT_EQ(queries->currentText(), "typed");
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{1, "There were no Google queries in the defaults to use."})));

    PrivateDefaults unregistered(false);
    log.clear();
    panel->fill(*makeSource(WCKSourceObjTypeKeyGoogleSearch));
    EXPECT_EQ(queries->count(), 0);
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{1, "The Google queries in the defaults were NIL."})));
    EXPECT_TRUE(log.lines().contains((LogCapture::Line{
        5, "Edit Window:ERROR:While editing Google source, googleQueriesToUse was NIL"})));
}

// ---- Plug-in subtypes ----

// A plug-in with a settings view of its own that records what it is handed.
class ViewPlugin : public QObject, public QUILPlugin_Protocol
{
    Q_OBJECT
    Q_INTERFACES(QUILPlugin_Protocol)
public:
    QVariant doPlugin(const QVariantMap&) override { return {}; }
    QObject* contentViewForType(const QString& type) override
    {
        return type == "Source" ? view.get() : nullptr;
    }
    QVariantMap settings() const override { return current; }
    void configureWithSettings(const QVariantMap& settings) override
    {
        configured << settings;
        current = settings;
    }

    std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
    QList<QVariantMap> configured;
    QVariantMap current;
};

TEST_F(SourcePanelTest, PluginSubtypeEditsThroughThePluginsView)
{
    ViewPlugin plugin;
    controller.addPlugin("WeatherPlugin", &plugin);
    const Source box = makeSource("WeatherPlugin", [](BoxSourceObject& b) {
        b.setBaseSettingsDict({{"WeatherPlugin", QVariantMap{{"city", "Oslo"}}}, {"other", 1}});
    });
    panel->fill(*box);
    EXPECT_EQ(sheet.shownForeign, plugin.view.get());
    ASSERT_EQ(plugin.configured.size(), 1);
    EXPECT_EQ(plugin.configured.first(), (QVariantMap{{"city", "Oslo"}}));

    plugin.current = {{"city", "Bergen"}};
    panel->writeBack(*box);
    EXPECT_EQ(box->baseSettingsDict(),
              (QVariantMap{{"WeatherPlugin", QVariantMap{{"city", "Bergen"}}}, {"other", 1}}));

    // The view stays the plug-in's: showing another panel does not delete it.
    panel->fill(*makeSource(WCKSourceObjTypeKeyURLList));
    EXPECT_EQ(sheet.shownName, "WKLEditSourceURLListView");
    EXPECT_NE(plugin.view.get(), nullptr);

    const Source missing = makeSource("MissingPlugin", [](BoxSourceObject& b) {
        b.setBaseSettingsDict({{"MissingPlugin", QVariantMap{{"k", "v"}}}});
    });
    const QVariantMap before = missing->baseSettingsDict();
    panel->fill(*missing);
    EXPECT_TRUE(sheet.shownName.isEmpty());
    EXPECT_EQ(sheet.shownForeign, nullptr);
    panel->writeBack(*missing);
    EXPECT_EQ(missing->baseSettingsDict(), before);
}

TEST_F(SourcePanelTest, RealSheetGivesThePluginViewBackWithoutDeletingIt)
{
    ViewPlugin plugin;
    controller.addPlugin("WeatherPlugin", &plugin);
    QPointer<QWidget> view = plugin.view.get();
    {
        RealSheet real;
        WKLEditWindowController& editSheet = real.editSheet;
        const BoxPtr box = real.addSource("WeatherPlugin");
        box->setBaseSettingsDict({{"WeatherPlugin", QVariantMap{{"city", "Oslo"}}}});
        real.open(box);
        EXPECT_TRUE(editSheet.window()->isAncestorOf(view));
        plugin.current = {{"city", "Tromso"}};
        editSheet.doHandleOKButtonClick();
        EXPECT_EQ(box->baseSettingsDict().value("WeatherPlugin").toMap().value("city"), "Tromso");
        EXPECT_FALSE(editSheet.window()->isAncestorOf(view));

        real.open(box);
        EXPECT_TRUE(editSheet.window()->isAncestorOf(view));
    }
    // The sheet went away while showing it: the view is still the plug-in's.
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->parentWidget(), nullptr);
}

TEST_F(SourcePanelTest, PostgresSubtypeEditsThroughTheDatabasePlugin)
{
    const Source box = makeSource(QUILSourceObjTypeKeyPostgres, [](BoxSourceObject& b) {
        b.setSourcePostgresSettings({{"user", "pg"}, {"host", "h"}});
    });
    // Without the plug-in the panel shown before stays and the priority-5 line says why.
    panel->fill(*makeSource(WCKSourceObjTypeKeyLinksOnPage));
    panel->fill(*box);
    EXPECT_EQ(sheet.shownName, "WKLEditSourceLinksOnPageView");
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{5, "Edit Window Controller:Unable to load plugin view."})));
    panel->writeBack(*box);
    EXPECT_TRUE(console.contains("QUILSourceObjTypeKeyPostgres:plugin NIL"));
    EXPECT_EQ(box->sourcePostgresSettings(), (QVariantMap{{"user", "pg"}, {"host", "h"}}));

    ViewPlugin plugin;
    controller.addPlugin("QUILPostgresPlugin", &plugin);
    panel->fill(*box);
    EXPECT_EQ(sheet.shownForeign, plugin.view.get());
    ASSERT_FALSE(plugin.configured.isEmpty());
    EXPECT_EQ(plugin.configured.last(), (QVariantMap{{"user", "pg"}, {"host", "h"}}));
    plugin.current = {{"user", "pg2"}, {"host", "h2"}, {"database", "d"}};
    panel->writeBack(*box);
    EXPECT_EQ(box->sourcePostgresSettings().value("user"), "pg2");
    EXPECT_EQ(box->sourcePostgresSettings().value("database"), "d");
}

TEST(SourcePanelWithoutController, DatabaseSubtypeShowsTheDefaultPanelAndWritesNothing)
{
    PrivateDefaults defaults;
    ConsoleCapture console;
    LogMessageSender::sharedLogMessageSender()->setSavedDocUpdateNoteObj(nullptr);
    FakeEditSheet sheet;
    const std::unique_ptr<KindPanel> panel = makeSourcePanel(sheet);
    panel->fill(*makeSource(WCKSourceObjTypeKeyLinksOnPage));
    const Source box = makeSource(QUILSourceObjTypeKeyPostgres, [](BoxSourceObject& b) {
        b.setSourcePostgresSettings({{"user", "pg"}});
    });
    panel->fill(*box);
    EXPECT_TRUE(sheet.shownName.isEmpty());
    EXPECT_TRUE(console.contains(
        "WKLEditWindowController:doHandleEditSource:DEBUG:myAppController is nil"));
    panel->writeBack(*box);
    EXPECT_TRUE(console.contains(
        "WKLEditWindowController:doHandleSourceObjectEdits:ERROR:myAppController is nil"));
    EXPECT_EQ(box->sourcePostgresSettings(), (QVariantMap{{"user", "pg"}}));
}

// ---- Passwords in the session keyring ----

TEST(SourcePanelKeyring, PasswordsReachTheSessionKeyringUnderTheirUser)
{
    if (qEnvironmentVariableIsEmpty("QUILL_TEST_KEYRING"))
        GTEST_SKIP() << "set QUILL_TEST_KEYRING to use the session keyring";
    PrivateDefaults defaults;
    Locksmith::setSecretStore(nullptr);
    FakeEditSheet sheet;
    const std::unique_ptr<KindPanel> panel = makeSourcePanel(sheet);
    const QString user = QStringLiteral("sheet-test-%1").arg(QCoreApplication::applicationPid());

    const Source box = makeSource(WCKSourceObjTypeKeyMySQL);
    panel->fill(*box);
    QWidget* view = sheet.panel(sheet.shownName);
    view->findChild<QLineEdit*>("WKLEditSourceTypeMySQLUserField")->setText(user);
    view->findChild<QLineEdit*>("WKLEditSourceTypeMySQLHostField")->setText("sheet.test");
    view->findChild<QLineEdit*>("WKLEditSourceTypeMySQLPasswordField")->setText("ring-pw");
    panel->writeBack(*box);
    EXPECT_FALSE(box->settings()->values().contains(QVariant("ring-pw")));

    // Another box with the same user and server finds the password, and the panel shows it.
    const Source reader = makeSource(WCKSourceObjTypeKeyMySQL, [&user](BoxSourceObject& b) {
        b.setMysqlUser(user);
        b.setMysqlHost("sheet.test");
    });
    view->findChild<QLineEdit*>("WKLEditSourceTypeMySQLPasswordField")->clear();
    panel->fill(*reader);
    EXPECT_EQ(view->findChild<QLineEdit*>("WKLEditSourceTypeMySQLPasswordField")->text(),
              "ring-pw");
    EXPECT_TRUE(Locksmith::deleteKeychainItemAccountIsGeneric(
        "MySQL", Locksmith::serverAccount(user, "sheet.test", ""), true));
}

} // namespace

#include "SourcePanelTest.moc"
