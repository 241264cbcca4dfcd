// A link made at the path after a look at it (between the export's check and its write) is
// still never written through.
#include "toolkit/files/LinkSafeFile.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(LinkSafeFile, ALinkMadeAfterOpeningIsNotWrittenThrough)
{
    for (const auto mode : {LinkSafeFile::Mode::Create, LinkSafeFile::Mode::Replace}) {
        SCOPED_TRACE(mode == LinkSafeFile::Mode::Create ? "create" : "replace");
        TempDir dir;
        const QString outside = dir.writeFile(QStringLiteral("outside.txt"), QByteArray("kept"));
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        LinkSafeFile file(path);
        ASSERT_TRUE(file.open(mode));
        ASSERT_TRUE(QFile::link(outside, path));
        ASSERT_EQ(file.device().write("new"), 3);
        // Creating never replaces what appeared meanwhile; replacing takes the link's place.
        EXPECT_EQ(file.commit(), mode == LinkSafeFile::Mode::Replace);
        EXPECT_EQ(dir.readFile(QStringLiteral("outside.txt")), "kept");
        EXPECT_EQ(QFileInfo(path).isSymLink(), mode == LinkSafeFile::Mode::Create);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2)
            << "no temporary file is left";
    }
}

TEST(LinkSafeFile, AppendingRefusesALink)
{
    TempDir dir;
    const QString outside = dir.writeFile(QStringLiteral("outside.txt"), QByteArray("kept"));
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(QFile::link(outside, path));
    LinkSafeFile file(path);
    EXPECT_FALSE(file.open(LinkSafeFile::Mode::Append));
    EXPECT_TRUE(file.refusedLink());
    EXPECT_EQ(dir.readFile(QStringLiteral("outside.txt")), "kept");
}
