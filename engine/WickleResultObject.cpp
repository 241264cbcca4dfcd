/*
 * Holds one result record of a box, with a date, title, text and array, and lets it be archived
 * and addressed by scripting. Registration with the archive class registry comes first, so that an
 * unarchiver can build a blank record through the factory and then fill it with decodeWithCoder.
 * The links to the box and the scripting parent are not archived; they are set afterwards, and
 * objectSpecifier depends on them.
 */
#include "engine/WickleResultObject.h"

#include "engine/BoxBaseObj.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/scripting/ValueDescription.h"

namespace {
// Registers the class during static initialisation, before any record has been constructed.
const bool kResultRegistered = (WickleResultObject::initialize(), true);
}

void WickleResultObject::initialize()
{
    // The static local runs the registration once, however many constructors call in.
    static const bool done = [] {
        ArchiveClassRegistry::registerVariantHolder<WickleResultObject>();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("WickleResultObject");
        info.version = WKRVersion;
        info.superclassName = QStringLiteral("NSObject");
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
            // The tagged constructor skips the current date and empty strings, since decoding sets
            // those fields.
            return WickleResultPtr(new WickleResultObject(Uninitialized{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<WickleResultObject>();
        ArchiveClassRegistry::registerClass(info);
        return true;
    }();
    Q_UNUSED(done);
    Q_UNUSED(kResultRegistered);
}

WickleResultObject::WickleResultObject()
    : m_datestamp(QDateTime::currentDateTime()), m_title(QStringLiteral("")),
      m_data(QStringLiteral(""))
{
    initialize();
}

WickleResultObject::WickleResultObject(Uninitialized)
{
    initialize();
}

WickleResultObject::~WickleResultObject() = default;

// With a null box the box link is cleared, but the earlier scripting parent stays, because
// setParentObject refuses null.
void WickleResultObject::setParentBoxObject(const std::shared_ptr<BoxBaseObj>& box)
{
    m_parentBoxObject = box;
    setParentObject(box);
}

void WickleResultObject::setParentObject(const std::shared_ptr<ScriptableObject>& parent)
{
    if (!parent) {
        Console::log(QStringLiteral("WickleResultObject"), QStringLiteral("setParentObject"),
                     Console::Warning, QStringLiteral("Passed nil to set as parent."));
        return;
    }
    m_parentObject = parent;
}

QString WickleResultObject::description() const
{
    return cocoaFormat(QStringLiteral("datestamp:%@\ntitle:%@\ndata:%@\ndataArray:%@\ntype:%@"),
                       {m_datestamp.toString(Qt::ISODate), m_title, m_data,
                        ValueDescription::describe(m_dataArray), m_type});
}

// The position is looked up in the box's current list at each call, so it follows insertions and
// removals. Gives nullptr without a box, without a list, or when the list does not hold this
// record.
std::shared_ptr<const ObjectSpecifier> WickleResultObject::objectSpecifier() const
{
    const std::shared_ptr<BoxBaseObj> box = parentBoxObject();
    if (!box)
        return nullptr;
    const QVariant listed = box->valueForKey(QStringLiteral("dataArray"));
    if (!listed.isValid())
        return nullptr;
    const QVariantList records = listed.toList();
    for (qsizetype i = 0; i < records.size(); ++i) {
        // Matches by identity, not content: of two records with equal text, each finds its own
        // place. The third record gets index 2.
        if (records.at(i).value<WickleResultPtr>().get() != this)
            continue;
        auto specifier = std::make_shared<ObjectSpecifier>();
        specifier->form = ObjectSpecifier::Form::Index;
        specifier->key = QStringLiteral("dataArray");
        specifier->index = int(i);
        const std::shared_ptr<ScriptableObject> parent = parentObject();
        specifier->container = parent ? parent->objectSpecifier() : box->objectSpecifier();
        return specifier;
    }
    return nullptr;
}

void WickleResultObject::encodeWithCoder(Archiver& coder) const
{
    // The archive is positional, so decodeWithCoder must read these four values in this same
    // order. An invalid date is written as an empty value, which decoding accepts.
    coder.encodeObject(m_datestamp.isValid() ? QVariant(m_datestamp) : QVariant());
    coder.encodeObject(m_title);
    coder.encodeObject(m_data);
    coder.encodeObject(m_dataArray, Archiver::Mutability::Mutable);
}

bool WickleResultObject::decodeWithCoder(Unarchiver& coder, int version)
{
    setVersion(version);
    const QVariant date = coder.decodeObject();
    // An empty value passes and gives an invalid date; any other type marks the archive as failed.
    // Reading still goes on, and the failure is reported by the return value.
    if (date.isValid() && date.typeId() != QMetaType::QDateTime)
        coder.fail(QStringLiteral("WickleResultObject: datestamp is not a date"));
    setDatestamp(date.toDateTime());
    setTitle(coder.decodeString());
    setData(coder.decodeString());
    setDataArray(coder.decodeArray());
    return !coder.failed();
}
