// Documents whose sources fetch or run something, run headless by the real program: what
// reaches the standard output, the exit status, and what the document file keeps.
#include "document/DocumentFile.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "examples/generator/SampleDocument.h"

#include "tests/support/HttpTestServer.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

ino_t inodeOf(const QString& path)
{
    struct stat status
    { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

std::shared_ptr<BoxSourceObject> source(const QString& subtype)
{
    return SampleDocument::placed(std::make_shared<BoxSourceObject>(), WCKObjTypeKeySource, subtype,
                                  QStringLiteral("Src"), {0, 0});
}

// The source handing its data to the standard output.
QByteArray printing(const BoxPtr& from)
{
    auto out = SampleDocument::placed(std::make_shared<BoxExportObject>(), WCKObjTypeKeyExport,
                                      QUILExportObjTypeKeyStdOut, QStringLiteral("Out"), {200, 0});
    SampleDocument::connect(from, out);
    return DocumentFile::dataOfBoxes(BoxList{from, out});
}

class HeadlessSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir.makeFolder(QStringLiteral("home"));
        ASSERT_TRUE(server.start());
    }
    ProgramOutcome run(const QString& document)
    {
        return runProgram({"-f", document, "-r"}, m_dir.path(), m_dir.filePath("home"));
    }

    PrivateDefaults defaults;
    TempDir m_dir;
    HttpTestServer server;
};

// A command that fails and an answer outside 2xx end the run with errors: what they gave is
// their complaint, not data, and nothing of it is printed.
TEST_F(HeadlessSources, FailuresEndTheRunWithStatusOne)
{
    server.addRoute("/missing", HttpResponse::text(404, "<h1>gone away</h1>"));
    auto command = source(WCKSourceObjTypeKeyUNIXCommand);
    command->setSrcUNIXCommandPath(QStringLiteral("/bin/ls"));
    command->setSrcUNIXCommandArgs({QStringLiteral("/no/such/dir")});
    auto list = source(WCKSourceObjTypeKeyURLList);
    list->setUrlArray({server.url("/missing")});
    auto curl = source(WCKSourceObjTypeKeyCURL);
    curl->setSourceCURLURL(server.url("/missing"));
    const struct
    {
        const char* name;
        BoxPtr box;
        const char* complaint;
    } cases[] = {
        {"UNIX Command", command, "cannot access"},
        {"URL List", list, "gone away"},
        {"CURL", curl, "gone away"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.writeFile(QStringLiteral("failing.quill"), printing(c.box));
        const ProgramOutcome outcome = run(path);
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        EXPECT_EQ(outcome.exitCode, 1) << outcome.console.toStdString();
        EXPECT_TRUE(outcome.console.contains("There were errors during processing of " + path))
            << outcome.console.toStdString();
        EXPECT_FALSE(outcome.console.contains(QLatin1String(c.complaint)))
            << outcome.console.toStdString();
    }
}

// Text beyond ASCII arrives as its characters under the default settings, from a program
// as from a web answer, and a UTF-8 file export writes it so.
TEST_F(HeadlessSources, TextBeyondAsciiArrivesAsItsCharacters)
{
    const QString text = QStringLiteral("caf\u00e9 \u65e5\u672c");
    server.addRoute("/utf8", HttpResponse::text(200, text.toUtf8(), "text/plain"));
    auto command = source(WCKSourceObjTypeKeyUNIXCommand);
    command->setSrcUNIXCommandPath(
        m_dir.writeScript("cafe.sh", "printf '" + text.toUtf8() + "'\n"));
    auto curl = source(WCKSourceObjTypeKeyCURL);
    curl->setSourceCURLURL(server.url("/utf8"));
    auto watch = source(QUILSourceObjTypeKeyLoadIfChanged);
    watch->setSourceLoadIfChangedSettings({{"url", server.url("/utf8")}});
    const struct
    {
        const char* name;
        BoxPtr box;
    } cases[] = {{"UNIX Command", command}, {"CURL", curl}, {"Load If Changed", watch}};
    const QString folder = m_dir.makeFolder(QStringLiteral("out"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file =
            SampleDocument::fileExport(QStringLiteral("File"), folder, QStringLiteral("cafe"),
                                       QStringLiteral(".txt"), true, {200, 0});
        SampleDocument::connect(c.box, file);
        const QString path = m_dir.writeFile(QStringLiteral("cafe.quill"),
                                             DocumentFile::dataOfBoxes(BoxList{c.box, file}));
        const ProgramOutcome outcome = run(path);
        ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
        EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
        EXPECT_TRUE(QString::fromUtf8(readAll(folder + "/cafe.txt")).contains(text))
            << readAll(folder + "/cafe.txt").toStdString();
    }
}

class HeadlessWatch : public HeadlessSources
{
protected:
    void SetUp() override
    {
        HeadlessSources::SetUp();
        HttpResponse page = HttpResponse::text(200, "<p>the watched page</p>");
        page.addHeader("ETag", "\"v1\"")
            .addHeader("Last-Modified", "Mon, 01 Jan 2024 10:00:00 GMT");
        server.addRoute("/watch", page);
        original = {{"url", server.url("/watch")}};
        auto watch = source(QUILSourceObjTypeKeyLoadIfChanged);
        watch->setSourceLoadIfChangedSettings(original);
        document = printing(watch);
        path = m_dir.writeFile(QStringLiteral("watch.quill"), document);
    }
    // The watch record the document file holds now.
    QVariantMap record() const
    {
        const std::optional<BoxList> boxes = DocumentFile::boxesFromData(readAll(path));
        if (!boxes || boxes->isEmpty())
            return {};
        auto* watch = dynamic_cast<BoxSourceObject*>(boxes->first().get());
        return watch ? watch->sourceLoadIfChangedSettings() : QVariantMap();
    }

    QVariantMap original;
    QByteArray document;
    QString path;
};

// A scheduled headless run learns that a page is unchanged: the first run keeps the record
// in the document, the second finds the page unchanged and hands nothing on.
TEST_F(HeadlessWatch, RecordIsKeptInTheDocumentAndReadByTheNextRun)
{
    const ProgramOutcome first = run(path);
    ASSERT_FALSE(first.crashed) << first.console.toStdString();
    EXPECT_EQ(first.exitCode, 0) << first.console.toStdString();
    EXPECT_TRUE(first.console.contains("the watched page")) << first.console.toStdString();
    const QVariantMap learned = record();
    EXPECT_TRUE(learned.value("header").toString().contains("ETag: \"v1\""));
    EXPECT_EQ(learned.value("bodysize").toInt(), 23);

    // Only the record changed: the document with the old record is the one written first.
    std::optional<BoxList> boxes = DocumentFile::boxesFromData(readAll(path));
    ASSERT_TRUE(boxes);
    dynamic_cast<BoxSourceObject&>(*boxes->first()).setSourceLoadIfChangedSettings(original);
    EXPECT_EQ(DocumentFile::dataOfBoxes(*boxes), document);

    const QByteArray kept = readAll(path);
    const ino_t inode = inodeOf(path);
    const ProgramOutcome second = run(path);
    ASSERT_FALSE(second.crashed) << second.console.toStdString();
    EXPECT_EQ(second.exitCode, 0) << second.console.toStdString();
    EXPECT_FALSE(second.console.contains("the watched page")) << second.console.toStdString();
    // Nothing learned, nothing written: the very file of the first run.
    EXPECT_EQ(readAll(path), kept);
    EXPECT_EQ(inodeOf(path), inode);
}

// A document the user made read-only is never replaced; the run says so and its own outcome
// stands.
TEST_F(HeadlessWatch, ReadOnlyDocumentIsLeftAsItIs)
{
    ASSERT_TRUE(QFile(path).setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const ProgramOutcome outcome = run(path);
    ASSERT_FALSE(outcome.crashed) << outcome.console.toStdString();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.console.toStdString();
    EXPECT_TRUE(outcome.console.contains("Sorry, what Load If Changed learned was not kept in "
                                         + path + ": the document is read-only."))
        << outcome.console.toStdString();
    EXPECT_EQ(readAll(path), document);
    EXPECT_TRUE(outcome.console.contains("Completed processing " + path));
}

} // namespace
