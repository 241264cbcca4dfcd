#include "app/launch/RunNeeds.h"

#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"

#include "tests/support/PrivateDefaults.h"

#include <gtest/gtest.h>

namespace {

BoxPtr source(const QString& subtype)
{
    auto box = std::make_shared<BoxSourceObject>();
    box->setType(WCKObjTypeKeySource);
    box->setSubtype(subtype);
    return box;
}

BoxPtr processor(const QString& subtype, qint32 entities = HTMLEntitiesEncode)
{
    auto box = std::make_shared<BoxProcessorObject>();
    box->setType(WCKObjTypeKeyProcessor);
    box->setSubtype(subtype);
    box->setHtmlEntitiesToFromSetting(entities);
    return box;
}

BoxPtr exporter(const QString& subtype)
{
    auto box = std::make_shared<BoxExportObject>();
    box->setType(WCKObjTypeKeyExport);
    box->setSubtype(subtype);
    return box;
}

TEST(RunNeeds, ToldFromTheBoxesOfTheDocument)
{
    PrivateDefaults defaults;
    const struct
    {
        const char* name;
        BoxList boxes;
        bool plugins;
        bool desktop;
    } cases[] = {
        {"no boxes", {}, false, false},
        {"static text to standard out",
         {source(QUILSourceObjTypeKeyStaticText), exporter(WCKExportObjTypeKeyFile)},
         false,
         false},
        {"every built-in source",
         {source(WCKSourceObjTypeKeyURLList), source(WCKSourceObjTypeKeyDirectory),
          source(WCKSourceObjTypeKeyCURL), source(WCKSourceObjTypeKeyUNIXCommand),
          source(WCKSourceObjTypeKeyExpertURL), source(QUILSourceObjTypeKeyYubNub),
          source(WCKSourceObjTypeKeyMySQL)},
         false,
         false},
        {"a source named after a plug-in",
         {source(QStringLiteral("QUILSafariPlugin"))},
         true,
         false},
        {"a plug-in name as a processor's subtype",
         {processor(QStringLiteral("QUILSafariPlugin"))},
         false,
         false},
        {"a Postgres source", {source(QUILSourceObjTypeKeyPostgres)}, true, false},
        {"a Postgres export", {exporter(QUILExportObjTypeKeyPostgres)}, true, false},
        {"entities encoded",
         {processor(QUILProcessorTypeKeyHTMLEntities, HTMLEntitiesEncode)},
         false,
         false},
        {"entities decoded",
         {processor(QUILProcessorTypeKeyHTMLEntities, HTMLEntitiesDecode)},
         false,
         true},
        {"the ASCII-art source", {source(WCKObjTypeKeyASCIIArt)}, false, true},
        {"a plug-in and a decoder among others",
         {source(QUILSourceObjTypeKeyStaticText), processor(WCKProcessorTypeKeyStrip),
          processor(QUILProcessorTypeKeyHTMLEntities, HTMLEntitiesDecode),
          source(QStringLiteral("Other Plugin")), std::make_shared<BoxResultObject>()},
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunNeeds needs = RunNeeds::of(c.boxes);
        EXPECT_EQ(needs.plugins, c.plugins);
        EXPECT_EQ(needs.desktop, c.desktop);
    }
}

} // namespace
