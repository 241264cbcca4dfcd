#include "engine/processors/ProcessorRegistry.h"

#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"

namespace {

using SubtypeRegistry::DefaultPanel;
using SubtypeRegistry::Needs;
using SubtypeRegistry::Offered;
using B = BoxProcessorObject;

// Entities are decoded by the rich-text engine, which needs the application's fonts.
bool decodesEntities(const BoxBaseObj& box)
{
    const auto* processor = dynamic_cast<const BoxProcessorObject*>(&box);
    return !processor || processor->htmlEntitiesToFromSetting() == HTMLEntitiesDecode;
}

} // namespace

const QList<ProcessorRegistry::Entry>& ProcessorRegistry::subtypes()
{
    const auto text = &B::doSubprocessUsingTPOnDataObjs;
    static const QList<Entry> registry = {
        {&WCKProcessorTypeKeyFindReplace, text, "WKLEditFindReplaceView"},
        {&WCKProcessorTypeKeyStrip, text, "WKLEditStripView"},
        {&WCKProcessorTypeKeyWrap, &B::doSubprocessWrapUsingDataObjs, "WKLEditWrapView"},
        {&WCKProcessorTypeKeyFixLinks, &B::doSubprocessFixLinksUsingDataObjs,
         "WKLEditFixLinksView"},
        {&WCKProcessorTypeKeyUnifyLinefeeds, text, "WKLEditUnifyLinefeedsView"},
        {&QUILProcessorTypeKeyHTMLEntities, text, "QUILEditHTMLEntitiesView", Offered::Always,
         Needs{.desktop = true, .when = decodesEntities}},
        {&WCKProcessorTypeKeyTextBetween, text, "WKLEditTextBetweenView"},
        {&WCKProcessorTypeKeyTextNear, text, "WKLEditTextNearView"},
        {&WCKProcessorTypeKeyExcerpt, &B::doSubprocessExcerptReportingFailure,
         "WKLEditExcerptView"},
        {&WCKProcessorTypeKeyRegex, text, "WKLEditRegexView"},
        {&WCKProcessorTypeKeyTable, &B::doSubprocessTableUsingDataObjs, "WKLEditTableView"},
        {&WCKProcessorTypeKeySplitJoin, &B::doSubprocessSplitJoinUsingDataObjs,
         "WKLEditSplitJoinView"},
        {&WCKProcessorTypeKeyUNIXCmd, &B::doSubprocessUnixCmdUsingDataObjs, "WKLEditUNIXCmdView"},
        {&WCKProcessorTypeKeySummarize, text, "WKLEditSummarizeView"},
        {&QUILProcessorTypeKeyXpath, text, "QUILEditXPathProcessorView"},
        {&QUILProcessorTypeKeyXSLT, &B::doSubprocessXSLT, "QUILEditXSLTView"},
        {&QUILProcessorTypeKeyConditional, &B::doSubprocessConditional,
         "QUILEditConditionalProcessorView"},
        {&QUILProcessorTypeKeyFilterTag, &B::doSubprocessRemoveTag, "QUILEditRemoveTagView"},
        {&WCKProcessorTypeKeyConcatenate, &B::doSubprocessConcatenate, DefaultPanel,
         Offered::Never},
        {&WCKProcessorTypeKeyTEST, &B::doSubprocessTest, DefaultPanel, Offered::Never, {}, false},
    };
    return registry;
}
