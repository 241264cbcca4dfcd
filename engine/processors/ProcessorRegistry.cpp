#include "engine/processors/ProcessorRegistry.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/processors/workers/ConcatenateWorker.h"
#include "engine/processors/workers/ConditionalWorker.h"
#include "engine/processors/workers/ExcerptWorker.h"
#include "engine/processors/workers/FilterTagWorker.h"
#include "engine/processors/workers/FindReplaceWorker.h"
#include "engine/processors/workers/FixLinksWorker.h"
#include "engine/processors/workers/HTMLEntitiesWorker.h"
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

template <class W>
ProcessorRegistry::Worker worker()
{
    return std::make_shared<const W>();
}

// Entities are decoded by the rich-text engine, which needs the application's fonts.
bool decodesEntities(const BoxBaseObj& box)
{
    const auto* processor = dynamic_cast<const BoxProcessorObject*>(&box);
    return !processor || processor->htmlEntitiesToFromSetting() == HTMLEntitiesDecode;
}

} // namespace

const QList<ProcessorRegistry::Entry>& ProcessorRegistry::subtypes()
{
    static const QList<Entry> registry = {
        {&WCKProcessorTypeKeyFindReplace, worker<FindReplaceWorker>(), "WKLEditFindReplaceView"},
        {&WCKProcessorTypeKeyStrip, worker<StripWorker>(), "WKLEditStripView"},
        {&WCKProcessorTypeKeyWrap, worker<WrapWorker>(), "WKLEditWrapView"},
        {&WCKProcessorTypeKeyFixLinks, worker<FixLinksWorker>(), "WKLEditFixLinksView"},
        {&WCKProcessorTypeKeyUnifyLinefeeds, worker<UnifyLinefeedsWorker>(),
         "WKLEditUnifyLinefeedsView"},
        {&QUILProcessorTypeKeyHTMLEntities, worker<HTMLEntitiesWorker>(),
         "QUILEditHTMLEntitiesView", Offered::Always,
         Needs{.desktop = true, .when = decodesEntities}},
        {&WCKProcessorTypeKeyTextBetween, worker<TextBetweenWorker>(), "WKLEditTextBetweenView"},
        {&WCKProcessorTypeKeyTextNear, worker<TextNearWorker>(), "WKLEditTextNearView"},
        {&WCKProcessorTypeKeyExcerpt, worker<ExcerptWorker>(), "WKLEditExcerptView"},
        {&WCKProcessorTypeKeyRegex, worker<RegexWorker>(), "WKLEditRegexView"},
        {&WCKProcessorTypeKeyTable, worker<TableWorker>(), "WKLEditTableView"},
        {&WCKProcessorTypeKeySplitJoin, worker<SplitJoinWorker>(), "WKLEditSplitJoinView"},
        {&WCKProcessorTypeKeyUNIXCmd, worker<UnixCommandWorker>(), "WKLEditUNIXCmdView"},
        {&WCKProcessorTypeKeySummarize, worker<SummarizeWorker>(), "WKLEditSummarizeView"},
        {&QUILProcessorTypeKeyXpath, worker<XPathWorker>(), "QUILEditXPathProcessorView"},
        {&QUILProcessorTypeKeyXSLT, worker<XSLTWorker>(), "QUILEditXSLTView"},
        {&QUILProcessorTypeKeyConditional, worker<ConditionalWorker>(),
         "QUILEditConditionalProcessorView"},
        {&QUILProcessorTypeKeyFilterTag, worker<FilterTagWorker>(), "QUILEditRemoveTagView"},
        {&WCKProcessorTypeKeyConcatenate, worker<ConcatenateWorker>(), DefaultPanel,
         Offered::Never},
        {&WCKProcessorTypeKeyTEST, worker<TestWorker>(), DefaultPanel, Offered::Never, {}, false},
    };
    return registry;
}
