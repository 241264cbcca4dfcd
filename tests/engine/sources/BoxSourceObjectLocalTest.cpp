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

class LocalSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box.setType(WCKObjTypeKeySource);
        box.setTitle("Src");
    }
    std::shared_ptr<BoxDataObj> only() const
    {
        EXPECT_EQ(box.valueArray().size(), 1);
        return box.valueArray().isEmpty() ? nullptr
                                          : BoxDataObj::fromVariant(box.valueArray().first());
    }
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = dir.writeFile(name, "#!/bin/sh\n" + body);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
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
    EXPECT_TRUE(log.contains("Source Object (Src):Static Text:Passing 11 bytes of text along..."));
}

TEST_F(LocalSources, UNIXCommandRunsWithArgumentsAndNoShell)
{
    // Arguments arrive one by one, untouched by any shell.
    box.setSrcUNIXCommandPath(script("echo.sh", "printf '%s|' \"$@\"; echo err >&2\n"));
    box.setSrcUNIXCommandArgs({"a b", "$HOME", ";rm -rf x"});
    box.setSrcUNIXCommandForceASCII(true);
    UnixCommandSourceWorker().start(box);
    const auto object = only();
    ASSERT_TRUE(object);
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
    const Case cases[] = {
        {QString(), "No UNIX Command Source path set"},
        {dir.filePath("absent"), "couldn't find executable file at path"},
        {plain, "couldn't find executable file at path"},
        {dir.path(), "couldn't find executable file at path"},
        {script("latin.sh", "printf 'caf\\351'\n"), "Command produced no output."},
    };
    // Output that does not decode in the chosen encoding is no output at all.
    box.setSrcUNIXCommandForceASCII(false);
    defaults.defaults().setIntegerForKey(StringEncodings::UTF8, WKLDefaultStringEncoding);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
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
        EXPECT_TRUE(log.contains("Source Object \"Src\":UNIX Command:ERROR:/bin/ls exited with "
                                 "status 2."));
        if (inline_) {
            const auto object = only();
            ASSERT_TRUE(object);
            EXPECT_TRUE(object->boxDataObject().toString().contains("/no/such/dir"));
        } else {
            EXPECT_TRUE(box.valueArray().isEmpty());
        }
    }
}

// A program that runs and prints nothing gives an empty text, without a warning.
TEST_F(LocalSources, UNIXCommandWithoutOutputGivesAnEmptyText)
{
    box.setSrcUNIXCommandPath(QStringLiteral("/bin/true"));
    UnixCommandSourceWorker().start(box);
    const auto object = only();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->boxDataObject().toString(), QString());
    EXPECT_FALSE(box.hasError());
    EXPECT_FALSE(log.contains("WARNING"));
    EXPECT_TRUE(log.contains("Command resulted in 0 bytes of data."));
}

} // namespace
