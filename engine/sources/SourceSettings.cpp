/*
 * Describes the stored settings of each source subtype as tables of rows, so that the reading and
 * writing code need not know the single fields. A row ties a settings name to a member of the box,
 * the form of its value, the rule for applying it, and the archive version and place it belongs
 * to. Hooks step in where a plain copy of the member will not do, mainly for passwords and for
 * defaults of older files. Each function builds its group once, on first use, and returns the same
 * object from then on.
 */
#include "engine/sources/SourceSettings.h"

#include "engine/SettingsTable.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/logging/LogMessageSender.h"

namespace {

using S = BoxSourceObject;
using F = SettingsTable::Form;
using A = SettingsTable::Apply;
using Hooks = SettingsTable::Hooks<S>;

} // namespace

// This group names its parts, since it has a check besides its rows; groups with rows alone use
// the short form.
const SourceSettings::Group& SourceSettings::urlList()
{
    // Places 1 to 66 are each taken by one row across all the groups here. They are positions in
    // stored archives, so a row must keep its place and version even if it moves to another line.
    static const Group group{
        .rows =
            {
                {"urlArray", &S::m_urlArray, F::List, A::Present, 0, 1},
            },
        .after = [](const QVariantMap& settings) {
            // Just a missing entry is logged. An entry with an empty list passes without a
            // message.
            if (!settings.contains(QStringLiteral("urlArray")))
                LogMessageSender::sendLogMessageWithPriority(
                    cocoaFormat(QStringLiteral("Source Object:WARNING:Expected setting for "
                                               "urlArray was nil"),
                                {}),
                    LogPriority::Debug);
        }};
    return group;
}

// The path is applied under the NonEmpty rule, unlike the list of URLs above, which uses Present.
const SourceSettings::Group& SourceSettings::urlListFile()
{
    static const Group group{{
        {"urlListFilePath", &S::m_urlListFilePath, F::Text, A::NonEmpty, 0, 2},
    }};
    return group;
}

// Start and end are kept as text, not as numbers. The method is an integer code, 0 for a range and
// 1 for a file, and the fields of both methods are stored whichever is chosen.
const SourceSettings::Group& SourceSettings::urlGenerator()
{
    static const Group group{{
        {"urlgenBaseURLField", &S::m_urlgenBaseURLField, F::Text, A::Always, 0, 3},
        {"urlgenReplaceRangeString", &S::m_urlgenReplaceRangeString, F::Text, A::Always, 0, 4},
        {"urlgenMethod", &S::m_urlgenMethod, F::Number, A::Always, 0, 5},
        {"urlgenStartField", &S::m_urlgenStartField, F::Text, A::Always, 0, 6},
        {"urlgenEndField", &S::m_urlgenEndField, F::Text, A::Always, 0, 7},
        {"urlgenShouldPad", &S::m_urlgenShouldPad, F::YesNo, A::Always, 0, 8},
        {"urlgenFilePath", &S::m_urlgenFilePath, F::Text, A::Always, 0, 9},
    }};
    return group;
}

// Rows of three archive versions stand together here: 0, 14 and 20. The later ones have places 58,
// 59 and 65, because the places after 11 were already taken by other groups.
const SourceSettings::Group& SourceSettings::directory()
{
    // Older files lack the field: it reads as the default list.
    static const Hooks allowedTypes{.value = [](const S& box) -> QVariant {
        // The test is for null, not for empty: a list that was emptied on purpose is returned as
        // it is, and just a field that was never set gives the default.
        return box.m_dirlistAllowedFileTypes.isNull() ? S::defaultAllowedFileTypes()
                                                      : box.m_dirlistAllowedFileTypes;
    }};
    // The method code 0 stands for all file types and 1 for the allowed ones only. The allowed
    // types go in through their setter and come out through the hook above.
    static const Group group{{
        {"dirlistPathStr", &S::m_dirlistPathStr, F::Text, A::Present, 0, 10},
        {"dirlistSearchSubfolders", &S::m_dirlistSearchSubfolders, F::YesNo, A::Always, 0, 11},
        {"dirlistFileTypesMethod", &S::m_dirlistFileTypesMethod, F::Number, A::Always, 14, 58},
        {"dirlistAllowedFileTypes", &S::m_dirlistAllowedFileTypes, F::Text, A::Present, 14, 59,
         &S::setDirlistAllowedFileTypes, nullptr, &allowedTypes},
        {"dirlistIgnoreDotfiles", &S::m_dirlistIgnoreDotfiles, F::YesNo, A::Always, 20, 65},
    }};
    return group;
}

const SourceSettings::Group& SourceSettings::googleSearch()
{
    // The key lives in the keyring; an archive of an older version held its place only.
    static const Hooks googleKey{.decode = [](S& box, Unarchiver& coder) {
        // The value has to be read even though the box does not take it from here: the archive is
        // read in sequence, and without this call the next row would get the key's value.
        const QVariant place = coder.decodeObject();
        box.setGoogleKey(QStringLiteral(""));
        return place;
    }};
    // The key row names a setter and a getter besides its member, because the real value is not
    // kept with the other settings. The result type was added at version 16, so its place is 61
    // and not 20.
    static const Group group{{
        {"googleKey", &S::m_googleKey, F::Secret, A::NonEmpty, 1, 12, &S::setGoogleKey, nullptr,
         &googleKey, nullptr, &S::googleKey},
        {"googleStartIndex", &S::m_googleStartIndex, F::Number, A::Always, 1, 13},
        {"googleMaxResults", &S::m_googleMaxResults, F::Number, A::Always, 1, 14},
        {"googleFilter", &S::m_googleFilter, F::YesNo, A::Always, 1, 15},
        {"googleSafeSearch", &S::m_googleSafeSearch, F::YesNo, A::Always, 1, 16},
        {"googleRestrict", &S::m_googleRestrict, F::Text, A::Present, 1, 17},
        {"googleLanguage", &S::m_googleLanguage, F::Text, A::Present, 1, 18},
        {"googleQuery", &S::m_googleQuery, F::Text, A::Present, 2, 19},
        {"googleResultType", &S::m_googleResultType, F::Number, A::Always, 16, 61},
    }};
    return group;
}

// The subtype is not offered in the menu, but boxes from files and dictionaries can still have it,
// so these rows must stay.
const SourceSettings::Group& SourceSettings::expertURL()
{
    // The last row came with version 7 and has place 33, apart from the run of 20 to 23.
    static const Group group{{
        {"expertURLString", &S::m_expertURLString, F::Text, A::Present, 3, 20},
        {"expertURLMethod", &S::m_expertURLMethod, F::Text, A::Present, 3, 21},
        {"expertURLArgs", &S::m_expertURLArgs, F::List, A::Present, 3, 22},
        {"expertURLHeaderParts", &S::m_expertURLHeaderParts, F::Dictionary, A::Present, 3, 23},
        {"expertURLIncludeResultHeader", &S::m_expertURLIncludeResultHeader, F::YesNo, A::Always, 7,
         33},
    }};
    return group;
}

// The arguments are a list, one entry for each, and not a single command line. The third row was
// added at version 15 and has place 60.
const SourceSettings::Group& SourceSettings::unixCommand()
{
    static const Group group{{
        {"srcUNIXCommandPath", &S::m_srcUNIXCommandPath, F::Text, A::Present, 4, 24},
        {"srcUNIXCommandArgs", &S::m_srcUNIXCommandArgs, F::List, A::Present, 4, 25},
        {"srcUNIXCommandForceASCII", &S::m_srcUNIXCommandForceASCII, F::YesNo, A::Always, 15, 60},
    }};
    return group;
}

const SourceSettings::Group& SourceSettings::mysql()
{
    // A file from a version that kept the password in it: the password moves to the keyring
    // (once the user, host and port after it are read), but never over a stored one.
    static const Hooks mysqlPassword{.finish = [](S& box, const QVariant& placeholder) {
        // No password was in the file, so there is nothing to move and nothing to log.
        if (placeholder.toString().isEmpty())
            return;
        // The message tells that a password was found but leaves out its value.
        Console::log("BoxSourceObject", "initWithCoder",
                     QStringLiteral("coder decoding MySQL Password (should be in Keychain)"));
        // With one password in the keyring and another in the file, the keyring's stays and the
        // file's is dropped.
        if (box.mysqlPassword().isEmpty())
            box.setMysqlPassword(placeholder.toString());
    }};
    // The port is text, like the host. The password stands at place 27, ahead of host and port at
    // 28 and 29, which is why its hook is a finish step and not a decode step.
    static const Group group{{
        {"mysqlUser", &S::m_mysqlUser, F::Text, A::NonEmpty, 5, 26},
        {"mysqlPassword", &S::m_mysqlPassword, F::Secret, A::NonEmpty, 5, 27, &S::setMysqlPassword,
         nullptr, &mysqlPassword, nullptr, &S::mysqlPassword},
        {"mysqlHost", &S::m_mysqlHost, F::Text, A::NonEmpty, 5, 28},
        {"mysqlPort", &S::m_mysqlPort, F::Text, A::NonEmpty, 5, 29},
        {"mysqlSocket", &S::m_mysqlSocket, F::Text, A::NonEmpty, 5, 30},
        {"mysqlQuery", &S::m_mysqlQuery, F::Text, A::NonEmpty, 5, 31},
        {"mysqlReturnArray", &S::m_mysqlReturnArray, F::YesNo, A::Always, 11, 55},
    }};
    return group;
}

// A single URL, and not a list as in the URL List group.
const SourceSettings::Group& SourceSettings::linksOnPage()
{
    static const Group group{{
        {"sourceLinksOnPageURL", &S::m_sourceLinksOnPageURL, F::Text, A::Present, 6, 32},
    }};
    return group;
}

// These ten rows are the fields that ASCIIArtSourceWorker hands to the renderer. Font size and
// column width use the NonZero rule, while kerning, leading and scrunch use Present, so a zero is
// a usable value for them.
const SourceSettings::Group& SourceSettings::asciiArt()
{
    static const Group group{{
        {"eggASCIISourceURLString", &S::m_eggASCIISourceURLString, F::Text, A::Present, 8, 34},
        {"eggASCIIConversionTable", &S::m_eggASCIIConversionTable, F::Text, A::Present, 8, 35},
        {"eggASCIIFontName", &S::m_eggASCIIFontName, F::Text, A::Present, 8, 36},
        {"eggASCIIFontSize", &S::m_eggASCIIFontSize, F::Number, A::NonZero, 8, 37},
        {"eggASCIIKerning", &S::m_eggASCIIKerning, F::Number, A::Present, 8, 38},
        {"eggASCIILeading", &S::m_eggASCIILeading, F::Number, A::Present, 8, 39},
        {"eggASCIIColumnWidth", &S::m_eggASCIIColumnWidth, F::Number, A::NonZero, 8, 40},
        {"eggASCIIScrunch", &S::m_eggASCIIScrunch, F::Number, A::Present, 8, 41},
        {"eggASCIIColorOutput", &S::m_eggASCIIColorOutput, F::YesNo, A::Present, 8, 42},
        {"eggASCIIBackgroundColor", &S::m_eggASCIIBackgroundColor, F::ColourData, A::Present, 8,
         43},
    }};
    return group;
}

const SourceSettings::Group& SourceSettings::curl()
{
    // Reads past the archived value to keep the sequence, as the Google key does, but assigns the
    // member directly, so the setter does not run during decoding.
    static const Hooks curlPassword{.decode = [](S& box, Unarchiver& coder) {
        const QVariant place = coder.decodeObject();
        box.m_sourceCURLPassword = QStringLiteral("");
        return place;
    }};
    // The URL belongs to version 9 and the other rows to version 10. The form method is an integer
    // code, 0 for GET and 1 for POST.
    static const Group group{{
        {"sourceCURLURL", &S::m_sourceCURLURL, F::Text, A::Present, 9, 44},
        {"sourceCURLUser", &S::m_sourceCURLUser, F::Text, A::Present, 10, 45},
        {"sourceCURLPassword", &S::m_sourceCURLPassword, F::Secret, A::NonEmpty, 10, 46,
         &S::setSourceCURLPassword, nullptr, &curlPassword, nullptr, &S::sourceCURLPassword},
        {"sourceCURLWhatDataReturned", &S::m_sourceCURLWhatDataReturned, F::Number, A::Always, 10,
         47},
        {"sourceCURLShouldFollow", &S::m_sourceCURLShouldFollow, F::YesNo, A::Always, 10, 48},
        {"sourceCURLUserAgent", &S::m_sourceCURLUserAgent, F::Text, A::Present, 10, 49},
        {"sourceCURLCookie", &S::m_sourceCURLCookie, F::Text, A::Present, 10, 50},
        {"sourceCURLReferer", &S::m_sourceCURLReferer, F::Text, A::Present, 10, 51},
        {"sourceCURLHeaderLines", &S::m_sourceCURLHeaderLines, F::List, A::Present, 10, 52},
        {"sourceCURLWhichFormMethod", &S::m_sourceCURLWhichFormMethod, F::Number, A::Always, 10,
         53},
        {"sourceCURLFormData", &S::m_sourceCURLFormData, F::List, A::Present, 10, 54},
    }};
    return group;
}

// One text at place 56, first stored at version 12.
const SourceSettings::Group& SourceSettings::staticText()
{
    static const Group group{{
        {"sourceStaticText", &S::m_sourceStaticText, F::Text, A::Present, 12, 56},
    }};
    return group;
}

// The script is stored as its source text.
const SourceSettings::Group& SourceSettings::appleScript()
{
    static const Group group{{
        {"sourceAppleScript", &S::m_sourceAppleScript, F::Text, A::Present, 13, 57},
    }};
    return group;
}

// The whole SOAP setup is one dictionary in one row, so a new entry inside it needs no new place
// or version.
const SourceSettings::Group& SourceSettings::soap()
{
    static const Group group{
        .rows =
            {
                {"sourceSOAPSettings", &S::m_sourceSOAPSettings, F::Dictionary, A::Present, 17, 62},
            },
        .after = [](const QVariantMap& settings) {
            // Tells a missing dictionary from an empty one: just the first is logged, and nothing
            // is stopped by it.
            if (!settings.contains(QStringLiteral("sourceSOAPSettings")))
                Console::log("BoxSourceObject", "configureFromSettings", Console::Debug,
                             QStringLiteral("QUILSourceObjTypeKeySOAP:Failed to get SOAP Settings "
                                            "Dictionary from incoming settings."));
        }};
    return group;
}

// One dictionary in one row, as for SOAP, but without a check for a missing entry.
const SourceSettings::Group& SourceSettings::loadIfChanged()
{
    static const Group group{{
        {"sourceLoadIfChangedSettings", &S::m_sourceLoadIfChangedSettings, F::Dictionary,
         A::Present, 18, 63},
    }};
    return group;
}

// The command is one text, stored at place 64 since version 19.
const SourceSettings::Group& SourceSettings::yubNub()
{
    static const Group group{{
        {"sourceYubNubCommand", &S::m_sourceYubNubCommand, F::Text, A::Present, 19, 64},
    }};
    return group;
}

const SourceSettings::Group& SourceSettings::postgres()
{
    // The password of the dictionary goes to the keyring, never into the field.
    static const Hooks postgres{
        .value = [](const S& box) -> QVariant {
            // Works on a copy, so removing the password here leaves the dictionary of the box
            // unchanged.
            QVariantMap settings = box.m_sourcePostgresSettings;
            settings.remove(QStringLiteral("password"));
            return settings;
        },
        .apply = [](S& box, const QVariantMap& settings) { box.applyPostgresSettings(settings); }};
    // The Special rule goes with the apply hook, which hands the settings to the box; the row
    // therefore names no setter. The hooks are static because the row keeps their address.
    static const Group group{{
        {"sourcePostgresSettings", &S::m_sourcePostgresSettings, F::Dictionary, A::Special, 21, 66,
         nullptr, nullptr, &postgres},
    }};
    return group;
}
