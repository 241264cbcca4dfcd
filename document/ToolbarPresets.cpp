#include "document/ToolbarPresets.h"

#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/UserDefaults.h"

#include <QSet>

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
    QVariantMap kept;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        if (it.key().endsWith(QStringLiteral("password"), Qt::CaseInsensitive))
            continue;
        if (it.value().typeId() == QMetaType::QVariantMap)
            kept.insert(it.key(), withoutPasswords(it.value().toMap()));
        else
            kept.insert(it.key(), it.value());
    }
    return kept;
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
