/*
 * Drives a command finder window through its real widgets: a keyword typed into the search field
 * lists matching manual pages, and a click on a row shows the program's locations and the
 * formatted page. The fixture writes small programs and pages once for the suite, indexes them
 * with mandb and then points PATH and MANPATH at them, so the expected results are known. The
 * tests read tables and texts straight after a key press or click, so a search or selection has to
 * be complete when that event returns. The last test needs no manual and checks that the window
 * frame is kept.
 */
#include "app/desktop/windows/UnixCmdWindowController.h"

#include "toolkit/foundation/StringTable.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

QByteArray page(const char* name, int section, const char* summary, const char* body)
{
    return QByteArray(".TH ") + QByteArray(name).toUpper() + " " + QByteArray::number(section)
        + "\n.SH NAME\n" + name + " \\- " + summary + "\n.SH DESCRIPTION\n" + body + "\n";
}

QByteArray gzip(const QByteArray& data)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The buffer holds the largest possible result, so one deflate call with Z_FINISH completes
    // the stream; the unused tail is cut off afterwards.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A PATH of two folders of test programs and a manual of test pages (plain and compressed)
// with its index, so the real apropos and man find them and nothing else.
class UnixCmdWindowControllerTest : public testing::Test
{
protected:
    // Runs once before the first test of the suite. The pages must be on disk before mandb runs,
    // since it indexes what it finds there. The environment is changed last, after the old values
    // have been saved.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        const QString first = s_dir->makeFolder(QStringLiteral("bin"));
        const QString second = s_dir->makeFolder(QStringLiteral("other/bin"));
        const QByteArray script = "#!/bin/sh\necho hi\n";
        // The same name in both folders, so a location search has to report two paths, in PATH
        // order.
        for (const QString& program : {first + "/quilltestprog", second + "/quilltestprog"}) {
            QFile file(program);
            file.open(QIODevice::WriteOnly);
            file.write(script);
            file.close();
            // The owner's execute bit is what makes these files count as programs.
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Present but not runnable: no location.
        s_dir->writeFile(QStringLiteral("bin/quilltestplain"), QByteArray(script));

        s_dir->writeFile(QStringLiteral("man/man1/quilltestprog.1"),
                         page("quilltestprog", 1, "prints a quillgreeting for the finder tests",
                              "Says \\fBhello from the page\\fR."));
        s_dir->writeFile(QStringLiteral("man/man8/quilltestadm.8.gz"),
                         gzip(page("quilltestadm", 8, "administers the quillgreeting",
                                   "Administers <everything> & more.")));
        // groff warns about the unknown character on its error output.
        s_dir->writeFile(QStringLiteral("man/man1/quilltestwarn.1"),
                         page("quilltestwarn", 1, "a quillwarningpage for the finder tests",
                              "Before \\(zz after."));
        s_dir->writeFile(QStringLiteral("man/man3/quilltestlib.3"),
                         page("quilltestlib", 3, "a quilllibraryonly function", "A function."));
        // Starts with the two gzip signature bytes, but what follows cannot be unpacked. It lies
        // outside the man folder, so it is not indexed.
        s_dir->writeFile(QStringLiteral("broken.1.gz"), QByteArray("\x1f\x8bnot really gzip"));
        QProcess mandb;
        mandb.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        mandb.start(QStringLiteral("/usr/bin/mandb"),
                    {QStringLiteral("-q"), s_dir->filePath(QStringLiteral("man"))});
        // A failed start, a run of over a minute or an error exit leaves this false, and the tests
        // are then skipped rather than failed.
        s_indexed = mandb.waitForFinished(60000) && mandb.exitCode() == 0;

        s_oldPath = qgetenv("PATH");
        s_oldManPath = qgetenv("MANPATH");
        // An empty entry (the working folder) is never searched.
        qputenv("PATH", (first + "::" + second + ":").toLocal8Bit() + s_oldPath);
        // Names the test manual alone, which keeps the system's own pages out of the results.
        qputenv("MANPATH", s_dir->filePath(QStringLiteral("man")).toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        qputenv("PATH", s_oldPath);
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is removed again instead of being set to nothing.
        if (s_oldManPath.isNull())
            qunsetenv("MANPATH");
        else
            qputenv("MANPATH", s_oldManPath);
        delete s_dir;
    }
    void SetUp() override
    {
        if (!s_indexed)
            GTEST_SKIP() << "mandb could not index the test manual";
    }

    // Types the keyword and presses Return as a user would. The field is cleared first because
    // tests search several times with one finder, and new keystrokes would otherwise be added to
    // the old keyword.
    void search(UnixCmdWindowController& finder, const QString& keyword)
    {
        finder.showWindow();
        QLineEdit* field = finder.searchField();
        field->clear();
        QTest::keyClicks(field, keyword);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Finds a row by the start of its command cell, which also holds the section, as in
    // "quilltestprog (1)". The tests thus do not depend on the order of the matches. Gives -1 when
    // no row fits.
    int rowOf(UnixCmdWindowController& finder, const QString& name)
    {
        for (int row = 0; row < finder.numberOfRowsInTableView(); ++row) {
            if (finder.tableViewObjectValueForTableColumnRow(QStringLiteral("command"), row)
                    .startsWith(name))
                return row;
        }
        return -1;
    }
    void select(UnixCmdWindowController& finder, int row)
    {
        QTableView* table = finder.tableView();
        // visualRect answers in viewport coordinates, so the click is sent to the viewport and not
        // to the table itself.
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    static inline TempDir* s_dir = nullptr;
    static inline bool s_indexed = false;
    static inline QByteArray s_oldPath;
    static inline QByteArray s_oldManPath;
};

TEST_F(UnixCmdWindowControllerTest, SearchKeepsCommandsAndSplitsTheirLines)
{
    PrivateDefaults defaults;
    UnixCmdWindowController finder;
    search(finder, QStringLiteral("quillgreeting"));
    // The word stands in the summaries of two pages, one in section 1 and one in section 8.
    ASSERT_EQ(finder.numberOfRowsInTableView(), 2)
        << finder.lastAproposResult().join(u'|').toStdString();
    const int prog = rowOf(finder, QStringLiteral("quilltestprog"));
    ASSERT_GE(prog, 0);
    EXPECT_EQ(finder.tableViewObjectValueForTableColumnRow(QStringLiteral("command"), prog),
              QStringLiteral("quilltestprog (1)"));
    EXPECT_EQ(finder.tableViewObjectValueForTableColumnRow(QStringLiteral("description"), prog),
              QStringLiteral("prints a quillgreeting for the finder tests"));
    // The table shows the same through its model.
    QTableView* table = finder.tableView();
    EXPECT_EQ(table->model()->rowCount(), 2);
    EXPECT_EQ(table->model()->index(prog, 0).data().toString(),
              QStringLiteral("quilltestprog (1)"));
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());

    // An unknown column gives an empty value and a console message, not a failure.
    ConsoleCapture console;
    EXPECT_EQ(finder.tableViewObjectValueForTableColumnRow(QStringLiteral("size"), prog),
              QString());
    EXPECT_TRUE(console.contains(
        QStringLiteral("UnixCmdWindowController:tableView:objectValueForTableColumn:ERROR:UNKNOWN "
                       "column identifier:size")));
}

TEST_F(UnixCmdWindowControllerTest, SelectingShowsLocationsAndTheFormattedPage)
{
    PrivateDefaults defaults;
    UnixCmdWindowController finder;
    search(finder, QStringLiteral("quillgreeting"));

    select(finder, rowOf(finder, QStringLiteral("quilltestprog")));
    // Both paths are filled in by one arg call, so a percent sign in the folder's name could not
    // be mistaken for the second marker.
    EXPECT_EQ(finder.whichField()->text(),
              QStringLiteral("which: %1\n%2")
                  .arg(s_dir->filePath(QStringLiteral("bin/quilltestprog")),
                       s_dir->filePath(QStringLiteral("other/bin/quilltestprog"))));
    const QString shown = finder.textView()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("hello from the page"))) << shown.toStdString();
    // Formatted, not the page source.
    EXPECT_FALSE(shown.contains(QStringLiteral(".SH"))) << shown.toStdString();
    EXPECT_TRUE(finder.textView()->toHtml().contains(QStringLiteral("font-weight")));

    // The administrator command exists only as a compressed page and has no program: its page
    // shows and the location stays the previous one.
    const QString before = finder.whichField()->text();
    select(finder, rowOf(finder, QStringLiteral("quilltestadm")));
    EXPECT_EQ(finder.whichField()->text(), before);
    const QString admin = finder.textView()->toPlainText();
    // The angle brackets and the ampersand have to arrive as text. Inserted as unescaped HTML,
    // <everything> would be taken for a tag and vanish.
    EXPECT_TRUE(admin.contains(QStringLiteral("Administers <everything> & more.")))
        << admin.toStdString();
}

TEST_F(UnixCmdWindowControllerTest, APageShowsNoneOfTheFormattersOwnMessages)
{
    PrivateDefaults defaults;
    UnixCmdWindowController finder;
    search(finder, QStringLiteral("quillwarningpage"));
    select(finder, rowOf(finder, QStringLiteral("quilltestwarn")));
    const QString shown = finder.textView()->toPlainText();
    // Text from both sides of the unknown character shows that the page was formatted past the
    // warning.
    EXPECT_TRUE(shown.contains(QStringLiteral("Before"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("after."))) << shown.toStdString();
    for (const char* message : {"troff:", "warning:", "Calling '", "returned status"})
        EXPECT_FALSE(shown.contains(QLatin1String(message))) << shown.toStdString();
}

TEST_F(UnixCmdWindowControllerTest, OnlyLibraryMatchesShowNoMatchesAndAnEmptyPage)
{
    PrivateDefaults defaults;
    UnixCmdWindowController finder;
    search(finder, QStringLiteral("quillgreeting"));
    select(finder, rowOf(finder, QStringLiteral("quilltestprog")));
    // A page has to be showing first; otherwise the empty page expected below would prove nothing
    // about clearing.
    ASSERT_FALSE(finder.textView()->toPlainText().isEmpty());

    // The first keyword matches only a page in section 3, which is filtered out. The second starts
    // with a dash and must not be acted on as an option. The third matches no page.
    for (const char* keyword : {"quilllibraryonly", "-quillnothing", "nosuchquillword"}) {
        SCOPED_TRACE(keyword);
        search(finder, QString::fromLatin1(keyword));
        EXPECT_EQ(finder.numberOfRowsInTableView(), 0);
        EXPECT_EQ(finder.whichField()->text(),
                  StringTable::localizedString(QStringLiteral("No matches.")));
        EXPECT_TRUE(finder.textView()->toPlainText().isEmpty());
    }

    // An empty search does nothing.
    search(finder, QStringLiteral("quillgreeting"));
    // The two rows of the search before must survive, so an empty keyword is not treated as a
    // search without matches.
    finder.searchField()->clear();
    finder.doFindUnixCommand();
    EXPECT_EQ(finder.numberOfRowsInTableView(), 2);
}

TEST_F(UnixCmdWindowControllerTest, SectionFilterLocationsAndPageFiles)
{
    const QStringList lines = {
        QStringLiteral("ls (1)               - list directory contents"),
        QStringLiteral("printf (3)           - formatted output conversion"),
        QStringLiteral("add-shell (8)        - add shells"),
        QStringLiteral("printf (1)           - format and print data"),
        QString(),
    };
    // Sections 1 and 8 stay in their original order; section 3 and the empty line go. printf
    // occurs in both 3 and 1, so the section decides and not the name.
    EXPECT_EQ(UnixCmdWindowController::sectionFilter(lines),
              (QStringList{lines.at(0), lines.at(2), lines.at(3)}));

    struct WhereCase
    {
        const char* name;
        int found;
    };
    // The empty name and ".." would lead to a PATH folder itself or its parent. Both exist and can
    // carry execute permission, so a check of existence and permission alone would count them.
    const WhereCase cases[] = {
        {"quilltestprog", 2},
        {"quilltestplain", 0},
        {"bin/quilltestprog", 0},
        {"", 0},
        {"..", 0},
        {"nosuchquillprogram", 0},
    };
    for (const WhereCase& c : cases)
        EXPECT_EQ(UnixCmdWindowController::whereCommand(QString::fromLatin1(c.name)).size(),
                  c.found)
            << c.name;

    EXPECT_EQ(UnixCmdWindowController::manualPagePath(QStringLiteral("quilltestadm")),
              s_dir->filePath(QStringLiteral("man/man8/quilltestadm.8.gz")));
    // The page file exists, but only in section 3, so no path is given.
    EXPECT_TRUE(UnixCmdWindowController::manualPagePath(QStringLiteral("quilltestlib")).isNull());
    // The text comes back unpacked: it begins with the title line that page() wrote before
    // compression.
    EXPECT_TRUE(UnixCmdWindowController::readManualPage(
                    s_dir->filePath(QStringLiteral("man/man8/quilltestadm.8.gz")))
                    .startsWith(".TH QUILLTESTADM 8"));
    // Damaged data gives a null result, the same as the absent file below, so callers can tell
    // failure from a page that was read.
    EXPECT_TRUE(
        UnixCmdWindowController::readManualPage(s_dir->filePath(QStringLiteral("broken.1.gz")))
            .isNull());
    EXPECT_TRUE(UnixCmdWindowController::readManualPage(s_dir->filePath(QStringLiteral("absent.1")))
                    .isNull());
}

} // namespace

namespace {

// Stands outside the fixture, so it runs even when mandb could not build the index.
TEST(UnixCmdWindowController, WindowFrameIsKeptUnderItsAutosaveName)
{
    // Declared before both finders, so it is still in place when the first is destroyed and when
    // the second reads the stored frame.
    PrivateDefaults defaults;
    {
        UnixCmdWindowController finder;
        finder.showWindow();
        finder.window()->setGeometry(120, 90, 610, 470);
        finder.window()->hide();
    }
    EXPECT_FALSE(defaults.defaults()
                     .stringForKey(QStringLiteral("NSWindow Frame UnixCommandWindow"))
                     .isEmpty());
    // The first finder is gone by now, so the size can only come from the stored defaults.
    UnixCmdWindowController again;
    EXPECT_EQ(again.window()->size(), QSize(610, 470));
}

} // namespace
