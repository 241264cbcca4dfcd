#include "engine/sources/SourceRegistry.h"

#include "engine/sources/SourceTypeKeys.h"
#include "engine/sources/workers/ASCIIArtSourceWorker.h"
#include "engine/sources/workers/AppleScriptSourceWorker.h"
#include "engine/sources/workers/CURLSourceWorker.h"
#include "engine/sources/workers/DirectorySourceWorker.h"
#include "engine/sources/workers/ExpertURLSourceWorker.h"
#include "engine/sources/workers/GoogleSearchSourceWorker.h"
#include "engine/sources/workers/LinksOnPageSourceWorker.h"
#include "engine/sources/workers/LoadIfChangedSourceWorker.h"
#include "engine/sources/workers/MySQLSourceWorker.h"
#include "engine/sources/workers/PostgresSourceWorker.h"
#include "engine/sources/workers/SOAPSourceWorker.h"
#include "engine/sources/workers/StaticTextSourceWorker.h"
#include "engine/sources/workers/URLGeneratorSourceWorker.h"
#include "engine/sources/workers/URLListFileSourceWorker.h"
#include "engine/sources/workers/URLListSourceWorker.h"
#include "engine/sources/workers/UnixCommandSourceWorker.h"
#include "engine/sources/workers/YubNubSourceWorker.h"

namespace {

using SubtypeRegistry::Needs;
using SubtypeRegistry::Offered;
using SubtypeRegistry::PluginPanel;

template <class W>
SourceRegistry::Worker worker()
{
    return std::make_shared<const W>();
}

} // namespace

const QList<SourceRegistry::Entry>& SourceRegistry::subtypes()
{
    static const QList<Entry> registry = {
        // The ASCII-art source draws its image and measures its font.
        {&WCKObjTypeKeyASCIIArt, worker<ASCIIArtSourceWorker>(), "WKLEditASCIIArtView",
         Offered::WhenCurrent, Needs{.desktop = true}},
        {&WCKSourceObjTypeKeyURLList, worker<URLListSourceWorker>(), "WKLEditSourceURLListView"},
        {&WCKSourceObjTypeKeyURLListFile, worker<URLListFileSourceWorker>(),
         "QUILEditSourceURLListFileView"},
        {&WCKSourceObjTypeKeyCURL, worker<CURLSourceWorker>(), "WKLEditSourceCURLView"},
        {&WCKSourceObjTypeKeyDirectory, worker<DirectorySourceWorker>(),
         "WKLEditSourceDirectoryView"},
        {&WCKSourceObjTypeKeyMySQL, worker<MySQLSourceWorker>(), "WKLEditSourceMySQLView",
         Offered::WithMySQLClient},
        {&QUILSourceObjTypeKeyPostgres, worker<PostgresSourceWorker>(), PluginPanel,
         Offered::WithPostgresPlugin, Needs{.module = true}},
        {&WCKSourceObjTypeKeyUNIXCommand, worker<UnixCommandSourceWorker>(),
         "WKLEditSourceUNIXCommandView"},
        {&WCKSourceObjTypeKeyURLGenerator, worker<URLGeneratorSourceWorker>(),
         "WKLEditSourceURLGeneratorView"},
        {&WCKSourceObjTypeKeyGoogleSearch, worker<GoogleSearchSourceWorker>(),
         "WKLEditGoogleSearchView"},
        {&WCKSourceObjTypeKeyLinksOnPage, worker<LinksOnPageSourceWorker>(),
         "WKLEditSourceLinksOnPageView"},
        {&QUILSourceObjTypeKeyStaticText, worker<StaticTextSourceWorker>(),
         "QUILEditSourceStaticTextView"},
        {&QUILSourceObjTypeKeyAppleScript, worker<AppleScriptSourceWorker>(),
         "QUILEditSourceAppleScriptView"},
        {&QUILSourceObjTypeKeySOAP, worker<SOAPSourceWorker>(), "QUILEditSourceSOAPView"},
        {&QUILSourceObjTypeKeyLoadIfChanged, worker<LoadIfChangedSourceWorker>(),
         "QUILEditSourceLoadIfChangedView"},
        {&QUILSourceObjTypeKeyYubNub, worker<YubNubSourceWorker>(), "QUILEditSourceYubNubView"},
        {&WCKSourceObjTypeKeyExpertURL, worker<ExpertURLSourceWorker>(),
         "WKLEditSourceExpertURLView", Offered::Never},
    };
    return registry;
}
