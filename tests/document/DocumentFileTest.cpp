/*
 * Checks how boxes are written to archive bytes with dataOfBoxes() and read back with
 * boxesFromData(), and which files are turned away before that. Valid input comes from
 * SampleDocument, and refusals of files are matched by their exact error text, with an empty text
 * meaning success. Long chains and circular settings show that deep graphs survive the round trip
 * and that circular ones are freed afterwards.
 */
#include "document/DocumentFile.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "examples/generator/SampleDocument.h"

#include "document/MyDocument.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/SpecialFiles.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/SizeLimits.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A source, `length - 2` processors one after the other, and a results box at the end.
BoxList chainOfBoxes(int length)
{
    // The length must be at least 2, since the source and the results box are added in any case. A
    // length of 99 puts Step 1 to Step 97 between them and makes 98 connections.
    BoxList boxes;
    boxes.append(SampleDocument::directorySource(
        QStringLiteral("Pages"), SampleDocument::PagesFolder, QStringLiteral("html"), {0, 0}));
    for (int i = 1; i + 1 < length; ++i)
        boxes.append(SampleDocument::stripTags(QStringLiteral("Step %1").arg(i), {0, 80.0 * i}));
    boxes.append(SampleDocument::results(QStringLiteral("Kept"), {0, 80.0 * length}));
    for (int i = 0; i + 1 < length; ++i)
        SampleDocument::connect(boxes[i], boxes[i + 1]);
    return boxes;
}

} // namespace

TEST(DocumentFile, ALongChainOfConnectedBoxesSavesAndOpens)
{
    // Every connection nests the next box inside the archive of the one before it.
    for (int length : {99, 2000}) {
        SCOPED_TRACE(length);
        const BoxList chain = chainOfBoxes(length);
        QString error;
        // Failure shows as empty data here and as an empty optional below, with the reason in
        // error.
        const QByteArray data = DocumentFile::dataOfBoxes(chain, &error);
        ASSERT_FALSE(data.isEmpty()) << error.toStdString();
        const std::optional<BoxList> boxes = DocumentFile::boxesFromData(data, &error);
        ASSERT_TRUE(boxes) << error.toStdString();
        ASSERT_EQ(boxes->size(), length);
        for (int i = 0; i + 1 < length; ++i) {
            // Boxes compare by pointer, so this shows that a connection leads to the very object
            // in the list, not to a second copy read from the archive.
            ASSERT_EQ((*boxes)[i]->outConnections(), BoxList{(*boxes)[i + 1]}) << i;
            ASSERT_EQ((*boxes)[i + 1]->inConnections(), BoxList{(*boxes)[i]}) << i;
        }
        EXPECT_EQ(boxes->last()->title(), QStringLiteral("Kept"));
        EXPECT_EQ(DocumentFile::dataOfBoxes(*boxes), data);
    }
}

TEST(DocumentFile, OnlyARegularFileWithinTheSizeLimitIsOpened)
{
    PrivateDefaults defaults;
    TempDir dir;
    const QByteArray sample = SampleDocument::sampleData();
    // A valid header, then zeros far past the limit; sparse, so it takes no disk.
    const QString huge = dir.writeFile(QStringLiteral("huge.quill"), sample.left(32));
    // The cast comes before the shift because 4 << 30 does not fit in a 32-bit int.
    ASSERT_TRUE(QFile::resize(huge, qint64(4) << 30));
    const QString atLimit = dir.writeFile(QStringLiteral("sample.quill"), sample);
    struct Case
    {
        const char* name;
        QString path;
        qint64 limit; // 0: the registered default
        QString error; // empty: opened
    };
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never ends,
    // so the kind of file has to be checked before anything is read or the test would hang.
    const Case cases[] = {
        {"a FIFO no one writes to", makeFifo(dir, QStringLiteral("fifo.quill")), 0,
         QStringLiteral("not a regular file")},
        {"an endless device", QStringLiteral("/dev/zero"), 0, QStringLiteral("not a regular file")},
        {"a folder", dir.makeFolder(QStringLiteral("folder.quill")), 0,
         QStringLiteral("not a regular file")},
        {"4 GB behind a valid header", huge, 0, QStringLiteral("larger than 268435456 bytes")},
        {"a document at the limit", atLimit, sample.size(), QString()},
        {"a document one byte over it", atLimit, sample.size() - 1,
         QStringLiteral("larger than %1 bytes").arg(sample.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, so a small limit does not carry over to the next one. The limit is
        // inclusive: sample.size() opens the sample and one byte less refuses it.
        defaults.defaults().setIntegerForKey(c.limit, QUILPrefKeyDocumentSizeLimit);
        MyDocument document;
        EXPECT_EQ(document.readFromFile(c.path), c.error.isEmpty());
        EXPECT_EQ(document.lastReadError(), c.error);
        EXPECT_EQ(document.mySetOfBoxObjects().size(),
                  c.error.isEmpty() ? SampleDocument::sampleBoxes().size() : 0);
    }
}

TEST(DocumentFile, AFileOfAnotherKindIsRefusedAfterItsFirstBytes)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        QByteArray start;
        QString error; // empty: the file is read whole
    };
    // The first case fails on its very first byte. The second begins with the expected version
    // byte, so it is read through all its 13 bytes before it is refused, hence the two positions.
    const Case cases[] = {
        {"not an archive", QByteArray("<html>a page, not a document</html>"),
         QStringLiteral("not a typed stream of version 4 (at byte 1)")},
        {"another signature", QByteArray::fromHex("040b73747265616d7479706573"),
         QStringLiteral("not a typed stream (at byte 13)")},
        {"a document", SampleDocument::sampleData(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A gigabyte that takes no disk: reading it whole would take that much memory.
        QFile file(dir.writeFile(QStringLiteral("file"), c.start));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Only the refused files are enlarged; the document keeps its own size because its whole
        // content is compared below.
        const qint64 size = c.error.isEmpty() ? c.start.size() : qint64(1) << 30;
        ASSERT_TRUE(file.resize(size));
        ASSERT_TRUE(file.seek(0));
        QString error;
        const std::optional<QByteArray> data = DocumentFile::readData(file, &error);
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            ASSERT_TRUE(data);
            EXPECT_EQ(*data, c.start);
        } else {
            EXPECT_FALSE(data);
            EXPECT_LE(file.pos(), 64);
        }
    }
}

TEST(DocumentFile, BoxesReferringToThemselvesGoAwayWhetherOpenedOrRefused)
{
    // Settings that name the box itself and another box that names it back: a damaged or
    // hostile file can say so. Leak detection is on for these tests.
    BoxList boxes = SampleDocument::sampleBoxes();
    ASSERT_GE(boxes.size(), 2);
    QVariantMap settings = boxes[0]->baseSettingsDict();
    settings.insert(QStringLiteral("self"), QVariant::fromValue(boxes[0]));
    settings.insert(QStringLiteral("next"), QVariant::fromValue(boxes[1]));
    boxes[0]->setBaseSettingsDict(settings);
    QVariantMap back = boxes[1]->baseSettingsDict();
    back.insert(QStringLiteral("back"), QVariant::fromValue(boxes[0]));
    boxes[1]->setBaseSettingsDict(back);
    const QByteArray data = DocumentFile::dataOfBoxes(boxes);
    ASSERT_FALSE(data.isEmpty());
    // Breaks the circle among the boxes built here: without self and next, box 1 naming box 0 no
    // longer leads back. Otherwise these boxes would themselves be reported as leaks.
    boxes[0]->setBaseSettingsDict({});

    // A cut of 0 reads the whole data. The others drop the end, so that reading fails at different
    // points, and whatever was built by then has to be freed too.
    for (qsizetype cut : {0, 1, 7, 100}) {
        SCOPED_TRACE(cut);
        std::weak_ptr<BoxBaseObj> opened;
        {
            QString error;
            const std::optional<BoxList> read =
                DocumentFile::boxesFromData(data.chopped(cut), &error);
            ASSERT_EQ(bool(read), cut == 0) << error.toStdString();
            if (read) {
                opened = read->first();
                EXPECT_EQ(ArchiveClassRegistry::objectFromVariant(
                              read->first()->baseSettingsDict().value(QStringLiteral("self"))),
                          read->first());
            }
        }
        // The list is gone by now, so a box still alive would be held by its circular settings.
        // After a refusal opened was never set and this holds trivially; there the leak detection
        // does the checking.
        EXPECT_TRUE(opened.expired());
    }
}
