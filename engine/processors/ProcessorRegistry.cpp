/*
 * Builds the one table that ties each processor subtype key to the worker that does its step, its
 * edit panel and its settings rows. A lookup by subtype, as in workerRunningAhead(), finds the
 * entry and calls the worker with the box as an argument, so the box supplies the fields and the
 * worker the method. The entries keep addresses of the key strings and of the groups in
 * ProcessorSettings, both of which have static storage. Only the HTML Entities entry has a
 * condition to be asked of the box itself, through decodesEntities().
 */
#include "engine/processors/ProcessorRegistry.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/processors/ProcessorSettings.h"
#include "engine/processors/workers/ConcatenateWorker.h"
#include "engine/processors/workers/ConditionalWorker.h"
#include "engine/processors/workers/ExcerptWorker.h"
#include "engine/processors/workers/FilterTagWorker.h"
#include "engine/processors/workers/FindReplaceWorker.h"
#include "engine/processors/workers/FixLinksWorker.h"
#include "engine/processors/workers/HTMLEntitiesWorker.h"
#include "engine/processors/workers/NoOperationWorker.h"
#include "engine/processors/workers/RegexWorker.h"
#include "engine/processors/workers/SplitJoinWorker.h"
#include "engine/processors/workers/StripWorker.h"
#include "engine/processors/workers/SummarizeWorker.h"
#include "engine/processors/workers/TableWorker.h"
#include "engine/processors/workers/TestWorker.h"
#include "engine/processors/workers/TextBetweenWorker.h"
#include "engine/processors/workers/TextNearWorker.h"
#include "engine/processors/workers/UnifyLinefeedsWorker.h"
#include "engine/processors/workers/UnixCommandWorker.h"
#include "engine/processors/workers/WrapWorker.h"
#include "engine/processors/workers/XPathWorker.h"
#include "engine/processors/workers/XSLTWorker.h"

namespace {

using SubtypeRegistry::DefaultPanel;
using SubtypeRegistry::Needs;
using SubtypeRegistry::Offered;

// Makes the worker an entry holds. W needs a default constructor and must derive from
// ProcessorWorker, or the returned pointer does not convert to the registry's type.
template <class W>
ProcessorRegistry::Worker worker()
{
    // One const instance serves the whole subtype, so a worker must keep nothing about a single
    // box or run in its own members; such state belongs to the box handed to it.
    return std::make_shared<const W>();
}

// Entities are decoded by the rich-text engine, which needs the application's fonts.
bool decodesEntities(const BoxBaseObj& box)
{
    // The pointer form of the cast gives nullptr for a box of another class instead of throwing,
    // and the next line relies on that.
    const auto* processor = dynamic_cast<const BoxProcessorObject*>(&box);
    // A box that is not a processor counts as decoding, so the answer leans towards needing the
    // desktop. For a processor only the stored direction counts: 1 (HTMLEntitiesDecode) gives
    // true, 0 (HTMLEntitiesEncode) gives false.
    return !processor || processor->htmlEntitiesToFromSetting() == HTMLEntitiesDecode;
}

} // namespace

// The table is built on the first call, which also builds the settings groups it points to. Later
// calls return the same list.
const QList<ProcessorRegistry::Entry>& ProcessorRegistry::subtypes()
{
    // The order of the entries is the order of the subtype menu, so moving one moves its menu
    // item. A new subtype needs its key, its worker and, if it has fields of its own, a group in
    // ProcessorSettings. Entries marked Offered::Never stay here because a box from a document can
    // still carry their keys and must find its worker.
    static const QList<Entry> registry = {
        {&WCKProcessorTypeKeyFindReplace, worker<FindReplaceWorker>(), "WKLEditFindReplaceView",
         &ProcessorSettings::findReplace()},
        {&WCKProcessorTypeKeyStrip, worker<StripWorker>(), "WKLEditStripView",
         &ProcessorSettings::strip()},
        {&WCKProcessorTypeKeyWrap, worker<WrapWorker>(), "WKLEditWrapView",
         &ProcessorSettings::wrap()},
        {&WCKProcessorTypeKeyFixLinks, worker<FixLinksWorker>(), "WKLEditFixLinksView",
         &ProcessorSettings::fixLinks()},
        {&WCKProcessorTypeKeyUnifyLinefeeds, worker<UnifyLinefeedsWorker>(),
         "WKLEditUnifyLinefeedsView", &ProcessorSettings::unifyLinefeeds()},
        {&QUILProcessorTypeKeyHTMLEntities, worker<HTMLEntitiesWorker>(),
         "QUILEditHTMLEntitiesView", &ProcessorSettings::htmlEntities(), Offered::Always,
         Needs{.desktop = true, .when = decodesEntities}},
        {&WCKProcessorTypeKeyTextBetween, worker<TextBetweenWorker>(), "WKLEditTextBetweenView",
         &ProcessorSettings::textBetween()},
        {&WCKProcessorTypeKeyTextNear, worker<TextNearWorker>(), "WKLEditTextNearView",
         &ProcessorSettings::textNear()},
        {&WCKProcessorTypeKeyExcerpt, worker<ExcerptWorker>(), "WKLEditExcerptView",
         &ProcessorSettings::excerpt()},
        {&WCKProcessorTypeKeyRegex, worker<RegexWorker>(), "WKLEditRegexView",
         &ProcessorSettings::regex()},
        {&WCKProcessorTypeKeyTable, worker<TableWorker>(), "WKLEditTableView",
         &ProcessorSettings::table()},
        {&WCKProcessorTypeKeySplitJoin, worker<SplitJoinWorker>(), "WKLEditSplitJoinView",
         &ProcessorSettings::splitJoin()},
        {&WCKProcessorTypeKeyUNIXCmd, worker<UnixCommandWorker>(), "WKLEditUNIXCmdView",
         &ProcessorSettings::unixCmd()},
        {&WCKProcessorTypeKeySummarize, worker<SummarizeWorker>(), "WKLEditSummarizeView",
         &ProcessorSettings::summarize()},
        {&QUILProcessorTypeKeyXpath, worker<XPathWorker>(), "QUILEditXPathProcessorView",
         &ProcessorSettings::xpath()},
        // Its settings travel in the base settings dictionary: no rows of its own.
        {&QUILProcessorTypeKeyXSLT, worker<XSLTWorker>(), "QUILEditXSLTView"},
        {&QUILProcessorTypeKeyConditional, worker<ConditionalWorker>(),
         "QUILEditConditionalProcessorView", &ProcessorSettings::conditional()},
        {&QUILProcessorTypeKeyFilterTag, worker<FilterTagWorker>(), "QUILEditRemoveTagView",
         &ProcessorSettings::filterTag()},
        {&WCKProcessorTypeKeyConcatenate, worker<ConcatenateWorker>(), DefaultPanel,
         &ProcessorSettings::concatenate(), Offered::Never},
        {&WCKProcessorTypeKeyNOOP,
         worker<NoOperationWorker>(),
         DefaultPanel,
         nullptr,
         Offered::Never,
         {},
         false},
        {&WCKProcessorTypeKeyTEST,
         worker<TestWorker>(),
         DefaultPanel,
         nullptr,
         Offered::Never,
         {},
         false},
    };
    // Returned by reference: workerRunningAhead() passes on a bare worker pointer taken from an
    // entry, which stays valid only because this list is neither copied nor rebuilt.
    return registry;
}
