#include "toolkit/files/FileMan.h"

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/StringEncodings.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

TEST(FileManWrite, ReplacingOrNot)
{
    TempDir dir;
    const QString path = dir.writeFile(QStringLiteral("f.txt"), QByteArray("old"));
    ConsoleCapture console;
    EXPECT_FALSE(FileMan::writeDataToFileReplacing("new", path, false));
    EXPECT_EQ(dir.readFile(QStringLiteral("f.txt")), QByteArray("old"));
    EXPECT_TRUE(console.contains(
        QStringLiteral("FileMan:writeData:ERROR:fileExistsAtPath and overwriteNOTok:")));
    EXPECT_TRUE(FileMan::writeDataToFileReplacing("new", path, true));
    EXPECT_EQ(dir.readFile(QStringLiteral("f.txt")), QByteArray("new"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});

    EXPECT_FALSE(FileMan::writeDataToFileReplacing(QByteArray(), path, true));
    EXPECT_FALSE(FileMan::writeDataToFileReplacing("x", QString(), true));
    EXPECT_TRUE(console.contains(QStringLiteral("FileMan:writeData:ERROR:inData nil")));
    EXPECT_TRUE(console.contains(QStringLiteral("FileMan:writeData:ERROR:filePath nil")));
}

TEST(FileManWrite, TextInAnEncoding)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    struct Case
    {
        const char* name;
        QString text;
        unsigned long encoding;
        bool lossy;
        bool written;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"utf-8", QString::fromUtf8("é€"), StringEncodings::UTF8, false, true,
         "\xC3\xA9\xE2\x82\xAC"},
        {"latin 1 strict", QString::fromUtf8("é"), StringEncodings::ISOLatin1, false, true, "\xE9"},
        {"latin 1 refuses the euro",
         QString::fromUtf8("€"),
         StringEncodings::ISOLatin1,
         false,
         false,
         {}},
        {"ascii lossy", QString::fromUtf8("café€"), StringEncodings::ASCII, true, true, "cafe?"},
        {"empty text", QStringLiteral(""), StringEncodings::UTF8, false, true, ""},
    };
    for (const Case& c : cases) {
        QFile::remove(path);
        ConsoleCapture console;
        EXPECT_EQ(FileMan::writeStringUsingEncodingWithLossyToFileReplacing(c.text, c.encoding,
                                                                            c.lossy, path, true),
                  c.written)
            << c.name;
        if (c.written)
            EXPECT_EQ(dir.readFile(QStringLiteral("t.txt")), c.bytes) << c.name;
        else
            EXPECT_TRUE(console.contains(QStringLiteral("without loss of data"))) << c.name;
    }
    EXPECT_FALSE(FileMan::writeStringUsingEncodingToFileReplacing(QString(), 4, path, true));
}

TEST(FileManFolders, CreateDirectoryPathMakesEveryMissingFolder)
{
    TempDir dir;
    const QString deep = dir.filePath(QStringLiteral("a/b//c/"));
    EXPECT_TRUE(FileMan::createDirectoryPath(deep));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/b/c"))).isDir());
    EXPECT_TRUE(FileMan::createDirectoryPath(deep));
    // A file in the way is left alone; what lies below it cannot be made.
    dir.writeFile(QStringLiteral("file"), QByteArray("x"));
    EXPECT_FALSE(FileMan::createDirectoryPath(dir.filePath(QStringLiteral("file/sub"))));
    EXPECT_EQ(dir.readFile(QStringLiteral("file")), QByteArray("x"));
}

TEST(FileManMirror, LayoutBelowTheBaseFolder)
{
    TempDir dir;
    UserDefaults::setPrivateStorePath(dir.filePath(QStringLiteral("defaults.ini")));
    UserDefaults::standardUserDefaults().setObjectForKey(
        QVariant(qint64(StringEncodings::ISOLatin1)), WKLDefaultStringEncoding);
    const QString base = dir.makeFolder(QStringLiteral("base"));
    struct Case
    {
        const char* name;
        QString url;
        QString relative;
    };
    const Case cases[] = {
        {"file name", QStringLiteral("http://example.com/a/b/page.html"),
         QStringLiteral("example.com/a/b/page.html")},
        {"folder name", QStringLiteral("http://example.com/a/b"),
         QStringLiteral("example.com/a/b/index.html")},
        {"bare host", QStringLiteral("http://example.com"),
         QStringLiteral("example.com/index.html")},
        {"dot segments stay inside", QStringLiteral("http://example.com/../../x/../y.txt"),
         QStringLiteral("example.com/x/y.txt")},
        {"dot-dot as last component", QStringLiteral("http://example.com/a/.."),
         QStringLiteral("example.com/index.html")},
        {"dot-dot as host", QStringLiteral("http://../etc/passwd.txt"),
         QStringLiteral("_/etc/passwd.txt")},
    };
    for (const QString& baseForm : {base, base + QLatin1Char('/')}) {
        for (const Case& c : cases) {
            ASSERT_TRUE(FileMan::writeFileFromSourceURLInBaseDirectoryWithString(
                c.url, baseForm, QString::fromUtf8("caf\u00e9 \u20ac")))
                << c.name;
            QFile file(base + QLatin1Char('/') + c.relative);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
            // The default encoding cannot hold the euro: it is replaced, not a failure.
            EXPECT_EQ(file.readAll(), QByteArray("caf\xE9 ?")) << c.name;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("etc"))));
    UserDefaults::setPrivateStorePath(QString());
}

TEST(FileManMirror, WritingTwiceReplaces)
{
    TempDir dir;
    const QString url = QStringLiteral("http://example.com/p.txt");
    ASSERT_TRUE(FileMan::writeFileFromSourceURLInBaseDirectoryWithString(url, dir.path(),
                                                                         QStringLiteral("one")));
    ASSERT_TRUE(FileMan::writeFileFromSourceURLInBaseDirectoryWithString(url, dir.path(),
                                                                         QStringLiteral("two")));
    EXPECT_EQ(dir.readFile(QStringLiteral("example.com/p.txt")), QByteArray("two"));
}

TEST(FileManMirror, ALinkLeadingOutOfTheBaseIsRefused)
{
    TempDir dir;
    const QString base = dir.makeFolder(QStringLiteral("base"));
    const QString outside = dir.makeFolder(QStringLiteral("outside"));
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/evil.example")));
    dir.writeFile(QStringLiteral("outside/target.txt"), QByteArray("keep"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside/target.txt")),
                            dir.makeFolder(QStringLiteral("base/good.example"))
                                + QStringLiteral("/f.txt")));
    ConsoleCapture console;
    EXPECT_FALSE(FileMan::writeFileFromSourceURLInBaseDirectoryWithString(
        QStringLiteral("http://evil.example/a.txt"), base, QStringLiteral("x")));
    EXPECT_FALSE(FileMan::writeFileFromSourceURLInBaseDirectoryWithString(
        QStringLiteral("http://good.example/f.txt"), base, QStringLiteral("x")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("outside/a.txt"))));
    EXPECT_EQ(dir.readFile(QStringLiteral("outside/target.txt")), QByteArray("keep"));
    EXPECT_TRUE(
        console.contains(QStringLiteral("FileMan:writeFileFromSourceURL:ERROR WRITING FILE")));
}

TEST(FileManMirror, FoldersAreMadeOnlyInsideTheRealBaseAndGoAgainOnFailure)
{
    TempDir dir;
    const QString base = dir.makeFolder(QStringLiteral("base"));
    const QString outside = dir.makeFolder(QStringLiteral("outside"));
    // A link inside the base whose target lies outside: no folder may appear out there.
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/evil.example")));
    // A file standing where a folder is needed.
    dir.makeFolder(QStringLiteral("base/busy.example/a"));
    dir.writeFile(QStringLiteral("base/busy.example/a/b"), QByteArray("file"));
    ConsoleCapture console;
    struct Case
    {
        QString url;
        const char* absent; // a folder that must not be left afterwards
    };
    const Case cases[] = {
        {QStringLiteral("http://evil.example/deep/er/page.txt"), "outside/deep"},
        {QStringLiteral("http://busy.example/a/b/c/page.txt"), "base/busy.example/a/b/c"},
        // A name too long for the file system fails the write after its folders were made.
        {QStringLiteral("http://fresh.example/x/") + QString(300, u'n') + QStringLiteral(".txt"),
         "base/fresh.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.left(60).toStdString());
        EXPECT_FALSE(FileMan::writeFileFromSourceURLInBaseDirectoryWithString(c.url, base,
                                                                              QStringLiteral("x")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.absent))));
    }
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_EQ(dir.readFile(QStringLiteral("base/busy.example/a/b")), QByteArray("file"));
    EXPECT_TRUE(
        console.contains(QStringLiteral("FileMan:writeFileFromSourceURL:ERROR WRITING FILE")));
}

TEST(FileManMirror, ARelativeBaseLiesWhereTheProgramRunsAndNoPasswordNamesAFolder)
{
    TempDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool written = FileMan::writeFileFromSourceURLInBaseDirectoryWithString(
        QStringLiteral("http://bob:secret@example.com/d/p.txt"), QStringLiteral("relout"),
        QStringLiteral("body"));
    QDir::setCurrent(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(dir.readFile(QStringLiteral("relout/bob@example.com/d/p.txt")), QByteArray("body"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/relout")));
    QDirIterator all(dir.path(), QDirIterator::Subdirectories);
    while (all.hasNext())
        EXPECT_FALSE(all.next().contains(QStringLiteral("secret")));
}
