#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <utility>

#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

class BoxBaseObj;

// The shape of a box kind's registry of subtypes: one entry per subtype names its key, its
// worker, its edit panel, its group of settings rows, when it is offered and what it needs at
// run time. Only the entry names the key for what the subtype is: the kind's settings table
// is put together from the entries' groups, the edit sheet finds a subtype's panel by the
// name the entry gives, and the box class, the valid-type list and the run's needs read the
// entries.
namespace SubtypeRegistry {

// The sheet's empty panel, for subtypes with nothing to edit.
inline constexpr const char* DefaultPanel = "WKLEditDefaultView";
// The view of the database plug-in the subtype runs on; no panel of the sheet has this name.
inline constexpr const char* PluginPanel = "(plug-in view)";

// When the subtype menu offers a subtype.
enum class Offered {
    Always,
    Never, // reached only from a document or a settings dictionary
    WhenCurrent, // only to a box that already has it
    WithMySQLClient, // when the mysql client is installed
    WithPostgresPlugin, // when the user defaults say the database plug-in is there
};

// What a run of the subtype needs beyond the engine.
struct Needs
{
    // The desktop's drawing: the interface library's fonts and images.
    bool desktop = false;
    // A module or plug-in loaded beside the program.
    bool module = false;
    // When given, the needs hold only for the boxes it accepts.
    bool (*when)(const BoxBaseObj& box) = nullptr;
};

template <class Worker, class Settings>
struct Subtype
{
    const QString* key;
    Worker worker;
    // The object name of the edit panel (its .ui file), DefaultPanel or PluginPanel.
    const char* panel;
    // The subtype's settings rows; nullptr for a subtype without rows of its own.
    const Settings* settings = nullptr;
    Offered offered = Offered::Always;
    Needs needs = {};
    // False for a subtype whose box writes no settings dictionary.
    bool hasSettings = true;

    QString keyString() const { return *key; }
    QString panelName() const { return QString::fromLatin1(panel); }
    bool showsPluginView() const { return panelName() == QLatin1String(PluginPanel); }
    bool needsDesktop(const BoxBaseObj& box) const
    {
        return needs.desktop && (!needs.when || needs.when(box));
    }
    bool needsModule(const BoxBaseObj& box) const
    {
        return needs.module && (!needs.when || needs.when(box));
    }
};

// The entry of a key; nullptr for a key the registry does not hold.
template <class Entry>
const Entry* find(const QList<Entry>& registry, const QString& key)
{
    for (const Entry& entry : registry) {
        if (*entry.key == key)
            return &entry;
    }
    return nullptr;
}

template <class Entry>
QStringList keys(const QList<Entry>& registry)
{
    QStringList out;
    for (const Entry& entry : registry)
        out << *entry.key;
    return out;
}

// The object name of the subtype's edit panel; empty for a key the registry does not hold.
template <class Entry>
QString panelOf(const QList<Entry>& registry, const QString& key)
{
    const Entry* entry = find(registry, key);
    return entry ? entry->panelName() : QString();
}

// The settings group of the subtype; nullptr when it has none or the key is unknown.
template <class Entry>
auto settingsOf(const QList<Entry>& registry, const QString& key)
{
    const Entry* entry = find(registry, key);
    return entry ? entry->settings : nullptr;
}

// Each subtype that has a settings group, with its group, in registry order.
template <class Entry>
auto settingsGroups(const QList<Entry>& registry)
{
    QList<std::pair<const QString*, decltype(registry.first().settings)>> out;
    for (const Entry& entry : registry) {
        if (entry.settings)
            out.append({entry.key, entry.settings});
    }
    return out;
}

template <class Entry>
QStringList keysWithSettings(const QList<Entry>& registry)
{
    QStringList out;
    for (const Entry& entry : registry) {
        if (entry.hasSettings)
            out << *entry.key;
    }
    return out;
}

// The keys the subtype menu offers to a box of the current subtype, in registry order; offer
// tells for the conditions that depend on the installation.
template <class Entry, class Test>
QVariantList offered(const QList<Entry>& registry, Test offer, const QString& current = {})
{
    QVariantList out;
    for (const Entry& entry : registry) {
        switch (entry.offered) {
        case Offered::Always: break;
        case Offered::Never: continue;
        case Offered::WhenCurrent:
            if (*entry.key != current)
                continue;
            break;
        default:
            if (!offer(entry.offered))
                continue;
        }
        out << *entry.key;
    }
    return out;
}

// The user defaults say whether the database plug-in was found at start-up.
inline bool postgresPluginAvailable()
{
    const QVariant available =
        UserDefaults::standardUserDefaults().objectForKey(QUILPrefKeyPostgresPluginAvailable);
    return available.typeId() == QMetaType::QString && available.toString() == QLatin1String("YES");
}

} // namespace SubtypeRegistry
