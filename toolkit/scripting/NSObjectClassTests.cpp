/*
 * Tells lists and strings apart by the exact stored type, without trying any conversion.
 */
#include "toolkit/scripting/NSObjectClassTests.h"

bool NSObjectClassTests::isArray(const QVariant& value)
{
    const int id = value.typeId();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList;
}

bool NSObjectClassTests::isString(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}
