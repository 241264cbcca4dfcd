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

#include <gtest/gtest.h>

namespace {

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

} // namespace
