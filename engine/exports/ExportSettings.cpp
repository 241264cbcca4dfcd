/*
 * Describes the stored fields of each export subtype as rows that give the setting's name, the box
 * member, its form and its position in the archive. Most rows map a name straight to a member;
 * those that share or filter a dictionary bring hooks which read and apply their part. Each group
 * is built on its first use and handed out by reference, so it lasts as long as the program.
 */
#include "engine/exports/ExportSettings.h"

#include "engine/SettingsTable.h"
#include "engine/exports/ExportTypeKeys.h"
#include "toolkit/foundation/archive/Unarchiver.h"

namespace {

using B = BoxExportObject;
using F = SettingsTable::Form;
using A = SettingsTable::Apply;
using Hooks = SettingsTable::Hooks<B>;

} // namespace

// The rows of the file export. The extension has a setter in its row, so that a value taken from
// settings goes through setExportExtensionStr() and is not simply assigned to the member.
const ExportSettings::Group& ExportSettings::files()
{
    // The two numbers in a row are the archive version that brought it and its place. Places run
    // across all the groups: files hold 0 to 8, MySQL 9 to 22, and the later file rows 23 to 25. A
    // new row therefore takes a fresh number, not its neighbour's plus one, and existing numbers
    // must stay or older documents would be read into the wrong fields.
    static const Group group{{
        {"exportPathStr", &B::m_exportPathStr, F::Text, A::Present, 0, 0},
        {"exportNameMethod", &B::m_exportNameMethod, F::Number, A::Present, 0, 1},
        {"exportNameStr", &B::m_exportNameStr, F::Text, A::Present, 0, 2},
        {"exportModMethod", &B::m_exportModMethod, F::Number, A::Present, 0, 3},
        {"exportModStr", &B::m_exportModStr, F::Text, A::Present, 0, 4},
        {"exportExtensionStr", &B::m_exportExtensionStr, F::Text, A::Present, 0, 5,
         &B::setExportExtensionStr},
        {"exportReturnMethod", &B::m_exportReturnMethod, F::Number, A::Present, 0, 6},
        {"exportEncodingMethod", &B::m_exportEncodingMethod, F::Number, A::Present, 0, 7},
        {"exportOverwriteOK", &B::m_exportOverwriteOK, F::YesNo, A::NonEmpty, 0, 8},
        {"exportFileOutputMethod", &B::m_exportFileOutputMethod, F::Number, A::Present, 2, 23},
        {"exportShouldAppend", &B::m_exportShouldAppend, F::YesNo, A::NonEmpty, 3, 24},
        {"exportPrependInfo", &B::m_exportPrependInfo, F::YesNo, A::NonEmpty, 3, 25},
    }};
    return group;
}

// The rows of the MySQL export. Their order matters where one value depends on others, as with the
// password, and the quoting option is a single entry of a dictionary, so it needs hooks.
const ExportSettings::Group& ExportSettings::mysql()
{
    // The option dictionary travels in settings only as the entries these subtypes read.
    static const Hooks quoteValues{
        .value = [](const B& box) -> QVariant {
            const QVariant quote =
                box.m_QUILExportObjectSettings.value(QUILExportObjSettingsKeyMySQLQuoteValues);
            // Only the exact string "NO" turns quoting off. A missing entry, a boolean false or a
            // lower-case "no" all read as "YES", so quoting is the default.
            const bool no =
                quote.typeId() == QMetaType::QString && quote.toString() == QLatin1String("NO");
            return no ? QStringLiteral("NO") : QStringLiteral("YES");
        },
        .apply =
            [](B& box, const QVariantMap& in) {
                // Applies this one entry and not the dictionary as a whole, because the standard
                // output option lives in the same m_QUILExportObjectSettings.
                box.applyOption(in, QUILExportObjSettingsKeyMySQLQuoteValues,
                                "QUILExportObjSettingsKeyMySQLQuoteValues");
            }};
    static const Group group{{
        {"exportMySQLHost", &B::m_exportMySQLHost, F::Text, A::Present, 1, 9},
        {"exportMySQLPort", &B::m_exportMySQLPort, F::Text, A::Present, 1, 10},
        {"exportMySQLSocket", &B::m_exportMySQLSocket, F::Text, A::Present, 1, 11},
        {"exportMySQLUser", &B::m_exportMySQLUser, F::Text, A::Present, 1, 12},
        // The password is filed in the keyring under the user (and the host and port) above,
        // so it comes after them; its row names the user's field.
        {"exportMySQLPassword", &B::m_exportMySQLUser, F::Secret, A::Present, 1, 13,
         &B::setExportMySQLPassword, nullptr, nullptr, nullptr, &B::exportMySQLPassword},
        {"exportMySQLDB", &B::m_exportMySQLDB, F::Text, A::Present, 1, 14},
        {"exportMySQLTable", &B::m_exportMySQLTable, F::Text, A::Present, 1, 15},
        {"exportMySQLIncludeURL", &B::m_exportMySQLIncludeURL, F::YesNo, A::Present, 1, 16},
        {"exportMySQLIncludeURLField", &B::m_exportMySQLIncludeURLField, F::Text, A::Present, 1,
         17},
        {"exportMySQLIncludeProcPath", &B::m_exportMySQLIncludeProcPath, F::YesNo, A::Present, 1,
         18},
        {"exportMySQLIncludeProcPathField", &B::m_exportMySQLIncludeProcPathField, F::Text,
         A::Present, 1, 19},
        {"exportMySQLEntryMethod", &B::m_exportMySQLEntryMethod, F::Number, A::Present, 1, 20},
        {"exportMySQLSingleDelimMethod", &B::m_exportMySQLSingleDelimMethod, F::Number, A::Present,
         1, 21},
        {"exportMySQLMultipleMismatchMethod", &B::m_exportMySQLMultipleMismatchMethod, F::Number,
         A::Present, 1, 22},
        {"exportMySQLBatchSize", &B::m_exportMySQLBatchSize, F::Number, A::Present, 5, 27},
        {"QUIL Export Object MySQL Quote Values Setting", &B::m_QUILExportObjectSettings, F::YesNo,
         A::Special, SettingsTable::NotArchived, 30, nullptr, nullptr, &quoteValues},
    }};
    return group;
}

// The script is the only thing this subtype stores. It came with archive version 4, at the place
// after the last file row.
const ExportSettings::Group& ExportSettings::appleScript()
{
    static const Group group{{
        {"exportAppleScript", &B::m_exportAppleScript, F::Text, A::Present, 4, 26},
    }};
    return group;
}

// The whole connection dictionary is one row and one archive place, so its entries have no rows or
// places of their own.
const ExportSettings::Group& ExportSettings::postgres()
{
    // The password of the dictionary goes to the keyring, never into the field; the new user
    // and server are taken first, since the password is filed under them.
    static const Hooks postgres{
        .value = [](const B& box) -> QVariant {
            // This is a copy, so taking the password out changes what is handed on and not the
            // box's own dictionary.
            QVariantMap settings = box.m_exportPostgresSettings;
            settings.remove(QStringLiteral("password"));
            return settings;
        },
        .apply = [](B& box, const QVariantMap& in) { box.applyPostgresSettings(in); },
        .decode = [](B&, Unarchiver& coder) { return coder.decodeObject(); },
        .finish =
            [](B& box, const QVariant& decoded) {
                // An archive that has no dictionary at this place, or holds something that cannot
                // become one, leads to the initial settings instead of leaving the field as it
                // was.
                if (decoded.isValid() && decoded.canConvert<QVariantMap>())
                    box.setExportPostgresSettings(decoded.toMap());
                else
                    box.initPostgresExportSettings();
            }};
    static const Group group{{
        {"exportPostgresSettings", &B::m_exportPostgresSettings, F::Dictionary, A::Special, 6, 28,
         nullptr, nullptr, &postgres},
    }};
    return group;
}

// One option of the shared dictionary, picked out by hooks as in mysql(). The row's name is the
// same text as the option's key, so the two must change together.
const ExportSettings::Group& ExportSettings::stdOut()
{
    static const Hooks stdOutBuffer{
        .value = [](const B& box) -> QVariant {
            // Returns the entry as it stands. Where the option was never set, the result is an
            // invalid QVariant, while the MySQL quoting hook fills in "YES".
            return box.m_QUILExportObjectSettings.value(QUILExportObjSettingsKeyStdOutBuffer);
        },
        .apply =
            [](B& box, const QVariantMap& in) {
                box.applyOption(in, QUILExportObjSettingsKeyStdOutBuffer,
                                "QUILExportObjSettingsKeyStdOutBuffer");
            }};
    // The row is not archived by itself, although it still carries the number 31.
    static const Group group{{
        {"QUIL Export Object StdOut Buffer Setting", &B::m_QUILExportObjectSettings, F::YesNo,
         A::Special, SettingsTable::NotArchived, 31, nullptr, nullptr, &stdOutBuffer},
    }};
    return group;
}
