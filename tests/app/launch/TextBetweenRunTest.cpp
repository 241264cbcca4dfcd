#include "app/launch/CommandLineRun.h"

#include "engine/processors/BoxProcessorObject.h"
#include "examples/generator/SampleDocument.h"

#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

// Each include flag keeps its own marker, through the document file, the box's settings and
// the worker: a page through Text Between into a text file, as a saved document runs.
TEST(TextBetweenRun, EachIncludeFlagKeepsItsOwnMarker)
{
    struct Case
    {
        const char* name;
        bool includeStart;
        bool includeEnd;
        QByteArray written;
    };
    const Case cases[] = {
        {"neither", false, false, "c"},
        {"start only", true, false, "<b>c"},
        {"end only", false, true, "c</b>"},
        {"both", true, true, "<b>c</b>"},
    };
    const PrivateDefaults defaults;
    const TempDir dir;
    const QString page = dir.writeFile(QStringLiteral("page.html"), QByteArray("a<b>c</b>d"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.makeFolder(QString::fromLatin1(c.name));
        auto between = SampleDocument::textBetween(QStringLiteral("Between"), QStringLiteral("<b>"),
                                                   QStringLiteral("</b>"), {200, 40});
        between->setTextbtwnIncludeStart(c.includeStart);
        between->setTextbtwnIncludeEnd(c.includeEnd);
        const QString document =
            dir.writeFile(QStringLiteral("run.quill"),
                          SampleDocument::pageThroughData(QUrl::fromLocalFile(page), between, out,
                                                          QStringLiteral("between")));
        const std::optional<int> status = CommandLineRun::execute(
            {QStringLiteral("Quillmere"), QStringLiteral("-f"), document, QStringLiteral("-r")},
            [](const QString&) {});
        EXPECT_EQ(status, CommandLineRun::Completed);
        const QStringList files = QDir(out).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        QFile written(out + u'/' + files.first());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly | QIODevice::Text));
        EXPECT_EQ(written.readAll(), c.written);
    }
}
