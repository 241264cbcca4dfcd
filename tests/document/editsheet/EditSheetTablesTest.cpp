/*
 * Checks the table models behind an edit sheet by writing, reading and dropping on them, then
 * comparing the lists kept in the box and what went to the console or log. A source or processor
 * model is handed a box through setObjectToEdit and writes straight into that box's list. The
 * report inputs model needs more: a detached copy, the real box and the document, with reordering
 * applied to the real box. Boxes stay owned by the test, since the models do not keep them alive.
 * The last test puts a real view and delegate on a model to follow the OK state while a cell is
 * edited.
 */
#include "document/BoxKinds.h"
#include "document/MyDocument.h"
#include "document/editsheet/tables/CURLFormDataTableModel.h"
#include "document/editsheet/tables/CURLHeaderLinesTableModel.h"
#include "document/editsheet/tables/CellEditOKDelegate.h"
#include "document/editsheet/tables/ExpertURLArgsTableModel.h"
#include "document/editsheet/tables/ProcessorArgsTableModel.h"
#include "document/editsheet/tables/ReportInputsTableModel.h"
#include "document/editsheet/tables/SourceArgsTableModel.h"
#include "document/editsheet/tables/URLListTableModel.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/sources/BoxSourceObject.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/support/widgets/FakeEditSheet.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using Setter = void (BoxSourceObject::*)(const QVariantList&);
using Getter = QVariantList (BoxSourceObject::*)() const;

// The setter is a pointer to member, so one helper can fill whichever list a case is about. The
// box is returned as the owning pointer, which the caller must hold for as long as a model works
// on it.
std::shared_ptr<BoxSourceObject> sourceWith(Setter setter, const QVariantList& list)
{
    auto box = std::make_shared<BoxSourceObject>();
    ((*box).*setter)(list);
    return box;
}

// One write of a cell of a table over one list of a source copy, and the list it must leave.
struct SourceListWrite
{
    const char* name;
    // A factory rather than a model, so that each case starts with a new model and no state
    // carries over from the one before.
    std::function<std::unique_ptr<EditSheetTableModel>()> model;
    Getter getter;
    Setter setter;
    QVariantList before;
    // May lie past the end of the list on purpose, because the tables differ in what they do then.
    int row;
    QString column;
    QString text;
    // Equal to the starting list when the write must be refused.
    QVariantList after;
};

// The tables share one write call but not one rule. Past the end, URLs, header lines and form
// fields refuse the write, while source arguments append. An empty URL list takes the text at
// whatever row is asked for, here row 3. An unknown column leaves the list alone.
TEST(EditSheetTables, WritesFollowEachTablesRule)
{
    const auto urls = [] { return std::make_unique<URLListTableModel>(); };
    const auto expert = [] { return std::make_unique<ExpertURLArgsTableModel>(); };
    const auto args = [] { return std::make_unique<SourceArgsTableModel>(); };
    const auto headers = [] { return std::make_unique<CURLHeaderLinesTableModel>(); };
    const auto form = [] { return std::make_unique<CURLFormDataTableModel>(); };
    const Getter urlGet = &BoxSourceObject::urlArray;
    const Setter urlSet = &BoxSourceObject::setUrlArray;
    const Getter expGet = &BoxSourceObject::expertURLArgs;
    const Setter expSet = &BoxSourceObject::setExpertURLArgs;
    const Getter argGet = &BoxSourceObject::srcUNIXCommandArgs;
    const Setter argSet = &BoxSourceObject::setSrcUNIXCommandArgs;
    const Getter hdrGet = &BoxSourceObject::sourceCURLHeaderLines;
    const Setter hdrSet = &BoxSourceObject::setSourceCURLHeaderLines;
    const Getter formGet = &BoxSourceObject::sourceCURLFormData;
    const Setter formSet = &BoxSourceObject::setSourceCURLFormData;
    const QVariantList ab{"http://a/", "http://b/"};
    // The first pair holds two equals signs to pin down where a pair is split: at the first one,
    // giving argument "q" and value "a=b".
    const QVariantList pairs{"q=a=b", "lang=en"};
    // A form field is a nested list of name and value, unlike the expert arguments, which keep
    // both parts in one string.
    const auto row = [](const QString& name, const QString& value) {
        return QVariantList{name, value};
    };
    const QVariantList rows{row("name", "x"), row("mail", "y")};
    // For the pairs, writing one part must keep the other: "k" into Arg of "q=a=b" gives "k=a=b",
    // and "x=y" into Value of "lang=en" gives "lang=x=y". An entry without an equals sign gains
    // one, so "c" with value "3" becomes "c=3".
    const QList<SourceListWrite> cases = {
        {"url into an empty list at any row",
         urls,
         urlGet,
         urlSet,
         {},
         3,
         "URLs",
         "http://n/",
         {"http://n/"}},
        {"url replaced",
         urls,
         urlGet,
         urlSet,
         ab,
         1,
         "URLs",
         "http://n/",
         {"http://a/", "http://n/"}},
        {"url past the end", urls, urlGet, urlSet, ab, 2, "URLs", "http://n/", ab},
        {"url in another column", urls, urlGet, urlSet, ab, 0, "Other", "http://n/", ab},
        {"argument part keeps a value holding =",
         expert,
         expGet,
         expSet,
         pairs,
         0,
         "Arg",
         "k",
         {"k=a=b", "lang=en"}},
        {"value part keeps the argument",
         expert,
         expGet,
         expSet,
         pairs,
         1,
         "Value",
         "fr",
         {"q=a=b", "lang=fr"}},
        {"value holding = stays whole",
         expert,
         expGet,
         expSet,
         pairs,
         1,
         "Value",
         "x=y",
         {"q=a=b", "lang=x=y"}},
        {"value given to an argument without one",
         expert,
         expGet,
         expSet,
         {"c", "lang=en"},
         0,
         "Value",
         "3",
         {"c=3", "lang=en"}},
        {"pair in another column", expert, expGet, expSet, pairs, 0, "Other", "k", pairs},
        {"source argument replaced",
         args,
         argGet,
         argSet,
         {"-a", "-b"},
         0,
         "Args",
         "-c",
         {"-c", "-b"}},
        {"source argument past the end appends",
         args,
         argGet,
         argSet,
         {"-a"},
         4,
         "Args",
         "-c",
         {"-a", "-c"}},
        {"header line replaced",
         headers,
         hdrGet,
         hdrSet,
         {"A: 1", "B: 2"},
         1,
         "Lines",
         "C: 3",
         {"A: 1", "C: 3"}},
        {"header line past the end",
         headers,
         hdrGet,
         hdrSet,
         {"A: 1"},
         1,
         "Lines",
         "C: 3",
         {"A: 1"}},
        {"form field name",
         form,
         formGet,
         formSet,
         rows,
         1,
         "Args",
         "email",
         {row("name", "x"), row("email", "y")}},
        {"form value",
         form,
         formGet,
         formSet,
         rows,
         0,
         "Values",
         "z",
         {row("name", "z"), row("mail", "y")}},
        {"form past the end", form, formGet, formSet, rows, 2, "Args", "z", rows},
        {"form in another column", form, formGet, formSet, rows, 0, "Other", "z", rows},
    };
    // Both captures have to exist before the loop, since the messages looked for after it are
    // produced by single cases inside it.
    ConsoleCapture console;
    LogCapture log;
    for (const SourceListWrite& write : cases) {
        SCOPED_TRACE(write.name);
        auto box = sourceWith(write.setter, write.before);
        auto model = write.model();
        model->setObjectToEdit(box);
        model->setObjectValueForTableColumnRow(write.text, write.column, write.row);
        // The box is read back directly, so the check does not depend on the model's own reading.
        // The row count is then compared to show that the model follows the changed list.
        EXPECT_EQ(((*box).*write.getter)(), write.after);
        EXPECT_EQ(model->rowCount(), write.after.size());
    }
    // Comes from the case that writes row 2 of a two-item list, where the last valid row is 1.
    EXPECT_TRUE(
        console.contains("Range error, asked for rowIndex:2 only have 2 items in urlArray"));
    // The unknown column is reported in the prioritised log for URLs but on the console for the
    // form table, so the two checks use different captures.
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        4,
        "WKLEditWindowController:tableView:setObjectValue:WKLEditSourceTypeURLListTableView:"
        "ERROR:UNKNOWN TABLE COLUMN IDENTIFIER:Other"}));
    EXPECT_TRUE(console.contains("WKLEditSourceTypeCURLFormDataTable unknown column:Other"));
}

TEST(EditSheetTables, CellsShowTheListsOfTheCopy)
{
    auto box = std::make_shared<BoxSourceObject>();
    // Four shapes of entry: a value containing an equals sign, no equals sign, an empty string,
    // and an argument with an empty value. Only the one without an equals sign shows nothing in
    // both columns; the empty string shows two empty texts.
    box->setExpertURLArgs({"q=a=b", "novalue", "", "empty="});
    // One row: a list holding one pair (braces around a single list would copy the list).
    box->setSourceCURLFormData(QVariantList{QVariant(QVariantList{"name", "x"})});
    ExpertURLArgsTableModel expert;
    CURLFormDataTableModel form;
    URLListTableModel urls;
    // With no box set yet the model must report no rows rather than fail.
    EXPECT_EQ(expert.rowCount(), 0);
    for (EditSheetTableModel* model :
         std::initializer_list<EditSheetTableModel*>{&expert, &form, &urls})
        model->setObjectToEdit(box);

    struct Cell
    {
        int row;
        const char* column;
        // An invalid variant means the cell has no value at all, which is distinct from an empty
        // text.
        QVariant shown;
    };
    const QList<Cell> expertCells = {
        {0, "Arg", "q"},          {0, "Value", "a=b"}, {1, "Arg", QVariant()},
        {1, "Value", QVariant()}, {2, "Arg", ""},      {2, "Value", ""},
        {3, "Arg", "empty"},      {3, "Value", ""},    {0, "Other", QVariant()},
    };
    for (const Cell& cell : expertCells) {
        SCOPED_TRACE(std::to_string(cell.row) + cell.column);
        const QVariant shown = expert.objectValueForTableColumnRow(cell.column, cell.row);
        // Needed beside the text comparison below, because a null QString compares equal to an
        // empty one. Without it, "novalue" and the empty entry would look the same.
        EXPECT_EQ(shown.isValid() && !shown.toString().isNull(), cell.shown.isValid());
        EXPECT_EQ(shown.toString(), cell.shown.toString());
    }
    EXPECT_EQ(form.data(form.index(0, 0)), "name");
    EXPECT_EQ(form.data(form.index(0, 1)), "x");
    EXPECT_EQ(form.headerData(1, Qt::Horizontal), "Values");
    EXPECT_EQ(expert.headerData(0, Qt::Horizontal), "Arg");

    ConsoleCapture console;
    // The box was given no URLs, so even row 0 is out of range and the read must give an invalid
    // variant and a message.
    EXPECT_FALSE(urls.objectValueForTableColumnRow("URLs", 0).isValid());
    EXPECT_TRUE(console.contains("Range Error:rowIndex:0 urlArrayCount:0"));

    // The models hold the copy weakly: once the sheet lets it go the tables are empty.
    box.reset();
    EXPECT_EQ(expert.rowCount(), 0);
    EXPECT_FALSE(form.data(form.index(0, 0)).isValid());
}

TEST(EditSheetTables, EditingAURLToItsOwnTextKeepsTheListObject)
{
    auto box = std::make_shared<BoxSourceObject>();
    box->setUrlArray({"http://a/"});
    // This copy shares its buffer with the box's list. While it is alive, any write into the list
    // has to detach to a new buffer, so equal addresses afterwards prove that nothing was written.
    const QVariantList before = box->urlArray();
    URLListTableModel model;
    model.setObjectToEdit(box);
    // An unchanged text still counts as success for the view, although the list is not touched.
    EXPECT_TRUE(model.setData(model.index(0, 0), "http://a/"));
    EXPECT_EQ(box->urlArray().constData(), before.constData());
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsSelectable));
}

// Here row 2 of a two-item list is refused, where the source arguments table would have appended.
// The write to row 1 first shows that the last valid row still works.
TEST(EditSheetTables, ProcessorArgumentsPastTheEndChangeNothing)
{
    auto box = std::make_shared<BoxProcessorObject>();
    box->setUnixCMDArgs({"-a", "-b"});
    ProcessorArgsTableModel model;
    model.setObjectToEdit(box);
    LogCapture log;
    model.setObjectValueForTableColumnRow("-c", "Args", 1);
    EXPECT_EQ(box->unixCMDArgs(), (QStringList{"-a", "-c"}));
    model.setObjectValueForTableColumnRow("-d", "Args", 2);
    EXPECT_EQ(box->unixCMDArgs(), (QStringList{"-a", "-c"}));
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        4,
        "Edit Window Controller:UNIX Command argument:rowIndex out of range:2 (is there a "
        "leftover empty argument?)"}));
    EXPECT_FALSE(model.objectValueForTableColumnRow("Args", 2).isValid());
    EXPECT_TRUE(log.contains("WKLEditUNIXCommandArgsTable:ERROR:rowIndex out of range"));

    // A source copy is the wrong kind for this table.
    log.clear();
    model.setObjectToEdit(std::make_shared<BoxSourceObject>());
    EXPECT_FALSE(model.objectValueForTableColumnRow("Args", 0).isValid());
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{4,
                         "WKLEditWindowController:tableView:objectValueForTableColumn:"
                         "WKLEditUNIXCommandArgsTable:ERROR:wrong kind of objectToEdit"}));
}

// Four titled inputs feed one report, so an order can be checked by reading titles. The model gets
// both the detached copy and the real box, as it does not work with one alone.
class ReportInputsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doc.doAddBox(4);
        // A new box is found as the last of the document's set, so it has to be fetched before
        // another one is added.
        report = doc.mySetOfBoxObjects().last();
        for (const char* title : {"first", "second", "third", "fourth"}) {
            doc.doAddBox(0);
            const BoxPtr input = doc.mySetOfBoxObjects().last();
            input->setTitle(title);
            doc.connectBoxes(input, report);
        }
        original = report->inConnections();
        // Cleared after the building steps, so that a later modified flag can be put down to the
        // drop under test.
        doc.setModified(false);
        copy = BoxKinds::detachedCopy(report);
        model.setObjectToEdit(copy);
        model.setEditedBox(report);
        model.setDocument(&doc);
    }
    // Reads the real report and not the copy, because that is where a drop has to take effect.
    QStringList order() const
    {
        QStringList titles;
        for (const BoxPtr& input : report->inConnections())
            titles << input->title();
        return titles;
    }
    // The payload is the dragged row number as decimal text under the table's own type, the same
    // form that mimeData produces.
    static std::unique_ptr<QMimeData> dragged(const QByteArray& index)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(ReportBasicCustomPboardType, index);
        return data;
    }

    // Members are built in this order and destroyed in reverse, so the private defaults are in
    // place before the document exists and outlast it.
    PrivateDefaults defaults;
    MyDocument doc;
    BoxPtr report;
    // Held here because the model does not own the copy; without this member the copy would be
    // gone after SetUp.
    BoxPtr copy;
    // The starting order, kept so that a test can put the connections back between drops.
    BoxList original;
    ReportInputsTableModel model;
};

TEST_F(ReportInputsTest, DropsReorderTheRealBoxAndMarkTheDocument)
{
    struct Drop
    {
        const char* name;
        QByteArray index;
        int row;
        bool parentRow;
        QStringList order;
    };
    // The target is the place the row ends up at, counted after it was taken out. Moving 0 to 2
    // leaves second, third, fourth and then inserts at 2, giving second, third, first, fourth. Row
    // -1 means the end of the table without a parent, but the parent's own row when there is one.
    const QList<Drop> drops = {
        {"first above the third row", "0", 2, false, {"second", "third", "first", "fourth"}},
        {"first past the last row", "0", -1, false, {"second", "third", "fourth", "first"}},
        {"last onto the first row", "3", -1, true, {"fourth", "first", "second", "third"}},
        {"second below its place", "1", 3, false, {"first", "third", "fourth", "second"}},
    };
    LogCapture log;
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.name);
        // Each drop starts again from the original order. The modified flag is cleared after that,
        // so that only the drop can set it.
        report->setInConnections(original);
        doc.setModified(false);
        const QModelIndex parent = drop.parentRow ? model.index(0, 0) : QModelIndex();
        auto data = dragged(drop.index);
        EXPECT_TRUE(model.canDropMimeData(data.get(), Qt::CopyAction, drop.row, 0, parent));
        EXPECT_TRUE(model.dropMimeData(data.get(), Qt::CopyAction, drop.row, 0, parent));
        EXPECT_EQ(order(), drop.order);
        EXPECT_TRUE(doc.isModified());
        // The model has to show the new order at once, even though it was given the detached copy
        // as its object to edit.
        EXPECT_EQ(model.data(model.index(0, 0)), drop.order.first());
    }
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{1, "Basic Report Object:Rearrange input order, put 0 at 2"}));
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        1, "WKLEditWindowController:tableView:acceptDrop:END OF TABLE:droppedRowData:0"}));
}

TEST_F(ReportInputsTest, ForeignOrOutOfRangeDragsChangeNothing)
{
    const QStringList before = order();
    // With four inputs the valid rows are 0 to 3, so "4" is the first one too high. The last two
    // are not numbers and must not be read as row 0.
    for (const QByteArray& index :
         {QByteArray("4"), QByteArray("-1"), QByteArray("two"), QByteArray("")}) {
        SCOPED_TRACE(index.toStdString());
        EXPECT_FALSE(model.dropMimeData(dragged(index).get(), Qt::CopyAction, 0, 0, {}));
    }
    QMimeData text;
    // The text "0" would be a valid row, so the refusal can only come from the missing drag type.
    text.setText("0");
    EXPECT_FALSE(model.canDropMimeData(&text, Qt::CopyAction, 0, 0, {}));
    EXPECT_FALSE(model.dropMimeData(&text, Qt::CopyAction, 0, 0, {}));
    EXPECT_EQ(order(), before);
    EXPECT_FALSE(doc.isModified());
}

TEST_F(ReportInputsTest, OnlyOneRowStartsADragAndNoCellIsEditable)
{
    // The payload has room for one row number, so a selection of two rows gives no drag data, and
    // neither does an empty one.
    EXPECT_EQ(model.mimeData({model.index(0, 0), model.index(1, 0)}), nullptr);
    EXPECT_EQ(model.mimeData({}), nullptr);
    // mimeData hands over a new object to its caller, so it is taken into a unique_ptr here.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(2, 0)}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{ReportBasicCustomPboardType});
    EXPECT_EQ(data->data(ReportBasicCustomPboardType), "2");
    EXPECT_FALSE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model.flags(model.index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
    // Writing directly goes around the item flags, so this shows that the model itself also
    // refuses the edit and leaves the input box's title alone.
    model.setObjectValueForTableColumnRow("renamed", "Inputs", 0);
    EXPECT_EQ(order().first(), "first");
}

// Each half is taken away in turn: first the real box with the copy still set, then the copy with
// the real box back. Either gap gives zero rows.
TEST_F(ReportInputsTest, RowsNeedTheCopyAndTheRealBox)
{
    EXPECT_EQ(model.rowCount(), 4);
    ConsoleCapture console;
    model.setEditedBox(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(
        console.contains("editing BASIC REPORT and have objectToEdit, but not inObjToEditPtr"));
    model.setObjectToEdit(nullptr);
    model.setEditedBox(report);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(EditSheetTables, DropsOnTheURLListAppendOnlyLoadableURLs)
{
    TempDir dir;
    const QString file = dir.writeFile("a list.txt", QByteArray("x"));
    // Stored as the canvas stores a dropped file: the path as it stands after "file://",
    // which is how the source opens it.
    const QString marked = dir.writeFile("a b#c.txt", QByteArray("x"));
    // The name itself contains "%25". Decoding it would give "100% done?.txt", a different file,
    // and the question mark would begin a query if the path were parsed as a URL.
    const QString percent = dir.writeFile("100%25 done?.txt", QByteArray("x"));
    struct Drop
    {
        const char* name;
        QList<QUrl> urls;
        QString text;
        bool added;
        // Left null where nothing may be added, and read only for the accepted drops.
        QString stored;
    };
    const QList<Drop> drops = {
        {"http URL", {QUrl("http://example.com/a?b=c")}, {}, true, "http://example.com/a?b=c"},
        {"text of an https URL", {}, "https://example.com/", true, "https://example.com/"},
        {"text of another scheme", {}, "gopher://example.com/", false, {}},
        {"plain words", {}, "not a url", false, {}},
        {"file", {QUrl::fromLocalFile(file)}, {}, true, "file://" + file},
        {"file with a hash", {QUrl::fromLocalFile(marked)}, {}, true, "file://" + marked},
        {"file with escapes", {QUrl::fromLocalFile(percent)}, {}, true, "file://" + percent},
    };
    LogCapture log;
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.name);
        auto box = std::make_shared<BoxSourceObject>();
        box->setUrlArray({"http://first/"});
        URLListTableModel model;
        model.setObjectToEdit(box);
        QMimeData data;
        // Only the format a case supplies is set, so the model meets either URLs or plain text,
        // not an empty entry of the other kind.
        if (!drop.urls.isEmpty())
            data.setUrls(drop.urls);
        if (!drop.text.isNull())
            data.setText(drop.text);
        // The drop is allowed while hovering even for data such as "not a url"; the content is
        // judged when it is dropped, and the return value then tells whether something was added.
        EXPECT_TRUE(model.canDropMimeData(&data, Qt::CopyAction, -1, -1, {}));
        // The invalid index stands for the view's empty area, which must accept drops for a URL to
        // be appended below the rows.
        EXPECT_TRUE(model.flags({}).testFlag(Qt::ItemIsDropEnabled));
        EXPECT_EQ(model.dropMimeData(&data, Qt::CopyAction, -1, -1, {}), drop.added);
        // The URL already in the list must stay first, whether the drop is accepted or refused.
        QVariantList expected{"http://first/"};
        if (drop.added)
            expected << drop.stored;
        EXPECT_EQ(box->urlArray(), expected);
        EXPECT_EQ(model.rowCount(), expected.size());
    }
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        1,
        "Source URL List:Table View:Drag & Drop:WARNING:Unable to get URL Object from "
        "Pasteboard Data."}));
}

TEST(EditSheetTables, OKIsDisabledWhileACellIsTypedInto)
{
    FakeEditSheet sheet;
    auto box = std::make_shared<BoxSourceObject>();
    box->setUrlArray({"http://a/"});
    URLListTableModel model;
    model.setObjectToEdit(box);
    QTableView view;
    view.setModel(&model);
    CellEditOKDelegate delegate(sheet);
    // Has to be set before editing starts, as the view asks its delegate to create the editor.
    view.setItemDelegate(&delegate);
    view.show();
    view.edit(model.index(0, 0));
    auto* editor = view.findChild<QLineEdit*>();
    // Stops the test here if no editor opened, because the pointer is used below.
    ASSERT_NE(editor, nullptr);
    // OK goes off as soon as the editor is open, before a key is pressed.
    EXPECT_FALSE(sheet.okEnabled);
    editor->setText("http://typed/");
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits and closes the editor from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.okEnabled; }, 5000));
    // The typed text must have reached the box by the time OK is enabled again.
    EXPECT_EQ(box->urlArray(), QVariantList{"http://typed/"});
}

} // namespace
