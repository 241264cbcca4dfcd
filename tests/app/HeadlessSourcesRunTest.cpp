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

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

} // namespace
