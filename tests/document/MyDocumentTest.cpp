#include "document/DocumentFile.h"
#include "document/MyDocument.h"
#include "document/RunMessageReceiver.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"

#include <gtest/gtest.h>

namespace {

// A box that writes every run message it gets into one shared journal.
class RecordingBox : public BoxBaseObj, public RunMessageReceiver
{
public:
    static QStringList& journal()
    {
        static QStringList lines;
        return lines;
    }
    static void registerClass()
    {
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("RecordingBox");
        info.version = 0;
        info.superclassName = QStringLiteral("BoxBaseObj");
        info.factory = [] { return BoxPtr(new RecordingBox(Uninitialized{})); };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
    }
    RecordingBox(const QString& title, const QString& type)
    {
        setTitle(title);
        setType(type);
        setIsEnabled(true);
    }
    explicit RecordingBox(Uninitialized u) : BoxBaseObj(u) {}
    QString className() const override { return QStringLiteral("RecordingBox"); }
    void note(const QString& what) const { journal().append(title() + QLatin1Char(':') + what); }
    void process() override
    {
        note(QStringLiteral("process ") + procPathName());
        if (type() == QStringLiteral("Source"))
            setValueArray({title()});
        else if (type() == QStringLiteral("Processor"))
            for (const BoxPtr& next : outConnections())
                next->addResultFrom(QVariant(valueArray()), title());
        if (onProcess)
            onProcess();
    }
    void addResultFrom(const QVariant& value, const QString& from) override
    {
        note(QStringLiteral("add ") + from + QLatin1Char('=') + value.toStringList().join(QLatin1Char(',')));
    }
    void addResult(const QVariant& value) override { addResultFrom(value, QString()); }
    void handleDocumentDidStartProcessing() override { note(QStringLiteral("start")); }
    void handleDocumentDidEndProcessing() override { note(QStringLiteral("end")); }
    void handleSourceObjectDidFinishPass() override { note(QStringLiteral("pass")); }
    void handleDocumentSourcesFinishedLoading() override { note(QStringLiteral("loaded")); }
    std::function<void()> onProcess;
};

std::shared_ptr<RecordingBox> box(const QString& title, const QString& type)
{
    return std::make_shared<RecordingBox>(title, type);
}

void connect(const BoxPtr& from, const BoxPtr& to)
{
    from->addOutConnection(to);
    to->addInConnection(from);
}

class MyDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DocumentFile::registerBoxClasses();
        RecordingBox::registerClass();
        RecordingBox::journal().clear();
    }
};

TEST_F(MyDocumentTest, WindowTitleAddsTheSuffixAfterOneBlank)
{
    EXPECT_EQ(MyDocument::windowTitleForDocumentDisplayName(QStringLiteral("Untitled")),
              QStringLiteral("Untitled QUIL DOC"));
}

TEST_F(MyDocumentTest, ReopenedDocumentKeepsOrderConnectionsIdentitiesAndRects)
{
    MyDocument doc;
    auto source = box("S", "Source");
    auto processor = box("P", "Processor");
    auto results = box("R", "Results");
    source->setRect(QRectF(10, 20, 30, 40));
    connect(source, processor);
    connect(source, results);
    connect(processor, results);
    doc.mySetOfBoxObjects() = {source, processor, results};
    const QByteArray data = doc.dataRepresentationOfType();
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(doc.lastSavedDataSize(), quint32(data.size()));

    MyDocument reopened;
    ASSERT_TRUE(reopened.loadDataRepresentationOfType(data));
    const BoxList& boxes = reopened.mySetOfBoxObjects();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0]->title(), "S");
    EXPECT_EQ(boxes[2]->title(), "R");
    EXPECT_EQ(boxes[0]->rect(), QRectF(10, 20, 30, 40));
    ASSERT_EQ(boxes[0]->outConnections().size(), 2);
    // One object per box, however many connections name it.
    EXPECT_EQ(boxes[0]->outConnections()[0].get(), boxes[1].get());
    EXPECT_EQ(boxes[0]->outConnections()[1].get(), boxes[2].get());
    EXPECT_EQ(boxes[1]->outConnections()[0].get(), boxes[2].get());
    EXPECT_EQ(reopened.dataRepresentationOfType(), data);
}

TEST_F(MyDocumentTest, EmptyDocumentSavesAnEmptyArray)
{
    MyDocument doc;
    const QByteArray data = doc.dataRepresentationOfType();
    EXPECT_EQ(data, Archiver::archivedDataWithRootObject(QVariant(QVariantList())));
    EXPECT_EQ(doc.lastSavedDataSize(), quint32(data.size()));
}

TEST_F(MyDocumentTest, InvalidFilesAreRefusedAndKeepTheBoxes)
{
    QByteArray truncated = Archiver::archivedDataWithRootObject(QVariant(QVariantList{QStringLiteral("x")}));
    truncated.chop(3);
    const struct
    {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("not an archive at all")},
        {"truncated", truncated},
        {"a string root", Archiver::archivedDataWithRootObject(QVariant(QStringLiteral("boxes")))},
        {"an array of strings", Archiver::archivedDataWithRootObject(QVariant(QVariantList{QStringLiteral("x")}))},
    };
    for (const auto& c : cases) {
        MyDocument doc;
        doc.mySetOfBoxObjects() = {box("kept", "Results")};
        EXPECT_FALSE(doc.loadDataRepresentationOfType(c.data)) << c.name;
        EXPECT_FALSE(doc.lastReadError().isEmpty()) << c.name;
        ASSERT_EQ(doc.numberOfBoxObjects(), 1) << c.name;
    }
}

TEST_F(MyDocumentTest, RunVisitsSourcesDepthFirstThenEndsInReportResultsExportOrder)
{
    MyDocument doc;
    auto s1 = box("S1", "Source");
    auto s2 = box("S2", "Source");
    auto proc = box("P", "Processor");
    auto results = box("R", "Results");
    auto disabledResults = box("DR", "Results");
    disabledResults->setIsEnabled(false);
    auto exporter = box("E", "Export");
    auto report = box("Rep", "Report");
    connect(s1, proc);
    connect(proc, exporter);
    connect(s1, results);
    connect(s2, results);
    doc.mySetOfBoxObjects() = {s1, s2, proc, results, disabledResults, exporter, report};
    doc.doProcess();
    const QStringList expected = {
        "S1:start", "S2:start", "P:start", "R:start", "DR:start", "E:start", "Rep:start",
        "S1:process ", "P:process S1-", "E:add P=S1", "R:add =S1", "R:process S1-", "R:pass", "DR:pass",
        "S2:process ", "R:add =S2", "R:process S2-", "R:pass", "DR:pass",
        "Rep:loaded", "R:end", "E:end",
    };
    EXPECT_EQ(RecordingBox::journal(), expected);
    // Sources drop what they loaded.
    EXPECT_TRUE(s1->valueArray().isEmpty());
    EXPECT_FALSE(doc.processStartTime().isValid());
}

TEST_F(MyDocumentTest, CancelDuringASourceStopsHandOffsButStillEndsTheRun)
{
    MyDocument doc;
    auto s1 = box("S1", "Source");
    auto results = box("R", "Results");
    auto s2 = box("S2", "Source");
    connect(s1, results);
    connect(s2, results);
    s1->onProcess = [&doc] { doc.doCancelProcess(); };
    doc.mySetOfBoxObjects() = {s1, results, s2};
    doc.doProcess();
    const QStringList expected = {"S1:start", "R:start", "S2:start", "S1:process ", "R:pass", "R:end"};
    EXPECT_EQ(RecordingBox::journal(), expected);
}

TEST_F(MyDocumentTest, SecondRunWhileRunningAndCyclesAreRefused)
{
    MyDocument doc;
    auto s1 = box("S1", "Source");
    auto results = box("R", "Results");
    connect(s1, results);
    int nested = 0;
    s1->onProcess = [&] {
        ++nested;
        doc.doProcess();
    };
    doc.mySetOfBoxObjects() = {s1, results};
    doc.doProcess();
    EXPECT_EQ(nested, 1);
    EXPECT_FALSE(doc.isRunning());

    MyDocument loop;
    auto a = box("A", "Processor");
    auto b = box("B", "Processor");
    connect(a, b);
    connect(b, a);
    loop.mySetOfBoxObjects() = {box("S", "Source"), a, b};
    RecordingBox::journal().clear();
    loop.doProcess();
    EXPECT_TRUE(RecordingBox::journal().isEmpty());
    EXPECT_EQ(DocumentFile::boxOnCycle(loop.mySetOfBoxObjects()), QStringLiteral("A"));
}

TEST_F(MyDocumentTest, RunKeepsABoxRemovedMidRunAlive)
{
    MyDocument doc;
    auto s1 = box("S1", "Source");
    std::weak_ptr<RecordingBox> results = box("R", "Results");
    {
        auto r = std::make_shared<RecordingBox>("R", "Results");
        results = r;
        connect(s1, r);
        doc.mySetOfBoxObjects() = {s1, r};
    }
    s1->onProcess = [&doc] { doc.mySetOfBoxObjects().removeLast(); };
    doc.doProcess();
    EXPECT_TRUE(RecordingBox::journal().contains("R:end"));
    EXPECT_TRUE(results.expired());
}

}
