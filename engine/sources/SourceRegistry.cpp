/*
 * Holds the one table that ties each built-in source subtype to its key, its worker, its editing
 * panel and its settings rows. The list is built on the first call and shared by all later ones,
 * and building it also builds the settings group that each line names. The workers are const and
 * take the box as an argument of their start method, so one worker per line can serve many boxes.
 */
#include "engine/sources/SourceRegistry.h"

#include "engine/sources/SourceSettings.h"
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

// Makes the worker of one table line. The pointer is to a const worker, so code that gets it from
// the table can call const methods only and has to keep the progress of a run elsewhere, such as
// in the box.
template <class W>
SourceRegistry::Worker worker()
{
    return std::make_shared<const W>();
}

} // namespace

// Returns a reference to the same list on every call, so addresses of its entries stay valid while
// the program runs.
const QList<SourceRegistry::Entry>& SourceRegistry::subtypes()
{
    // The order of the lines is the order of the menu, so moving a line moves its menu item. A
    // line that names no Offered or Needs value takes the defaults of the entry type. Postgres
    // names PluginPanel where the others name a view, and Expert URL keeps its line with
    // Offered::Never because files and dictionaries can still name it. A new subtype needs a key,
    // a worker class and a settings group before its line can be added.
    static const QList<Entry> registry = {
        // The ASCII-art source draws its image and measures its font.
        {&WCKObjTypeKeyASCIIArt, worker<ASCIIArtSourceWorker>(), "WKLEditASCIIArtView",
         &SourceSettings::asciiArt(), Offered::WhenCurrent, Needs{.desktop = true}},
        {&WCKSourceObjTypeKeyURLList, worker<URLListSourceWorker>(), "WKLEditSourceURLListView",
         &SourceSettings::urlList()},
        {&WCKSourceObjTypeKeyURLListFile, worker<URLListFileSourceWorker>(),
         "QUILEditSourceURLListFileView", &SourceSettings::urlListFile()},
        {&WCKSourceObjTypeKeyCURL, worker<CURLSourceWorker>(), "WKLEditSourceCURLView",
         &SourceSettings::curl()},
        {&WCKSourceObjTypeKeyDirectory, worker<DirectorySourceWorker>(),
         "WKLEditSourceDirectoryView", &SourceSettings::directory()},
        {&WCKSourceObjTypeKeyMySQL, worker<MySQLSourceWorker>(), "WKLEditSourceMySQLView",
         &SourceSettings::mysql(), Offered::WithMySQLClient},
        {&QUILSourceObjTypeKeyPostgres, worker<PostgresSourceWorker>(), PluginPanel,
         &SourceSettings::postgres(), Offered::WithPostgresPlugin, Needs{.module = true}},
        {&WCKSourceObjTypeKeyUNIXCommand, worker<UnixCommandSourceWorker>(),
         "WKLEditSourceUNIXCommandView", &SourceSettings::unixCommand()},
        {&WCKSourceObjTypeKeyURLGenerator, worker<URLGeneratorSourceWorker>(),
         "WKLEditSourceURLGeneratorView", &SourceSettings::urlGenerator()},
        {&WCKSourceObjTypeKeyGoogleSearch, worker<GoogleSearchSourceWorker>(),
         "WKLEditGoogleSearchView", &SourceSettings::googleSearch()},
        {&WCKSourceObjTypeKeyLinksOnPage, worker<LinksOnPageSourceWorker>(),
         "WKLEditSourceLinksOnPageView", &SourceSettings::linksOnPage()},
        {&QUILSourceObjTypeKeyStaticText, worker<StaticTextSourceWorker>(),
         "QUILEditSourceStaticTextView", &SourceSettings::staticText()},
        {&QUILSourceObjTypeKeyAppleScript, worker<AppleScriptSourceWorker>(),
         "QUILEditSourceAppleScriptView", &SourceSettings::appleScript()},
        {&QUILSourceObjTypeKeySOAP, worker<SOAPSourceWorker>(), "QUILEditSourceSOAPView",
         &SourceSettings::soap()},
        {&QUILSourceObjTypeKeyLoadIfChanged, worker<LoadIfChangedSourceWorker>(),
         "QUILEditSourceLoadIfChangedView", &SourceSettings::loadIfChanged()},
        {&QUILSourceObjTypeKeyYubNub, worker<YubNubSourceWorker>(), "QUILEditSourceYubNubView",
         &SourceSettings::yubNub()},
        {&WCKSourceObjTypeKeyExpertURL, worker<ExpertURLSourceWorker>(),
         "WKLEditSourceExpertURLView", &SourceSettings::expertURL(), Offered::Never},
    };
    return registry;
}
