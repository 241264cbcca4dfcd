/*
 * Changes the user's presets by loading the whole map, editing that copy and storing it back, so a
 * refused request leaves the stored presets as they were.
 */
#include "document/DocumentPresets.h"

#include "document/ToolbarPresets.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/logging/LogMessageSender.h"

bool DocumentPresets::add(const BoxPtr& selected)
{
    QVariantMap presets = ToolbarPresets::presets();
    const std::optional<QVariantMap> settings = selected ? selected->settings() : std::nullopt;
    // Covers both a missing box and a box without settings, so selected can be used freely below.
    if (!settings) {
        Console::log("MyDoc", "doHandleAddToPresetsRequest", Console::Warning,
                     QStringLiteral("objectSettings == nil"));
        return false;
    }
    const QString prefix = ToolbarPresets::prefixForType(selected->type());
    if (prefix.isNull()) {
        LogMessageSender::sendLogMessageWithPriority(
            cocoaFormat(QStringLiteral("Sorry, can't add a %@ Object to Presets..."),
                        {selected->type()}),
            LogPriority::Quiet);
        return false;
    }
    // insert would overwrite an entry with the same key, which is why newIdentifier is given the
    // current presets.
    presets.insert(ToolbarPresets::newIdentifier(prefix, presets),
                   ToolbarPresets::withoutPasswords(*settings));
    ToolbarPresets::store(presets);
    return true;
}

QStringList DocumentPresets::deleteRow(int row)
{
    if (row < 0) {
        Console::log("MyDoc", "doHandleDeletePresetsRequest", Console::Debug,
                     QStringLiteral("No Row Was Selected!"));
        return {};
    }
    QVariantMap presets = ToolbarPresets::presets();
    QStringList found;
    // A row past the end leaves found empty and ends in the log line below.
    if (row < presets.size()) {
        // Rows count in the map's key order. If "a" and "c" hold equal settings and "b" differs,
        // row 0 removes "a" and "c".
        const QVariant value = std::next(presets.cbegin(), row).value();
        for (auto it = presets.cbegin(); it != presets.cend(); ++it)
            if (it.value() == value)
                found.append(it.key());
    }
    if (found.isEmpty()) {
        Console::log("MyDoc", "doHandleDeletePresetsRequest",
                     QStringLiteral("DEBUG/ERROR:DIDN'T FIND ANY KEYS TO DELETE!"));
        return {};
    }
    // The keys are collected first because removing entries during the walk would invalidate its
    // iterator.
    for (const QString& key : std::as_const(found))
        presets.remove(key);
    ToolbarPresets::store(presets);
    return found;
}
