/*
 * Drives ModuleLoader through its two static calls, setModuleDirectory and load. One test loads
 * real modules and asks the dynamic linker, before and after, whether the library behind each is
 * in the process. The other points the loader at a temporary directory with an unusable pdf.so, or
 * none, and checks the null result and the log. The module directory outlives a single test, so
 * the fixture sets the built one again after each.
 */
#include "toolkit/modules/ModuleLoader.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <QFile>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

class ModuleLoaderTest : public ::testing::Test
{
protected:
    // Runs even when an ASSERT has ended the test early, so a temporary directory never stays in
    // force for the next test.
    void TearDown() override { ModuleLoader::setModuleDirectory(QStringLiteral(QUILL_MODULE_DIR)); }
};

bool libraryIsLoaded(const char* soname)
{
    // RTLD_NOLOAD maps nothing: it gives a handle only if the library is already in the process.
    // That handle still counts as a reference, so it is closed again to leave the count as it was.
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

// Nothing else in this executable loads these libraries, so their absence before the first
// use shows that only the module brings them.
TEST_F(ModuleLoaderTest, EachModuleBringsItsLibraryOnFirstUse)
{
    const std::pair<const char*, const char*> modules[] = {
        {"pdf", "libpoppler-qt6.so.3"},
        {"keychain", "libsecret-1.so.0"},
        {"sound", "libcanberra.so.0"},
    };
    for (const auto& [name, soname] : modules) {
        EXPECT_FALSE(libraryIsLoaded(soname)) << name;
        LogCapture log;
        const QuillModuleHeader* header = ModuleLoader::load(QString::fromLatin1(name));
        ASSERT_NE(header, nullptr) << name;
        EXPECT_STREQ(header->name, name);
        EXPECT_EQ(header->interfaceVersion, QuillModuleInterfaceVersion);
        // The second load has to give the same address, not just an equal header.
        EXPECT_EQ(ModuleLoader::load(QString::fromLatin1(name)), header) << name;
        EXPECT_TRUE(libraryIsLoaded(soname)) << name;
        EXPECT_TRUE(log.lines().isEmpty()) << name;
    }
}

TEST_F(ModuleLoaderTest, AnUnusableModuleIsReportedOnceAndGivesNoTable)
{
    struct Case
    {
        const char* name;
        QByteArray contents; // of pdf.so; null for no file, else a fixture's file name
        bool fixture;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", QByteArray(), false, "cannot open shared object file"},
        {"not a library", QByteArray(4096, 'x'), false, "invalid ELF header"},
        {"no entry", "no_entry.so", true, "has no quill_module_entry entry"},
        {"older build", "stale.so", true, "is not this build's pdf module"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("pdf.so"));
        if (c.fixture)
            ASSERT_TRUE(QFile::copy(QStringLiteral(QUILL_MODULE_FIXTURE_DIR "/")
                                        + QString::fromLatin1(c.contents),
                                    path))
                << c.name;
        else if (!c.contents.isNull())
            dir.writeFile(QStringLiteral("pdf.so"), c.contents);
        // All cases use the name pdf, so nothing remembered about it from an earlier directory may
        // answer for this one.
        ModuleLoader::setModuleDirectory(dir.path());
        LogCapture log;
        EXPECT_EQ(ModuleLoader::load(QStringLiteral("pdf")), nullptr) << c.name;
        EXPECT_EQ(ModuleLoader::load(QStringLiteral("pdf")), nullptr) << c.name;
        // Two failed loads, one line. The ASSERT also keeps first() from being called on an empty
        // list.
        ASSERT_EQ(log.lines().size(), 1) << c.name;
        const LogCapture::Line line = log.lines().first();
        EXPECT_EQ(line.priority, 5) << c.name;
        EXPECT_TRUE(line.text.startsWith(QStringLiteral("The pdf module cannot be used: ")))
            << c.name << ": " << line.text.toStdString();
        EXPECT_TRUE(line.text.contains(path)) << c.name << ": " << line.text.toStdString();
        EXPECT_TRUE(line.text.contains(QString::fromLatin1(c.reason)))
            << c.name << ": " << line.text.toStdString();
    }
}
