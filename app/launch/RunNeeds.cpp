#include "app/launch/RunNeeds.h"

#include "engine/BoxTypeKeys.h"
#include "engine/exports/ExportRegistry.h"
#include "engine/processors/ProcessorRegistry.h"
#include "engine/sources/SourceRegistry.h"

namespace {

// The needs of one box, from the entry of its subtype in its kind's registry.
template <class Entry>
void addNeeds(RunNeeds& needs, const QList<Entry>& registry, const BoxBaseObj& box,
              bool unknownNamesPlugin)
{
    const Entry* entry = SubtypeRegistry::find(registry, box.subtype());
    if (!entry) {
        needs.plugins = needs.plugins || unknownNamesPlugin;
        return;
    }
    needs.plugins = needs.plugins || entry->needsModule(box);
    needs.desktop = needs.desktop || entry->needsDesktop(box);
}

} // namespace

RunNeeds RunNeeds::of(const BoxList& boxes)
{
    RunNeeds needs;
    for (const BoxPtr& box : boxes) {
        if (!box)
            continue;
        const QString type = box->type();
        // A source subtype that is no built-in one names a plug-in.
        if (type == WCKObjTypeKeySource)
            addNeeds(needs, SourceRegistry::subtypes(), *box, true);
        else if (type == WCKObjTypeKeyProcessor)
            addNeeds(needs, ProcessorRegistry::subtypes(), *box, false);
        else if (type == WCKObjTypeKeyExport)
            addNeeds(needs, ExportRegistry::subtypes(), *box, false);
    }
    return needs;
}
