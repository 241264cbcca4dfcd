/*
 * Makes boxes from a type name or a palette column, and copies existing ones. One table ties each
 * type to its class and to the subtype a new box gets; the lookups search it by type, while the
 * column is used directly as its index, so the order of its rows matters.
 */
#include "document/BoxKinds.h"

#include "engine/BoxTypeKeys.h"
#include "engine/exports/BoxExportObject.h"
#include "engine/exports/ExportTypeKeys.h"
#include "engine/processors/BoxProcessorObject.h"
#include "engine/processors/BoxProcessorTypeKeys.h"
#include "engine/reports/BoxReportObject.h"
#include "engine/reports/ReportTypeKeys.h"
#include "engine/results/BoxResultObject.h"
#include "engine/sources/BoxSourceObject.h"
#include "engine/sources/SourceTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"

#include <iterator>

namespace {
// Holds pointers to the type constants instead of copies, so filling the table does not depend on
// those strings having been constructed first. `newSubtype` is null for a kind that starts without
// one.
struct BoxKind
{
    const QString* type;
    BoxPtr (*make)();
    const QString* newSubtype;
};

template <typename Box>
BoxPtr makeBox()
{
    return std::make_shared<Box>();
}

// The kinds in the order of the tool palette's columns.
const BoxKind kBoxKinds[] = {
    {&WCKObjTypeKeySource, &makeBox<BoxSourceObject>, &WCKSourceObjTypeKeyURLList},
    {&WCKObjTypeKeyProcessor, &makeBox<BoxProcessorObject>, &WCKProcessorTypeKeyFindReplace},
    {&WCKObjTypeKeyResults, &makeBox<BoxResultObject>, nullptr},
    {&WCKObjTypeKeyExport, &makeBox<BoxExportObject>, &WCKExportObjTypeKeyFile},
    {&WCKObjTypeKeyReport, &makeBox<BoxReportObject>, &WCKReportObjTypeKeyTemplate},
};
} // namespace

int BoxKinds::count()
{
    return int(std::size(kBoxKinds));
}

// Only constructs the object; setting its type, subtype and title is left to the caller. Answers
// null for an unknown type.
BoxPtr BoxKinds::makeOfType(const QString& type)
{
    for (const BoxKind& kind : kBoxKinds)
        if (*kind.type == type)
            return kind.make();
    return nullptr;
}

BoxPtr BoxKinds::makeForColumn(int column)
{
    // Follows the order of kBoxKinds, so a new kind needs its row and its title at the same
    // position. Column 2, for example, gives a results box titled "New Result Object" with no
    // subtype set.
    static const char* const titles[] = {"New Source Object", "New Processor Object",
                                         "New Result Object", "New Export Object",
                                         "New Report Object"};
    if (column < 0 || column >= count())
        return nullptr;
    const BoxPtr box = kBoxKinds[column].make();
    box->setType(*kBoxKinds[column].type);
    if (const QString* subtype = kBoxKinds[column].newSubtype)
        box->setSubtype(*subtype);
    box->setTitle(QString::fromLatin1(titles[column]));
    return box;
}

// An empty answer means either an unknown type or a kind without a starting subtype, such as
// results.
QString BoxKinds::newSubtype(const QString& type)
{
    for (const BoxKind& kind : kBoxKinds)
        if (*kind.type == type)
            return kind.newSubtype ? *kind.newSubtype : QString();
    return QString();
}

// Copies settings, results and rectangle but sets up no connections, hence detached. Answers null
// for a null box or an unknown type, and logs the latter.
BoxPtr BoxKinds::detachedCopy(const BoxPtr& box)
{
    if (!box)
        return nullptr;
    const QString type = box->type();
    BoxPtr copy = makeOfType(type);
    if (!copy) {
        Console::log("MyDocument", "copyOfBoxObject", Console::Error,
                     cocoaFormat(QStringLiteral("Unknown Type:%@"), {type}));
        return nullptr;
    }
    if (const std::optional<QVariantMap> settings = box->settings()) {
        copy->configureFromSettings(*settings);
    } else {
        // A subtype with no settings of its own (No operation) still has its title.
        copy->setTitle(box->title());
        copy->setType(type);
        copy->setSubtype(box->subtype());
    }
    if (type == WCKObjTypeKeyResults) {
        // The copy's class is certain, since makeOfType chose it by this type, so a static cast
        // will do. The original is known only by its type string and is therefore checked.
        auto original = std::dynamic_pointer_cast<BoxResultObject>(box);
        auto results = std::static_pointer_cast<BoxResultObject>(copy);
        if (original)
            results->setResults(original->results());
    }
    copy->setRect(box->rect());
    return copy;
}
