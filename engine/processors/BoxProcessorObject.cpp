/*
 * Keeps a processor box's settings and moves them between its fields, a settings dictionary and
 * the archive. One table of rows, gathered from the registered subtypes, drives all three: the
 * dictionary methods use the current subtype's rows, while encoding and decoding hand over the
 * whole table. In each direction the base class does its part first. The class must be registered
 * with the archive before boxes are written or read, which happens at static initialisation and
 * again, without effect, in the constructors. A count of subprocessor calls is shared by all
 * boxes.
 */
#include "engine/processors/BoxProcessorObject.h"

#include "engine/BoxTypeKeys.h"
#include "engine/SettingsTable.h"
#include "engine/processors/ProcessorRegistry.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

int g_appCountSubprocessorCalls = 0;

using ProcessorWorkerSupport::console;

// Calls initialize() during static initialisation, so the class is registered even if no box has
// been constructed before an archive is read.
const bool kRegistered = (BoxProcessorObject::initialize(), true);

} // namespace

// The work sits in the initialiser of a local static, so it runs once however many constructors
// call in, and concurrent first calls wait for it. The base class registers first, as this entry
// names it as superclass.
void BoxProcessorObject::initialize()
{
    static const bool done = [] {
        BoxBaseObj::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxProcessorObject");
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
        // Decoding starts from the Uninitialized constructor, which skips the defaults of a new
        // box and leaves the shared call count alone.
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
            return std::make_shared<BoxProcessorObject>(Uninitialized{});
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
        return true;
    }();
    Q_UNUSED(done);
    Q_UNUSED(kRegistered);
}

// Lists only the fields whose default differs from the header's initialisers; the others, such as
// m_textNearWithinBytes, stay at 0 or false. The runner list is engaged though empty, which tells
// a new box from a decoded one.
BoxProcessorObject::BoxProcessorObject()
    : m_findString(QStringLiteral("")), m_replaceString(QStringLiteral("")),
      m_startString(QStringLiteral("")), m_endString(QStringLiteral("")),
      m_textbtwnIgnoreCase(true), m_textbtwnIncludeStart(true), m_textbtwnIncludeEnd(true),
      m_textNearSearchString(QStringLiteral("")), m_textNearIgnoreCase(true),
      m_unixCMDStr(QStringLiteral("")), m_unixCMDUnifyLF(true), m_unixCMDForceASCII(true),
      m_stripCharString(QStringLiteral("")), m_regexString(QStringLiteral("")),
      m_regexExtended(true), m_regexIgnoreCase(true), m_regexUseNewlines(true),
      m_joinString(QStringLiteral("")), m_tableExtractAll(true),
      m_tableSpecific(QStringLiteral("")), m_tableSpecificRow(QStringLiteral("")),
      m_tableSpecificCol(QStringLiteral("")), m_wrapStart(QStringLiteral("")),
      m_wrapEnd(QStringLiteral("")), m_fixLinksAHREF(true), m_fixLinksIMGSRC(true),
      m_unifyLFSetting(QStringLiteral("")), m_excerptStart(1),
      m_splitJoinString(QStringLiteral("")), m_summarizeNumSentences(1),
      m_xpathCommandString(QStringLiteral("")), m_conditionalMatchString(QStringLiteral("")),
      m_conditionalIgnoreCase(true), m_conditionalReplaceText(QStringLiteral("")),
      m_removeTagChosenTagString(QStringLiteral("")), m_removeTagShouldRemoveTagOnly(true),
      m_asynchTaskMen(QList<std::shared_ptr<AsynchTaskMan>>())
{
    initialize();
    // Resets the count for all boxes, not just this one, so creating a box during a run loses what
    // was counted so far.
    g_appCountSubprocessorCalls = 0;
}

BoxProcessorObject::BoxProcessorObject(Uninitialized) : BoxBaseObj(Uninitialized{})
{
    initialize();
}

BoxProcessorObject::~BoxProcessorObject() = default;

std::shared_ptr<BoxProcessorObject> BoxProcessorObject::create()
{
    return std::make_shared<BoxProcessorObject>();
}

int BoxProcessorObject::appCountSubprocessorCalls()
{
    return g_appCountSubprocessorCalls;
}

void BoxProcessorObject::setAppCountSubprocessorCalls(int count)
{
    g_appCountSubprocessorCalls = count;
}

void BoxProcessorObject::setUNIXCmdStr(const QString& value)
{
    Console::logRaw(
        QStringLiteral("BoxProcessorObject:DEBUG:using compatible setUNIXCmdStr accessor"));
    setUnixCMDStr(value);
}

// The settings table: each subtype's group (ProcessorSettings.cpp), in archive order.
const QList<BoxProcessorObject::Field>& BoxProcessorObject::settingsTable()
{
    // Built on first use and then shared by all boxes. Both encodeAll and decodeAll work from this
    // table, so a change to the rows or their order also touches the archive.
    static const QList<Field> table = SettingsTable::inArchiveOrder<Field>(
        {}, SubtypeRegistry::settingsGroups(ProcessorRegistry::subtypes()));
    return table;
}

QStringList BoxProcessorObject::subtypesWithSettings()
{
    static const QStringList subtypes =
        SubtypeRegistry::keysWithSettings(ProcessorRegistry::subtypes());
    return subtypes;
}

std::optional<QVariantList> BoxProcessorObject::validTypesArray() const
{
    // Filled on the first request, even through a const box; a list that is already there is
    // returned as it is.
    if (validTypes().toList().isEmpty()) {
        // The list is built once and kept in the box, as the base class's field.
        const_cast<BoxProcessorObject*>(this)->setValidTypes(
            SubtypeRegistry::offered(ProcessorRegistry::subtypes(), [](auto) { return false; }));
    }
    return validTypes().toList();
}

// Returns no dictionary for a subtype without settings. NOOP is an expected case and gets a debug
// line, whereas another unlisted subtype gets a warning; the closing warning is logged for both.
std::optional<QVariantMap> BoxProcessorObject::settings() const
{
    const QString kind = subtype();
    if (!subtypesWithSettings().contains(kind)) {
        if (kind == WCKProcessorTypeKeyNOOP)
            console("settings", Console::Debug, QStringLiteral("Subtype NOOP"));
        else
            console("settings", Console::Warning,
                    cocoaFormat(QStringLiteral("Unknown/Unhandled Self Subtype:%@"), {kind}));
        console("settings", Console::Warning,
                QStringLiteral("did not configure the settings dictionary, returning nil"));
        return std::nullopt;
    }
    QVariantMap dict = baseSettings(true, true);
    // A missing key reads as a null string, so this loop makes sure all three keys are present in
    // the dictionary.
    for (auto key : {QStringLiteral("title"), QStringLiteral("type"), QStringLiteral("subtype")}) {
        if (dict.value(key).toString().isNull())
            dict.insert(key, QStringLiteral(""));
    }
    SettingsTable::writeSubtype(*this, settingsTable(), kind, dict);
    return dict;
}

void BoxProcessorObject::configureFromSettings(const QVariantMap& settings)
{
    configureBaseFromSettings(settings, true, true);
    // Read only after the base part has been applied, so that a subtype set there decides which
    // group of rows is filled from the same dictionary.
    const QString kind = subtype();
    if (!subtypesWithSettings().contains(kind)) {
        if (kind != WCKProcessorTypeKeyNOOP)
            console("configureFromSettings", Console::Warning,
                    cocoaFormat(QStringLiteral("Unknown/Unhandled Subtype:%@"), {kind}));
        return;
    }
    SettingsTable::applyGroup(*this, settingsTable(), kind,
                              SubtypeRegistry::settingsOf(ProcessorRegistry::subtypes(), kind),
                              settings);
}

void BoxProcessorObject::encodeWithCoder(Archiver& coder) const
{
    BoxBaseObj::encodeWithCoder(coder);
    const int version = ArchiveClassRegistry::version(QStringLiteral("BoxProcessorObject"));
    // The base class's part is already in the archive at this point; only this class's fields are
    // left out.
    if (version < 0) {
        console("encodeWithCoder", Console::Error, QStringLiteral("Version < 0"));
        return;
    }
    SettingsTable::encodeAll(coder, *this, settingsTable(), version);
}

bool BoxProcessorObject::decodeWithCoder(Unarchiver& coder, int version)
{
    if (!BoxBaseObj::decodeWithCoder(coder, version))
        return false;
    // The version parameter goes to the base class, while this class's rows are decoded by the
    // version the archive recorded under its own name, which may be older than ClassVersion.
    const int archived = coder.versionForClassName(QStringLiteral("BoxProcessorObject"));
    if (archived < 0) {
        console("initWithCoder", Console::Error, QStringLiteral("Version < 0"));
        // Without a recorded version the fields stay as the Uninitialized constructor left them,
        // and the box still counts as decoded unless the reader itself has failed.
        return !coder.failed();
    }
    return SettingsTable::decodeAll(coder, *this, settingsTable(), archived);
}

void BoxProcessorObject::AsynchTaskDidFinishLoading(AsynchTaskMan* runner)
{
    Q_UNUSED(runner);
}

// The failure is only logged: neither the box's state nor its runner list changes here.
void BoxProcessorObject::AsynchTaskDidFailWithError(AsynchTaskMan* runner, const QString& error)
{
    Q_UNUSED(runner);
    Console::logRaw(cocoaFormat(
        QStringLiteral("BoxProcessorObject:ERROR:AsynchTask:didFailWithError:%@"), {error}));
}

void BoxProcessorObject::count() const
{
    Console::log("BoxProcessorObject", "count", QStringLiteral("FOR DEBUGGING ONLY"));
}
