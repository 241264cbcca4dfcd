/*
 * Describes, as data, how the entries of a settings dictionary map onto the fields of a processor
 * box, one group of rows per subtype. A row pairs a key with a pointer to member, so it is bound
 * to no box and one table serves them all; the form and apply marks say how the value is read and
 * when it is taken. Groups may add a hook before or after their rows, used here only for console
 * messages. Each group is a static built on first use, and ProcessorRegistry::subtypes() keeps its
 * address. The last number of a row is used once across all groups, from 0 to 62.
 */
#include "engine/processors/ProcessorSettings.h"

#include "engine/SettingsTable.h"
#include "engine/processors/ProcessorWorkerSupport.h"
#include "toolkit/foundation/CocoaFormat.h"

namespace {

using B = BoxProcessorObject;
using F = SettingsTable::Form;
using A = SettingsTable::Apply;
using ProcessorWorkerSupport::console;

} // namespace

// The keys are the names under which values travel in settings dictionaries. Here and in the other
// groups they match the field names without the m_ prefix, but a field can be renamed freely while
// a changed key no longer finds the values already stored.
const ProcessorSettings::Group& ProcessorSettings::findReplace()
{
    // Row order within a group does not follow the numbers at the row's end: the third row here
    // ends in 17, 58 after 0, 1. Over the whole file the number before the last never falls as the
    // last one rises, as in 8, 42 here and there followed by 9, 43 in excerpt().
    static const Group group{{
        {"findString", &B::m_findString, F::Text, A::Present, 0, 0},
        {"replaceString", &B::m_replaceString, F::Text, A::Present, 0, 1},
        {"findReplaceShouldUseRegex", &B::m_findReplaceShouldUseRegex, F::BoolNumber, A::Present,
         17, 58},
    }};
    return group;
}

// The three flags are the only ThreeWay rows, and each brings its own error text, with %@ as the
// place for the value that was not understood.
const ProcessorSettings::Group& ProcessorSettings::textBetween()
{
    // The nullptr in the flag rows only fills the position ahead of the message; left out, the
    // message would land in the wrong field.
    static const Group group{{
        {"startString", &B::m_startString, F::Text, A::NonEmpty, 0, 2},
        {"endString", &B::m_endString, F::Text, A::NonEmpty, 0, 3},
        {"textbtwnIgnoreCase", &B::m_textbtwnIgnoreCase, F::YesNo, A::ThreeWay, 0, 4, nullptr,
         "BoxProcessorObject:configureFromSettings:ERROR:unknown setting for ignoreCase:%@"},
        {"textbtwnIncludeStart", &B::m_textbtwnIncludeStart, F::YesNo, A::ThreeWay, 0, 5, nullptr,
         "BoxProcessorObject:configureFromSettings:ERROR:unknown setting for "
         "textbtwnIncludeStart:%@"},
        {"textbtwnIncludeEnd", &B::m_textbtwnIncludeEnd, F::YesNo, A::ThreeWay, 0, 6, nullptr,
         "BoxProcessorObject:configureFromSettings:ERROR:unknown setting for "
         "textbtwnIncludeEnd:%@"},
    }};
    return group;
}

// The two numbers are marked Present while the search string and both flags are NonEmpty, so a row
// copied from one kind to the other changes when its value is taken.
const ProcessorSettings::Group& ProcessorSettings::textNear()
{
    static const Group group{{
        {"textNearSearchString", &B::m_textNearSearchString, F::Text, A::NonEmpty, 0, 7},
        {"textNearWithinBytes", &B::m_textNearWithinBytes, F::Number, A::Present, 0, 8},
        {"textNearPositionMethod", &B::m_textNearPositionMethod, F::Number, A::Present, 0, 9},
        {"textNearIgnoreCase", &B::m_textNearIgnoreCase, F::YesNo, A::NonEmpty, 0, 10},
        {"textNearAllowOverlap", &B::m_textNearAllowOverlap, F::YesNo, A::NonEmpty, 8, 42},
    }};
    return group;
}

// The arguments form the only List row in these groups, and the only one with the HasElements
// mark; the command itself is a separate Text row.
const ProcessorSettings::Group& ProcessorSettings::unixCmd()
{
    static const Group group{{
        {"unixCMDStr", &B::m_unixCMDStr, F::Text, A::NonEmpty, 0, 11},
        {"unixCMDArgs", &B::m_unixCMDArgs, F::List, A::HasElements, 0, 12},
        {"unixCMDUnifyLF", &B::m_unixCMDUnifyLF, F::YesNo, A::NonEmpty, 3, 36},
        {"unixCMDForceASCII", &B::m_unixCMDForceASCII, F::YesNo, A::NonEmpty, 10, 44},
    }};
    return group;
}

// Uses named members because it has a hook besides its rows. The seven rows are all NonEmpty, six
// of them YesNo flags beside the text of characters.
const ProcessorSettings::Group& ProcessorSettings::strip()
{
    static const Group group{
        .rows =
            {
                {"stripCharString", &B::m_stripCharString, F::Text, A::NonEmpty, 0, 13},
                {"stripChar", &B::m_stripChar, F::YesNo, A::NonEmpty, 0, 14},
                {"stripTags", &B::m_stripTags, F::YesNo, A::NonEmpty, 0, 15},
                {"stripReturns", &B::m_stripReturns, F::YesNo, A::NonEmpty, 0, 16},
                {"stripTabs", &B::m_stripTabs, F::YesNo, A::NonEmpty, 0, 17},
                {"stripBlankLines", &B::m_stripBlankLines, F::YesNo, A::NonEmpty, 0, 18},
                {"stripTrim", &B::m_stripTrim, F::YesNo, A::NonEmpty, 1, 32},
            },
        .after = [](const QVariantMap& settings) {
            // A missing key gives an invalid QVariant, whose text is empty, so the message covers
            // both an absent and an empty value. A stored NO is not empty and stays silent. The
            // hook only reports; it changes no field.
            if (settings.value(QStringLiteral("stripBlankLines")).toString().isEmpty())
                console("configureFromSettings", Console::Debug,
                        QStringLiteral("stripBlankLines was NIL or Zero-Length!"));
        }};
    return group;
}

// The pattern and its three option flags are separate rows, all NonEmpty, so each is judged by its
// own value and not by whether the others are there.
const ProcessorSettings::Group& ProcessorSettings::regex()
{
    static const Group group{{
        {"regexString", &B::m_regexString, F::Text, A::NonEmpty, 0, 19},
        {"regexExtended", &B::m_regexExtended, F::YesNo, A::NonEmpty, 0, 20},
        {"regexIgnoreCase", &B::m_regexIgnoreCase, F::YesNo, A::NonEmpty, 0, 21},
        {"regexUseNewlines", &B::m_regexUseNewlines, F::YesNo, A::NonEmpty, 0, 22},
    }};
    return group;
}

const ProcessorSettings::Group& ProcessorSettings::concatenate()
{
    // The join string is said on the console before it is taken.
    static const Group group{.rows =
                                 {
                                     {"joinString", &B::m_joinString, F::Text, A::NonEmpty, 0, 23},
                                 },
                             .before = [](const QVariantMap& settings) {
                                 // Nothing is tested first, so the message is written even when
                                 // the dictionary has no joinString; the value is then an invalid
                                 // QVariant.
                                 console(
                                     "configureFromSettings", Console::Debug,
                                     cocoaFormat(QStringLiteral("CONCATENATE:joinString:%@"),
                                                 {settings.value(QStringLiteral("joinString"))}));
                             }};
    return group;
}

// The row and column are Text rows, unlike the numeric start and end in excerpt(), and are Present
// where the other four rows are NonEmpty.
const ProcessorSettings::Group& ProcessorSettings::table()
{
    static const Group group{{
        {"tableExtractAll", &B::m_tableExtractAll, F::YesNo, A::NonEmpty, 0, 24},
        {"tableSpecific", &B::m_tableSpecific, F::Text, A::NonEmpty, 0, 25},
        {"tableMakeHTMLIntoArray", &B::m_tableMakeHTMLIntoArray, F::YesNo, A::NonEmpty, 0, 26},
        {"tableExtractRowCol", &B::m_tableExtractRowCol, F::YesNo, A::NonEmpty, 0, 27},
        {"tableSpecificRow", &B::m_tableSpecificRow, F::Text, A::Present, 0, 28},
        {"tableSpecificCol", &B::m_tableSpecificCol, F::Text, A::Present, 0, 29},
    }};
    return group;
}

// Both ends are Present rather than NonEmpty, unlike the start and end strings of textBetween().
const ProcessorSettings::Group& ProcessorSettings::wrap()
{
    static const Group group{{
        {"wrapStart", &B::m_wrapStart, F::Text, A::Present, 1, 30},
        {"wrapEnd", &B::m_wrapEnd, F::Text, A::Present, 1, 31},
    }};
    return group;
}

// The method is an archived code, 0 for relative to the page and 1 for relative to the host. The
// two flags are YesNo like those of strip(), but marked Present.
const ProcessorSettings::Group& ProcessorSettings::fixLinks()
{
    static const Group group{{
        {"fixLinksMethod", &B::m_fixLinksMethod, F::Number, A::Present, 2, 33},
        {"fixLinksAHREF", &B::m_fixLinksAHREF, F::YesNo, A::Present, 2, 34},
        {"fixLinksIMGSRC", &B::m_fixLinksIMGSRC, F::YesNo, A::Present, 2, 35},
    }};
    return group;
}

// The choice is kept as text, not as one of the numeric method codes.
const ProcessorSettings::Group& ProcessorSettings::unifyLinefeeds()
{
    static const Group group{{
        {"unifyLFSetting", &B::m_unifyLFSetting, F::Text, A::Present, 4, 37},
    }};
    return group;
}

// The type and the rows-or-columns choice are stored codes: ExcerptOfText 0, ExcerptOfArray 1, and
// ExcerptRows 0, ExcerptColumns 1.
const ProcessorSettings::Group& ProcessorSettings::excerpt()
{
    static const Group group{
        .rows =
            {
                {"excerptStart", &B::m_excerptStart, F::Number, A::Present, 5, 38},
                {"excerptEnd", &B::m_excerptEnd, F::Number, A::Present, 5, 39},
                {"excerptType", &B::m_excerptType, F::Number, A::Present, 9, 43},
                {"excerptRowsCols", &B::m_excerptRowsCols, F::Number, A::Present, 14, 49},
            },
        .after = [](const QVariantMap& settings) {
            // Tests for the key alone, so a key that is there with an empty value is not reported,
            // unlike the check in strip().
            if (!settings.contains(QStringLiteral("excerptRowsCols")))
                console("configureFromSettings", Console::Debug,
                        QStringLiteral("excerptRowsCols was NIL"));
        }};
    return group;
}

// The setting holds 0 to split and 1 to join, and the one string row serves both directions.
const ProcessorSettings::Group& ProcessorSettings::splitJoin()
{
    static const Group group{{
        {"splitJoinString", &B::m_splitJoinString, F::Text, A::Present, 6, 40},
        {"splitJoinSetting", &B::m_splitJoinSetting, F::Number, A::Present, 12, 46},
    }};
    return group;
}

// Marked Always, not Present as the numbers in excerpt() are; the mark is part of how the subtype
// reads its dictionary.
const ProcessorSettings::Group& ProcessorSettings::summarize()
{
    static const Group group{{
        {"summarizeNumSentences", &B::m_summarizeNumSentences, F::Number, A::Always, 7, 41},
    }};
    return group;
}

// The direction this row stores is what decodesEntities() in the registry later asks the box for,
// so it also decides whether the box needs the desktop.
const ProcessorSettings::Group& ProcessorSettings::htmlEntities()
{
    static const Group group{{
        {"htmlEntitiesToFromSetting", &B::m_htmlEntitiesToFromSetting, F::Number, A::Always, 11,
         45},
    }};
    return group;
}

// The two tidy flags are BoolNumber rows, so they differ in form from the YesNo flags of regex()
// or table().
const ProcessorSettings::Group& ProcessorSettings::xpath()
{
    static const Group group{{
        {"xpathCommandString", &B::m_xpathCommandString, F::Text, A::Present, 13, 47},
        {"xpathCommandStringMethod", &B::m_xpathCommandStringMethod, F::Number, A::Present, 13, 48},
        {"xpathTidyXML", &B::m_xpathTidyXML, F::BoolNumber, A::Present, 15, 50},
        {"xpathTidyHTML", &B::m_xpathTidyHTML, F::BoolNumber, A::Present, 15, 51},
    }};
    return group;
}

// The two texts are Present, while the codes and flags are Always. The scope code is 0 for the
// whole text and 1 for the matched part.
const ProcessorSettings::Group& ProcessorSettings::conditional()
{
    static const Group group{{
        {"conditionalMatchType", &B::m_conditionalMatchType, F::Number, A::Always, 16, 52},
        {"conditionalMatchString", &B::m_conditionalMatchString, F::Text, A::Present, 16, 53},
        {"conditionalIgnoreCase", &B::m_conditionalIgnoreCase, F::BoolNumber, A::Always, 16, 54},
        {"conditionalThenActionType", &B::m_conditionalThenActionType, F::Number, A::Always, 16,
         55},
        {"conditionalShouldPassEmpty", &B::m_conditionalShouldPassEmpty, F::BoolNumber, A::Always,
         16, 56},
        {"conditionalReplaceText", &B::m_conditionalReplaceText, F::Text, A::Present, 16, 57},
        {"conditionalThenActionScope", &B::m_conditionalThenActionScope, F::Number, A::Always, 18,
         59},
    }};
    return group;
}

// Two keys start with removeTag and one with filterTag; they are stored names, so making them
// alike would orphan saved values. The filter type is 0 to remove and 1 to extract.
const ProcessorSettings::Group& ProcessorSettings::filterTag()
{
    static const Group group{{
        {"removeTagChosenTagString", &B::m_removeTagChosenTagString, F::Text, A::Present, 19, 60},
        {"removeTagShouldRemoveTagOnly", &B::m_removeTagShouldRemoveTagOnly, F::BoolNumber,
         A::Always, 19, 61},
        {"filterTagFilterType", &B::m_filterTagFilterType, F::Number, A::Always, 20, 62},
    }};
    return group;
}
