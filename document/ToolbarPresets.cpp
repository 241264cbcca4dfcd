#include "document/ToolbarPresets.h"

#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/PreferenceKeys.h"
#include "toolkit/foundation/URLText.h"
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

namespace {

// A cookie is as good as a login to the site that set it.
bool isCredentialHeader(const QString& name)
{
    const QString field = name.trimmed();
    return field.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("Proxy-Authorization"), Qt::CaseInsensitive) == 0
        || field.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0;
}

bool isSecretKey(const QString& key)
{
    return key.endsWith(QStringLiteral("password"), Qt::CaseInsensitive)
        || key.endsWith(QStringLiteral("Cookie"), Qt::CaseInsensitive) || isCredentialHeader(key);
}

// A text as it may leave the program: a URL in it keeps no password, and a header line that
// carries credentials keeps its name alone.
QString withoutSecret(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon > 0 && isCredentialHeader(text.left(colon)))
        return text.left(colon + 1);
    return URLText::textWithoutPasswords(text);
}

} // namespace

QVariantMap ToolbarPresets::withoutPasswords(const QVariantMap& settings)
{
    // Settings from the clipboard or a document nest as deep as their reader allows, far
    // beyond what recursion here would survive: the walk keeps its own stack of levels.
    struct Level
    {
        bool isList = false;
        QVariantMap map;
        QVariantMap::const_iterator nextEntry;
        QVariantList list;
        qsizetype nextItem = 0;
        QVariantMap keptMap;
        QVariantList keptList;
        QString key; // of this level in the dictionary above
    };
    std::vector<Level> levels;
    const auto enter = [&levels](const QVariant& value, const QString& key) {
        Level level;
        level.key = key;
        level.isList = value.typeId() == QMetaType::QVariantList;
        if (level.isList)
            level.list = value.toList();
        else
            level.map = value.toMap();
        levels.push_back(std::move(level));
        levels.back().nextEntry = levels.back().map.cbegin();
    };
    const auto keep = [&levels](const QString& key, const QVariant& value) {
        Level& level = levels.back();
        if (level.isList)
            level.keptList.append(value);
        else
            level.keptMap.insert(key, value);
    };
    enter(QVariant(settings), {});
    for (;;) {
        Level& level = levels.back();
        QString key;
        QVariant value;
        if (level.isList ? level.nextItem == level.list.size()
                         : level.nextEntry == level.map.cend()) {
            const QVariant done = level.isList ? QVariant(std::move(level.keptList))
                                               : QVariant(std::move(level.keptMap));
            key = std::move(level.key);
            levels.pop_back();
            if (levels.empty())
                return done.toMap();
            keep(key, done);
            continue;
        }
        if (level.isList) {
            value = level.list.at(level.nextItem++);
        } else {
            const auto entry = level.nextEntry++;
            if (isSecretKey(entry.key()))
                continue;
            key = entry.key();
            value = entry.value();
        }
        if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
            enter(value, key);
        else if (value.typeId() == QMetaType::QString)
            keep(key, QVariant(withoutSecret(value.toString())));
        else
            keep(key, value);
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
