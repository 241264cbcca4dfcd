/*
 * Checks how a processor box turns its settings into a dictionary and back, using
 * configureFromSettings() to read and settings() to write. The round-trip test takes its keys from
 * the processor's own settings table, fills them with sample values and compares what comes back.
 * The apply test runs hand-written cases on boxes with known earlier values, because an empty or
 * missing key means something different from field to field. The remaining tests cover subtypes
 * that yield no dictionary and input that lacks the common keys. Messages printed to the console
 * count as behaviour and are captured.
 */
#include <gtest/gtest.h>

#include "engine/BoxTypeKeys.h"
#include "engine/SettingsTable.h"
#include "engine/processors/BoxProcessorObject.h"
#include "tests/support/ConsoleCapture.h"

namespace {

using Box = BoxProcessorObject;

// 'S' text, 'Y' the strings "YES"/"NO", 'B' a boolean number, 'I' an integer number, 'L' list.
struct SubtypeKeys
{
    QString subtype;
    // Pairs a dictionary key with its form letter; sampleValue() and hasForm() both switch on that
    // letter.
    QList<std::pair<QString, char>> keys;
};

// A form without a letter here becomes '?'. Neither sampleValue() nor hasForm() knows that letter,
// so such a key fails the round-trip test instead of slipping through; a new form needs a case in
// all three functions.
char formLetter(SettingsTable::Form form)
{
    switch (form) {
    case SettingsTable::Form::Text: return 'S';
    case SettingsTable::Form::YesNo: return 'Y';
    case SettingsTable::Form::BoolNumber: return 'B';
    case SettingsTable::Form::Number: return 'I';
    case SettingsTable::Form::List: return 'L';
    default: return '?';
    }
}

// The processor's own settings table, read the way the edit sheet reads it.
const QList<SubtypeKeys>& subtypeKeys()
{
    // The lambda runs once, on the first call, and later calls return the same list, so handing
    // out a reference is valid for the whole program run.
    static const QList<SubtypeKeys> table = [] {
        QList<SubtypeKeys> out;
        for (const QString& subtype : Box::subtypesWithSettings()) {
            SubtypeKeys entry{subtype, {}};
            // Goes through the whole table for each subtype, so a row that belongs to several
            // subtypes is listed under each of them.
            for (const Box::Field& row : Box::settingsTable()) {
                if (row.inSubtype(subtype))
                    entry.keys.append({row.keyString(), formLetter(row.form)});
            }
            out << entry;
        }
        return out;
    }();
    return table;
}

// A value of the key's form that differs from every default.
QVariant sampleValue(const QString& key, char form)
{
    // Values are derived from the key, so two text fields that get swapped do not compare equal.
    // For a 'Y' key the parity of the length decides: 13 letters, as in fixLinksAHREF, give "YES"
    // and 14, as in fixLinksIMGSRC, give "NO".
    switch (form) {
    case 'S': return key + QStringLiteral("-text");
    case 'Y':
        // Half the flags go each way, so a writer that ignores the field is caught.
        return (key.size() % 2) ? QStringLiteral("YES") : QStringLiteral("NO");
    // The parity is the reverse of the 'Y' case: an even length gives true.
    case 'B': return QVariant(key.size() % 2 == 0);
    // Adding 3 keeps the number above 0, so a field that was never read cannot pass as a zero. A
    // key of 12 letters gives 15.
    case 'I': return QVariant(int(key.size()) + 3);
    // The second item contains a space, so joining and splitting the list on blanks would show up
    // as a third item.
    case 'L': return QVariantList{QStringLiteral("-x"), QStringLiteral("two words")};
    }
    // An unknown letter gives an invalid variant.
    return {};
}

// Looks at the stored type and does not ask whether the value could be converted. The string "5"
// is therefore no 'I' and a QStringList is no 'L', while either integer width is accepted.
bool hasForm(const QVariant& value, char form)
{
    const int id = value.metaType().id();
    switch (form) {
    case 'S': return id == QMetaType::QString;
    case 'Y':
        return id == QMetaType::QString
            && (value.toString() == QLatin1String("YES")
                || value.toString() == QLatin1String("NO"));
    case 'B': return id == QMetaType::Bool;
    case 'I': return id == QMetaType::Int || id == QMetaType::LongLong;
    case 'L': return id == QMetaType::QVariantList;
    }
    return false;
}

// Builds a full dictionary for one subtype: the common keys, then a sample value for each of its
// own keys.
QVariantMap dictionaryFor(const SubtypeKeys& entry)
{
    QVariantMap dict;
    dict.insert(QStringLiteral("title"), QStringLiteral("T ") + entry.subtype);
    dict.insert(QStringLiteral("type"), WCKObjTypeKeyProcessor);
    dict.insert(QStringLiteral("subtype"), entry.subtype);
    // A nested map, to show that the base settings come back whole, inner levels included.
    dict.insert(QStringLiteral("baseSettingsDict"),
                QVariantMap{{QStringLiteral("xsltSettings"),
                             QVariantMap{{QStringLiteral("XSLT"), QStringLiteral("<x/>")}}}});
    for (const auto& [key, form] : entry.keys)
        dict.insert(key, sampleValue(key, form));
    return dict;
}

std::shared_ptr<Box> boxFrom(const QVariantMap& dict)
{
    auto box = Box::create();
    box->configureFromSettings(dict);
    return box;
}

} // namespace

// Feeds a full dictionary to a box, compares what the box writes, then feeds that to a second box.
// A key added to the settings table is covered without any change here.
TEST(BoxProcessorObjectSettings, EverySubtypeWritesItsKeysInTheirFormsAndReadsThemBack)
{
    ConsoleCapture console;
    for (const SubtypeKeys& entry : subtypeKeys()) {
        SCOPED_TRACE(entry.subtype.toStdString());
        const QVariantMap dict = dictionaryFor(entry);
        auto first = boxFrom(dict);
        // settings() returns an optional; value() throws when it is empty, which fails the test.
        const QVariantMap written = first->settings().value();
        QStringList expectedKeys{QStringLiteral("title"), QStringLiteral("type"),
                                 QStringLiteral("subtype"), QStringLiteral("baseSettingsDict")};
        for (const auto& [key, form] : entry.keys) {
            expectedKeys << key;
            // Checked apart from the equality below, because QVariant compares an int and a long
            // long of the same value as equal and would hide a change of number type.
            EXPECT_TRUE(hasForm(written.value(key), form)) << key.toStdString();
        }
        // A QVariantMap returns its keys in ascending order, so the expected list has to be sorted
        // the same way. The comparison then catches surplus keys as well as missing ones.
        expectedKeys.sort();
        EXPECT_EQ(written.keys(), expectedKeys);
        EXPECT_EQ(written, dict);

        // Applied to a fresh box, the dictionary gives the same box again.
        auto second = boxFrom(written);
        EXPECT_EQ(second->settings().value(), written);
    }
}

// Each case prepares a box, applies a dictionary and checks the fields. The rules vary on purpose
// between fields, so treating all empty or missing values alike would break some of the cases.
TEST(BoxProcessorObjectSettings, ApplyRulesLeaveOrChangeFieldsAsEachKeyAsks)
{
    struct Case
    {
        const char* name;
        QString subtype;
        // Gives the fields values that differ from the expected outcome or have to survive, so
        // that "kept" and "changed" can be told apart.
        std::function<void(Box&)> before;
        // Holds only the keys under test; the loop adds title, type and subtype.
        QVariantMap keys;
        std::function<void(const Box&)> check;
        // When empty, the console is not checked at all, so such a case does not prove silence.
        QString consoleLine;
    };
    const QList<Case> cases = {
        {"text between: empty start kept, end set",
         QStringLiteral("Text Between"),
         [](Box& b) {
             b.setStartString(QStringLiteral("<a>"));
             b.setEndString(QStringLiteral("x"));
         },
         {{"startString", ""},
          {"endString", "</a>"},
          {"textbtwnIgnoreCase", "NO"},
          {"textbtwnIncludeStart", "YES"},
          {"textbtwnIncludeEnd", "NO"}},
         [](const Box& b) {
             // An empty start string counts as not given and leaves "<a>" in place, while the
             // non-empty end string replaces "x".
             EXPECT_EQ(b.startString(), QStringLiteral("<a>"));
             EXPECT_EQ(b.endString(), QStringLiteral("</a>"));
             EXPECT_FALSE(b.textbtwnIgnoreCase());
             EXPECT_FALSE(b.textbtwnIncludeEnd());
         },
         {}},
        {"text between: missing ignore-case flag is kept and named",
         QStringLiteral("Text Between"),
         [](Box& b) { b.setTextbtwnIgnoreCase(true); },
         {{"textbtwnIncludeStart", "YES"}, {"textbtwnIncludeEnd", "YES"}},
         [](const Box& b) { EXPECT_TRUE(b.textbtwnIgnoreCase()); },
         QStringLiteral("BoxProcessorObject:configureFromSettings:ERROR:unknown setting for "
                        "ignoreCase:(null)")},
        {"text between: odd include-end value is kept and named",
         QStringLiteral("Text Between"),
         [](Box& b) { b.setTextbtwnIncludeEnd(false); },
         {{"textbtwnIgnoreCase", "YES"},
          {"textbtwnIncludeStart", "YES"},
          {"textbtwnIncludeEnd", "maybe"}},
         [](const Box& b) { EXPECT_FALSE(b.textbtwnIncludeEnd()); },
         QStringLiteral("BoxProcessorObject:configureFromSettings:ERROR:unknown setting for "
                        "textbtwnIncludeEnd:maybe")},
        {"text near: empty search text kept",
         QStringLiteral("Text Near"),
         [](Box& b) { b.setTextNearSearchString(QStringLiteral("needle")); },
         {{"textNearSearchString", ""}, {"textNearWithinBytes", "12"}},
         [](const Box& b) {
             // The distance arrives as the string "12" and must end up as the number 12, even
             // though the empty search text beside it is ignored.
             EXPECT_EQ(b.textNearSearchString(), QStringLiteral("needle"));
             EXPECT_EQ(b.textNearWithinBytes(), 12);
         },
         {}},
        {"wrap: empty start clears it",
         QStringLiteral("Wrap"),
         [](Box& b) { b.setWrapStart(QStringLiteral("[")); },
         {{"wrapStart", ""}, {"wrapEnd", "]"}},
         [](const Box& b) {
             // The opposite of the start string in "Text Between": here an empty value is applied
             // and removes the old "[".
             EXPECT_TRUE(b.wrapStart().isEmpty());
             EXPECT_EQ(b.wrapEnd(), QStringLiteral("]"));
         },
         {}},
        {"unix command: empty argument list keeps the old one",
         QStringLiteral("UNIX Command"),
         [](Box& b) { b.setUnixCMDArgs({QStringLiteral("-u")}); },
         {{"unixCMDStr", "/usr/bin/sort"}, {"unixCMDArgs", QVariantList()}},
         [](const Box& b) {
             // An empty list does not clear the arguments, so the old "-u" stays even though the
             // command itself is taken from the dictionary.
             EXPECT_EQ(b.unixCMDArgs(), QStringList{QStringLiteral("-u")});
             EXPECT_EQ(b.unixCMDStr(), QStringLiteral("/usr/bin/sort"));
         },
         {}},
        {"conditional: missing action is 0, missing match text kept",
         QStringLiteral("Conditional"),
         [](Box& b) {
             // None of these three fields appears in the dictionary, yet they fare differently:
             // the action drops to 0, the match text stays and the ignore-case flag turns off.
             b.setConditionalThenActionType(2);
             b.setConditionalMatchString(QStringLiteral("keep"));
             b.setConditionalIgnoreCase(true);
         },
         {{"conditionalMatchType", 3}},
         [](const Box& b) {
             EXPECT_EQ(b.conditionalThenActionType(), 0);
             EXPECT_EQ(b.conditionalMatchType(), 3);
             EXPECT_EQ(b.conditionalMatchString(), QStringLiteral("keep"));
             EXPECT_FALSE(b.conditionalIgnoreCase());
         },
         {}},
        {"summarize: missing count is 0",
         QStringLiteral("Summarize"),
         [](Box& b) { b.setSummarizeNumSentences(5); },
         {},
         [](const Box& b) { EXPECT_EQ(b.summarizeNumSentences(), 0); },
         {}},
        {"fix links: flags from YES/NO strings",
         QStringLiteral("Fix Links"),
         [](Box& b) {
             // Both flags start as the reverse of what the dictionary asks for, so each has to
             // flip.
             b.setFixLinksAHREF(true);
             b.setFixLinksIMGSRC(false);
         },
         {{"fixLinksAHREF", "NO"}, {"fixLinksIMGSRC", "YES"}},
         [](const Box& b) {
             EXPECT_FALSE(b.fixLinksAHREF());
             EXPECT_TRUE(b.fixLinksIMGSRC());
         },
         {}},
        {"find/replace: empty strings are applied, flag from YES",
         QStringLiteral("Find/Replace"),
         [](Box& b) { b.setFindString(QStringLiteral("a")); },
         {{"findString", ""}, {"replaceString", "b"}, {"findReplaceShouldUseRegex", "YES"}},
         [](const Box& b) {
             // An empty search string is a real value here and overwrites the old "a".
             EXPECT_TRUE(b.findString().isEmpty());
             EXPECT_TRUE(b.findReplaceShouldUseRegex());
         },
         {}},
        {"strip: missing blank-lines flag is noted",
         QStringLiteral("Strip"),
         [](Box& b) { b.setStripBlankLines(true); },
         {{"stripTags", "YES"}},
         [](const Box& b) {
             // The missing flag keeps its old value and only causes a message; the other key in
             // the same dictionary is still applied.
             EXPECT_TRUE(b.stripBlankLines());
             EXPECT_TRUE(b.stripTags());
         },
         QStringLiteral("BoxProcessorObject:configureFromSettings:DEBUG:stripBlankLines was NIL "
                        "or Zero-Length!")},
        {"excerpt: missing rows/cols is noted",
         QStringLiteral("Excerpt"),
         [](Box& b) { b.setExcerptRowsCols(1); },
         {{"excerptStart", 2}},
         [](const Box& b) {
             // As with the blank-lines flag, a missing number is reported and left alone; it does
             // not fall to 0 as the sentence count does.
             EXPECT_EQ(b.excerptRowsCols(), 1);
             EXPECT_EQ(b.excerptStart(), 2);
         },
         QStringLiteral("BoxProcessorObject:configureFromSettings:DEBUG:excerptRowsCols was NIL")},
        {"keys of other subtypes are ignored",
         QStringLiteral("Wrap"),
         [](Box& b) { b.setFindString(QStringLiteral("old")); },
         {{"findString", "new"}},
         [](const Box& b) { EXPECT_EQ(b.findString(), QStringLiteral("old")); },
         {}},
        {"unknown subtype changes only the common part",
         QStringLiteral("Mystery"),
         [](Box& b) { b.setFindString(QStringLiteral("old")); },
         {{"findString", "new"}},
         [](const Box& b) {
             // The unknown subtype is still stored on the box. Only its specific keys are skipped,
             // so "old" remains.
             EXPECT_EQ(b.subtype(), QStringLiteral("Mystery"));
             EXPECT_EQ(b.findString(), QStringLiteral("old"));
         },
         QStringLiteral("BoxProcessorObject:configureFromSettings:WARNING:Unknown/Unhandled "
                        "Subtype:Mystery")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = Box::create();
        // Has to come before configureFromSettings(), since the cases test what happens to values
        // already present.
        c.before(*box);
        // Works on a copy because the cases are const and the common keys still have to be added.
        QVariantMap dict = c.keys;
        dict.insert(QStringLiteral("title"), QStringLiteral("t"));
        dict.insert(QStringLiteral("type"), WCKObjTypeKeyProcessor);
        dict.insert(QStringLiteral("subtype"), c.subtype);
        ConsoleCapture console;
        box->configureFromSettings(dict);
        c.check(*box);
        if (!c.consoleLine.isEmpty()) {
            EXPECT_TRUE(console.lines().contains(c.consoleLine))
                << console.lines().join('\n').toStdString();
        }
        // None of the dictionaries carries base settings, so the box must report an empty map
        // whatever the subtype.
        EXPECT_TRUE(box->baseSettingsDict().isEmpty());
    }
}

// These two subtypes make settings() return no value at all, which callers must tell apart from an
// empty dictionary. The messages differ: the no-operation subtype is known and noted, the testing
// one is reported as unknown.
TEST(BoxProcessorObjectSettings, NoOperationAndTestingHaveNoDictionary)
{
    ConsoleCapture console;
    auto box = Box::create();
    box->setSubtype(WCKProcessorTypeKeyNOOP);
    EXPECT_FALSE(box->settings().has_value());
    // Compares the complete output, so an additional line for this subtype would fail here.
    EXPECT_EQ(console.lines(),
              (QStringList{QStringLiteral("BoxProcessorObject:settings:DEBUG:Subtype NOOP"),
                           QStringLiteral("BoxProcessorObject:settings:WARNING:did not configure "
                                          "the settings dictionary, returning nil")}));
    // Drops the lines collected so far, so the next checks see only what the following calls
    // print.
    console.clear();
    box->setSubtype(WCKProcessorTypeKeyTEST);
    EXPECT_FALSE(box->settings().has_value());
    EXPECT_TRUE(console.lines().contains(QStringLiteral(
        "BoxProcessorObject:settings:WARNING:Unknown/Unhandled Self Subtype:TESTING")));

    console.clear();
    // Reading a no-operation dictionary is silent and applies the common part: the title becomes
    // "n", but findString belongs to another subtype and keeps "kept".
    box->setFindString(QStringLiteral("kept"));
    box->configureFromSettings({{QStringLiteral("title"), QStringLiteral("n")},
                                {QStringLiteral("type"), WCKObjTypeKeyProcessor},
                                {QStringLiteral("subtype"), WCKProcessorTypeKeyNOOP},
                                {QStringLiteral("findString"), QStringLiteral("x")}});
    EXPECT_TRUE(console.lines().isEmpty());
    EXPECT_EQ(box->title(), QStringLiteral("n"));
    EXPECT_EQ(box->findString(), QStringLiteral("kept"));
}

// A box that was given only a subtype must still write title and type, so readers of the
// dictionary can count on those keys being there.
TEST(BoxProcessorObjectSettings, DictionaryWithoutCommonKeysStillWritesEveryKey)
{
    auto box = Box::create();
    box->configureFromSettings({{QStringLiteral("subtype"), WCKProcessorTypeKeyWrap}});
    // Sets a null string, which must still be written as a string.
    box->setWrapStart(QString());
    const QVariantMap written = box->settings().value();
    EXPECT_TRUE(written.contains(QStringLiteral("title")));
    EXPECT_TRUE(written.contains(QStringLiteral("type")));
    // A missing key would give an invalid variant with a different type id, so this one check
    // covers both the presence of the key and its type.
    EXPECT_EQ(written.value(QStringLiteral("wrapStart")).metaType().id(), QMetaType::QString);
}
