/*
 * Picks one key at random from a fixed list and returns its text from the string table.
 */
#include "app/desktop/windows/HintMan.h"

#include "toolkit/foundation/StringTable.h"

#include <cstdlib>

const QStringList& HintMan::hintKeys()
{
    // Built at the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QStringList keys = {
        "Hint-AppleScript",
        "Hint-Automator",
        "Hint-BreakIntoTasks",
        "Hint-ClearLogWindow",
        "Hint-ConditionalOutput",
        "Hint-EasyRDFGeneration",
        "Hint-EmailsFromEmails",
        "Hint-ExcerptNegative",
        "Hint-FeedbackMenu",
        "Hint-FileSize",
        "Hint-GoogleAPIUpdate",
        "Hint-IterateSettings",
        "Hint-LargeTables",
        "Hint-LocalCache",
        "Hint-MoreAppleScript",
        "Hint-MySQLBatch",
        "Hint-NewFeaturesOneFour",
        "Hint-PreviewURL",
        "Hint-Reports",
        "Hint-TigerCompatible",
        "Hint-UnicodeSupport",
        "Hint-UNIXCommands",
        "Hint-UseResultObjects",
        "Hint-UseURLGenerator",
        "Hint-NewFeaturesOneFive",
        "Hint-Website",
        "Hint-WorksWithMarrowby",
        "Hint-XpathTidy",
        "Hint-NewFeaturesOneSix",
        "Hint-NewFeaturesOneSeven",
        "Hint-NewFeaturesOneSevenOne",
        "Hint-NewFeaturesOneSevenFour",
    };
    return keys;
}

QString HintMan::hint()
{
    // The 32 must equal the length of the list: with fewer keys at() could go out of range, and
    // added keys would never be drawn. A random value of 100 gives index 4,
    // "Hint-ConditionalOutput".
    return StringTable::localizedString(hintKeys().at(std::rand() % 32));
}
