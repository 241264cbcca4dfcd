#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The user's presets: box settings dictionaries under identifiers such as "PRESET_EXPORT:2"
// in the user default "Toolbar Presets", shared by every document. Rows count in the
// dictionary's enumeration order.
class QUILL_CORE_EXPORT ToolbarPresets
{
public:
    static QVariantMap presets();
    // The identifier prefix of a kind that can be a preset, or a null string.
    static QString prefixForType(const QString& type);
    // The first number not in use for the kind, so adding never replaces a preset.
    static QString newIdentifier(const QString& prefix, const QVariantMap& presets);
    // The settings as a preset or the clipboard keeps them: every password entry and
    // credential header left out and every URL without its password, at any depth.
    static QVariantMap withoutPasswords(const QVariantMap& settings);
    static int count();
    // The "title" of the preset at the row, or a null string past the end.
    static QString titleAtRow(int row);
    // Writes the dictionary back and synchronizes the defaults.
    static void store(const QVariantMap& presets);
};
