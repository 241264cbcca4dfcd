#include "engine/processors/BoxProcessorObject.h"

#include "engine/BoxTypeKeys.h"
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

const bool kRegistered = (BoxProcessorObject::initialize(), true);

} // namespace

void BoxProcessorObject::initialize()
{
    static const bool done = [] {
        BoxBaseObj::initialize();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxProcessorObject");
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("BoxBaseObj");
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
    Console::logLine(
        QStringLiteral("BoxProcessorObject:DEBUG:using compatible setUNIXCmdStr accessor"));
    setUnixCMDStr(value);
}

// The settings table, in archive order.
const QList<BoxProcessorObject::Field>& BoxProcessorObject::settingsTable()
{
    using B = BoxProcessorObject;
    using F = SettingsTable::Form;
    using A = SettingsTable::Apply;
    static const QList<Field> table = {
        {"findString", &B::m_findString, F::Text, A::Present, &WCKProcessorTypeKeyFindReplace, 0},
        {"replaceString", &B::m_replaceString, F::Text, A::Present, &WCKProcessorTypeKeyFindReplace,
         0},
        {"startString", &B::m_startString, F::Text, A::NonEmpty, &WCKProcessorTypeKeyTextBetween,
         0},
        {"endString", &B::m_endString, F::Text, A::NonEmpty, &WCKProcessorTypeKeyTextBetween, 0},
        {"textbtwnIgnoreCase", &B::m_textbtwnIgnoreCase, F::YesNo, A::ThreeWay,
         &WCKProcessorTypeKeyTextBetween, 0, nullptr,
         "BoxProcessorObject:configureFromSettings:ERROR:unknown setting for ignoreCase:%@"},
        {"textbtwnIncludeStart", &B::m_textbtwnIncludeStart, F::YesNo, A::ThreeWay,
         &WCKProcessorTypeKeyTextBetween, 0, nullptr,
         "BoxProcessorObject:configureFromSettings:ERROR:unknown setting for "
         "textbtwnIncludeStart:%@"},
        {"textbtwnIncludeEnd", &B::m_textbtwnIncludeEnd, F::YesNo, A::ThreeWay,
         &WCKProcessorTypeKeyTextBetween, 0, nullptr,
         "BoxProcessorObject:configureFromSettings:ERROR:unknown setting for "
         "textbtwnIncludeEnd:%@"},
        {"textNearSearchString", &B::m_textNearSearchString, F::Text, A::NonEmpty,
         &WCKProcessorTypeKeyTextNear, 0},
        {"textNearWithinBytes", &B::m_textNearWithinBytes, F::Number, A::Present,
         &WCKProcessorTypeKeyTextNear, 0},
        {"textNearPositionMethod", &B::m_textNearPositionMethod, F::Number, A::Present,
         &WCKProcessorTypeKeyTextNear, 0},
        {"textNearIgnoreCase", &B::m_textNearIgnoreCase, F::YesNo, A::NonEmpty,
         &WCKProcessorTypeKeyTextNear, 0},
        {"unixCMDStr", &B::m_unixCMDStr, F::Text, A::NonEmpty, &WCKProcessorTypeKeyUNIXCmd, 0},
        {"unixCMDArgs", &B::m_unixCMDArgs, F::List, A::HasElements, &WCKProcessorTypeKeyUNIXCmd, 0},
        {"stripCharString", &B::m_stripCharString, F::Text, A::NonEmpty, &WCKProcessorTypeKeyStrip,
         0},
        {"stripChar", &B::m_stripChar, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyStrip, 0},
        {"stripTags", &B::m_stripTags, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyStrip, 0},
        {"stripReturns", &B::m_stripReturns, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyStrip, 0},
        {"stripTabs", &B::m_stripTabs, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyStrip, 0},
        {"stripBlankLines", &B::m_stripBlankLines, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyStrip,
         0},
        {"regexString", &B::m_regexString, F::Text, A::NonEmpty, &WCKProcessorTypeKeyRegex, 0},
        {"regexExtended", &B::m_regexExtended, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyRegex, 0},
        {"regexIgnoreCase", &B::m_regexIgnoreCase, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyRegex,
         0},
        {"regexUseNewlines", &B::m_regexUseNewlines, F::YesNo, A::NonEmpty,
         &WCKProcessorTypeKeyRegex, 0},
        {"joinString", &B::m_joinString, F::Text, A::NonEmpty, &WCKProcessorTypeKeyConcatenate, 0},
        {"tableExtractAll", &B::m_tableExtractAll, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyTable,
         0},
        {"tableSpecific", &B::m_tableSpecific, F::Text, A::NonEmpty, &WCKProcessorTypeKeyTable, 0},
        {"tableMakeHTMLIntoArray", &B::m_tableMakeHTMLIntoArray, F::YesNo, A::NonEmpty,
         &WCKProcessorTypeKeyTable, 0},
        {"tableExtractRowCol", &B::m_tableExtractRowCol, F::YesNo, A::NonEmpty,
         &WCKProcessorTypeKeyTable, 0},
        {"tableSpecificRow", &B::m_tableSpecificRow, F::Text, A::Present, &WCKProcessorTypeKeyTable,
         0},
        {"tableSpecificCol", &B::m_tableSpecificCol, F::Text, A::Present, &WCKProcessorTypeKeyTable,
         0},
        {"wrapStart", &B::m_wrapStart, F::Text, A::Present, &WCKProcessorTypeKeyWrap, 1},
        {"wrapEnd", &B::m_wrapEnd, F::Text, A::Present, &WCKProcessorTypeKeyWrap, 1},
        {"stripTrim", &B::m_stripTrim, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyStrip, 1},
        {"fixLinksMethod", &B::m_fixLinksMethod, F::Number, A::Present,
         &WCKProcessorTypeKeyFixLinks, 2},
        {"fixLinksAHREF", &B::m_fixLinksAHREF, F::YesNo, A::Present, &WCKProcessorTypeKeyFixLinks,
         2},
        {"fixLinksIMGSRC", &B::m_fixLinksIMGSRC, F::YesNo, A::Present, &WCKProcessorTypeKeyFixLinks,
         2},
        {"unixCMDUnifyLF", &B::m_unixCMDUnifyLF, F::YesNo, A::NonEmpty, &WCKProcessorTypeKeyUNIXCmd,
         3},
        {"unifyLFSetting", &B::m_unifyLFSetting, F::Text, A::Present,
         &WCKProcessorTypeKeyUnifyLinefeeds, 4},
        {"excerptStart", &B::m_excerptStart, F::Number, A::Present, &WCKProcessorTypeKeyExcerpt, 5},
        {"excerptEnd", &B::m_excerptEnd, F::Number, A::Present, &WCKProcessorTypeKeyExcerpt, 5},
        {"splitJoinString", &B::m_splitJoinString, F::Text, A::Present,
         &WCKProcessorTypeKeySplitJoin, 6},
        {"summarizeNumSentences", &B::m_summarizeNumSentences, F::Number, A::Always,
         &WCKProcessorTypeKeySummarize, 7},
        {"textNearAllowOverlap", &B::m_textNearAllowOverlap, F::YesNo, A::NonEmpty,
         &WCKProcessorTypeKeyTextNear, 8},
        {"excerptType", &B::m_excerptType, F::Number, A::Present, &WCKProcessorTypeKeyExcerpt, 9},
        {"unixCMDForceASCII", &B::m_unixCMDForceASCII, F::YesNo, A::NonEmpty,
         &WCKProcessorTypeKeyUNIXCmd, 10},
        {"htmlEntitiesToFromSetting", &B::m_htmlEntitiesToFromSetting, F::Number, A::Always,
         &QUILProcessorTypeKeyHTMLEntities, 11},
        {"splitJoinSetting", &B::m_splitJoinSetting, F::Number, A::Present,
         &WCKProcessorTypeKeySplitJoin, 12},
        {"xpathCommandString", &B::m_xpathCommandString, F::Text, A::Present,
         &QUILProcessorTypeKeyXpath, 13},
        {"xpathCommandStringMethod", &B::m_xpathCommandStringMethod, F::Number, A::Present,
         &QUILProcessorTypeKeyXpath, 13},
        {"excerptRowsCols", &B::m_excerptRowsCols, F::Number, A::Present,
         &WCKProcessorTypeKeyExcerpt, 14},
        {"xpathTidyXML", &B::m_xpathTidyXML, F::BoolNumber, A::Present, &QUILProcessorTypeKeyXpath,
         15},
        {"xpathTidyHTML", &B::m_xpathTidyHTML, F::BoolNumber, A::Present,
         &QUILProcessorTypeKeyXpath, 15},
        {"conditionalMatchType", &B::m_conditionalMatchType, F::Number, A::Always,
         &QUILProcessorTypeKeyConditional, 16},
        {"conditionalMatchString", &B::m_conditionalMatchString, F::Text, A::Present,
         &QUILProcessorTypeKeyConditional, 16},
        {"conditionalIgnoreCase", &B::m_conditionalIgnoreCase, F::BoolNumber, A::Always,
         &QUILProcessorTypeKeyConditional, 16},
        {"conditionalThenActionType", &B::m_conditionalThenActionType, F::Number, A::Always,
         &QUILProcessorTypeKeyConditional, 16},
        {"conditionalShouldPassEmpty", &B::m_conditionalShouldPassEmpty, F::BoolNumber, A::Always,
         &QUILProcessorTypeKeyConditional, 16},
        {"conditionalReplaceText", &B::m_conditionalReplaceText, F::Text, A::Present,
         &QUILProcessorTypeKeyConditional, 16},
        {"findReplaceShouldUseRegex", &B::m_findReplaceShouldUseRegex, F::BoolNumber, A::Present,
         &WCKProcessorTypeKeyFindReplace, 17},
        {"conditionalThenActionScope", &B::m_conditionalThenActionScope, F::Number, A::Always,
         &QUILProcessorTypeKeyConditional, 18},
        {"removeTagChosenTagString", &B::m_removeTagChosenTagString, F::Text, A::Present,
         &QUILProcessorTypeKeyFilterTag, 19},
        {"removeTagShouldRemoveTagOnly", &B::m_removeTagShouldRemoveTagOnly, F::BoolNumber,
         A::Always, &QUILProcessorTypeKeyFilterTag, 19},
        {"filterTagFilterType", &B::m_filterTagFilterType, F::Number, A::Always,
         &QUILProcessorTypeKeyFilterTag, 20},
    };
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
    if (validTypes().toList().isEmpty()) {
        // The list is built once and kept in the box, as the base class's field.
        const_cast<BoxProcessorObject*>(this)->setValidTypes(
            SubtypeRegistry::offered(ProcessorRegistry::subtypes(), [](auto) { return false; }));
    }
    return validTypes().toList();
}

std::optional<QVariantMap> BoxProcessorObject::settings() const
{
    const QString kind = subtype();
    if (!subtypesWithSettings().contains(kind)) {
        if (kind == WCKProcessorTypeKeyNOOP)
            console("settings", "DEBUG", QStringLiteral("Subtype NOOP"));
        else
            console("settings", "WARNING",
                    cocoaFormat(QStringLiteral("Unknown/Unhandled Self Subtype:%@"), {kind}));
        console("settings", "WARNING",
                QStringLiteral("did not configure the settings dictionary, returning nil"));
        return std::nullopt;
    }
    QVariantMap dict = baseSettings(true, true);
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
    const QString kind = subtype();
    if (!subtypesWithSettings().contains(kind)) {
        if (kind != WCKProcessorTypeKeyNOOP)
            console("configureFromSettings", "WARNING",
                    cocoaFormat(QStringLiteral("Unknown/Unhandled Subtype:%@"), {kind}));
        return;
    }
    if (kind == WCKProcessorTypeKeyConcatenate)
        console("configureFromSettings", "DEBUG",
                cocoaFormat(QStringLiteral("CONCATENATE:joinString:%@"),
                            {settings.value(QStringLiteral("joinString"))}));
    SettingsTable::applySubtype(*this, settingsTable(), kind, settings);
    if (kind == WCKProcessorTypeKeyStrip
        && settings.value(QStringLiteral("stripBlankLines")).toString().isEmpty())
        console("configureFromSettings", "DEBUG",
                QStringLiteral("stripBlankLines was NIL or Zero-Length!"));
    if (kind == WCKProcessorTypeKeyExcerpt && !settings.contains(QStringLiteral("excerptRowsCols")))
        console("configureFromSettings", "DEBUG", QStringLiteral("excerptRowsCols was NIL"));
}

void BoxProcessorObject::encodeWithCoder(Archiver& coder) const
{
    BoxBaseObj::encodeWithCoder(coder);
    const int version = ArchiveClassRegistry::version(QStringLiteral("BoxProcessorObject"));
    if (version < 0) {
        console("encodeWithCoder", "ERROR", QStringLiteral("Version < 0"));
        return;
    }
    SettingsTable::encodeAll(coder, *this, settingsTable(), version);
}

bool BoxProcessorObject::decodeWithCoder(Unarchiver& coder, int version)
{
    if (!BoxBaseObj::decodeWithCoder(coder, version))
        return false;
    const int archived = coder.versionForClassName(QStringLiteral("BoxProcessorObject"));
    if (archived < 0) {
        console("initWithCoder", "ERROR", QStringLiteral("Version < 0"));
        return !coder.failed();
    }
    return SettingsTable::decodeAll(coder, *this, settingsTable(), archived);
}

void BoxProcessorObject::AsynchTaskDidFinishLoading(AsynchTaskMan* runner)
{
    Q_UNUSED(runner);
}

void BoxProcessorObject::AsynchTaskDidFailWithError(AsynchTaskMan* runner, const QString& error)
{
    Q_UNUSED(runner);
    Console::logLine(cocoaFormat(
        QStringLiteral("BoxProcessorObject:ERROR:AsynchTask:didFailWithError:%@"), {error}));
}

void BoxProcessorObject::count() const
{
    Console::logLine(QStringLiteral("BoxProcessorObject:count:FOR DEBUGGING ONLY"));
}
