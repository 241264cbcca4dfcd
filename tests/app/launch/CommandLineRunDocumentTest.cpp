#include "app/launch/CommandLineRun.h"

#include "document/DocumentFile.h"

#include "tests/support/RecordingBox.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

int run(const QStringList& arguments, QStringList* printed)
{
    printed->clear();
    return CommandLineRun::execute(QStringList{"Quillmere"} + arguments,
                                   [printed](const QString& line) { *printed << line; })
        .value_or(-1);
}

// The launch reads the document to decide which half runs it; the run takes that reading
// instead of reading the file again (here, by then, no document at all), and a document kept
// for another path is no answer for this one.
TEST(CommandLineRunDocument, TheRunTakesTheDocumentTheLaunchRead)
{
    RecordingBox::startTest();
    TempDir dir;
    auto s = RecordingBox::make("S", "Source");
    auto e = RecordingBox::make("E", "Export");
    RecordingBox::connect(s, e);
    const QString path =
        dir.writeFile(QStringLiteral("doc.quill"), DocumentFile::dataOfBoxes({s, e}));
    const QString other =
        dir.writeFile(QStringLiteral("other.quill"),
                      DocumentFile::dataOfBoxes({RecordingBox::make("O", "Source")}));
    const qint64 size = QFileInfo(path).size();
    QStringList printed;

    ASSERT_TRUE(CommandLineRun::readAndKeepDocument(path).has_value());
    dir.writeFile(QStringLiteral("doc.quill"), QByteArray("no document"));
    EXPECT_EQ(run({"-f", path, "-r", "-d"}, &printed), CommandLineRun::Completed);
    EXPECT_EQ(printed.value(0),
              "Command Line Mode:Debug:Got " + QString::number(size)
                  + " bytes of data from specified file, found 2 objects.");
    EXPECT_TRUE(RecordingBox::journal().contains("E:end"));
    // Taken once: the next run reads the file as it now is.
    EXPECT_EQ(run({"-f", path, "-r"}, &printed), CommandLineRun::Refused);

    RecordingBox::journal().clear();
    ASSERT_TRUE(CommandLineRun::readAndKeepDocument(other).has_value());
    const QString third =
        dir.writeFile(QStringLiteral("third.quill"),
                      DocumentFile::dataOfBoxes({RecordingBox::make("T", "Source")}));
    EXPECT_EQ(run({"-f", third, "-r"}, &printed), CommandLineRun::Completed);
    EXPECT_TRUE(RecordingBox::journal().contains("T:start"));
    EXPECT_FALSE(RecordingBox::journal().contains("O:start"));
    RecordingBox::onAnyProcess() = nullptr;
}

} // namespace
