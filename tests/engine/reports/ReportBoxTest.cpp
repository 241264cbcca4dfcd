#include <gtest/gtest.h>

#include "engine/results/ResultsMan.h"
#include "tests/engine/reports/ReportTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "toolkit/foundation/StringTable.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

using namespace reporttest;

namespace {

std::shared_ptr<RecordingBox> downstream(const QString& type, const QString& title)
{
    auto box = std::make_shared<RecordingBox>();
    box->setType(type);
    box->setTitle(title);
    return box;
}

TEST(ReportRun, DeliversOneReportObjectToEachSupportedDownstreamBox)
{
    LogCapture log;
    auto report = reportBox(WCKReportObjTypeKeyBasic, "Rep");
    report->setBoxReportBasicShowSource(false);
    report->setProcPathName("Src-");
    auto input = inputBox("In");
    connect(input, report);
    auto processor = downstream(WCKObjTypeKeyProcessor, "P");
    auto source = downstream(WCKObjTypeKeySource, "S");
    auto results = downstream(WCKObjTypeKeyResults, "R");
    auto exporter = downstream(WCKObjTypeKeyExport, "E");
    for (const BoxPtr& box : QList<BoxPtr>{processor, source, results, exporter})
        report->addOutConnection(box);

    report->handleDocumentDidStartProcessing();
    report->addResultFrom(QVariant(QVariantList{textObject("T", "U")}), "In");
    report->process();
    EXPECT_TRUE(report->processing());
    report->handleDocumentSourcesFinishedLoading();
    EXPECT_FALSE(report->processing());

    ASSERT_EQ(report->valueArray().size(), 1);
    const auto made = BoxDataObj::fromVariant(report->valueArray().first());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->boxDataType(), BoxDataObj::KindReport);
    EXPECT_EQ(made->boxSourceURL(), "U");
    EXPECT_EQ(made->boxDataObject().toString(), BR + "T" + BR + BR);

    EXPECT_EQ(processor->calls, QStringList({"setValueArray", "process"}));
    EXPECT_EQ(processor->valueArray(), report->valueArray());
    for (const auto& box : {results, exporter}) {
        EXPECT_EQ(box->calls, QStringList({"addResultFrom", "process"}));
        EXPECT_EQ(box->delivered.toList(), report->valueArray());
        EXPECT_EQ(box->deliveredFrom, "Rep");
        EXPECT_EQ(box->procPathName(), "Src-");
    }
    EXPECT_TRUE(source->calls.isEmpty());
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        5, "Report Object (Rep):Connected to unsupported downstream object (S) of type Source."}));
    EXPECT_TRUE(log.prioritisedLines().contains(
        LogCapture::Line{1, "Report Object \"Rep\":All Document Sources Done, Done Processing."}));
}

TEST(ReportRun, LabelFollowsTheSources)
{
    struct LabelCase
    {
        const char* name;
        QStringList sources;
        QString label;
    };
    const QList<LabelCase> cases = {
        {"one source", {"U", "U"}, "U"},
        {"one source with a password", {"http://bob:pw@h/"}, "http://bob@h/"},
        {"two sources", {"U", "V"}, StringTable::localizedString("Multiple Sources")},
        {"nothing delivered", {}, StringTable::localizedString("Quillmere Report")},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = reportBox(WCKReportObjTypeKeyBasic);
        auto input = inputBox("In");
        connect(input, report);
        auto sink = downstream(WCKObjTypeKeyResults, "R");
        report->addOutConnection(sink);
        for (const QString& source : c.sources)
            report->addResultFrom(QVariant(QVariantList{textObject("x", source)}), "In");
        report->handleDocumentSourcesFinishedLoading();
        ASSERT_EQ(report->valueArray().size(), 1);
        EXPECT_EQ(BoxDataObj::fromVariant(report->valueArray().first())->boxSourceURL(), c.label);
    }
}

TEST(ReportRun, CasesThatBuildNoReport)
{
    // Disabled: deliveries are recorded, nothing is built.
    {
        auto report = reportBox(WCKReportObjTypeKeyBasic);
        auto sink = downstream(WCKObjTypeKeyResults, "R");
        report->addOutConnection(sink);
        report->setIsEnabled(false);
        report->addResultFrom(QVariant(QVariantList{textObject("x", "U")}), "In");
        report->handleDocumentSourcesFinishedLoading();
        EXPECT_EQ(report->resultsMan()->inputs(), QStringList({"In"}));
        EXPECT_EQ(report->valueArray().size(), 1);
        EXPECT_TRUE(BoxDataObj::fromVariant(report->valueArray().first()) == nullptr);
        EXPECT_TRUE(sink->calls.isEmpty());
    }
    // No outgoing connections: a warning.
    {
        LogCapture log;
        auto report = reportBox(WCKReportObjTypeKeyBasic, "Lonely");
        report->handleDocumentSourcesFinishedLoading();
        EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
            3, "Report Object \"Lonely\":WARNING:Object has no outgoing connections."}));
        EXPECT_TRUE(report->valueArray().isEmpty());
    }
    // Conditional data: keeps its values, delivers nothing, still logs the done line.
    {
        LogCapture log;
        auto report = reportBox(QUILReportObjTypeKeyConditional, "Cond");
        auto sink = downstream(WCKObjTypeKeyResults, "R");
        report->addOutConnection(sink);
        report->addResultFrom(QVariant(QVariantList{textObject("x", "U")}), "In");
        const QVariantList before = report->valueArray();
        report->handleDocumentSourcesFinishedLoading();
        EXPECT_EQ(report->valueArray(), before);
        EXPECT_TRUE(sink->calls.isEmpty());
        EXPECT_TRUE(log.contains("Report Object \"Cond\":All Document Sources Done"));
    }
}

TEST(ReportRun, NoInputsGiveAnEmptyReportAndANewRunForgetsTheOldOne)
{
    LogCapture log;
    auto report = reportBox(WCKReportObjTypeKeyBasic, "Rep");
    auto sink = downstream(WCKObjTypeKeyExport, "E");
    report->addOutConnection(sink);
    report->handleDocumentSourcesFinishedLoading();
    EXPECT_EQ(BoxDataObj::fromVariant(report->valueArray().first())->boxDataObject().toString(),
              "");
    EXPECT_TRUE(log.prioritisedLines().contains(LogCapture::Line{
        4,
        "ERROR: this report object (Rep) has no incoming connections, so it's returning an "
        "empty report."}));

    report->addResultFrom(QVariant(QVariantList{textObject("x", "U")}), "In");
    ASSERT_NE(report->resultsMan(), nullptr);
    report->handleDocumentDidStartProcessing();
    EXPECT_EQ(report->resultsMan(), nullptr);
}

TEST(ReportSettings, EachSubtypeWritesAndReadsItsOwnKeys)
{
    auto basic = reportBox(WCKReportObjTypeKeyBasic, "B");
    basic->setBoxReportBasicHeader("H");
    basic->setBoxReportBasicShowSourceAsLink(false);
    EXPECT_EQ(*basic->settings(),
              (QVariantMap{{"title", "B"},
                           {"type", "Report"},
                           {"subtype", "Basic Report"},
                           {"boxReportBasicHeader", "H"},
                           {"boxReportBasicFooter", ""},
                           {"boxReportBasicShowSource", "YES"},
                           {"boxReportBasicShowSourceAsLink", "NO"}}));

    auto plate = reportBox(WCKReportObjTypeKeyTemplate, "T");
    EXPECT_EQ(*plate->settings(),
              (QVariantMap{{"title", "T"},
                           {"type", "Report"},
                           {"subtype", "Template Report"},
                           {"boxReportTemplate", ""},
                           {"boxReportTemplateType", 1}}));

    // Only present keys apply; a flag is on exactly for "YES".
    auto target = std::make_shared<BoxReportObject>();
    target->setBoxReportTemplate("kept");
    target->configureFromSettings({{"title", "X"},
                                   {"type", "Report"},
                                   {"subtype", "Basic Report"},
                                   {"boxReportBasicFooter", "F"},
                                   {"boxReportBasicShowSource", "yes"}});
    EXPECT_EQ(target->title(), "X");
    EXPECT_EQ(target->boxReportBasicFooter(), "F");
    EXPECT_EQ(target->boxReportBasicHeader(), "");
    EXPECT_FALSE(target->boxReportBasicShowSource());
    EXPECT_TRUE(target->boxReportBasicShowSourceAsLink());
    EXPECT_EQ(target->boxReportTemplate(), "kept");

    ConsoleCapture console;
    auto conditional = std::make_shared<BoxReportObject>();
    const QVariantMap conditionalSettings = {{"title", "C"},
                                             {"type", "Report"},
                                             {"subtype", "Conditional Data"},
                                             {"quilReportConditionalPassBlock", 2},
                                             {"quilReportConditionalDataType", 3},
                                             {"quilReportConditionalCondition", 4},
                                             {"quilReportConditionalModifierType", 5},
                                             {"quilReportConditionalMatchModifier", 6},
                                             {"quilReportConditionalMatchUnits", 7},
                                             {"quilReportConditionalWhichInput", "In"},
                                             {"quilReportConditionalMatchText", "m"},
                                             {"quilReportConditionalMatchQuantity", 2.5}};
    conditional->configureFromSettings(conditionalSettings);
    EXPECT_EQ(*conditional->settings(), conditionalSettings);
    EXPECT_TRUE(console.contains("BoxReportObject:configureFromSettings:DEBUG:"
                                 "QUILReportObjTypeKeyConditional (UNHANDLED)"));

    auto odd = reportBox("Mystery", "O");
    EXPECT_EQ(*odd->settings(),
              (QVariantMap{{"title", "O"}, {"type", "Report"}, {"subtype", "Mystery"}}));
    EXPECT_TRUE(console.contains("BoxReportObject:settings:ERROR: Unknown/Unhandled Object "
                                 "Subtype:Mystery"));
    EXPECT_EQ(*odd->validTypesArray(), (QVariantList{"Basic Report", "Template Report"}));
}

class VersionGuard
{
public:
    explicit VersionGuard(int version)
    {
        ArchiveClassRegistry::setVersion("BoxReportObject", version);
    }
    ~VersionGuard()
    {
        ArchiveClassRegistry::setVersion("BoxReportObject", BoxReportObject::ClassVersion);
    }
};

// The box written with the given class version and read back.
std::shared_ptr<BoxReportObject> roundTrip(const std::shared_ptr<BoxReportObject>& box, int version,
                                           QByteArray* written = nullptr)
{
    QByteArray data;
    {
        VersionGuard guard(version);
        data =
            Archiver::archivedDataWithRootObject(std::static_pointer_cast<ArchivableObject>(box));
    }
    if (written)
        *written = data;
    return std::dynamic_pointer_cast<BoxReportObject>(
        Unarchiver::unarchiveArchivableObjectWithData(data));
}

TEST(ReportArchive, RoundTripAtEachVersion)
{
    auto box = reportBox(QUILReportObjTypeKeyConditional, "Arch");
    box->setBoxReportTemplate("tpl");
    box->setBoxReportBasicHeader("H");
    box->setBoxReportBasicFooter("F");
    box->setBoxReportBasicShowSource(true);
    box->setBoxReportBasicShowSourceAsLink(false);
    box->setBoxReportTemplateType(0);
    box->setQuilReportConditionalPassBlock(1);
    box->setQuilReportConditionalWhichInput("In");
    box->setQuilReportConditionalDataType(2);
    box->setQuilReportConditionalCondition(3);
    box->setQuilReportConditionalModifierType(4);
    box->setQuilReportConditionalMatchModifier(5);
    box->setQuilReportConditionalMatchQuantity(9);
    box->setQuilReportConditionalMatchUnits(6);
    box->setQuilReportConditionalMatchText("txt");
    box->addResultFrom(QVariant(QVariantList{textObject("x", "U")}), "In");

    for (int version = 0; version <= BoxReportObject::ClassVersion; ++version) {
        SCOPED_TRACE(version);
        QByteArray data;
        auto back = roundTrip(box, version, &data);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->title(), "Arch");
        EXPECT_EQ(back->boxReportTemplate(), "tpl");
        EXPECT_EQ(back->resultsMan(), nullptr);
        // Missing groups stay empty, not the values of a new box.
        EXPECT_EQ(back->boxReportBasicHeader(), version >= 1 ? "H" : "");
        EXPECT_EQ(back->boxReportBasicFooter(), version >= 1 ? "F" : "");
        EXPECT_EQ(back->boxReportBasicShowSource(), version >= 1);
        EXPECT_FALSE(back->boxReportBasicShowSourceAsLink());
        EXPECT_EQ(back->boxReportTemplateType(), 0);
        EXPECT_EQ(back->quilReportConditionalPassBlock(), version >= 3 ? 1 : 0);
        EXPECT_EQ(back->quilReportConditionalWhichInput(), version >= 3 ? "In" : "");
        EXPECT_EQ(back->quilReportConditionalDataType(), version >= 3 ? 2 : 0);
        EXPECT_EQ(back->quilReportConditionalCondition(), version >= 3 ? 3 : 0);
        EXPECT_EQ(back->quilReportConditionalModifierType(), version >= 3 ? 4 : 0);
        EXPECT_EQ(back->quilReportConditionalMatchModifier(), version >= 3 ? 5 : 0);
        EXPECT_EQ(back->quilReportConditionalMatchQuantity().toInt(), version >= 3 ? 9 : 0);
        EXPECT_EQ(back->quilReportConditionalMatchUnits(), version >= 3 ? 6 : 0);
        EXPECT_EQ(back->quilReportConditionalMatchText(), version >= 3 ? "txt" : "");
        if (version == BoxReportObject::ClassVersion) {
            EXPECT_EQ(Archiver::archivedDataWithRootObject(
                          std::static_pointer_cast<ArchivableObject>(back)),
                      data);
        }
    }
}

TEST(ReportArchive, TemplateTypeReadFromVersionTwoOn)
{
    auto box = reportBox(WCKReportObjTypeKeyTemplate, "T");
    box->setBoxReportTemplateType(1);
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        auto back = roundTrip(box, version);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->boxReportTemplateType(), version >= 2 ? 1 : 0);
    }
}

} // namespace
