#include <QFile>

#include <gtest/gtest.h>

#include "tests/engine/exports/ExportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/TempDir.h"
#include "toolkit/foundation/PreferenceKeys.h"

namespace {

TEST(ExportRun, DeliveriesMakeOneRecordEachAndTheNextRunStartsEmpty)
{
    auto box = makeExportBox(WCKExportObjTypeKeyMySQL);
    box->handleDocumentDidStartProcessing();
    box->setProcPathName("A-");
    box->addResultFrom(QVariantList{dataObject("one")}, "A");
    box->setProcPathName("A-B-");
    box->addResultFrom(QVariantList{dataObject("two")}, "B");
    ASSERT_NE(box->curResult(), nullptr);
    EXPECT_EQ(box->curResult()->title(), "Process Results");
    const QVariantList records = box->curResult()->dataArray();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].value<WickleResultPtr>()->title(), "A-");
    EXPECT_EQ(records[1].value<WickleResultPtr>()->title(), "A-B-");
    EXPECT_EQ(records[1].value<WickleResultPtr>()->type(), "Array");

    box->handleDocumentDidStartProcessing();
    EXPECT_TRUE(box->curResult()->dataArray().isEmpty());
    EXPECT_EQ(box->resultsMan(), nullptr);
}

TEST(ExportRun, EmptyAndNonListDeliveriesRecordNothing)
{
    ConsoleCapture console;
    LogCapture log;
    auto box = makeExportBox(WCKExportObjTypeKeyFile);
    box->addResultFrom(QVariantList{}, "A");
    EXPECT_TRUE(log.contains(
        "BoxExportObject:addResult:WARNING:inResult array didn't contain any elements"));
    box->addResultFrom(QStringLiteral("plain"), "B");
    EXPECT_TRUE(console.contains("BoxExportObject:addResult:ERROR:inResult not an Array:"));
    EXPECT_EQ(box->curResult(), nullptr);
    EXPECT_EQ(box->resultsMan()->inputs(), (QStringList{"A", "B"}));
    box->process();
    EXPECT_TRUE(log.contains("Export Object (Feed):Process:ERROR:There was no input to process."));
    EXPECT_TRUE(box->hasError());
}

TEST(ExportRun, OutputNamesByMethodAndModifier)
{
    struct Case
    {
        int method;
        QString nameStr;
        QString mod;
        int modMethod;
        QString expected;
    };
    const QList<Case> cases = {
        {0, "", "", 0, "Src-Proc-"},
        {1, "", "_daily", 1, "Feed_daily"},
        {1, "", "_daily", 0, "_dailyFeed"},
        {2, "fixed", "", 0, "fixed"},
        {2, "", "", 0, ""},
        {3, "", "_x", 0, QString()},
        {4, "", "_x", 1, QString()},
        {9, "", "", 0, "DEFAULT_OUTPUT_NAME"},
    };
    for (const Case& c : cases) {
        auto box = makeExportBox(WCKExportObjTypeKeyFile);
        box->setProcPathName("Src-Proc-");
        box->setExportNameMethod(c.method);
        box->setExportNameStr(c.nameStr);
        box->setExportModStr(c.mod);
        box->setExportModMethod(c.modMethod);
        const QString name = box->getOutputNameFromTypeAndModifier();
        EXPECT_EQ(name, c.expected) << c.method;
        EXPECT_EQ(name.isNull(), c.expected.isNull()) << c.method;
    }
}

TEST(ExportRun, LineEndsByMethod)
{
    const QList<std::pair<int, QString>> cases = {
        {0, "\r"}, {1, "\n"}, {2, "\r\n"}, {3, "<BR>\n"}, {7, "\n"}};
    for (const auto& [method, expected] : cases) {
        ConsoleCapture console;
        auto box = makeExportBox(WCKExportObjTypeKeyFile);
        box->setExportReturnMethod(method);
        EXPECT_EQ(box->getOutputReturnsType(), expected) << method;
        EXPECT_EQ(console.contains("unknown WCKExportReturnMethod:7 (defaulting to LF)"),
                  method == 7);
    }
}

TEST(ExportRun, EntryMethodTwoDoesNothingAtTheEnd)
{
    // A client that leaves a mark when it runs at all.
    PrivateDefaults defaults;
    TempDir dir;
    const QString mark = dir.filePath("ran");
    const QString client = dir.writeFile("mysql", "#!/bin/sh\ntouch '" + mark.toUtf8() + "'\n");
    QFile::setPermissions(client,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    defaults.defaults().setObjectForKey(client, QUILPrefKeyMySQLClientLocation);
    defaults.defaults().setObjectForKey(QStringLiteral("YES"), WKLPrefKeyMySQLClientAvailable);
    auto box = makeExportBox(WCKExportObjTypeKeyMySQL);
    box->setExportMySQLDB("db");
    box->setExportMySQLTable("t");
    box->setExportMySQLEntryMethod(2);
    box->handleDocumentDidStartProcessing();
    deliver(*box, "A", {dataObject("x")});
    const QVariantList records = box->curResult()->dataArray();
    LogCapture log;
    ConsoleCapture console;
    box->handleDocumentDidEndProcessing();
    EXPECT_FALSE(box->hasError());
    // Nothing runs, nothing is said, and what the run collected stays as it was.
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_TRUE(log.texts().isEmpty()) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(console.lines().isEmpty());
    EXPECT_EQ(box->curResult()->dataArray(), records);
    EXPECT_EQ(defaults.defaults().integerForKey(QUILPrefKeyMySQLQueryLifetimeCount), 0);
}

TEST(ExportRun, UnknownSubtypeFailsThePass)
{
    LogCapture log;
    auto box = makeExportBox(QStringLiteral("Fax Export"));
    deliver(*box, "A", {dataObject("x")});
    EXPECT_TRUE(box->hasError());
    EXPECT_TRUE(
        log.contains("Export Object:Process:ERROR:Unknown Export Object Subtype:Fax Export"));
}

TEST(ExportRun, LifetimeCountIsReadAndWrittenAtCountingTime)
{
    PrivateDefaults defaults;
    BoxExportObject early; // read 0
    defaults.defaults().setIntegerForKey(qint64(1) << 33, WKLPrefKeyExportFileLifetimeCount);
    BoxExportObject late;
    late.incrementLifetimeCount();
    early.incrementLifetimeCount();
    EXPECT_EQ(defaults.defaults().integerForKey(WKLPrefKeyExportFileLifetimeCount),
              (qint64(1) << 33) + 2);
    EXPECT_EQ(early.exportFileOutputLifetimeCount(), (qint64(1) << 33) + 2);
}

} // namespace
