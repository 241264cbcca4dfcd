#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/StringsFileReader.h"

#include "tests/support/ConsoleCapture.h"
#include "tests/support/TempDir.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

TEST(StringsFileReader, ReadsEntries)
{
    struct Case
    {
        const char* name;
        const char* text;
        QVariantMap expected;
    };
    const Case cases[] = {
        {"plain", R"("a" = "b";)", {{"a", "b"}}},
        {"spacing and lines", "\n  \"a\"\t=\n\"b\"  ;\n\"c\"=\"d\";", {{"a", "b"}, {"c", "d"}}},
        {"comments",
         "/* one\n two */ \"a\" = /* in */ \"b\"; // tail\n// \"x\" = \"y\";\n",
         {{"a", "b"}}},
        {"comment marks inside a string",
         R"("a" = "/* not */ // either";)",
         {{"a", "/* not */ // either"}}},
        {"escapes",
         R"("k" = "q\"uote\\ \n\t\r \'x\' \U00e9\u2014 \101";)",
         {{"k", QString::fromUtf8("q\"uote\\ \n\t\r 'x' \u00e9\u2014 A")}}},
        {"unquoted", "Log-RunTime = value_1.2;", {{"Log-RunTime", "value_1.2"}}},
        {"key only", R"("Process Results";)", {{"Process Results", "Process Results"}}},
        {"string across lines", "\"a\" = \"one\ntwo\";", {{"a", "one\ntwo"}}},
        {"empty value", R"("a" = "";)", {{"a", ""}}},
        {"later wins", R"("a" = "1"; "a" = "2";)", {{"a", "2"}}},
        {"single quotes", R"('a' = 'it\'s';)", {{"a", "it's"}}},
        {"empty text", "", QVariantMap()},
        {"only comments", "/* nothing */\n// here\n", QVariantMap()},
        {"list and dictionary",
         R"("l" = ("x", y, ); "d" = { k = "v"; n = (); };)",
         {{"l", QVariantList{"x", "y"}}, {"d", QVariantMap{{"k", "v"}, {"n", QVariantList()}}}}},
        {"data", R"("b" = <00ff 10>;)", {{"b", QByteArray("\x00\xff\x10", 3)}}},
        {"braced dictionary", R"({ "a" = "b"; })", {{"a", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StringsFileReader::Result r = StringsFileReader::parse(QString::fromUtf8(c.text));
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.entries, c.expected);
    }
}

TEST(StringsFileReader, MalformedTextIsAnErrorWithItsLine)
{
    struct Case
    {
        const char* name;
        const char* text;
        int line;
        const char* words;
    };
    const Case cases[] = {
        {"missing semicolon", "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";", 2, "missing ';'"},
        {"missing semicolon at the end", "\"a\" = \"b\";\n\n\"c\" = \"d\"", 3, "missing ';'"},
        {"unterminated string", "\"a\" = \"b\";\n\"c\" = \"d;\n\n", 2, "unterminated string"},
        {"unterminated key", "\n\n\"abc", 3, "unterminated string"},
        {"unterminated comment", "\"a\" = \"b\";\n/* open", 2, "unterminated comment"},
        {"missing equals", "\"a\" \"b\";", 1, "expected '='"},
        {"missing value", "\"a\" = ;", 1, "unexpected character"},
        {"value at the end", "\"a\" =", 1, "missing value"},
        {"stray character", "\"a\" = \"b\";\n@", 2, "unexpected character"},
        {"backslash at the end", "\"a\" = \"b\\", 1, "unterminated string"},
        {"unclosed list", "\"a\" = (\"b\";", 1, "expected ','"},
        {"unclosed dictionary", "\"a\" = { b = c;", 1, "missing '}'"},
        {"odd data", "\"a\" = <abc>;", 1, "odd number"},
        {"two strings in a row", "'a' = 'it''s';", 1, "missing ';'"},
        {"empty escape", "\"a\" = \"\\U\";", 1, "hex digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StringsFileReader::Result r = StringsFileReader::parse(QString::fromUtf8(c.text));
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.errorLine, c.line);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.words))) << r.error.toStdString();
        EXPECT_TRUE(r.entries.isEmpty());
    }
}

TEST(StringsFileReader, DeepNestingIsRefused)
{
    const QString text = "\"a\" = " + QString(100000, u'(');
    const StringsFileReader::Result r = StringsFileReader::parse(text);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.error.contains("deeply"));
}

TEST(StringsFileReader, DecodesByByteOrderMark)
{
    const QString text = QString::fromUtf8("\"caf\u00e9\" = \"\u2603\";");
    const QVariantMap expected{{QString::fromUtf8("caf\u00e9"), QString::fromUtf8("\u2603")}};
    for (auto encoding :
         {QStringConverter::Utf16LE, QStringConverter::Utf16BE, QStringConverter::Utf8}) {
        SCOPED_TRACE(int(encoding));
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder(text);
        const StringsFileReader::Result r = StringsFileReader::parseData(bytes);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(r.entries, expected);
    }
    EXPECT_EQ(StringsFileReader::parseData(text.toUtf8()).entries, expected);
    EXPECT_FALSE(StringsFileReader::parseData(QByteArray("\"a\" = \"\xff\";")).ok());
    EXPECT_FALSE(StringsFileReader::readFile("/nonexistent/x.strings").ok());
}

class StringTableTest : public ::testing::Test
{
protected:
    void TearDown() override { StringTable::setResourceDirectory(QString()); }
    TempDir m_dir;
};

TEST_F(StringTableTest, LooksUpKeysAndShowsTheKeyWithoutAnEntry)
{
    m_dir.writeFile("Localizable.strings", QStringLiteral("\"Greeting\" = \"Hello %@\";\n"));
    StringTable::setResourceDirectory(m_dir.path());
    EXPECT_EQ(StringTable::localizedString("Greeting"), "Hello %@");
    EXPECT_EQ(StringTable::localizedString("No Such Key"), "No Such Key");
    m_dir.writeFile("Other.strings", QStringLiteral("a = b;"));
    EXPECT_EQ(StringTable::stringsTable("Other.strings"), (QVariantMap{{"a", "b"}}));
}

TEST_F(StringTableTest, MalformedTableShowsKeysAndSaysWhere)
{
    m_dir.writeFile("Localizable.strings", QStringLiteral("\"a\" = \"b\";\n\"c\" = \"d\"\n"));
    StringTable::setResourceDirectory(m_dir.path());
    ConsoleCapture console;
    EXPECT_EQ(StringTable::localizedString("a"), "a");
    ASSERT_EQ(console.lines().size(), 1);
    EXPECT_TRUE(console.lines().first().startsWith("StringTable:stringsTable:ERROR:"));
    EXPECT_TRUE(console.lines().first().contains("Localizable.strings:2:"));
    // The table is read once, so the line is not repeated on each lookup.
    EXPECT_EQ(StringTable::localizedString("c"), "c");
    EXPECT_EQ(console.lines().size(), 1);
}

TEST_F(StringTableTest, ShippedTableReadsWholeAndHoldsTheProgramsKeys)
{
    const StringsFileReader::Result r = StringsFileReader::readFile(
        QStringLiteral(QUILL_SOURCE_DIR) + "/resources/Localizable.strings");
    ASSERT_TRUE(r.ok()) << r.error.toStdString() << " line " << r.errorLine;
    for (const char* key : {"Log-RunTime", "LogQuietSourceLoadTimeout", "Process Results",
                            "QUILUserAgent", "QUILProductURL", "Quillmere Output:Multiple Sources",
                            "URL Connection Timed Out", "LogQuietResetDefaults"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(r.entries.value(key).toString().isEmpty());
    }
    // The timer's error lines are posted as their bare keys.
    EXPECT_FALSE(r.entries.contains("Log-ErrorOneTimer"));
    EXPECT_FALSE(r.entries.contains("Log-ErrorNoTimer"));
    // The build copies it into the resources folder the program reads.
    StringTable::setResourceDirectory(QStringLiteral(QUILL_RESOURCE_DIR));
    EXPECT_EQ(StringTable::localizedString("Process Results"), r.entries.value("Process Results"));
}

// A key without text is shown to the user as the key itself: "MyDoc-NoneSet" in a field.
// Keys that read as their own text (with a blank or a final dot, "Export...") may go without.
TEST(StringTableKeys, EveryKeyTheProgramShowsHasItsText)
{
    const StringsFileReader::Result table = StringsFileReader::readFile(
        QStringLiteral(QUILL_SOURCE_DIR) + "/resources/Localizable.strings");
    ASSERT_TRUE(table.ok());
    // A key handed to the table directly, and the log keys that reach it through a variable.
    const QList<QRegularExpression> patterns = {
        QRegularExpression(
            R"re(localized(?:String)?\((?:QStringLiteral|QLatin1String)?\(?"([^"]+)")re"),
        QRegularExpression(R"re("(Log(?:Verbose|Quiet|Loud)[A-Za-z]+)")re")};
    const QRegularExpression readsAsText(QStringLiteral(R"([\s.:])"));
    QStringList missing;
    int keysSeen = 0;
    for (const char* folder : {"app", "document", "engine", "toolkit", "plugins", "modules"}) {
        QDirIterator files(QStringLiteral(QUILL_SOURCE_DIR "/") + folder,
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (const QRegularExpression& pattern : patterns) {
                for (const QRegularExpressionMatch& match : pattern.globalMatch(source)) {
                    const QString key = match.captured(1);
                    ++keysSeen;
                    if (!readsAsText.match(key).hasMatch() && !table.entries.contains(key))
                        missing << QFileInfo(file.fileName()).fileName() + ": " + key;
                }
            }
        }
    }
    EXPECT_GT(keysSeen, 0) << "the patterns no longer find the program's keys";
    EXPECT_EQ(missing, QStringList());
}

} // namespace
