#pragma once

#include <QVariant>

// The kind tests every value answers, so array code, exports and reports can tell payloads
// apart. An "array" is a list (QVariantList, or a QStringList standing for a list of
// strings); a "string" is a QString. Styled text, raw bytes, numbers and data objects are
// neither.
class NSObjectClassTests
{
public:
    static bool isArray(const QVariant& value);
    static bool isString(const QVariant& value);
};

inline bool isArray(const QVariant& value)
{
    return NSObjectClassTests::isArray(value);
}
inline bool isString(const QVariant& value)
{
    return NSObjectClassTests::isString(value);
}
