#include "engine/sources/SourceRegistry.h"

#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"

namespace {

using SubtypeRegistry::Needs;
using SubtypeRegistry::Offered;
using SubtypeRegistry::PluginPanel;
using B = BoxSourceObject;

SourceRegistry::Worker urls(std::optional<QVariantList> (B::*worker)())
{
    return {worker, nullptr};
}

SourceRegistry::Worker runs(void (B::*worker)())
{
    return {nullptr, worker};
}

} // namespace

const QList<SourceRegistry::Entry>& SourceRegistry::subtypes()
{
    static const QList<Entry> registry = {
        // The ASCII-art source draws its image and measures its font.
        {&WCKObjTypeKeyASCIIArt, runs(&B::doSubprocessEasterEgg), "WKLEditASCIIArtView",
         Offered::WhenCurrent, Needs{.desktop = true}},
        {&WCKSourceObjTypeKeyURLList, urls(&B::doSubprocessURLList), "WKLEditSourceURLListView"},
        {&WCKSourceObjTypeKeyURLListFile, urls(&B::doSubprocessURLListFileSource),
         "QUILEditSourceURLListFileView"},
        {&WCKSourceObjTypeKeyCURL, runs(&B::doSubprocessCURL), "WKLEditSourceCURLView"},
        {&WCKSourceObjTypeKeyDirectory, urls(&B::doSubprocessDirectorySource),
         "WKLEditSourceDirectoryView"},
        {&WCKSourceObjTypeKeyMySQL, runs(&B::doSubprocessMySQLQuery), "WKLEditSourceMySQLView",
         Offered::WithMySQLClient},
        {&QUILSourceObjTypeKeyPostgres, runs(&B::doSubprocessPostgresSource), PluginPanel,
         Offered::WithPostgresPlugin, Needs{.module = true}},
        {&WCKSourceObjTypeKeyUNIXCommand, runs(&B::doSubprocessUNIXCmd),
         "WKLEditSourceUNIXCommandView"},
        {&WCKSourceObjTypeKeyURLGenerator, urls(&B::doSubprocessURLGeneratorSource),
         "WKLEditSourceURLGeneratorView"},
        {&WCKSourceObjTypeKeyGoogleSearch, runs(&B::doSubprocessGoogleSearch),
         "WKLEditGoogleSearchView"},
        {&WCKSourceObjTypeKeyLinksOnPage, urls(&B::doSubprocessLinksOnPage),
         "WKLEditSourceLinksOnPageView"},
        {&QUILSourceObjTypeKeyStaticText, runs(&B::doSubprocessStaticText),
         "QUILEditSourceStaticTextView"},
        {&QUILSourceObjTypeKeyAppleScript, runs(&B::doSubprocessAppleScript),
         "QUILEditSourceAppleScriptView"},
        {&QUILSourceObjTypeKeySOAP, runs(&B::doSubprocessSOAPSource), "QUILEditSourceSOAPView"},
        {&QUILSourceObjTypeKeyLoadIfChanged, runs(&B::doSubprocessLoadIfChanged),
         "QUILEditSourceLoadIfChangedView"},
        {&QUILSourceObjTypeKeyYubNub, runs(&B::doSubprocessYubNub), "QUILEditSourceYubNubView"},
        {&WCKSourceObjTypeKeyExpertURL, runs(&B::doSubprocessExpertURL),
         "WKLEditSourceExpertURLView", Offered::Never},
    };
    return registry;
}
