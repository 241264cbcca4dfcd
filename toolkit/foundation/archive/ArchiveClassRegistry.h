#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include "toolkit/foundation/archive/ArchivableObject.h"

// A reference that an archive makes to an object whose contents are still being read (the
// object itself or one enclosing it), as lists and dictionaries hold it: weakly, so that no
// archive can make objects keep each other alive. objectFromVariant() answers the object
// while something else holds it.
struct EnclosingObjectReference
{
    std::weak_ptr<ArchivableObject> object;
};
Q_DECLARE_METATYPE(EnclosingObjectReference)

// Our own archivable classes by class name: the version each writes into its class chain,
// its superclass (another registered class, or "NSObject"), a factory for the reader and the
// way the object sits inside a QVariant when it is an element of a list or dictionary.
class QUILL_CORE_EXPORT ArchiveClassRegistry
{
public:
    using Factory = std::function<std::shared_ptr<ArchivableObject>()>;
    using ToVariant = std::function<QVariant(const std::shared_ptr<ArchivableObject>&)>;
    using FromVariant = std::function<std::shared_ptr<ArchivableObject>(const QVariant&)>;

    struct ClassInfo
    {
        QString className;
        int version = 0;
        QString superclassName; // "NSObject" for a root class of ours
        Factory factory;
        ToVariant toVariant; // empty: the element holds std::shared_ptr<ArchivableObject>
    };

    // Registers (or replaces) a class. Call it before archiving or unarchiving the class.
    static void registerClass(const ClassInfo& info);
    static std::optional<ClassInfo> classInfo(const QString& className);
    // The registered version, or -1 for an unknown class.
    static int version(const QString& className);
    static void setVersion(const QString& className, int version);

    // Lets list and dictionary elements that hold std::shared_ptr<Holder> be archived as
    // objects (Holder derives from ArchivableObject).
    static void registerVariantUnwrapper(int metaTypeId, FromVariant unwrap);
    // The object a QVariant holds, or nullptr when it holds none of the registered kinds.
    static std::shared_ptr<ArchivableObject> objectFromVariant(const QVariant& value);
    // True when the QVariant holds an object pointer of a registered kind (maybe null).
    static bool holdsObject(const QVariant& value);
    // The QVariant under which a decoded object travels in lists.
    static QVariant variantFromObject(const std::shared_ptr<ArchivableObject>& object);

    template <class Holder>
    static void registerVariantHolder()
    {
        registerVariantUnwrapper(QMetaType::fromType<std::shared_ptr<Holder>>().id(),
                                 [](const QVariant& value) -> std::shared_ptr<ArchivableObject> {
                                     return value.value<std::shared_ptr<Holder>>();
                                 });
    }
    template <class Holder>
    static ToVariant wrapAs()
    {
        return [](const std::shared_ptr<ArchivableObject>& object) {
            return QVariant::fromValue(std::dynamic_pointer_cast<Holder>(object));
        };
    }
};
