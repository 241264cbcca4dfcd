#include "document/ToolbarPresets.h"

#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QSet>

#include <vector>

QVariantMap ToolbarPresets::presets()
{
    return UserDefaults::standardUserDefaults().dictionaryForKey(WKLPrefKeyToolbarPresets);
}

QString ToolbarPresets::prefixForType(const QString& type)
{
    if (type == WCKObjTypeKeySource)
        return QStringLiteral("PRESET_SOURCE");
    if (type == WCKObjTypeKeyProcessor)
        return QStringLiteral("PRESET_PROCESSOR");
    if (type == WCKObjTypeKeyExport)
        return QStringLiteral("PRESET_EXPORT");
    return QString();
}

QString ToolbarPresets::newIdentifier(const QString& prefix, const QVariantMap& presets)
{
    // The count of presets is where numbering starts, as before; after deletions that number
    // can be taken, so the first free one from 0 is used instead.
    QSet<int> used;
    const QString head = prefix + QLatin1Char(':');
    for (auto it = presets.keyBegin(); it != presets.keyEnd(); ++it) {
        if (!it->startsWith(head))
            continue;
        bool ok = false;
        const int number = it->mid(head.size()).toInt(&ok);
        if (ok)
            used.insert(number);
    }
    int number = 0;
    while (used.contains(number))
        ++number;
    return head + QString::number(number);
}

QVariantMap ToolbarPresets::withoutPasswords(const QVariantMap& settings)
{
    // Settings from the clipboard or a document nest as deep as their reader allows, far
    // beyond what recursion here would survive: the walk keeps its own stack of levels.
    struct Level
    {
        QVariantMap source;
        QVariantMap::const_iterator next;
        QVariantMap kept;
        QString key; // of this level in the one above
    };
    std::vector<Level> levels;
    levels.push_back({settings, {}, {}, {}});
    levels.back().next = levels.back().source.cbegin();
    for (;;) {
        Level& level = levels.back();
        if (level.next == level.source.cend()) {
            QVariantMap done = std::move(level.kept);
            const QString key = std::move(level.key);
            levels.pop_back();
            if (levels.empty())
                return done;
            levels.back().kept.insert(key, done);
            continue;
        }
        const auto entry = level.next++;
        if (entry.key().endsWith(QStringLiteral("password"), Qt::CaseInsensitive))
            continue;
        if (entry.value().typeId() != QMetaType::QVariantMap) {
            level.kept.insert(entry.key(), entry.value());
            continue;
        }
        const QString key = entry.key();
        levels.push_back({entry.value().toMap(), {}, {}, key});
        levels.back().next = levels.back().source.cbegin();
    }
}

int ToolbarPresets::count()
{
    return int(presets().size());
}

QString ToolbarPresets::titleAtRow(int row)
{
    const QVariantMap all = presets();
    if (row < 0 || row >= all.size())
        return QString();
    return std::next(all.cbegin(), row).value().toMap().value(QStringLiteral("title")).toString();
}

void ToolbarPresets::store(const QVariantMap& presets)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObjectForKey(presets, WKLPrefKeyToolbarPresets);
    defaults.synchronize();
}
