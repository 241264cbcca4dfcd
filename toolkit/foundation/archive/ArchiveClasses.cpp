/*
 * Answers which superclass and which class version go into an archived class chain. A fixed table
 * of platform classes is searched first and other names go to ArchiveClassRegistry, so a
 * registration cannot override a table row. A caller walks a chain by passing each returned
 * superclass back in until the result is empty.
 */
#include "toolkit/foundation/archive/ArchiveClasses.h"

#include "toolkit/foundation/archive/ArchiveClassRegistry.h"

namespace {

struct ValueClass
{
    const char* name;
    const char* superclass;
    int version;
};

// Each non-empty superclass named here has a row of its own. A new row needs the same, or a
// registered superclass, otherwise its chain breaks off early.
constexpr ValueClass valueClasses[] = {
    {"NSObject", "", 0},
    {"NSString", "NSObject", 1},
    {"NSMutableString", "NSString", 1},
    {"NSArray", "NSObject", 0},
    {"NSMutableArray", "NSArray", 0},
    {"NSDictionary", "NSObject", 0},
    {"NSMutableDictionary", "NSDictionary", 0},
    {"NSSet", "NSObject", 0},
    {"NSMutableSet", "NSSet", 0},
    {"NSValue", "NSObject", 0},
    {"NSNumber", "NSValue", 0},
    {"NSData", "NSObject", 0},
    {"NSMutableData", "NSData", 0},
    {"NSDate", "NSObject", 0},
    {"NSCalendarDate", "NSDate", 0},
    {"NSURL", "NSObject", 0},
    {"NSNull", "NSObject", 0},
    {"NSAttributedString", "NSObject", 0},
    {"NSMutableAttributedString", "NSAttributedString", 0},
    {"NSColor", "NSObject", 0},
    {"NSFont", "NSObject", 30},
};

const ValueClass* findValueClass(const QString& className)
{
    for (const ValueClass& entry : valueClasses) {
        if (className == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

} // namespace

QString ArchiveClasses::superclassName(const QString& className)
{
    if (const ValueClass* entry = findValueClass(className))
        return QString::fromLatin1(entry->superclass);
    // A registered class that names no superclass is placed directly under NSObject, so its chain
    // still reaches the root.
    if (const auto info = ArchiveClassRegistry::classInfo(className))
        return info->superclassName.isEmpty() ? QStringLiteral("NSObject") : info->superclassName;
    return {};
}

int ArchiveClasses::classVersion(const QString& className)
{
    if (const ValueClass* entry = findValueClass(className))
        return entry->version;
    return ArchiveClassRegistry::version(className);
}

bool ArchiveClasses::isValueClass(const QString& className)
{
    return findValueClass(className) != nullptr;
}
