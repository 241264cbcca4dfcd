#include "app/launch/RunNeeds.h"

#include "engine/BoxTypeKeys.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/sources/SourceTypeKeys.h"

#include <algorithm>

namespace {

bool matches(const RunNeeds::Rule& rule, const BoxBaseObj& box)
{
    return box.type() == rule.type && (rule.subtype.isEmpty() || box.subtype() == rule.subtype)
        && (!rule.when || rule.when(box));
}

bool anyMatches(const QList<RunNeeds::Rule>& rules, const BoxBaseObj& box)
{
    return std::any_of(rules.begin(), rules.end(),
                       [&](const RunNeeds::Rule& rule) { return matches(rule, box); });
}

} // namespace

const QList<RunNeeds::Rule>& RunNeeds::desktopRules()
{
    static const QList<Rule> rules = {
        // Entities are decoded by the rich-text engine, which needs the application's fonts.
        {WCKObjTypeKeyProcessor, QUILProcessorTypeKeyHTMLEntities,
         [](const BoxBaseObj& box) {
             const auto* processor = dynamic_cast<const BoxProcessorObject*>(&box);
             return !processor || processor->htmlEntitiesToFromSetting() == HTMLEntitiesDecode;
         }},
        // The ASCII-art source draws its image and measures its font.
        {WCKObjTypeKeySource, WCKObjTypeKeyASCIIArt, {}},
    };
    return rules;
}

const QList<RunNeeds::Rule>& RunNeeds::pluginRules()
{
    static const QList<Rule> rules = {
        {WCKObjTypeKeySource, QUILSourceObjTypeKeyPostgres, {}},
        {WCKObjTypeKeyExport, QUILExportObjTypeKeyPostgres, {}},
    };
    return rules;
}

const QStringList& RunNeeds::builtInSourceSubtypes()
{
    static const QStringList subtypes = {
        WCKSourceObjTypeKeyURLList,        WCKSourceObjTypeKeyURLListFile,
        WCKSourceObjTypeKeyCURL,           WCKSourceObjTypeKeyDirectory,
        WCKSourceObjTypeKeyMySQL,          WCKSourceObjTypeKeyUNIXCommand,
        WCKSourceObjTypeKeyURLGenerator,   WCKSourceObjTypeKeyGoogleSearch,
        WCKSourceObjTypeKeyLinksOnPage,    QUILSourceObjTypeKeyStaticText,
        QUILSourceObjTypeKeyAppleScript,   QUILSourceObjTypeKeySOAP,
        QUILSourceObjTypeKeyLoadIfChanged, QUILSourceObjTypeKeyYubNub,
        WCKSourceObjTypeKeyExpertURL,      WCKObjTypeKeyASCIIArt,
        QUILSourceObjTypeKeyPostgres,
    };
    return subtypes;
}

RunNeeds RunNeeds::of(const BoxList& boxes)
{
    RunNeeds needs;
    for (const BoxPtr& box : boxes) {
        if (!box)
            continue;
        const bool namesPlugin =
            box->type() == WCKObjTypeKeySource && !builtInSourceSubtypes().contains(box->subtype());
        needs.plugins = needs.plugins || namesPlugin || anyMatches(pluginRules(), *box);
        needs.desktop = needs.desktop || anyMatches(desktopRules(), *box);
    }
    return needs;
}
