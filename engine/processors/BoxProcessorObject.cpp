#include "engine/processors/BoxProcessorObject.h"

#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

int g_appCountSubprocessorCalls = 0;

using Box = BoxProcessorObject;

// One field as the settings dictionary and the archive see it, reached through its public
// accessors so the tables below need no friendship.
struct Field
{
    enum Kind { Text, Flag, Integer, List };
    QString key;
    Kind kind = Text;
    QString (Box::*getText)() const = nullptr;
    void (Box::*setText)(const QString&) = nullptr;
    bool (Box::*getFlag)() const = nullptr;
    void (Box::*setFlag)(bool) = nullptr;
    qint32 (Box::*getInt)() const = nullptr;
    void (Box::*setInt)(qint32) = nullptr;
    QStringList (Box::*getList)() const = nullptr;
    void (Box::*setList)(const QStringList&) = nullptr;
};

Field field(const char* key, QString (Box::*get)() const, void (Box::*set)(const QString&))
{
    Field f;
    f.key = QString::fromLatin1(key);
    f.kind = Field::Text;
    f.getText = get;
    f.setText = set;
    return f;
}

Field field(const char* key, bool (Box::*get)() const, void (Box::*set)(bool))
{
    Field f;
    f.key = QString::fromLatin1(key);
    f.kind = Field::Flag;
    f.getFlag = get;
    f.setFlag = set;
    return f;
}

Field field(const char* key, qint32 (Box::*get)() const, void (Box::*set)(qint32))
{
    Field f;
    f.key = QString::fromLatin1(key);
    f.kind = Field::Integer;
    f.getInt = get;
    f.setInt = set;
    return f;
}

Field field(const char* key, QStringList (Box::*get)() const,
            void (Box::*set)(const QStringList&))
{
    Field f;
    f.key = QString::fromLatin1(key);
    f.kind = Field::List;
    f.getList = get;
    f.setList = set;
    return f;
}

#define QUILL_FIELD(name, Setter) field(#name, &Box::name, &Box::Setter)

// How a value travels in the settings dictionary, and when configureFromSettings applies it.
enum class Form { String, YesNo, BoolNumber, IntNumber, List };
enum class Rule { Always, Present, NonEmpty, HasElements, ThreeWay };

struct SettingEntry
{
    Field field;
    Form form;
    Rule rule;
    // The three-way rule's console text for a value other than "YES" or "NO".
    QString threeWayComplaint = {};
};

struct SubtypeGroup
{
    QString subtype;
    QList<SettingEntry> entries;
};

// In the order in which settings and configureFromSettings test the subtype.
const QList<SubtypeGroup>& settingsGroups()
{
    static const QList<SubtypeGroup> groups = {
        {WCKProcessorTypeKeyFindReplace,
         {{QUILL_FIELD(findString, setFindString), Form::String, Rule::Present},
          {QUILL_FIELD(replaceString, setReplaceString), Form::String, Rule::Present},
          {QUILL_FIELD(findReplaceShouldUseRegex, setFindReplaceShouldUseRegex),
           Form::BoolNumber, Rule::Present}}},
        {WCKProcessorTypeKeySummarize,
         {{QUILL_FIELD(summarizeNumSentences, setSummarizeNumSentences), Form::IntNumber,
           Rule::Always}}},
        {QUILProcessorTypeKeyHTMLEntities,
         {{QUILL_FIELD(htmlEntitiesToFromSetting, setHtmlEntitiesToFromSetting),
           Form::IntNumber, Rule::Always}}},
        {WCKProcessorTypeKeyTextBetween,
         {{QUILL_FIELD(startString, setStartString), Form::String, Rule::NonEmpty},
          {QUILL_FIELD(endString, setEndString), Form::String, Rule::NonEmpty},
          {QUILL_FIELD(textbtwnIgnoreCase, setTextbtwnIgnoreCase), Form::YesNo,
           Rule::ThreeWay, QStringLiteral("unknown setting for ignoreCase:%@")},
          {QUILL_FIELD(textbtwnIncludeStart, setTextbtwnIncludeStart), Form::YesNo,
           Rule::ThreeWay, QStringLiteral("unknown setting for textbtwnIncludeStart:%@")},
          {QUILL_FIELD(textbtwnIncludeEnd, setTextbtwnIncludeEnd), Form::YesNo,
           Rule::ThreeWay, QStringLiteral("unknown setting for textbtwnIncludeEnd:%@")}}},
        {WCKProcessorTypeKeyTextNear,
         {{QUILL_FIELD(textNearSearchString, setTextNearSearchString), Form::String,
           Rule::NonEmpty},
          {QUILL_FIELD(textNearWithinBytes, setTextNearWithinBytes), Form::IntNumber,
           Rule::Present},
          {QUILL_FIELD(textNearPositionMethod, setTextNearPositionMethod), Form::IntNumber,
           Rule::Present},
          {QUILL_FIELD(textNearIgnoreCase, setTextNearIgnoreCase), Form::YesNo,
           Rule::NonEmpty},
          {QUILL_FIELD(textNearAllowOverlap, setTextNearAllowOverlap), Form::YesNo,
           Rule::NonEmpty}}},
        {WCKProcessorTypeKeyUNIXCmd,
         {{QUILL_FIELD(unixCMDStr, setUnixCMDStr), Form::String, Rule::NonEmpty},
          {QUILL_FIELD(unixCMDArgs, setUnixCMDArgs), Form::List, Rule::HasElements},
          {QUILL_FIELD(unixCMDUnifyLF, setUnixCMDUnifyLF), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(unixCMDForceASCII, setUnixCMDForceASCII), Form::YesNo,
           Rule::NonEmpty}}},
        {WCKProcessorTypeKeyStrip,
         {{QUILL_FIELD(stripCharString, setStripCharString), Form::String, Rule::NonEmpty},
          {QUILL_FIELD(stripChar, setStripChar), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(stripTags, setStripTags), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(stripReturns, setStripReturns), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(stripTabs, setStripTabs), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(stripBlankLines, setStripBlankLines), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(stripTrim, setStripTrim), Form::YesNo, Rule::NonEmpty}}},
        {WCKProcessorTypeKeyRegex,
         {{QUILL_FIELD(regexString, setRegexString), Form::String, Rule::NonEmpty},
          {QUILL_FIELD(regexExtended, setRegexExtended), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(regexIgnoreCase, setRegexIgnoreCase), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(regexUseNewlines, setRegexUseNewlines), Form::YesNo,
           Rule::NonEmpty}}},
        {WCKProcessorTypeKeyConcatenate,
         {{QUILL_FIELD(joinString, setJoinString), Form::String, Rule::NonEmpty}}},
        {WCKProcessorTypeKeyTable,
         {{QUILL_FIELD(tableExtractAll, setTableExtractAll), Form::YesNo, Rule::NonEmpty},
          {QUILL_FIELD(tableSpecific, setTableSpecific), Form::String, Rule::NonEmpty},
          {QUILL_FIELD(tableMakeHTMLIntoArray, setTableMakeHTMLIntoArray), Form::YesNo,
           Rule::NonEmpty},
          {QUILL_FIELD(tableExtractRowCol, setTableExtractRowCol), Form::YesNo,
           Rule::NonEmpty},
          {QUILL_FIELD(tableSpecificRow, setTableSpecificRow), Form::String, Rule::Present},
          {QUILL_FIELD(tableSpecificCol, setTableSpecificCol), Form::String,
           Rule::Present}}},
        {WCKProcessorTypeKeyWrap,
         {{QUILL_FIELD(wrapStart, setWrapStart), Form::String, Rule::Present},
          {QUILL_FIELD(wrapEnd, setWrapEnd), Form::String, Rule::Present}}},
        {WCKProcessorTypeKeyFixLinks,
         {{QUILL_FIELD(fixLinksMethod, setFixLinksMethod), Form::IntNumber, Rule::Present},
          {QUILL_FIELD(fixLinksAHREF, setFixLinksAHREF), Form::YesNo, Rule::Present},
          {QUILL_FIELD(fixLinksIMGSRC, setFixLinksIMGSRC), Form::YesNo, Rule::Present}}},
        {WCKProcessorTypeKeyUnifyLinefeeds,
         {{QUILL_FIELD(unifyLFSetting, setUnifyLFSetting), Form::String, Rule::Present}}},
        {WCKProcessorTypeKeyExcerpt,
         {{QUILL_FIELD(excerptStart, setExcerptStart), Form::IntNumber, Rule::Present},
          {QUILL_FIELD(excerptEnd, setExcerptEnd), Form::IntNumber, Rule::Present},
          {QUILL_FIELD(excerptType, setExcerptType), Form::IntNumber, Rule::Present},
          {QUILL_FIELD(excerptRowsCols, setExcerptRowsCols), Form::IntNumber,
           Rule::Present}}},
        {WCKProcessorTypeKeySplitJoin,
         {{QUILL_FIELD(splitJoinString, setSplitJoinString), Form::String, Rule::Present},
          {QUILL_FIELD(splitJoinSetting, setSplitJoinSetting), Form::IntNumber,
           Rule::Present}}},
        {QUILProcessorTypeKeyXpath,
         {{QUILL_FIELD(xpathCommandString, setXpathCommandString), Form::String,
           Rule::Present},
          {QUILL_FIELD(xpathCommandStringMethod, setXpathCommandStringMethod),
           Form::IntNumber, Rule::Present},
          {QUILL_FIELD(xpathTidyXML, setXpathTidyXML), Form::BoolNumber, Rule::Present},
          {QUILL_FIELD(xpathTidyHTML, setXpathTidyHTML), Form::BoolNumber, Rule::Present}}},
        {QUILProcessorTypeKeyConditional,
         {{QUILL_FIELD(conditionalMatchType, setConditionalMatchType), Form::IntNumber,
           Rule::Always},
          {QUILL_FIELD(conditionalMatchString, setConditionalMatchString), Form::String,
           Rule::Present},
          {QUILL_FIELD(conditionalIgnoreCase, setConditionalIgnoreCase), Form::BoolNumber,
           Rule::Always},
          {QUILL_FIELD(conditionalThenActionType, setConditionalThenActionType),
           Form::IntNumber, Rule::Always},
          {QUILL_FIELD(conditionalThenActionScope, setConditionalThenActionScope),
           Form::IntNumber, Rule::Always},
          {QUILL_FIELD(conditionalShouldPassEmpty, setConditionalShouldPassEmpty),
           Form::BoolNumber, Rule::Always},
          {QUILL_FIELD(conditionalReplaceText, setConditionalReplaceText), Form::String,
           Rule::Present}}},
        {QUILProcessorTypeKeyFilterTag,
         {{QUILL_FIELD(removeTagChosenTagString, setRemoveTagChosenTagString), Form::String,
           Rule::Present},
          {QUILL_FIELD(removeTagShouldRemoveTagOnly, setRemoveTagShouldRemoveTagOnly),
           Form::BoolNumber, Rule::Always},
          {QUILL_FIELD(filterTagFilterType, setFilterTagFilterType), Form::IntNumber,
           Rule::Always}}},
        {QUILProcessorTypeKeyXSLT, {}},
    };
    return groups;
}

const SubtypeGroup* groupForSubtype(const QString& subtype)
{
    for (const SubtypeGroup& group : settingsGroups()) {
        if (group.subtype == subtype)
            return &group;
    }
    return nullptr;
}

struct ArchiveGroup
{
    int version;
    QList<Field> fields;
};

// The archive layout: a group is read only when the archived version reaches it.
const QList<ArchiveGroup>& archiveGroups()
{
    static const QList<ArchiveGroup> groups = {
        {0,
         {QUILL_FIELD(findString, setFindString), QUILL_FIELD(replaceString, setReplaceString),
          QUILL_FIELD(startString, setStartString), QUILL_FIELD(endString, setEndString),
          QUILL_FIELD(textbtwnIgnoreCase, setTextbtwnIgnoreCase),
          QUILL_FIELD(textbtwnIncludeStart, setTextbtwnIncludeStart),
          QUILL_FIELD(textbtwnIncludeEnd, setTextbtwnIncludeEnd),
          QUILL_FIELD(textNearSearchString, setTextNearSearchString),
          QUILL_FIELD(textNearWithinBytes, setTextNearWithinBytes),
          QUILL_FIELD(textNearPositionMethod, setTextNearPositionMethod),
          QUILL_FIELD(textNearIgnoreCase, setTextNearIgnoreCase),
          QUILL_FIELD(unixCMDStr, setUnixCMDStr), QUILL_FIELD(unixCMDArgs, setUnixCMDArgs),
          QUILL_FIELD(stripCharString, setStripCharString), QUILL_FIELD(stripChar, setStripChar),
          QUILL_FIELD(stripTags, setStripTags), QUILL_FIELD(stripReturns, setStripReturns),
          QUILL_FIELD(stripTabs, setStripTabs), QUILL_FIELD(stripBlankLines, setStripBlankLines),
          QUILL_FIELD(regexString, setRegexString), QUILL_FIELD(regexExtended, setRegexExtended),
          QUILL_FIELD(regexIgnoreCase, setRegexIgnoreCase),
          QUILL_FIELD(regexUseNewlines, setRegexUseNewlines),
          QUILL_FIELD(joinString, setJoinString),
          QUILL_FIELD(tableExtractAll, setTableExtractAll),
          QUILL_FIELD(tableSpecific, setTableSpecific),
          QUILL_FIELD(tableMakeHTMLIntoArray, setTableMakeHTMLIntoArray),
          QUILL_FIELD(tableExtractRowCol, setTableExtractRowCol),
          QUILL_FIELD(tableSpecificRow, setTableSpecificRow),
          QUILL_FIELD(tableSpecificCol, setTableSpecificCol)}},
        {1,
         {QUILL_FIELD(wrapStart, setWrapStart), QUILL_FIELD(wrapEnd, setWrapEnd),
          QUILL_FIELD(stripTrim, setStripTrim)}},
        {2,
         {QUILL_FIELD(fixLinksMethod, setFixLinksMethod),
          QUILL_FIELD(fixLinksAHREF, setFixLinksAHREF),
          QUILL_FIELD(fixLinksIMGSRC, setFixLinksIMGSRC)}},
        {3, {QUILL_FIELD(unixCMDUnifyLF, setUnixCMDUnifyLF)}},
        {4, {QUILL_FIELD(unifyLFSetting, setUnifyLFSetting)}},
        {5, {QUILL_FIELD(excerptStart, setExcerptStart), QUILL_FIELD(excerptEnd, setExcerptEnd)}},
        {6, {QUILL_FIELD(splitJoinString, setSplitJoinString)}},
        {7, {QUILL_FIELD(summarizeNumSentences, setSummarizeNumSentences)}},
        {8, {QUILL_FIELD(textNearAllowOverlap, setTextNearAllowOverlap)}},
        {9, {QUILL_FIELD(excerptType, setExcerptType)}},
        {10, {QUILL_FIELD(unixCMDForceASCII, setUnixCMDForceASCII)}},
        {11, {QUILL_FIELD(htmlEntitiesToFromSetting, setHtmlEntitiesToFromSetting)}},
        {12, {QUILL_FIELD(splitJoinSetting, setSplitJoinSetting)}},
        {13,
         {QUILL_FIELD(xpathCommandString, setXpathCommandString),
          QUILL_FIELD(xpathCommandStringMethod, setXpathCommandStringMethod)}},
        {14, {QUILL_FIELD(excerptRowsCols, setExcerptRowsCols)}},
        {15,
         {QUILL_FIELD(xpathTidyXML, setXpathTidyXML), QUILL_FIELD(xpathTidyHTML, setXpathTidyHTML)}},
        {16,
         {QUILL_FIELD(conditionalMatchType, setConditionalMatchType),
          QUILL_FIELD(conditionalMatchString, setConditionalMatchString),
          QUILL_FIELD(conditionalIgnoreCase, setConditionalIgnoreCase),
          QUILL_FIELD(conditionalThenActionType, setConditionalThenActionType),
          QUILL_FIELD(conditionalShouldPassEmpty, setConditionalShouldPassEmpty),
          QUILL_FIELD(conditionalReplaceText, setConditionalReplaceText)}},
        {17, {QUILL_FIELD(findReplaceShouldUseRegex, setFindReplaceShouldUseRegex)}},
        {18, {QUILL_FIELD(conditionalThenActionScope, setConditionalThenActionScope)}},
        {19,
         {QUILL_FIELD(removeTagChosenTagString, setRemoveTagChosenTagString),
          QUILL_FIELD(removeTagShouldRemoveTagOnly, setRemoveTagShouldRemoveTagOnly)}},
        {20, {QUILL_FIELD(filterTagFilterType, setFilterTagFilterType)}},
    };
    return groups;
}

#undef QUILL_FIELD

void console(const char* method, const char* level, const QString& text)
{
    Console::log(QStringLiteral("BoxProcessorObject"), QString::fromLatin1(method),
                 QString::fromLatin1(level), text);
}

bool isString(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

// An integer from a number or from a string that reads as one; nullopt otherwise.
std::optional<qint32> integerFrom(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    qint32 number = 0;
    if (isString(value))
        number = value.toString().trimmed().toInt(&ok);
    else if (value.canConvert<qint32>())
        number = value.toInt(&ok);
    return ok ? std::optional<qint32>(number) : std::nullopt;
}

// A flag from a boolean number, any number, or the strings "YES" and "NO".
std::optional<bool> flagFrom(const QVariant& value)
{
    if (!value.isValid())
        return std::nullopt;
    if (isString(value)) {
        const QString text = value.toString();
        if (text == QLatin1String("YES"))
            return true;
        if (text == QLatin1String("NO"))
            return false;
        return std::nullopt;
    }
    if (value.metaType().id() == QMetaType::Bool || value.canConvert<qint64>())
        return value.toBool();
    return std::nullopt;
}

QStringList listFrom(const QVariant& value)
{
    QStringList list;
    for (const QVariant& element : value.toList())
        list << element.toString();
    return list;
}

QVariant settingsValue(const Box& box, const SettingEntry& entry)
{
    const Field& f = entry.field;
    switch (f.kind) {
    case Field::Text: {
        const QString text = (box.*f.getText)();
        return text.isNull() ? QStringLiteral("") : text;
    }
    case Field::Flag: {
        const bool flag = (box.*f.getFlag)();
        if (entry.form == Form::YesNo)
            return BoxBaseObj::yesNoFromBool(flag);
        return QVariant(flag);
    }
    case Field::Integer:
        return QVariant((box.*f.getInt)());
    case Field::List: {
        QVariantList list;
        for (const QString& element : (box.*f.getList)())
            list << element;
        return list;
    }
    }
    return {};
}

void applySetting(Box& box, const SettingEntry& entry, const QVariantMap& settings)
{
    const Field& f = entry.field;
    const bool present = settings.contains(f.key);
    const QVariant value = settings.value(f.key);
    switch (entry.rule) {
    case Rule::Always:
        if (f.kind == Field::Integer)
            (box.*f.setInt)(integerFrom(value).value_or(0));
        else if (f.kind == Field::Flag)
            (box.*f.setFlag)(flagFrom(value).value_or(false));
        return;
    case Rule::Present:
        if (!present)
            return;
        if (f.kind == Field::Text) {
            // A value of another kind counts as absent.
            if (isString(value))
                (box.*f.setText)(value.toString());
        } else if (f.kind == Field::Integer) {
            if (auto number = integerFrom(value))
                (box.*f.setInt)(*number);
        } else if (f.kind == Field::Flag) {
            if (entry.form == Form::YesNo) {
                (box.*f.setFlag)(BoxBaseObj::boolFromYesNo(value));
            } else if (auto flag = flagFrom(value)) {
                (box.*f.setFlag)(*flag);
            }
        } else if (f.kind == Field::List) {
            (box.*f.setList)(listFrom(value));
        }
        return;
    case Rule::NonEmpty:
        if (!isString(value) || value.toString().isEmpty())
            return;
        if (f.kind == Field::Text)
            (box.*f.setText)(value.toString());
        else if (f.kind == Field::Flag)
            (box.*f.setFlag)(value.toString() == QLatin1String("YES"));
        return;
    case Rule::HasElements:
        if (value.canConvert<QVariantList>() && !isString(value) && !value.toList().isEmpty())
            (box.*f.setList)(listFrom(value));
        return;
    case Rule::ThreeWay: {
        const QString text = isString(value) ? value.toString() : QString();
        if (text == QLatin1String("YES"))
            (box.*f.setFlag)(true);
        else if (text == QLatin1String("NO"))
            (box.*f.setFlag)(false);
        else
            console("configureFromSettings", "ERROR",
                    cocoaFormat(entry.threeWayComplaint, {value}));
        return;
    }
    }
}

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
    : m_findString(QStringLiteral("")),
      m_replaceString(QStringLiteral("")),
      m_startString(QStringLiteral("")),
      m_endString(QStringLiteral("")),
      m_textbtwnIgnoreCase(true),
      m_textbtwnIncludeStart(true),
      m_textbtwnIncludeEnd(true),
      m_textNearSearchString(QStringLiteral("")),
      m_textNearIgnoreCase(true),
      m_unixCMDStr(QStringLiteral("")),
      m_unixCMDUnifyLF(true),
      m_unixCMDForceASCII(true),
      m_stripCharString(QStringLiteral("")),
      m_regexString(QStringLiteral("")),
      m_regexExtended(true),
      m_regexIgnoreCase(true),
      m_regexUseNewlines(true),
      m_joinString(QStringLiteral("")),
      m_tableExtractAll(true),
      m_tableSpecific(QStringLiteral("")),
      m_tableSpecificRow(QStringLiteral("")),
      m_tableSpecificCol(QStringLiteral("")),
      m_wrapStart(QStringLiteral("")),
      m_wrapEnd(QStringLiteral("")),
      m_fixLinksAHREF(true),
      m_fixLinksIMGSRC(true),
      m_unifyLFSetting(QStringLiteral("")),
      m_excerptStart(1),
      m_splitJoinString(QStringLiteral("")),
      m_summarizeNumSentences(1),
      m_xpathCommandString(QStringLiteral("")),
      m_conditionalMatchString(QStringLiteral("")),
      m_conditionalIgnoreCase(true),
      m_conditionalReplaceText(QStringLiteral("")),
      m_removeTagChosenTagString(QStringLiteral("")),
      m_removeTagShouldRemoveTagOnly(true),
      m_asynchTaskMen(QList<std::shared_ptr<AsynchTaskMan>>())
{
    initialize();
    g_appCountSubprocessorCalls = 0;
}

BoxProcessorObject::BoxProcessorObject(Uninitialized)
    : BoxBaseObj(Uninitialized{})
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
    Console::logLine(QStringLiteral("BoxProcessorObject:DEBUG:using compatible setUNIXCmdStr accessor"));
    setUnixCMDStr(value);
}

std::optional<QVariantList> BoxProcessorObject::validTypesArray() const
{
    if (validTypes().toList().isEmpty()) {
        QVariantList offered;
        // Menu order, which differs from the order in which settings tests the subtype.
        for (const QString& key :
             {WCKProcessorTypeKeyFindReplace, WCKProcessorTypeKeyStrip, WCKProcessorTypeKeyWrap,
              WCKProcessorTypeKeyFixLinks, WCKProcessorTypeKeyUnifyLinefeeds,
              QUILProcessorTypeKeyHTMLEntities, WCKProcessorTypeKeyTextBetween,
              WCKProcessorTypeKeyTextNear, WCKProcessorTypeKeyExcerpt, WCKProcessorTypeKeyRegex,
              WCKProcessorTypeKeyTable, WCKProcessorTypeKeySplitJoin, WCKProcessorTypeKeyUNIXCmd,
              WCKProcessorTypeKeySummarize, QUILProcessorTypeKeyXpath, QUILProcessorTypeKeyXSLT,
              QUILProcessorTypeKeyConditional, QUILProcessorTypeKeyFilterTag})
            offered << key;
        // The list is built once and kept in the box, as the base class's field.
        const_cast<BoxProcessorObject*>(this)->setValidTypes(offered);
    }
    return validTypes().toList();
}

std::optional<QVariantMap> BoxProcessorObject::settings() const
{
    const QString kind = subtype();
    const SubtypeGroup* group = groupForSubtype(kind);
    if (!group) {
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
    for (const SettingEntry& entry : group->entries)
        dict.insert(entry.field.key, settingsValue(*this, entry));
    return dict;
}

void BoxProcessorObject::configureFromSettings(const QVariantMap& settings)
{
    configureBaseFromSettings(settings, true, true);
    const QString kind = subtype();
    const SubtypeGroup* group = groupForSubtype(kind);
    if (!group) {
        if (kind != WCKProcessorTypeKeyNOOP)
            console("configureFromSettings", "WARNING",
                    cocoaFormat(QStringLiteral("Unknown/Unhandled Subtype:%@"), {kind}));
        return;
    }
    if (kind == WCKProcessorTypeKeyConcatenate)
        console("configureFromSettings", "DEBUG",
                cocoaFormat(QStringLiteral("CONCATENATE:joinString:%@"),
                            {settings.value(QStringLiteral("joinString"))}));
    for (const SettingEntry& entry : group->entries)
        applySetting(*this, entry, settings);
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
    for (const ArchiveGroup& group : archiveGroups()) {
        if (version < group.version)
            break;
        for (const Field& f : group.fields) {
            switch (f.kind) {
            case Field::Text:
                coder.encodeObject(QVariant((this->*f.getText)()));
                break;
            case Field::Flag:
                coder.encodeBool((this->*f.getFlag)());
                break;
            case Field::Integer:
                coder.encodeInt((this->*f.getInt)());
                break;
            case Field::List: {
                QVariantList list;
                for (const QString& element : (this->*f.getList)())
                    list << element;
                coder.encodeObject(list, Archiver::Mutability::Mutable);
                break;
            }
            }
        }
    }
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
    for (const ArchiveGroup& group : archiveGroups()) {
        if (archived < group.version)
            break;
        for (const Field& f : group.fields) {
            switch (f.kind) {
            case Field::Text:
                (this->*f.setText)(coder.decodeString());
                break;
            case Field::Flag:
                (this->*f.setFlag)(coder.decodeBool());
                break;
            case Field::Integer:
                (this->*f.setInt)(coder.decodeInt());
                break;
            case Field::List:
                (this->*f.setList)(listFrom(coder.decodeArray()));
                break;
            }
            if (coder.failed())
                return false;
        }
    }
    return true;
}

void BoxProcessorObject::AsynchTaskDidFinishLoading(AsynchTaskMan* runner)
{
    Q_UNUSED(runner);
}

void BoxProcessorObject::AsynchTaskDidFailWithError(AsynchTaskMan* runner, const QString& error)
{
    Q_UNUSED(runner);
    Console::logLine(cocoaFormat(QStringLiteral("BoxProcessorObject:ERROR:AsynchTask:didFailWithError:%@"),
                                 {error}));
}
