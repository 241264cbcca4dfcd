/*
 * Configures source, processor, export and report boxes from settings whose values don't match the
 * kind their key takes, then checks the one field each case is about. A case builds its box
 * through `make`, which may preset that field, and the loop adds the common keys, configures the
 * box and reads the field back through `read`. Where a value should be ignored, the preset is the
 * expected result, so the order preset, configure, read is what gives the check its meaning.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"
#include "engine/sources/BoxSourceObject.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/PrivateDefaults.h"

namespace {

// Every kind reads an incoming value by its row's form: a value of another kind counts as
// absent (the field keeps its value, or an Always row reads empty or zero), and a number
// under a text key is taken as its text.
TEST(SettingsInterpreter, AValueOfAnotherKindCountsAsAbsentInEveryKind)
{
    PrivateDefaults defaults;
    ConsoleCapture console;
    struct Case
    {
        const char* name;
        // A factory rather than a finished box, so each case starts from a fresh one and no
        // setting carries over from the case before.
        std::function<BoxPtr()> make;
        QString type;
        QString subtype;
        QVariantMap keys;
        // Takes the base class because the table mixes four kinds; the reference `dynamic_cast` in
        // each reader throws `std::bad_cast` if `make` built another kind.
        std::function<QVariant(const BoxBaseObj&)> read;
        QVariant expected;
    };
    // The two presets serve opposite cases: the dictionary must survive the text "flat", while the
    // URL method must give way to zero when it is handed "many".
    const auto source = [] {
        auto box = std::make_shared<BoxSourceObject>();
        box->setUrlgenMethod(UrlgenFromFile);
        box->setSourceSOAPSettings({{QStringLiteral("kept"), 1}});
        return box;
    };
    // The preset "-u" differs from the incoming "-n" and from an empty list, so the result tells a
    // kept list from a converted or cleared one.
    const auto processor = [] {
        auto box = BoxProcessorObject::create();
        box->setUnixCMDArgs({QStringLiteral("-u")});
        return box;
    };
    const auto exporter = [] {
        auto box = std::make_shared<BoxExportObject>();
        box->setExportNameMethod(ExportNameFromTitle);
        return box;
    };
    const auto report = [] { return std::make_shared<BoxReportObject>(); };
    const QList<Case> cases = {
        {"source: text under an Always number key reads zero",
         source,
         WCKObjTypeKeySource,
         WCKSourceObjTypeKeyURLGenerator,
         {{"urlgenMethod", "many"}},
         [](const BoxBaseObj& b) {
             return QVariant(dynamic_cast<const BoxSourceObject&>(b).urlgenMethod());
         },
         0},
        {"source: text under a dictionary key is absent",
         source,
         WCKObjTypeKeySource,
         QUILSourceObjTypeKeySOAP,
         {{"sourceSOAPSettings", "flat"}},
         [](const BoxBaseObj& b) {
             return QVariant(dynamic_cast<const BoxSourceObject&>(b).sourceSOAPSettings());
         },
         QVariantMap{{QStringLiteral("kept"), 1}}},
        {"processor: a number under a text key is its text",
         processor,
         WCKObjTypeKeyProcessor,
         WCKProcessorTypeKeyFindReplace,
         {{"findString", 42}},
         [](const BoxBaseObj& b) {
             return QVariant(dynamic_cast<const BoxProcessorObject&>(b).findString());
         },
         QStringLiteral("42")},
        {"processor: text under a list key is absent",
         processor,
         WCKObjTypeKeyProcessor,
         WCKProcessorTypeKeyUNIXCmd,
         {{"unixCMDStr", "/bin/cat"}, {"unixCMDArgs", "-n"}},
         [](const BoxBaseObj& b) {
             return QVariant(dynamic_cast<const BoxProcessorObject&>(b).unixCMDArgs());
         },
         QStringList{QStringLiteral("-u")}},
        {"export: text under a number key is absent",
         exporter,
         WCKObjTypeKeyExport,
         WCKExportObjTypeKeyFile,
         {{"exportNameMethod", "by title"}},
         [](const BoxBaseObj& b) {
             return QVariant(dynamic_cast<const BoxExportObject&>(b).exportNameMethod());
         },
         qint32(ExportNameFromTitle)},
        {"report: a number written as text is the number",
         report,
         WCKObjTypeKeyReport,
         WCKReportObjTypeKeyTemplate,
         {{"boxReportTemplateType", " 0 "}},
         [](const BoxBaseObj& b) {
             return QVariant(dynamic_cast<const BoxReportObject&>(b).boxReportTemplateType());
         },
         qint32(ReportTemplateFromURL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxPtr box = c.make();
        // A copy, since the case is const and the shared keys still have to be added to its own.
        QVariantMap settings = c.keys;
        settings.insert(QStringLiteral("title"), QStringLiteral("t"));
        settings.insert(QStringLiteral("type"), c.type);
        settings.insert(QStringLiteral("subtype"), c.subtype);
        box->configureFromSettings(settings);
        // A mismatch doesn't end the loop, so the later cases still run and the trace names the
        // one that failed.
        EXPECT_EQ(c.read(*box), c.expected);
    }
}

} // namespace
