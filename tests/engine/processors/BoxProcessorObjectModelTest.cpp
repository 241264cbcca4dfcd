/*
 * Checks how BoxProcessorObject keeps its settings: the defaults of a new box, what survives
 * archiving at each class version, and the subtypes it offers. One table, fieldCases, drives the
 * field checks by pairing a getter and setter with the archive version that introduced the field
 * and its default. boxWithDistinctValues fills a box from that table, roundTrip archives and reads
 * it back, and ArchiveVersionScope changes the registered class version so that an older archive
 * gets written. That version is shared by the whole process, so a test must put it back before it
 * ends.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/BoxTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "tests/support/ConsoleCapture.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

using Box = BoxProcessorObject;

// Every archived field with the archive group that brings it and its new-box default.
struct FieldCase
{
    // The kind selects how distinctValue makes a test value and how isZero judges a field that was
    // not in the archive.
    enum Kind { Text, Flag, Integer, List };
    // The lowest archive version that holds the field. A field of group 16 is in archives of
    // version 16 and up and missing from version 15.
    int group;
    // Used for failure messages and to build the test value of a Text field; it is not looked up
    // in the archive.
    const char* name;
    Kind kind;
    // What a newly created box holds, which can differ from what an old archive gives.
    // unixCMDUnifyLF starts out true, but reads as false from an archive of version 2 because its
    // group is 3.
    QVariant defaultValue;
    // Getter and setter carry the value in a QVariant of the same type, so one loop can copy and
    // compare fields of every kind.
    std::function<QVariant(const Box&)> get;
    std::function<void(Box&, const QVariant&)> set;
};

// The table is built on the first call and shared from then on. A row's position matters, because
// boxWithDistinctValues passes it on as the index that shapes the row's test value. A new archived
// field needs a row here and a higher count in the defaults test.
const QList<FieldCase>& fieldCases()
{
    static const QList<FieldCase> cases = {
        {0, "findString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.findString()); },
         [](Box& b, const QVariant& v) { b.setFindString(v.value<QString>()); }},
        {0, "replaceString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.replaceString()); },
         [](Box& b, const QVariant& v) { b.setReplaceString(v.value<QString>()); }},
        {17, "findReplaceShouldUseRegex", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.findReplaceShouldUseRegex()); },
         [](Box& b, const QVariant& v) { b.setFindReplaceShouldUseRegex(v.value<bool>()); }},
        {0, "startString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.startString()); },
         [](Box& b, const QVariant& v) { b.setStartString(v.value<QString>()); }},
        {0, "endString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.endString()); },
         [](Box& b, const QVariant& v) { b.setEndString(v.value<QString>()); }},
        {0, "textbtwnIgnoreCase", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.textbtwnIgnoreCase()); },
         [](Box& b, const QVariant& v) { b.setTextbtwnIgnoreCase(v.value<bool>()); }},
        {0, "textbtwnIncludeStart", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.textbtwnIncludeStart()); },
         [](Box& b, const QVariant& v) { b.setTextbtwnIncludeStart(v.value<bool>()); }},
        {0, "textbtwnIncludeEnd", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.textbtwnIncludeEnd()); },
         [](Box& b, const QVariant& v) { b.setTextbtwnIncludeEnd(v.value<bool>()); }},
        {0, "textNearSearchString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.textNearSearchString()); },
         [](Box& b, const QVariant& v) { b.setTextNearSearchString(v.value<QString>()); }},
        {0, "textNearWithinBytes", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.textNearWithinBytes()); },
         [](Box& b, const QVariant& v) { b.setTextNearWithinBytes(v.value<qint32>()); }},
        {0, "textNearPositionMethod", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.textNearPositionMethod()); },
         [](Box& b, const QVariant& v) { b.setTextNearPositionMethod(v.value<qint32>()); }},
        {0, "textNearIgnoreCase", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.textNearIgnoreCase()); },
         [](Box& b, const QVariant& v) { b.setTextNearIgnoreCase(v.value<bool>()); }},
        {8, "textNearAllowOverlap", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.textNearAllowOverlap()); },
         [](Box& b, const QVariant& v) { b.setTextNearAllowOverlap(v.value<bool>()); }},
        {0, "unixCMDStr", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.unixCMDStr()); },
         [](Box& b, const QVariant& v) { b.setUnixCMDStr(v.value<QString>()); }},
        {0, "unixCMDArgs", FieldCase::List, QVariant(QStringList()),
         [](const Box& b) { return QVariant(b.unixCMDArgs()); },
         [](Box& b, const QVariant& v) { b.setUnixCMDArgs(v.value<QStringList>()); }},
        {3, "unixCMDUnifyLF", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.unixCMDUnifyLF()); },
         [](Box& b, const QVariant& v) { b.setUnixCMDUnifyLF(v.value<bool>()); }},
        {10, "unixCMDForceASCII", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.unixCMDForceASCII()); },
         [](Box& b, const QVariant& v) { b.setUnixCMDForceASCII(v.value<bool>()); }},
        {0, "stripCharString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.stripCharString()); },
         [](Box& b, const QVariant& v) { b.setStripCharString(v.value<QString>()); }},
        {0, "stripChar", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.stripChar()); },
         [](Box& b, const QVariant& v) { b.setStripChar(v.value<bool>()); }},
        {0, "stripTags", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.stripTags()); },
         [](Box& b, const QVariant& v) { b.setStripTags(v.value<bool>()); }},
        {0, "stripReturns", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.stripReturns()); },
         [](Box& b, const QVariant& v) { b.setStripReturns(v.value<bool>()); }},
        {0, "stripTabs", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.stripTabs()); },
         [](Box& b, const QVariant& v) { b.setStripTabs(v.value<bool>()); }},
        {0, "stripBlankLines", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.stripBlankLines()); },
         [](Box& b, const QVariant& v) { b.setStripBlankLines(v.value<bool>()); }},
        {1, "stripTrim", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.stripTrim()); },
         [](Box& b, const QVariant& v) { b.setStripTrim(v.value<bool>()); }},
        {0, "regexString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.regexString()); },
         [](Box& b, const QVariant& v) { b.setRegexString(v.value<QString>()); }},
        {0, "regexExtended", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.regexExtended()); },
         [](Box& b, const QVariant& v) { b.setRegexExtended(v.value<bool>()); }},
        {0, "regexIgnoreCase", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.regexIgnoreCase()); },
         [](Box& b, const QVariant& v) { b.setRegexIgnoreCase(v.value<bool>()); }},
        {0, "regexUseNewlines", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.regexUseNewlines()); },
         [](Box& b, const QVariant& v) { b.setRegexUseNewlines(v.value<bool>()); }},
        {0, "joinString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.joinString()); },
         [](Box& b, const QVariant& v) { b.setJoinString(v.value<QString>()); }},
        {0, "tableExtractAll", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.tableExtractAll()); },
         [](Box& b, const QVariant& v) { b.setTableExtractAll(v.value<bool>()); }},
        {0, "tableSpecific", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.tableSpecific()); },
         [](Box& b, const QVariant& v) { b.setTableSpecific(v.value<QString>()); }},
        {0, "tableMakeHTMLIntoArray", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.tableMakeHTMLIntoArray()); },
         [](Box& b, const QVariant& v) { b.setTableMakeHTMLIntoArray(v.value<bool>()); }},
        {0, "tableExtractRowCol", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.tableExtractRowCol()); },
         [](Box& b, const QVariant& v) { b.setTableExtractRowCol(v.value<bool>()); }},
        {0, "tableSpecificRow", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.tableSpecificRow()); },
         [](Box& b, const QVariant& v) { b.setTableSpecificRow(v.value<QString>()); }},
        {0, "tableSpecificCol", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.tableSpecificCol()); },
         [](Box& b, const QVariant& v) { b.setTableSpecificCol(v.value<QString>()); }},
        {1, "wrapStart", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.wrapStart()); },
         [](Box& b, const QVariant& v) { b.setWrapStart(v.value<QString>()); }},
        {1, "wrapEnd", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.wrapEnd()); },
         [](Box& b, const QVariant& v) { b.setWrapEnd(v.value<QString>()); }},
        {2, "fixLinksMethod", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.fixLinksMethod()); },
         [](Box& b, const QVariant& v) { b.setFixLinksMethod(v.value<qint32>()); }},
        {2, "fixLinksAHREF", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.fixLinksAHREF()); },
         [](Box& b, const QVariant& v) { b.setFixLinksAHREF(v.value<bool>()); }},
        {2, "fixLinksIMGSRC", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.fixLinksIMGSRC()); },
         [](Box& b, const QVariant& v) { b.setFixLinksIMGSRC(v.value<bool>()); }},
        {4, "unifyLFSetting", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.unifyLFSetting()); },
         [](Box& b, const QVariant& v) { b.setUnifyLFSetting(v.value<QString>()); }},
        {5, "excerptStart", FieldCase::Integer, QVariant(1),
         [](const Box& b) { return QVariant(b.excerptStart()); },
         [](Box& b, const QVariant& v) { b.setExcerptStart(v.value<qint32>()); }},
        {5, "excerptEnd", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.excerptEnd()); },
         [](Box& b, const QVariant& v) { b.setExcerptEnd(v.value<qint32>()); }},
        {9, "excerptType", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.excerptType()); },
         [](Box& b, const QVariant& v) { b.setExcerptType(v.value<qint32>()); }},
        {14, "excerptRowsCols", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.excerptRowsCols()); },
         [](Box& b, const QVariant& v) { b.setExcerptRowsCols(v.value<qint32>()); }},
        {6, "splitJoinString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.splitJoinString()); },
         [](Box& b, const QVariant& v) { b.setSplitJoinString(v.value<QString>()); }},
        {12, "splitJoinSetting", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.splitJoinSetting()); },
         [](Box& b, const QVariant& v) { b.setSplitJoinSetting(v.value<qint32>()); }},
        {7, "summarizeNumSentences", FieldCase::Integer, QVariant(1),
         [](const Box& b) { return QVariant(b.summarizeNumSentences()); },
         [](Box& b, const QVariant& v) { b.setSummarizeNumSentences(v.value<qint32>()); }},
        {11, "htmlEntitiesToFromSetting", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.htmlEntitiesToFromSetting()); },
         [](Box& b, const QVariant& v) { b.setHtmlEntitiesToFromSetting(v.value<qint32>()); }},
        {13, "xpathCommandString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.xpathCommandString()); },
         [](Box& b, const QVariant& v) { b.setXpathCommandString(v.value<QString>()); }},
        {13, "xpathCommandStringMethod", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.xpathCommandStringMethod()); },
         [](Box& b, const QVariant& v) { b.setXpathCommandStringMethod(v.value<qint32>()); }},
        {15, "xpathTidyXML", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.xpathTidyXML()); },
         [](Box& b, const QVariant& v) { b.setXpathTidyXML(v.value<bool>()); }},
        {15, "xpathTidyHTML", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.xpathTidyHTML()); },
         [](Box& b, const QVariant& v) { b.setXpathTidyHTML(v.value<bool>()); }},
        {16, "conditionalMatchType", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.conditionalMatchType()); },
         [](Box& b, const QVariant& v) { b.setConditionalMatchType(v.value<qint32>()); }},
        {16, "conditionalMatchString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.conditionalMatchString()); },
         [](Box& b, const QVariant& v) { b.setConditionalMatchString(v.value<QString>()); }},
        {16, "conditionalIgnoreCase", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.conditionalIgnoreCase()); },
         [](Box& b, const QVariant& v) { b.setConditionalIgnoreCase(v.value<bool>()); }},
        {16, "conditionalThenActionType", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.conditionalThenActionType()); },
         [](Box& b, const QVariant& v) { b.setConditionalThenActionType(v.value<qint32>()); }},
        {18, "conditionalThenActionScope", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.conditionalThenActionScope()); },
         [](Box& b, const QVariant& v) { b.setConditionalThenActionScope(v.value<qint32>()); }},
        {16, "conditionalShouldPassEmpty", FieldCase::Flag, QVariant(false),
         [](const Box& b) { return QVariant(b.conditionalShouldPassEmpty()); },
         [](Box& b, const QVariant& v) { b.setConditionalShouldPassEmpty(v.value<bool>()); }},
        {16, "conditionalReplaceText", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.conditionalReplaceText()); },
         [](Box& b, const QVariant& v) { b.setConditionalReplaceText(v.value<QString>()); }},
        {19, "removeTagChosenTagString", FieldCase::Text, QVariant(QString()),
         [](const Box& b) { return QVariant(b.removeTagChosenTagString()); },
         [](Box& b, const QVariant& v) { b.setRemoveTagChosenTagString(v.value<QString>()); }},
        {19, "removeTagShouldRemoveTagOnly", FieldCase::Flag, QVariant(true),
         [](const Box& b) { return QVariant(b.removeTagShouldRemoveTagOnly()); },
         [](Box& b, const QVariant& v) { b.setRemoveTagShouldRemoveTagOnly(v.value<bool>()); }},
        {20, "filterTagFilterType", FieldCase::Integer, QVariant(0),
         [](const Box& b) { return QVariant(b.filterTagFilterType()); },
         [](Box& b, const QVariant& v) { b.setFilterTagFilterType(v.value<qint32>()); }},
    };
    return cases;
}

// A value that differs from the default and from a zeroed field.
QVariant distinctValue(const FieldCase& f, int index)
{
    switch (f.kind) {
    // The field's name is part of the text, as in findString-value, so two text fields swapped in
    // the archive code would not compare equal.
    case FieldCase::Text: return QString::fromLatin1(f.name) + QStringLiteral("-value");
    // A flag that starts out false gets true. One that starts out true goes by position, true at
    // an even index and false at an odd one, so both stored states are archived:
    // textbtwnIgnoreCase at index 5 gets false, textbtwnIncludeStart at index 6 gets true.
    case FieldCase::Flag: return !f.defaultValue.toBool() ? true : (index % 2 == 0);
    // Gives each integer field its own number, well away from the defaults of 0 and 1.
    // textNearWithinBytes at index 9 gets 49, and the last row, index 62, gets 102. The numbers
    // only have to be stored, not to mean anything as settings.
    case FieldCase::Integer: return 40 + index;
    // One item starts with a dash and the other holds a space, so a list that was joined and split
    // again at spaces would come back different.
    case FieldCase::List: return QStringList{QStringLiteral("-n"), QStringLiteral("a b")};
    }
    // Reached only by a kind without a case above; the invalid value would then go to the field's
    // setter.
    return {};
}

// Tells whether a field holds the bare zero value of its kind, which is what a field missing from
// an old archive must read as, whatever its default is.
bool isZero(const FieldCase& f, const QVariant& value)
{
    switch (f.kind) {
    // A null string and an empty one both count as zero here; the test on nil and empty strings is
    // the one that tells them apart.
    case FieldCase::Text: return value.toString().isEmpty();
    case FieldCase::Flag: return !value.toBool();
    case FieldCase::Integer: return value.toInt() == 0;
    case FieldCase::List: return value.toStringList().isEmpty();
    }
    // A kind without a case above fails the check instead of passing unnoticed.
    return false;
}

// Flags that must survive a round trip even when both states would pass a default check.
std::shared_ptr<Box> boxWithDistinctValues()
{
    auto box = Box::create();
    // Title, type and subtype lie outside the field table. The tests read the title and subtype
    // back to show that they survive even when processor fields are left out.
    box->setTitle(QStringLiteral("P"));
    box->setType(WCKObjTypeKeyProcessor);
    box->setSubtype(WCKProcessorTypeKeyRegex);
    int index = 0;
    // The index follows table order, so a row added in the middle changes the values of the rows
    // after it. That does no harm, because the archive test compares with the source box and not
    // with fixed numbers.
    for (const FieldCase& f : fieldCases())
        f.set(*box, distinctValue(f, index++));
    return box;
}

// Writes and reads in one go, so inside an ArchiveVersionScope both halves run with the changed
// version registered. A test that wants the current version back for reading has to do the two
// steps itself.
std::shared_ptr<Box> roundTrip(const std::shared_ptr<Box>& box)
{
    const QByteArray data = Archiver::archivedDataWithRootObject(box);
    // The cast gives null when nothing was decoded or the object is of another class, so callers
    // assert the result before they use it.
    auto decoded =
        std::dynamic_pointer_cast<Box>(Unarchiver::unarchiveArchivableObjectWithData(data));
    return decoded;
}

// Writes archives of an older class version for the duration of one test.
class ArchiveVersionScope
{
public:
    explicit ArchiveVersionScope(int version)
    {
        // The version is registered by class name, so this string and the one in the destructor
        // must stay the same.
        ArchiveClassRegistry::setVersion(QStringLiteral("BoxProcessorObject"), version);
    }
    // Puts back the current class version, not the one found on entry, so one scope inside another
    // would end with the current version already restored. As a destructor it also runs when a
    // failed ASSERT leaves the test early.
    ~ArchiveVersionScope()
    {
        ArchiveClassRegistry::setVersion(QStringLiteral("BoxProcessorObject"), Box::ClassVersion);
    }
};

} // namespace

TEST(BoxProcessorObjectModel, NewBoxHasTheDefaultsAndAnEmptyRunnerList)
{
    // Sets the process-wide count to something other than zero, so that the zero expected at the
    // end can only come from creating the box.
    Box::setAppCountSubprocessorCalls(9);
    auto box = Box::create();
    // Fails when rows are added to or dropped from the table, as a reminder to keep it in step
    // with the archived fields.
    EXPECT_EQ(fieldCases().size(), 63);
    for (const FieldCase& f : fieldCases()) {
        if (f.kind == FieldCase::Text) {
            // Compared as strings, where Qt treats null and empty as equal, so the check accepts
            // either form for a new box.
            EXPECT_EQ(f.get(*box).toString(), QStringLiteral("")) << f.name;
        } else {
            EXPECT_EQ(f.get(*box), f.defaultValue) << f.name;
        }
    }
    // A new box has a runner list that is present but empty, whereas a box read from an archive
    // has none, as the next test shows.
    EXPECT_TRUE(box->hasAsynchTaskMenList());
    EXPECT_EQ(box->asynchTaskMenCount(), 0);
    EXPECT_EQ(Box::appCountSubprocessorCalls(), 0);
}

TEST(BoxProcessorObjectModel, ArchiveOfEveryGroupVersionReadsItsGroupsAndZeroesTheRest)
{
    // Both ends are included, from version 0, which holds only the group 0 fields, up to the
    // current version.
    for (int version = 0; version <= Box::ClassVersion; ++version) {
        SCOPED_TRACE(version);
        auto box = boxWithDistinctValues();
        std::shared_ptr<Box> decoded;
        {
            // The inner block ends the scope before anything is checked, so the current version is
            // registered again by the time an assertion can fail.
            ArchiveVersionScope scope(version);
            decoded = roundTrip(box);
        }
        // A failure leaves the whole test, since the checks below read through this pointer.
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->title(), QStringLiteral("P"));
        EXPECT_EQ(decoded->subtype(), WCKProcessorTypeKeyRegex);
        EXPECT_FALSE(decoded->hasAsynchTaskMenList());
        for (const FieldCase& f : fieldCases()) {
            // At version 15, xpathTidyXML of group 15 must equal the source box, while
            // conditionalMatchType of group 16 must be zero.
            if (f.group <= version) {
                EXPECT_EQ(f.get(*decoded), f.get(*box)) << f.name;
            } else {
                // Missing fields are expected to be zero and not to take their defaults.
                // conditionalIgnoreCase is true in a new box, yet must read as false from an
                // archive of version 15.
                EXPECT_TRUE(isZero(f, f.get(*decoded)))
                    << f.name << " " << f.get(*decoded).toString().toStdString();
            }
        }
    }
}

TEST(BoxProcessorObjectModel, ArchiveKeepsNilAndEmptyStringsApart)
{
    auto box = Box::create();
    // A default-constructed QString is null, while the literal below is empty but not null.
    // Comparing the two with == would not show the difference, so the checks after the round trip
    // ask isNull.
    box->setFindString(QString());
    box->setReplaceString(QStringLiteral(""));
    auto decoded = roundTrip(box);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->findString().isNull());
    EXPECT_FALSE(decoded->replaceString().isNull());
    EXPECT_TRUE(decoded->replaceString().isEmpty());
}

TEST(BoxProcessorObjectModel, NegativeVersionWritesAndReadsNoProcessorFields)
{
    auto box = boxWithDistinctValues();
    // Starts before the write, so that one capture holds both the encoder's message and the
    // decoder's.
    ConsoleCapture console;
    QByteArray data;
    {
        // Covers only the writing. The current version is registered again when the data is read,
        // so the negative version the decoder reports has to come from the archive itself.
        ArchiveVersionScope scope(-1);
        data = Archiver::archivedDataWithRootObject(box);
    }
    EXPECT_TRUE(
        console.contains(QStringLiteral("BoxProcessorObject:encodeWithCoder:ERROR:Version < 0")));
    // The stream claims a negative version, so the reader skips the processor's fields too.
    auto decoded =
        std::dynamic_pointer_cast<Box>(Unarchiver::unarchiveArchivableObjectWithData(data));
    // The reader's message and the contents are looked at only when a box comes back; a null
    // result ends the test here.
    if (decoded) {
        EXPECT_TRUE(
            console.contains(QStringLiteral("BoxProcessorObject:initWithCoder:ERROR:Version < 0")));
        // The title is still there although the processor's own fields were skipped, so the
        // negative version affects only this class's part of the archive.
        EXPECT_EQ(decoded->title(), QStringLiteral("P"));
        EXPECT_TRUE(decoded->findString().isEmpty());
    }
}

TEST(BoxProcessorObjectModel, OlderUnixCommandSetterSaysSoOnTheConsole)
{
    ConsoleCapture console;
    auto older = Box::create();
    auto newer = Box::create();
    // The two setters differ only in the capitals of their names, setUNIXCmdStr and setUnixCMDStr,
    // so take care which one is called. Both store the same value, as the last check shows.
    older->setUNIXCmdStr(QStringLiteral("/bin/cat"));
    // Compares the complete list of lines, so it also shows that creating the two boxes wrote
    // nothing and that the message came once.
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral(
                  "BoxProcessorObject:DEBUG:using compatible setUNIXCmdStr accessor")});
    // Empties the capture, so that the next check sees only what the newer setter writes.
    console.clear();
    newer->setUnixCMDStr(QStringLiteral("/bin/cat"));
    EXPECT_TRUE(console.lines().isEmpty());
    EXPECT_EQ(older->unixCMDStr(), newer->unixCMDStr());
}

TEST(BoxProcessorObjectModel, ValidTypesOffersEighteenSubtypesInMenuOrder)
{
    auto box = Box::create();
    const QVariantList types = box->validTypesArray().value();
    // Stops the test on a wrong count, because the positions checked below rest on a list of 18.
    ASSERT_EQ(types.size(), 18);
    EXPECT_EQ(types.mid(0, 3),
              (QVariantList{QStringLiteral("Find/Replace"), QStringLiteral("Strip"),
                            QStringLiteral("Wrap")}));
    // From index 16 on, a list of 18 has two entries left, so this pins down the end of the menu
    // as the check above does its start.
    EXPECT_EQ(types.mid(16),
              (QVariantList{QStringLiteral("Conditional"), QStringLiteral("Filter Tag")}));
    // These subtypes have keys of their own but must not be offered in the list.
    for (const QString& hidden :
         {WCKProcessorTypeKeyConcatenate, WCKProcessorTypeKeyNOOP, WCKProcessorTypeKeyTEST})
        EXPECT_FALSE(types.contains(hidden)) << hidden.toStdString();
    // Two accessors give the same list, so a change to one has to be matched in the other.
    EXPECT_EQ(box->validProcTypesArray(), box->validTypesArray());
    // Built once and kept in the box.
    EXPECT_EQ(box->validTypes().toList(), types);
}
