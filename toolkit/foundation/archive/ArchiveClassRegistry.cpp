#include "toolkit/foundation/archive/ArchiveClassRegistry.h"

#include <QHash>
#include <QMutex>

namespace {

struct Registry
{
    QMutex mutex;
    QHash<QString, ArchiveClassRegistry::ClassInfo> classes;
    QHash<int, ArchiveClassRegistry::FromVariant> unwrappers;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void ArchiveClassRegistry::registerClass(const ClassInfo& info)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.classes.insert(info.className, info);
}

std::optional<ArchiveClassRegistry::ClassInfo>
ArchiveClassRegistry::classInfo(const QString& className)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.classes.constFind(className);
    if (it == r.classes.constEnd())
        return std::nullopt;
    return it.value();
}

int ArchiveClassRegistry::version(const QString& className)
{
    const std::optional<ClassInfo> info = classInfo(className);
    return info ? info->version : -1;
}

void ArchiveClassRegistry::setVersion(const QString& className, int version)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    auto it = r.classes.find(className);
    if (it != r.classes.end())
        it->version = version;
}

void ArchiveClassRegistry::registerVariantUnwrapper(int metaTypeId, FromVariant unwrap)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.unwrappers.insert(metaTypeId, std::move(unwrap));
}

std::shared_ptr<ArchivableObject> ArchiveClassRegistry::objectFromVariant(const QVariant& value)
{
    const int id = value.metaType().id();
    if (id == QMetaType::fromType<std::shared_ptr<ArchivableObject>>().id())
        return value.value<std::shared_ptr<ArchivableObject>>();
    if (id == QMetaType::fromType<EnclosingObjectReference>().id())
        return value.value<EnclosingObjectReference>().object.lock();
    FromVariant unwrap;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        unwrap = r.unwrappers.value(id);
    }
    return unwrap ? unwrap(value) : nullptr;
}

bool ArchiveClassRegistry::holdsObject(const QVariant& value)
{
    const int id = value.metaType().id();
    if (id == QMetaType::fromType<std::shared_ptr<ArchivableObject>>().id()
        || id == QMetaType::fromType<EnclosingObjectReference>().id())
        return true;
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.unwrappers.contains(id);
}

QVariant ArchiveClassRegistry::variantFromObject(const std::shared_ptr<ArchivableObject>& object)
{
    if (!object)
        return {};
    // Only the conversion is copied out of the lock, not the whole entry.
    const QString className = object->className();
    ToVariant toVariant;
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        auto it = r.classes.constFind(className);
        if (it != r.classes.constEnd())
            toVariant = it->toVariant;
    }
    if (toVariant)
        return toVariant(object);
    return QVariant::fromValue(object);
}
