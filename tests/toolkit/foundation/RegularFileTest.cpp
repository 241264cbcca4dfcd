#include "toolkit/foundation/FileName.h"
#include "toolkit/foundation/HeaderText.h"
#include "toolkit/foundation/RegularFile.h"
#include "toolkit/foundation/StringsFileReader.h"

#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

TEST(RegularFile, OnlyRegularFilesAreReadAndNeverBeyondTheirCap)
{
    TempDir dir;
    const QString small = dir.writeFile(QStringLiteral("small.txt"), QByteArray("12345"));
    const QString sparse = dir.writeFile(QStringLiteral("sparse"), QByteArray());
    ASSERT_TRUE(QFile::resize(sparse, qint64(1) << 32));
    struct Case
    {
        const char* name;
        QString path;
        qint64 cap;
        QByteArray data; // null: refused
        QString error;
    };
    const Case cases[] = {
        {"a small file", small, 100, "12345", {}},
        {"exactly at its cap", small, 5, "12345", {}},
        {"one byte over it", small, 4, {}, "larger than 4 bytes"},
        {"4 GiB without disk, refused before a read",
         sparse,
         1 << 20,
         {},
         "larger than 1048576 bytes"},
        {"a FIFO no one writes to",
         makeFifo(dir, QStringLiteral("fifo")),
         100,
         {},
         "not a regular file"},
        {"a device that never ends", QStringLiteral("/dev/zero"), 100, {}, "not a regular file"},
        {"a folder", dir.path(), 100, {}, "not a regular file"},
        {"nothing there",
         dir.filePath(QStringLiteral("none")),
         100,
         {},
         "No such file or directory"},
        {"no name", QString(), 100, {}, "no file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const std::optional<QByteArray> read = RegularFile::read(c.path, c.cap, &error);
        EXPECT_EQ(read.has_value(), !c.data.isNull());
        EXPECT_EQ(read.value_or(QByteArray()), c.data);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(RegularFile::isRegularFile(c.path), c.path == small || c.path == sparse);
    }
    // A file that reports no size is still read, and still only to its cap.
    const std::optional<QByteArray> status =
        RegularFile::read(QStringLiteral("/proc/self/status"), 1 << 20);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->startsWith("Name:"));
    QString error;
    EXPECT_FALSE(RegularFile::read(QStringLiteral("/proc/self/status"), 8, &error));
    EXPECT_EQ(error, QStringLiteral("larger than 8 bytes"));
}

TEST(RegularFile, TheBytesAlreadyReadCountTowardsTheCap)
{
    TempDir dir;
    QFile file;
    ASSERT_TRUE(
        RegularFile::open(file, dir.writeFile(QStringLiteral("f"), QByteArray("abcdef")), 6));
    const QByteArray start = file.read(2);
    EXPECT_EQ(RegularFile::readRest(file, 6, start), QByteArray("abcdef"));
    ASSERT_TRUE(file.seek(2));
    QString error;
    EXPECT_FALSE(RegularFile::readRest(file, 5, start, &error));
    EXPECT_EQ(error, QStringLiteral("larger than 5 bytes"));
}

TEST(FileName, BytesThatAreNoUTF8ComeBackAsThemselves)
{
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString text; // null: not compared
    } cases[] = {
        {"ASCII", "plain.quill", QStringLiteral("plain.quill")},
        {"UTF-8", "caf\xc3\xa9 \xf0\x9f\x90\x9a.quill", QStringLiteral("café 🐚.quill")},
        {"a stray byte", "bad\xffutf8.quill", QString()},
        {"a cut sequence", "cut\xe2\x82.quill", QString()},
        {"an overlong slash", "over\xc0\xaflong", QString()},
        {"an encoded surrogate", "sur\xed\xa0\x80rogate", QString()},
        {"Latin-1", "na\xefve", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString decoded = FileName::decode(c.bytes);
        EXPECT_EQ(FileName::encode(decoded), c.bytes);
        // Bytes that are no UTF-8 stay apart from Qt's replacement character.
        EXPECT_EQ(decoded, c.text.isNull() ? decoded : c.text);
        EXPECT_EQ(decoded == QString::fromUtf8(c.bytes), !c.text.isNull());
    }
    const char* argv[] = {"Quillmere", "-f", "bad\xff.quill", "-r"};
    const QStringList arguments = FileName::arguments(4, argv);
    ASSERT_EQ(arguments.size(), 4);
    EXPECT_EQ(FileName::encode(arguments.at(2)), QByteArray("bad\xff.quill"));
}

TEST(FileName, AFileWithSuchANameIsRead)
{
    TempDir dir;
    const QByteArray name = QFile::encodeName(dir.path()) + "/bad\xffutf8.quill";
    {
        QFile file(dir.filePath(QStringLiteral("plain")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contents");
    }
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath(QStringLiteral("plain"))).constData(),
                       name.constData()),
              0);
    EXPECT_EQ(RegularFile::read(FileName::decode(name), 100), QByteArray("contents"));
    // Qt cannot name the file to remove it with the folder.
    EXPECT_EQ(::unlink(name.constData()), 0);
}

TEST(HeaderText, ControlCharactersAreFound)
{
    const struct
    {
        QString text;
        bool control;
    } cases[] = {
        {QStringLiteral("Mozilla/5.0 (X11; Linux)"), false},
        {QStringLiteral("Ünïcode agent"), false},
        {QString(), false},
        {QStringLiteral("agent\r\nX-Injected: 1"), true},
        {QStringLiteral("agent\nX: 1"), true},
        {QString::fromUtf8("agent\0tail", 10), true},
        {QStringLiteral("tab\there"), true},
        {QStringLiteral("del\x7f"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(HeaderText::hasControlCharacters(c.text), c.control);
    }
}

TEST(StringsFileReader, AResourceThatIsNoRegularFileOrTooLargeIsRefusedUnread)
{
    TempDir dir;
    const QString large =
        dir.writeFile(QStringLiteral("Large.strings"), QByteArray("\"a\" = \"b\";\n"));
    ASSERT_TRUE(QFile::resize(large, StringsFileReader::MaxFileBytes + 1));
    for (const QString& path :
         {QStringLiteral("/dev/zero"), makeFifo(dir, QStringLiteral("Fifo.strings")), large}) {
        SCOPED_TRACE(path.toStdString());
        const StringsFileReader::Result result = StringsFileReader::readFile(path);
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.entries.isEmpty());
        EXPECT_TRUE(result.error.startsWith(QStringLiteral("cannot open ") + path))
            << result.error.toStdString();
    }
}

} // namespace
