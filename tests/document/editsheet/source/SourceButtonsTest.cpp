#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "document/DocumentFile.h"
#include "document/editsheet/KindPanel.h"
#include "engine/sources/BoxSourceObject.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeDialogs.h"
#include "tests/support/widgets/FakeEditSheet.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringTable.h"

namespace {

using Source = std::shared_ptr<BoxSourceObject>;

const QString Rejected = QStringLiteral("WKLEditWindowController:doHandleSourceURLListLoadListFile:"
                                        "WARNING:Didn't add element from urlListFile:%1");

class SourceButtons : public ::testing::Test
{
public:
    // Opens the copy's panel, as the sheet does when an edit opens.
    Source edit(const QString& subtype)
    {
        copy = std::make_shared<BoxSourceObject>();
        copy->setSubtype(subtype);
        panel->fill(*copy);
        return copy;
    }
    template <class Widget>
    Widget* control(const char* name)
    {
        QWidget* view = sheet.panel(sheet.shownName);
        Widget* found = view ? view->findChild<Widget*>(QLatin1String(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void click(const char* button)
    {
        QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    }
    QStringList urls() const
    {
        QStringList list;
        for (const QVariant& url : copy->urlArray())
            list << url.toString();
        return list;
    }

    PrivateDefaults defaults;
    LogCapture log;
    ConsoleCapture console;
    TempDir dir;
    FakeFileChooser chooser;
    FakeEditSheet sheet;
    std::unique_ptr<KindPanel> panel = makeSourcePanel(sheet);
    Source copy;
};

// ---- URL list files ----

TEST_F(SourceButtons, LoadingAppendsTheFilesURLsAndLogsEachRejectedLine)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        QStringList added;
        QStringList rejected;
    };
    const QList<Case> cases{
        {"CR LF with a trailing line end",
         "http://a.example/1\r\nhttp://b.example/2\r\n",
         {"http://a.example/1", "http://b.example/2"},
         {""}},
        {"CR and LF mixed",
         "http://a.example/1\rhttp://b.example/2\nhttp://c.example/3",
         {"http://a.example/1", "http://b.example/2", "http://c.example/3"},
         {}},
        {"markup breaks",
         "http://a.example/1<br />http://b.example/2<BR>\nhttp://c.example/3<br>\n",
         {"http://a.example/1", "http://b.example/2", "http://c.example/3"},
         {""}},
        {"short and broken lines",
         "http:/\nhttp://[broken\nhttp://ok.example/\n\n",
         {"http://ok.example/"},
         {"http:/", "http://[broken", "", ""}},
        // A rejected line is logged without its password.
        {"broken line with a password", "ftp://me:secret@[x\n", {}, {"ftp://me@[x", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit(WCKSourceObjTypeKeyURLList)->setUrlArray({"http://existing.example/"});
        log.clear();
        chooser.openPath = dir.writeFile("list.txt", c.content);
        click("WKLEditSourceTypeURLListLoadButton");
        EXPECT_EQ(urls(), QStringList{"http://existing.example/"} + c.added);
        QStringList rejected;
        for (const LogCapture::Line& line : log.lines())
            if (line.priority == 4 && line.text.startsWith(Rejected.arg("")))
                rejected << line.text.mid(Rejected.arg("").size());
        EXPECT_EQ(rejected, c.rejected);
    }
}

TEST_F(SourceButtons, LoadingAMissingFileOrCancellingChangesNothing)
{
    edit(WCKSourceObjTypeKeyURLList)->setUrlArray({"http://kept.example/"});
    chooser.openPath = dir.filePath("absent.txt");
    click("WKLEditSourceTypeURLListLoadButton");
    EXPECT_EQ(urls(), QStringList{"http://kept.example/"});
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{4, StringTable::localizedString("LogQuietURLListFileDoesntExist")})));
    chooser.openPath = QString();
    click("WKLEditSourceTypeURLListLoadButton");
    EXPECT_EQ(urls(), QStringList{"http://kept.example/"});
}

TEST_F(SourceButtons, SavedListsLoadBackAsTheyWere)
{
    const QStringList three{"http://a.example/1", "http://b.example/2", "http://c.example/3"};
    edit(WCKSourceObjTypeKeyURLList)->setUrlArray(QVariantList(three.begin(), three.end()));
    // The save panel requires the extension.
    chooser.savePath = dir.filePath("saved");
    click("WKLEditSourceTypeURLListSaveButton");
    EXPECT_EQ(dir.readFile("saved.txt"),
              "http://a.example/1\nhttp://b.example/2\nhttp://c.example/3");
    EXPECT_TRUE(log.lines().contains((LogCapture::Line{4, "Source Object:URL List:Save..."})));
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{2, "Saved URL List to file:" + dir.filePath("saved.txt")})));

    edit(WCKSourceObjTypeKeyURLList);
    chooser.openPath = dir.filePath("saved.txt");
    click("WKLEditSourceTypeURLListLoadButton");
    EXPECT_EQ(urls(), three);

    // Saved with a comma between them, the list is one line and loads as one entry at most.
    defaults.defaults().setObjectForKey(",", QUILPrefKeyDefaultDelimiter);
    chooser.savePath = dir.filePath("comma.txt");
    click("WKLEditSourceTypeURLListSaveButton");
    EXPECT_EQ(dir.readFile("comma.txt"),
              "http://a.example/1,http://b.example/2,http://c.example/3");
    edit(WCKSourceObjTypeKeyURLList);
    chooser.openPath = dir.filePath("comma.txt");
    click("WKLEditSourceTypeURLListLoadButton");
    EXPECT_LE(urls().size(), 1);

    log.clear();
    chooser.savePath = dir.filePath("no-such-folder/x.txt");
    click("WKLEditSourceTypeURLListSaveButton");
    EXPECT_TRUE(log.lines().contains((LogCapture::Line{5, "Save URL List failed."})));
}

TEST_F(SourceButtons, URLListButtonsWithoutARowOrTitle)
{
    edit(WCKSourceObjTypeKeyURLList)->setUrlArray({"http://a.example/"});
    click("WKLEditSourceTypeURLListRemoveButton");
    EXPECT_EQ(urls(), QStringList{"http://a.example/"});
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{4,
                          "WKLEditWindowController:doHandleSourceURLListButtonClick:DEBUG:WARNING:"
                          "Invalid index to delete:-1"})));

    auto* add = control<QPushButton>("WKLEditSourceTypeURLListAddButton");
    add->setText("Other");
    click("WKLEditSourceTypeURLListAddButton");
    EXPECT_EQ(urls(), QStringList{"http://a.example/"});
    EXPECT_TRUE(log.lines().contains(
        (LogCapture::Line{4,
                          "Edit Window:Handle Source URL Button Click:ERROR:Unknown "
                          "Sender:WKLEditSourceTypeURLListAddButton"})));
    add->setText("+");

    // A button pressed after the copy went away changes nothing.
    copy.reset();
    click("WKLEditSourceTypeURLListAddButton");
    chooser.openPath = dir.writeFile("l.txt", QByteArray("http://late.example/\n"));
    click("WKLEditSourceTypeURLListLoadButton");
}

TEST_F(SourceButtons, URLListPlusSelectsTheNewRowAndMinusRemovesTheSelectedOne)
{
    edit(WCKSourceObjTypeKeyURLList)->setUrlArray({"http://a.example/", "http://b.example/"});
    auto* table = control<QTableView>("WKLEditSourceTypeURLListTableView");
    click("WKLEditSourceTypeURLListAddButton");
    EXPECT_EQ(urls(), (QStringList{"http://a.example/", "http://b.example/", ""}));
    EXPECT_EQ(table->model()->rowCount(), 3);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 2);
    table->selectRow(0);
    click("WKLEditSourceTypeURLListRemoveButton");
    EXPECT_EQ(urls(), (QStringList{"http://b.example/", ""}));
    EXPECT_EQ(table->model()->rowCount(), 2);
}

TEST_F(SourceButtons, DetailsButtonGrowsAndShrinksTheSheet)
{
    edit(WCKSourceObjTypeKeyURLList);
    click("WKLEditSourceTypeURLListDetailsButton");
    click("WKLEditSourceTypeURLListDetailsButton");
    EXPECT_EQ(sheet.animations, (QList<bool>{true, false}));
    EXPECT_TRUE(console.contains(
        "doHandleShowHideURLListDetails:sender:WKLEditSourceTypeURLListDetailsButton state:1"));
}

// ---- Argument lists ----

TEST_F(SourceButtons, ArgumentListButtonsAddTheirEntries)
{
    struct Case
    {
        const char* name;
        QString subtype;
        const char* add;
        const char* remove;
        std::function<QVariantList(const BoxSourceObject&)> list;
        QVariant added;
        const char* table;
        // Only the form data's "+" selects the row it adds.
        bool addSelects = false;
    };
    const QList<Case> cases{
        {"expert url", WCKSourceObjTypeKeyExpertURL, "WKLEditSourceTypeExpertURLArgsAddButton",
         "WKLEditSourceTypeExpertURLArgsRemoveButton",
         [](const BoxSourceObject& b) { return b.expertURLArgs(); }, QString(""),
         "WKLEditSourceTypeExpertURLArgsTableView"},
        {"command", WCKSourceObjTypeKeyUNIXCommand, "WKLEditSourceTypeUNIXCommandArgsAddButton",
         "WKLEditSourceTypeUNIXCommandArgsRemoveButton",
         [](const BoxSourceObject& b) { return b.srcUNIXCommandArgs(); }, QString(""),
         "WKLEditSourceTypeUNIXCommandArgsTableView"},
        {"curl header lines", WCKSourceObjTypeKeyCURL, "WKLEditSourceTypeCURLHeaderLinesAddButton",
         "WKLEditSourceTypeCURLHeaderLinesRemoveButton",
         [](const BoxSourceObject& b) { return b.sourceCURLHeaderLines(); },
         QString("X-Quillmere: "), "WKLEditSourceTypeCURLHeaderLinesTable"},
        {"curl form data", WCKSourceObjTypeKeyCURL, "WKLEditSourceTypeCURLFormDataAddButton",
         "WKLEditSourceTypeCURLFormDataRemoveButton",
         [](const BoxSourceObject& b) { return b.sourceCURLFormData(); },
         QVariantList{"arg", "val"}, "WKLEditSourceTypeCURLFormDataTable", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit(c.subtype);
        click(c.add);
        click(c.add);
        EXPECT_EQ(c.list(*copy), (QVariantList{c.added, c.added}));
        auto* table = control<QTableView>(c.table);
        EXPECT_EQ(table->model()->rowCount(), 2);
        EXPECT_EQ(table->selectionModel()->hasSelection(), c.addSelects);
        // Nothing selected: the list stays as it is.
        table->clearSelection();
        click(c.remove);
        EXPECT_EQ(c.list(*copy).size(), 2);
        // The selected row goes.
        table->model()->setData(table->model()->index(0, 0), "first");
        table->selectRow(1);
        click(c.remove);
        ASSERT_EQ(c.list(*copy).size(), 1);
        EXPECT_TRUE(c.list(*copy).first().toString().startsWith("first")
                    || c.list(*copy).first().toList().value(0) == "first");
    }
    EXPECT_TRUE(log.lines().contains((
        LogCapture::Line{1, StringTable::localizedString("LogVerboseExpertURLArgsNoneToRemove")})));
}

// A row added by "+", or a cell emptied, must hold an empty text: the document file has no
// form for a null one, and its reader refuses the whole document.
TEST_F(SourceButtons, AddedAndEmptiedRowsKeepTheDocumentReadable)
{
    struct Case
    {
        const char* name;
        QString subtype;
        const char* add;
        const char* table;
    };
    const QList<Case> cases{
        {"url list", WCKSourceObjTypeKeyURLList, "WKLEditSourceTypeURLListAddButton",
         "WKLEditSourceTypeURLListTableView"},
        {"expert url", WCKSourceObjTypeKeyExpertURL, "WKLEditSourceTypeExpertURLArgsAddButton",
         "WKLEditSourceTypeExpertURLArgsTableView"},
        {"command", WCKSourceObjTypeKeyUNIXCommand, "WKLEditSourceTypeUNIXCommandArgsAddButton",
         "WKLEditSourceTypeUNIXCommandArgsTableView"},
        {"soap", QUILSourceObjTypeKeySOAP, "QUILEditSourceTypeSOAPParametersAddButton",
         "QUILEditSourceTypeSOAPParametersTableView"},
    };
    for (const Case& c : cases) {
        for (const bool emptied : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (emptied ? " emptied" : " added"));
            const Source box = edit(c.subtype);
            click(c.add);
            click(c.add);
            if (emptied) {
                QAbstractItemModel* model = control<QTableView>(c.table)->model();
                model->setData(model->index(1, model->columnCount() - 1), QString());
            }
            panel->writeBack(*box);
            QString error;
            const QByteArray data = DocumentFile::dataOfBoxes({box}, &error);
            EXPECT_FALSE(data.isEmpty()) << error.toStdString();
            EXPECT_TRUE(DocumentFile::boxesFromData(data, &error)) << error.toStdString();
        }
    }
}

TEST_F(SourceButtons, SoapParametersAreTheSheetsUntilOK)
{
    const Source box = edit(QUILSourceObjTypeKeySOAP);
    click("QUILEditSourceTypeSOAPParametersAddButton");
    EXPECT_TRUE(box->sourceSOAPSettings().isEmpty());
    panel->writeBack(*box);
    EXPECT_EQ(box->sourceSOAPSettings().value("parameters").toList(),
              (QVariantList{QVariantMap{{"name", ""}, {"value", ""}}}));
    // A SOAP source without parameters, opened next, shows none.
    const Source next = edit(QUILSourceObjTypeKeySOAP);
    panel->writeBack(*next);
    EXPECT_EQ(next->sourceSOAPSettings().value("parameters").toList(), QVariantList{});
}

// ---- Files, folders and the generator's range ----

TEST_F(SourceButtons, ChoosersFillTheirPathFields)
{
    struct Case
    {
        const char* name;
        QString subtype;
        const char* button;
        const char* field;
        QString* answer;
        const char* cancelled;
        const char* chosen;
    };
    const QList<Case> cases{
        {"folder", WCKSourceObjTypeKeyDirectory, "WKLEditSourceTypeDirFilesButton",
         "WKLEditSourceTypeDirFilesPathField", &chooser.folderPath,
         "LogVerboseSetDirectorySourceCancel", "LogVerboseSetDirectorySource"},
        {"generator list file", WCKSourceObjTypeKeyURLGenerator,
         "WKLEditSourceTypeURLGenListFileButton", "WKLEditSourceTypeURLGenListFileField",
         &chooser.openPath, "LogVerboseSetURLGenListFilePathCancel",
         "LogVerboseSetURLGenListFilePath"},
        {"url list file", WCKSourceObjTypeKeyURLListFile,
         "QUILEditSourceTypeURLListFileChooseButton", "QUILEditSourceTypeURLListFilePathField",
         &chooser.openPath, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit(c.subtype);
        auto* field = control<QLineEdit>(c.field);
        field->setText("before");
        log.clear();
        *c.answer = QString();
        click(c.button);
        EXPECT_EQ(field->text(), "before");
        if (c.cancelled) {
            EXPECT_TRUE(log.lines().contains(
                (LogCapture::Line{1, StringTable::localizedString(c.cancelled)})));
        }
        *c.answer = dir.path();
        click(c.button);
        EXPECT_EQ(field->text(), dir.path());
        if (c.chosen) {
            EXPECT_EQ(log.lines().size(), 2);
        }
        EXPECT_EQ(chooser.lastWindow, sheet.sheetWindow());
    }
}

TEST_F(SourceButtons, RangeFromSelectionMarksTheSelectedCharacters)
{
    edit(WCKSourceObjTypeKeyURLGenerator);
    auto* base = control<QLineEdit>("WKLEditSourceTypeURLGenBaseURLField");
    base->setText("http://ex.com/p=42");
    base->setSelection(7, 3);
    click("WKLEditSourceTypeURLGenRangeButton");
    EXPECT_EQ(control<QLineEdit>("WKLEditSourceTypeURLGenRangeInfoField")->text(), "{7, 3}");
    auto* view = control<QTextEdit>("WKLEditSourceTypeURLGenURLSelectionView");
    EXPECT_EQ(view->toPlainText(), "http://ex.com/p=42");
    QString red;
    for (const QTextLayout::FormatRange& range : view->document()->firstBlock().textFormats())
        if (range.format.foreground().color() == QColor(Qt::red))
            red += view->toPlainText().mid(range.start, range.length);
    EXPECT_EQ(red, "ex.");

    // OK stores the range; the next fill of that range marks the same characters.
    panel->writeBack(*copy);
    EXPECT_EQ(copy->urlgenReplaceRangeString(), "{7, 3}");
    view->clear();
    panel->fill(*copy);
    EXPECT_EQ(view->toPlainText(), "http://ex.com/p=42");
}

// ---- Web-command help ----

TEST_F(SourceButtons, HelpOpensTheWebCommandPage)
{
    FakeUrlOpener opener;
    edit(QUILSourceObjTypeKeyYubNub);
    click("QUILEditSourceYubNubHelpButton");
    defaults.defaults().setObjectForKey("http://help.example/commands",
                                        "QUIL Pref Key Web Command Help URL");
    click("QUILEditSourceYubNubHelpButton");
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.opened.first().host(), "yubnub.org");
    EXPECT_EQ(opener.opened.last(), QUrl("http://help.example/commands"));
}

} // namespace
