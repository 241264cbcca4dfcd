#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <memory>

#include "engine/WickleResultObject.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"

// Files that are no document: each must be refused with a reason, never crash the reader.
struct InvalidDocument
{
    const char* name;
    QByteArray data;
};

inline QList<InvalidDocument> invalidDocuments()
{
    QByteArray truncated =
        Archiver::archivedDataWithRootObject(QVariant(QVariantList{QStringLiteral("x")}));
    truncated.chop(3);
    // A registered class that is not a box: the reader trusts only boxes at the top level.
    const QVariant record =
        ArchiveClassRegistry::variantFromObject(std::make_shared<WickleResultObject>());
    return {
        {"empty", QByteArray()},
        {"garbage", QByteArray("<html>not an archive at all</html>")},
        {"truncated", truncated},
        {"a string root", Archiver::archivedDataWithRootObject(QVariant(QStringLiteral("boxes")))},
        {"an array of strings",
         Archiver::archivedDataWithRootObject(QVariant(QVariantList{QStringLiteral("x")}))},
        {"an array holding a result record",
         Archiver::archivedDataWithRootObject(QVariant(QVariantList{record}))},
    };
}
