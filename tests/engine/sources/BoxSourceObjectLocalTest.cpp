/*
 * Runs the static text and UNIX command workers on a box and checks what they leave behind: the
 * data object in valueArray, the error flag and the log lines. The tests set up the box, call
 * start on a temporary worker and read the results at once, so they rely on the work being
 * finished when start returns. Tests that loop over cases share one box, so they reset its error
 * flag and valueArray before each start.
 */
#include "engine/sources/BoxSourceObject.h"

#include <QFile>

#include <gtest/gtest.h>

#include "engine/sources/workers/StaticTextSourceWorker.h"
#include "engine/sources/workers/UnixCommandSourceWorker.h"
#include "toolkit/data/BoxDataObj.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/UserDefaults.h"

namespace {

// GoogleTest builds a new fixture for each test, so the box, defaults, folder and log carry
// nothing from one test to the next.
class LocalSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.setType(WCKObjTypeKeySource);
        box.setTitle("Src");
    }
    // Uses EXPECT because GoogleTest's ASSERT macros can't be used in a function that returns a
    // value. An empty array gives null, which callers catch with ASSERT_TRUE; two entries record a
    // failure but still hand back the first.
    std::shared_ptr<BoxDataObj> only() const
    {
        EXPECT_EQ(box.valueArray().size(), 1);
        return box.valueArray().isEmpty() ? nullptr
                                          : BoxDataObj::fromVariant(box.valueArray().first());
    }
    QString script(const QString& name, const QByteArray& body) const
    {
        return dir.writeScript(name, body);
    }
    PrivateDefaults defaults;
    BoxSourceObject box;
    TempDir dir;
    LogCapture log;
};

TEST_F(LocalSources, StaticTextPassesTheTextWithTitleAsSource)
{
    box.setSourceStaticText("hello there");
    StaticTextSourceWorker().start(box);
    const auto object = only();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->boxDataObject().toString(), "hello there");
    EXPECT_EQ(object->boxSourceURL(), "Src");
    EXPECT_EQ(object->boxDataType(), 1);
    // "hello there" is 5 + 1 + 5 = 11 bytes.
    EXPECT_TRUE(log.contains("Source Object (Src):Static Text:Passing 11 bytes of text along..."));
}

TEST_F(LocalSources, UNIXCommandRunsWithArgumentsAndNoShell)
{
    // Arguments arrive one by one, untouched by any shell.
    box.setSrcUNIXCommandPath(script("echo.sh", "printf '%s|' \"$@\"; echo err >&2\n"));
    // A shell parsing these would split the first at its space, expand the second and treat the
    // semicolon in the third as the end of a command. The script's quoted "$@" hands each on
    // whole.
    box.setSrcUNIXCommandArgs({"a b", "$HOME", ";rm -rf x"});
    box.setSrcUNIXCommandForceASCII(true);
    UnixCommandSourceWorker().start(box);
    const auto object = only();
    ASSERT_TRUE(object);
    // Standard error is joined to the output, after what printf wrote. The pieces are 4 + 6 + 10 +
    // 4 = 24 bytes, the count expected in the log below.
    EXPECT_EQ(object->boxDataObject().toString(), "a b|$HOME|;rm -rf x|err\n");
    EXPECT_EQ(object->boxSourceURL(), box.srcUNIXCommandPath());
    EXPECT_FALSE(box.hasError());
    EXPECT_TRUE(log.contains("with 3 args."));
    EXPECT_TRUE(log.contains("Command resulted in 24 bytes of data."));
}

TEST_F(LocalSources, UNIXCommandFailuresSetError)
{
    struct Case
    {
        QString path;
        const char* fragment;
    };
    const QString plain = dir.writeFile("plain.sh", QByteArray("echo hi\n"));
    // The first four fail before anything runs: no path, a missing file, a file written without
    // writeScript, and a directory. The last one runs but prints a byte that can't be decoded.
    const Case cases[] = {
        {QString(), "No UNIX Command Source path set"},
        {dir.filePath("absent"), "couldn't find executable file at path"},
        {plain, "couldn't find executable file at path"},
        {dir.path(), "couldn't find executable file at path"},
        {script("latin.sh", "printf 'caf\\351'\n"), "Command produced no output."},
    };
    // Output that does not decode in the chosen encoding is no output at all.
    box.setSrcUNIXCommandForceASCII(false);
    // Octal 351 is byte E9, which in UTF-8 must be followed by two more bytes, so decoding fails.
    // With ASCII forced the same bytes would read as a word, as the decoding test below shows, so
    // both settings matter here.
    defaults.defaults().setIntegerForKey(StringEncodings::UTF8, WKLDefaultStringEncoding);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Without this reset the error of the previous case would satisfy the checks, and three
        // cases share one log fragment.
        box.setHasError(false);
        box.valueArray().clear();
        log.clear();
        box.setSrcUNIXCommandPath(c.path);
        UnixCommandSourceWorker().start(box);
        EXPECT_TRUE(box.hasError());
        EXPECT_TRUE(box.valueArray().isEmpty());
        EXPECT_TRUE(log.contains(c.fragment));
    }
}

// A program that ends with a failing status printed its complaint, not data: the box fails,
// and the text goes on only when errors are wanted inline.
TEST_F(LocalSources, UNIXCommandThatExitsNonZeroIsAnError)
{
    for (const bool inline_ : {false, true}) {
        SCOPED_TRACE(inline_ ? "inline errors" : "no inline errors");
        defaults.defaults().setBoolForKey(inline_, WKLPrefKeyInlineErrorMessages);
        box.setHasError(false);
        box.valueArray().clear();
        log.clear();
        box.setSrcUNIXCommandPath(QStringLiteral("/bin/ls"));
        box.setSrcUNIXCommandArgs({QStringLiteral("/no/such/dir")});
        UnixCommandSourceWorker().start(box);
        EXPECT_TRUE(box.hasError());
        // GNU ls exits with status 2 when it can't access a path named on its command line.
        EXPECT_TRUE(log.contains("Source Object \"Src\":UNIX Command:ERROR:/bin/ls exited with "
                                 "status 2."));
        if (inline_) {
            const auto object = only();
            ASSERT_TRUE(object);
            // Only the path is looked for, since the rest of the complaint is worded by ls and can
            // vary with the locale.
            EXPECT_TRUE(object->boxDataObject().toString().contains("/no/such/dir"));
        } else {
            EXPECT_TRUE(box.valueArray().isEmpty());
        }
    }
}

// Output is read as a page is: the charset it declares, else UTF-8 when it is valid UTF-8,
// else the default string encoding.
TEST_F(LocalSources, UNIXCommandOutputIsDecodedAsAPageIs)
{
    // The backslashes are doubled for C++, so the shell's printf receives octal escapes. Bytes 303
    // 251 are C3 A9, one accented letter in UTF-8 but two characters in Latin-1, which is how the
    // last case shows that the declared charset won. Bytes 223 and 224 can't start a UTF-8
    // character, so that case falls through to the default encoding.
    const struct
    {
        const char* name;
        QByteArray printed; // printf's format
        int defaultEncoding;
        bool forceASCII;
        QString expected;
    } cases[] = {
        {"UTF-8 under the default settings", "caf\\303\\251 \\346\\227\\245", 0, true,
         QStringLiteral("caf\u00e9 \u65e5")},
        {"UTF-8 in another default encoding", "caf\\303\\251", StringEncodings::ISOLatin1, false,
         QStringLiteral("caf\u00e9")},
        {"Latin-1 read as forced ASCII", "caf\\351", 0, true, QStringLiteral("caf\u00e9")},
        {"Windows-1252 in the default encoding", "\\223q\\224", StringEncodings::WindowsCP1252,
         false, QStringLiteral("\u201cq\u201d")},
        {"a declared charset wins over UTF-8", "<meta charset=\"iso-8859-1\">\\303\\251", 0, true,
         QStringLiteral("<meta charset=\"iso-8859-1\">\u00c3\u00a9")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero stands for no stored default: the key is removed, which also clears what the
        // previous case set.
        if (c.defaultEncoding)
            defaults.defaults().setIntegerForKey(c.defaultEncoding, WKLDefaultStringEncoding);
        else
            defaults.defaults().removeObjectForKey(WKLDefaultStringEncoding);
        box.setSrcUNIXCommandForceASCII(c.forceASCII);
        box.setHasError(false);
        box.valueArray().clear();
        // The counter gives each case its own script, print1.sh to print5.sh.
        box.setSrcUNIXCommandPath(
            script(QStringLiteral("print%1.sh").arg(++n), "printf '" + c.printed + "'\n"));
        UnixCommandSourceWorker().start(box);
        const auto object = only();
        ASSERT_TRUE(object);
        EXPECT_EQ(object->boxDataObject().toString(), c.expected);
        EXPECT_FALSE(box.hasError());
    }
}

// A program that runs and prints nothing gives an empty text, without a warning.
TEST_F(LocalSources, UNIXCommandWithoutOutputGivesAnEmptyText)
{
    box.setSrcUNIXCommandPath(QStringLiteral("/bin/true"));
    UnixCommandSourceWorker().start(box);
    const auto object = only();
    ASSERT_TRUE(object);
    // QString compares null and empty as equal, so either passes. What matters is that an object
    // exists at all, unlike the undecodable output above, which leaves the array empty and sets
    // the error flag.
    EXPECT_EQ(object->boxDataObject().toString(), QString());
    EXPECT_FALSE(box.hasError());
    EXPECT_FALSE(log.contains("WARNING"));
    EXPECT_TRUE(log.contains("Command resulted in 0 bytes of data."));
}

} // namespace
