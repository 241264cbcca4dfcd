/*
 * Keeps a box's place in a graph of boxes and moves its fields to and from archives, settings
 * dictionaries and scripting specifiers. Both connection lists are stored as weak pointers;
 * readers lock them into temporary strong lists, and the nested and flat walks go through those
 * lists, marking visited boxes by address. Archive fields are positional, so encodeWithCoder and
 * decodeWithCoder must keep the same order and version test. The subtype depends on title and
 * type, so loading sets title, then type, then subtype. Running, taking results and giving
 * settings are left to derived kinds, and the versions here just log.
 */
#include "engine/BoxBaseObj.h"

#include "engine/BoxDocument.h"
#include "engine/BoxTypeKeys.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/logging/LogMessageSender.h"
#include "toolkit/scripting/RectStrings.h"
#include "toolkit/scripting/ValueDescription.h"

#include <QSet>

namespace {
const QString kClass = QStringLiteral("BoxBaseObj");

using WeakBoxList = QList<std::weak_ptr<BoxBaseObj>>;
using WalkedSet = QSet<const BoxBaseObj*>;

// The strong pointers returned keep the boxes alive while the caller iterates, even if a visit
// drops another owner. Expired entries are skipped but stay in the weak list, so three entries
// with one box gone give two boxes.
BoxList lockAll(const WeakBoxList& weak)
{
    BoxList boxes;
    boxes.reserve(weak.size());
    for (const std::weak_ptr<BoxBaseObj>& w : weak) {
        if (BoxPtr box = w.lock())
            boxes << box;
    }
    return boxes;
}

// Null pointers are dropped here, while order and duplicates are kept. The result does not keep
// the boxes alive; something else must own them.
WeakBoxList weakAll(const BoxList& boxes)
{
    WeakBoxList weak;
    weak.reserve(boxes.size());
    for (const BoxPtr& box : boxes) {
        if (box)
            weak << box;
    }
    return weak;
}

// Also drops entries whose box has gone.
void removeAll(WeakBoxList& weak, const BoxBaseObj* box)
{
    // Each entry is locked for the comparison, so the address tested belongs to a live box. A null
    // argument matches no live entry and just clears out expired ones.
    weak.removeIf([box](const std::weak_ptr<BoxBaseObj>& w) {
        const BoxPtr held = w.lock();
        return !held || held.get() == box;
    });
}

QVariantList boxesAsVariants(const BoxList& boxes)
{
    QVariantList list;
    list.reserve(boxes.size());
    for (const BoxPtr& box : boxes)
        list << QVariant::fromValue(box);
    return list;
}

BoxList neighbours(const BoxBaseObj& box, bool upstream)
{
    return upstream ? box.inConnections() : box.outConnections();
}

// The expanded set is shared by the whole walk, not by one path. With A feeding B and C, both
// feeding D, and D feeding E, the downstream walk from A gives [B, [D, [E, []]], C, [D, []]]: D is
// opened under B and listed closed under C.
QVariantList nestedWalk(const BoxBaseObj& box, bool upstream, WalkedSet& expanded)
{
    QVariantList result;
    for (const BoxPtr& next : neighbours(box, upstream)) {
        result << QVariant::fromValue(next);
        if (expanded.contains(next.get())) {
            result << QVariant(QVariantList());
            continue;
        }
        // Marked before the recursion, so a loop leading back to this box finds it in the set and
        // stops.
        expanded.insert(next.get());
        // The explicit QVariant keeps the inner list as one element; streaming a bare QVariantList
        // would append its elements to the result and lose the nesting.
        result << QVariant(nestedWalk(*next, upstream, expanded));
    }
    return result;
}

// Callers start with an empty walked set that lacks the starting box, so a loop lists that box
// too: with A feeding B and B feeding A, the downstream walk from A adds B, then A, and stops when
// it meets B again.
void flatWalk(const BoxBaseObj& box, bool upstream, BoxList& into, WalkedSet& walked)
{
    for (const BoxPtr& next : neighbours(box, upstream)) {
        const bool firstVisit = !walked.contains(next.get());
        // The two directions differ when the caller's list is not empty. If it already holds D, an
        // upstream walk leaves it alone, while a downstream walk appends D again on first reaching
        // it.
        if (upstream ? !into.contains(next) : firstVisit)
            into << next;
        // This depends on the walked set, not on the output list: a box the caller had already
        // listed is still walked on from, so the boxes beyond it are collected.
        if (!firstVisit)
            continue;
        walked.insert(next.get());
        flatWalk(*next, upstream, into, walked);
    }
}

// Connections read from an archive must be boxes.
BoxList decodeConnections(Unarchiver& coder)
{
    BoxList boxes;
    const QVariantList elements = coder.decodeArray();
    for (const QVariant& element : elements) {
        BoxPtr box =
            std::dynamic_pointer_cast<BoxBaseObj>(ArchiveClassRegistry::objectFromVariant(element));
        // The cast gives null both for an object of another class and for no object. Failing the
        // coder makes decodeWithCoder return false, although it goes on through its remaining
        // fields after the empty list returned here.
        if (!box) {
            coder.fail(QStringLiteral("BoxBaseObj: a connection that is not a box"));
            return {};
        }
        boxes << box;
    }
    return boxes;
}

// The comma expression runs the registration during static initialisation, so the class can be
// known to the archive before any box has been constructed.
const bool kRegistered = (BoxBaseObj::initialize(), true);
} // namespace

void BoxBaseObj::initialize()
{
    // The local static makes the registration run once, however many constructors call this.
    // Nothing in the lambda may construct a box: that would re-enter the initialisation of the
    // same static, which is undefined. The factory is merely stored here.
    static const bool done = [] {
        ArchiveClassRegistry::registerVariantHolder<BoxBaseObj>();
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxBaseObj");
        info.version = ClassVersion;
        info.superclassName = QStringLiteral("NSObject");
        info.factory = []() -> std::shared_ptr<ArchivableObject> {
            return BoxPtr(new BoxBaseObj(Uninitialized{}));
        };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxBaseObj>();
        ArchiveClassRegistry::registerClass(info);
        return true;
    }();
    Q_UNUSED(done);
    Q_UNUSED(kRegistered);
}

// A fresh box gets empty strings, not null ones, and a valid but empty list of types. The archive
// constructor below leaves these null or invalid, so code that tests isNull() or isValid() can
// tell the two apart.
BoxBaseObj::BoxBaseObj()
    : m_title(QStringLiteral("")), m_type(QStringLiteral("")), m_subtype(QStringLiteral("")),
      m_isEnabled(true), m_validTypes(QVariantList()), m_procPathName(QStringLiteral("")),
      m_taskOutputStr(QStringLiteral("")), m_isCurrentTaskDone(true),
      m_logger(LogMessageSender::sharedLogMessageSender())
{
    initialize();
}

BoxBaseObj::BoxBaseObj(Uninitialized)
{
    initialize();
}

BoxBaseObj::~BoxBaseObj() = default;

// The special subtype is stored here just when the type is already that of a source. setType makes
// no such test, so subtype() repeats it on reading and the order of the two setters does not
// change what it reports.
void BoxBaseObj::setTitle(const QString& title)
{
    m_title = title;
    if (title == EASTER_EGG_STRING && m_type == WCKObjTypeKeySource)
        m_subtype = WCKObjTypeKeyASCIIArt;
}

QString BoxBaseObj::subtype() const
{
    if (m_title == EASTER_EGG_STRING && m_type == WCKObjTypeKeySource)
        return WCKObjTypeKeyASCIIArt;
    return m_subtype;
}

BoxList BoxBaseObj::inConnections() const
{
    return lockAll(m_inConnections);
}

void BoxBaseObj::setInConnections(const BoxList& boxes)
{
    m_inConnections = weakAll(boxes);
}

BoxList BoxBaseObj::outConnections() const
{
    return lockAll(m_outConnections);
}

void BoxBaseObj::setOutConnections(const BoxList& boxes)
{
    m_outConnections = weakAll(boxes);
}

// A null box is ignored, but a repeated one is not: adding the same box twice makes two entries,
// and one removal takes out both.
void BoxBaseObj::addInConnection(const BoxPtr& box)
{
    if (box)
        m_inConnections << box;
}

void BoxBaseObj::addOutConnection(const BoxPtr& box)
{
    if (box)
        m_outConnections << box;
}

void BoxBaseObj::removeInConnection(const BoxBaseObj* box)
{
    LogMessageSender::sharedLogMessageSender()->sendLogMessage(
        QStringLiteral("deleting inConnection"));
    removeAll(m_inConnections, box);
}

void BoxBaseObj::removeOutConnection(const BoxBaseObj* box)
{
    LogMessageSender::sharedLogMessageSender()->sendLogMessage(
        QStringLiteral("deleting outConnection"));
    removeAll(m_outConnections, box);
}

QVariantList BoxBaseObj::upstreamConnections() const
{
    // Seeding the set with this box means that a loop back to it lists it with an empty list
    // instead of opening its neighbours again.
    WalkedSet expanded{this};
    return nestedWalk(*this, true, expanded);
}

QVariantList BoxBaseObj::downstreamConnections() const
{
    WalkedSet expanded{this};
    return nestedWalk(*this, false, expanded);
}

void BoxBaseObj::upstreamConnectionsIntoArray(BoxList& boxes) const
{
    WalkedSet walked;
    flatWalk(*this, true, boxes, walked);
}

void BoxBaseObj::downstreamConnectionsIntoArray(BoxList& boxes) const
{
    WalkedSet walked;
    flatWalk(*this, false, boxes, walked);
}

void BoxBaseObj::allConnectionsIntoArrayUpstreamAndArrayDownstream(BoxList& upstream,
                                                                   BoxList& downstream) const
{
    // Each walk has its own visited set, so a box that a loop makes reachable in both directions
    // lands in both lists.
    downstreamConnectionsIntoArray(downstream);
    upstreamConnectionsIntoArray(upstream);
}

// The destructor does not do this, so it must be called while the box is alive if neighbours are
// to stop listing it. The loops run over locked copies, which lets a box connected to itself edit
// its own lists safely. Just the neighbours recorded in this box's lists are reached.
void BoxBaseObj::prepDelete()
{
    for (const BoxPtr& box : inConnections())
        box->removeOutConnection(this);
    for (const BoxPtr& box : outConnections())
        box->removeInConnection(this);
    m_inConnections.clear();
    m_outConnections.clear();
}

void BoxBaseObj::process()
{
    Console::log(kClass, QStringLiteral("process"), Console::Error,
                 QStringLiteral("YOU MUST OVERRIDE THIS"));
}

void BoxBaseObj::addResult(const QVariant& value)
{
    Q_UNUSED(value);
    Console::log(kClass, QStringLiteral("addResult"), Console::Error,
                 QStringLiteral("YOU MUST OVERRIDE THIS"));
}

void BoxBaseObj::addResultFrom(const QVariant& value, const QString& title)
{
    Q_UNUSED(value);
    Q_UNUSED(title);
    Console::log(kClass, QStringLiteral("addResult:from"), Console::Error,
                 QStringLiteral("YOU MUST OVERRIDE THIS"));
}

std::optional<QVariantMap> BoxBaseObj::settings() const
{
    Console::log("BoxBaseObj", "settings", QStringLiteral("MUST BE OVERRIDDEN BY SUBCLASSES"));
    return std::nullopt;
}

void BoxBaseObj::configureFromSettings(const QVariantMap& settings)
{
    Q_UNUSED(settings);
    Console::log("BoxBaseObj", "configureFromSettings",
                 QStringLiteral("MUST BE OVERRIDDEN BY SUBCLASSES"));
}

std::optional<QVariantList> BoxBaseObj::validTypesArray() const
{
    return std::nullopt;
}

QVariant BoxBaseObj::valueForKey(const QString& key) const
{
    Q_UNUSED(key);
    return {};
}

QString BoxBaseObj::description() const
{
    // A virtual call, so describing a box whose kind does not override settings() also writes that
    // method's log line. A missing dictionary is passed on as an invalid QVariant.
    const std::optional<QVariantMap> current = settings();
    const QString self = QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
    return cocoaFormat(QStringLiteral("BoxBaseObj:%@\n\tsettings:%@\n\tout connections:%@\n"),
                       {self, ValueDescription::describe(current ? QVariant(*current) : QVariant()),
                        ValueDescription::describe(boxesAsVariants(outConnections()))});
}

std::shared_ptr<const ObjectSpecifier> BoxBaseObj::objectSpecifier() const
{
    auto specifier = std::make_shared<ObjectSpecifier>();
    specifier->form = ObjectSpecifier::Form::Name;
    // The same text as BoxDocument::boxesKey(); scripting addresses boxes under this key, so the
    // two must agree.
    specifier->key = QStringLiteral("mySetOfBoxObjects");
    // The title is not checked for uniqueness: two boxes with equal titles in one document yield
    // equal specifiers.
    specifier->name = m_title;
    if (m_myDocument)
        specifier->container = m_myDocument->objectSpecifier();
    return specifier;
}

void BoxBaseObj::encodeWithCoder(Archiver& coder) const
{
    const int version = ArchiveClassRegistry::version(QStringLiteral("BoxBaseObj"));
    if (version < 0) {
        Console::log(kClass, QStringLiteral("encodeWithCoder"), Console::Error,
                     QStringLiteral("Version < 0"));
        return;
    }
    coder.encodeObject(RectStrings::NSStringFromRect(m_rect));
    coder.encodeObject(m_title);
    coder.encodeObject(m_type);
    // Written through the getter, so the subtype derived from title and type is archived even when
    // the stored field differs.
    coder.encodeObject(subtype());
    coder.encodeObject(m_procPathName);
    coder.encodeBool(m_isEnabled);
    coder.encodeObject(boxesAsVariants(inConnections()), Archiver::Mutability::Mutable);
    coder.encodeObject(boxesAsVariants(outConnections()), Archiver::Mutability::Mutable);
    // Version 0 has eight items, ending with the out connections; version 1 adds this dictionary
    // as a ninth. The reader makes the same test on the archive's version, since reading an absent
    // item would put later reads out of step.
    if (version >= 1)
        coder.encodeObject(m_baseSettingsDict);
}

bool BoxBaseObj::decodeWithCoder(Unarchiver& coder, int version)
{
    Q_UNUSED(version); // the base layout follows the base class's own version
    const int baseVersion = coder.versionForClassName(QStringLiteral("BoxBaseObj"));
    // The version comes from the archive, not from the running class. When it is negative no field
    // is read, and the box keeps its constructed values apart from an emptied settings dictionary.
    if (baseVersion < 0) {
        Console::log(kClass, QStringLiteral("initWithCoder"), Console::Error,
                     QStringLiteral("Version < 0"));
        m_baseSettingsDict = {};
        return !coder.failed();
    }
    m_rect = RectStrings::NSRectFromString(coder.decodeString());
    // On a box from the factory the type is still null here, so setTitle leaves the subtype alone,
    // and the archived subtype set two steps later stands.
    setTitle(coder.decodeString());
    setType(coder.decodeString());
    setSubtype(coder.decodeString());
    m_valueArray = {};
    setProcPathName(coder.decodeString());
    m_isEnabled = coder.decodeBool();
    setInConnections(decodeConnections(coder));
    setOutConnections(decodeConnections(coder));
    // The archive constructor leaves the logger null, so it is filled in here; a logger already
    // set is kept.
    if (!m_logger)
        m_logger = LogMessageSender::sharedLogMessageSender();
    m_baseSettingsDict = baseVersion >= 1 ? coder.decodeDictionary() : QVariantMap();
    return !coder.failed();
}

// Strict on type and spelling: a QVariant holding true, the number 1 or the string "yes" reads as
// false.
bool BoxBaseObj::boolFromYesNo(const QVariant& value)
{
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("YES");
}

QString BoxBaseObj::yesNoFromBool(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

QVariantMap BoxBaseObj::baseSettings(bool withSubtype, bool withBaseSettingsDict) const
{
    QVariantMap map{{QStringLiteral("title"), m_title}, {QStringLiteral("type"), m_type}};
    if (withSubtype)
        map.insert(QStringLiteral("subtype"), subtype());
    if (withBaseSettingsDict)
        map.insert(QStringLiteral("baseSettingsDict"), m_baseSettingsDict);
    return map;
}

void BoxBaseObj::configureBaseFromSettings(const QVariantMap& settings, bool withSubtype,
                                           bool withBaseSettingsDict)
{
    // A missing key gives a null string, distinct from a key stored with an empty one. A value of
    // another type goes through toString(), so the number 5 becomes "5".
    const auto stringOrNil = [&settings](const char* key) {
        const QVariant value = settings.value(QString::fromLatin1(key));
        return value.isValid() ? value.toString() : QString();
    };
    setTitle(stringOrNil("title"));
    setType(stringOrNil("type"));
    if (withSubtype)
        setSubtype(stringOrNil("subtype"));
    // Replaces the stored dictionary instead of merging into it; a value that cannot convert to a
    // map also leaves it empty.
    if (withBaseSettingsDict)
        setBaseSettingsDict(settings.value(QStringLiteral("baseSettingsDict")).toMap());
}
