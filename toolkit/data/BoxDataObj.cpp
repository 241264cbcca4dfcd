/*
 * Holds one payload with its type number and source URL, and gives it out as a value, a text, a
 * size or an archive. The payload is kept in one of three forms: a general QVariant, Latin-1 bytes
 * or a shared read-only TextTable; the last two are turned into a string or list when asked for.
 * The setters skip equal payloads and otherwise keep the cached size in step, so changes should go
 * through them. The class registers itself with the archive registry, through which unarchived
 * objects are created and then filled by decodeWithCoder.
 */
#include "toolkit/data/BoxDataObj.h"

#include <mutex>

#include "toolkit/arrays/ArrayMan.h"
#include "toolkit/foundation/CocoaFormat.h"
#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/StringEncodings.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/Archiver.h"
#include "toolkit/foundation/archive/StyledText.h"
#include "toolkit/foundation/archive/Unarchiver.h"
#include "toolkit/scripting/NSObjectClassTests.h"

namespace {

// The two settings are read anew whenever a text is made, so a change shows in the next
// stringValue call.
const QString defaultEncodingKey = QStringLiteral("WKL Pref Key Default String Encoding");
const QString defaultDelimiterKey = QStringLiteral("QUIL Pref Key Default Delimiter");

bool isStyledText(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<StyledText>();
}

// A list with an element (asked without turning a list of strings into one of variants).
bool isNonEmptyArray(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return !value.toStringList().isEmpty();
    return isArray(value) && !value.toList().isEmpty();
}

// Null when the bytes are not valid in the encoding; ASCII reads a byte of 0x80 or more as
// its Latin-1 character.
QString decodeBytes(const QByteArray& bytes, int encoding)
{
    // Tested before the encoding, so empty bytes give an empty text even when the encoding is
    // unknown.
    if (bytes.isEmpty())
        return QStringLiteral("");
    if (!StringEncodings::isKnown(quint32(encoding))) {
        Console::log(QStringLiteral("BoxDataObj"), QStringLiteral("stringValue"), Console::Error,
                     QStringLiteral("no decoder for string encoding %1").arg(encoding));
        return {};
    }
    return StringEncodings::decode(bytes, quint32(encoding));
}

QString joinRows(const QVariantList& rows, const QString& delimiter)
{
    // Each cell and each row end with the same delimiter, with no row numbers.
    QString text;
    // With "," the rows [a, b] and [c] become "a,b,c,"; an empty row adds just a delimiter.
    for (const QVariant& row : rows) {
        text += row.toStringList().join(delimiter);
        text += delimiter;
    }
    return text;
}

// Runs the registration during static initialization, so that an archive can be read before the
// program has created a BoxDataObj.
const bool registeredAtStart = (BoxDataObj::initialize(), true);

} // namespace

void BoxDataObj::initialize()
{
    // Start-up and the constructors all call this; the flag keeps the registration to a single
    // run.
    static std::once_flag once;
    std::call_once(once, [] {
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxDataObj");
        info.version = 0;
        info.superclassName = QStringLiteral("NSObject");
        // Creates an object without payload, type or URL arguments; decodeWithCoder supplies them
        // afterwards.
        info.factory = [] { return std::shared_ptr<ArchivableObject>(new BoxDataObj(Unset{})); };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxDataObj>();
        ArchiveClassRegistry::registerClass(info);
        ArchiveClassRegistry::registerVariantHolder<BoxDataObj>();
    });
}

BoxDataObj::BoxDataObj() : BoxDataObj(QVariant(), KindNone, QString()) { }

BoxDataObj::BoxDataObj(const QVariant& data, int type, const QString& sourceURL)
    : m_payload(QVariant(QByteArray(""))), m_boxDataType(type),
      m_boxSourceURL(sourceURL.isNull() ? QStringLiteral("") : sourceURL)
{
    (void)registeredAtStart;
    initialize();
    // Nil data leave the empty byte array from the initializer, so boxDataObject then returns
    // empty bytes rather than nil.
    if (data.isValid())
        setBoxDataObject(data);
}

BoxDataObj::BoxDataObj(Unset)
{
    initialize();
}

BoxDataObj::~BoxDataObj() = default;

std::shared_ptr<BoxDataObj> BoxDataObj::initWithDataOfTypeFromSourceURL(const QVariant& data,
                                                                        int type,
                                                                        const QString& sourceURL)
{
    return std::make_shared<BoxDataObj>(data, type, sourceURL);
}

QVariant BoxDataObj::toVariant(const std::shared_ptr<BoxDataObj>& object)
{
    // The variant holds the shared pointer, so changes made through it reach the same object.
    return QVariant::fromValue(object);
}

std::shared_ptr<BoxDataObj> BoxDataObj::fromVariant(const QVariant& value)
{
    // A variant made by toVariant is unpacked directly. Others go through the registry, and the
    // cast gives null for an object of another class.
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<BoxDataObj>>())
        return value.value<std::shared_ptr<BoxDataObj>>();
    return std::dynamic_pointer_cast<BoxDataObj>(ArchiveClassRegistry::objectFromVariant(value));
}

quint32 BoxDataObj::sizeOfPayload(const QVariant& payload)
{
    const int id = payload.metaType().id();
    // Text counts in UTF-16 units, so "abc" has size 3, the same as when it is held as Latin-1
    // bytes.
    if (id == QMetaType::QString)
        return quint32(payload.toString().size());
    if (id == QMetaType::QByteArray)
        return quint32(payload.toByteArray().size());
    // Lists and styled text have no plain length, so the size of their archive is used, which
    // means archiving them once. Empty lists, maps and other types fall through to 0.
    if (isNonEmptyArray(payload) || isStyledText(payload))
        return quint32(Archiver::archivedDataWithRootObject(payload).size());
    return 0;
}

QVariant BoxDataObj::boxDataObject() const
{
    // The string or list is built anew on each call and is a copy; changing it does not change the
    // box.
    if (const auto* latin1 = std::get_if<Latin1Text>(&m_payload))
        return QString::fromLatin1(latin1->bytes);
    if (const auto* table = std::get_if<std::shared_ptr<const TextTable>>(&m_payload))
        return QVariant((*table)->toList());
    return std::get<QVariant>(m_payload);
}

QByteArray BoxDataObj::latin1TextPayload() const
{
    const auto* latin1 = std::get_if<Latin1Text>(&m_payload);
    // An empty result means "not held as bytes", because setLatin1TextPayload stores an empty text
    // in the general form.
    return latin1 ? latin1->bytes : QByteArray();
}

const TextTable* BoxDataObj::textTablePayload() const
{
    const auto* table = std::get_if<std::shared_ptr<const TextTable>>(&m_payload);
    // The box keeps ownership; the pointer may dangle once another payload is set.
    return table ? table->get() : nullptr;
}

void BoxDataObj::setBoxDataObject(const QVariant& payload)
{
    // A table arriving inside a variant is unpacked, so it is stored in its own form and not as a
    // QVariant.
    if (payload.metaType() == QMetaType::fromType<TextTable>()) {
        setTextTablePayload(payload.value<TextTable>());
        return;
    }
    // Values have no identity here: an equal payload counts as the one already held.
    if (const auto* latin1 = std::get_if<Latin1Text>(&m_payload)) {
        // An equal string leaves the bytes in place, which keeps both the compact form and the
        // size already set.
        if (payload.metaType().id() == QMetaType::QString
            && payload.toString() == QLatin1StringView(latin1->bytes))
            return;
    } else if (const auto* table = std::get_if<std::shared_ptr<const TextTable>>(&m_payload)) {
        if (payload.metaType().id() == QMetaType::QVariantList
            && payload.toList() == (*table)->toList())
            return;
    } else if (const QVariant& held = std::get<QVariant>(m_payload);
               payload.metaType() == held.metaType() && payload == held
               && payload.isValid() == held.isValid()) {
        // The types are compared first because QVariant's == converts between numeric types: the
        // int 1 and the double 1.0 would otherwise count as the same payload.
        return;
    }
    m_payload = payload;
    // The size is worked out on the next request, which spares archiving a list whose size nobody
    // asks for.
    m_boxDataSize.reset();
}

quint32 BoxDataObj::boxDataSize() const
{
    // The first request fills the cache even though the method is const; later ones return the
    // stored value until a setter clears it.
    if (!m_boxDataSize) {
        if (const auto* value = std::get_if<QVariant>(&m_payload))
            m_boxDataSize = sizeOfPayload(*value);
        else if (const TextTable* table = textTablePayload())
            m_boxDataSize = sizeOfPayload(QVariant(table->toList()));
        else // a text held as bytes has its size set with them
            m_boxDataSize = 0;
    }
    return *m_boxDataSize;
}

void BoxDataObj::setLatin1TextPayload(const QByteArray& bytes)
{
    if (const auto* latin1 = std::get_if<Latin1Text>(&m_payload); latin1 && latin1->bytes == bytes)
        return;
    if (bytes.isEmpty()) {
        // Drops the bytes or table first, so setBoxDataObject compares with a nil variant, finds
        // another type, stores the empty string and clears the size.
        if (!std::holds_alternative<QVariant>(m_payload))
            m_payload = QVariant();
        setBoxDataObject(QStringLiteral(""));
        return;
    }
    m_payload = Latin1Text{bytes};
    // Has to accompany the bytes: boxDataSize does not compute a size for this form and would
    // report 0.
    setBoxDataSize(quint32(bytes.size()));
}

void BoxDataObj::setTextTablePayload(TextTable table)
{
    if (const TextTable* held = textTablePayload(); held && *held == table)
        return;
    // The table is const behind a shared pointer, so holders can share it without copying; a
    // change means setting a new table.
    m_payload = std::make_shared<const TextTable>(std::move(table));
    m_boxDataSize.reset();
}

QVariant& BoxDataObj::mutableBoxDataObject()
{
    // The size is that of the payload as it was set, not as it is changed here.
    boxDataSize();
    // The caller needs a QVariant to refer to, so bytes or a table are converted for good. The
    // reference is valid until a setter switches the payload to another form.
    if (!std::holds_alternative<QVariant>(m_payload)) {
        QVariant value = boxDataObject();
        m_payload = std::move(value);
    }
    return std::get<QVariant>(m_payload);
}

QString BoxDataObj::stringValue() const
{
    if (const auto* latin1 = std::get_if<Latin1Text>(&m_payload))
        return QString::fromLatin1(latin1->bytes);
    if (const TextTable* table = textTablePayload())
        return stringValueOfList(table->toList());
    const QVariant& value = std::get<QVariant>(m_payload);
    const int id = value.metaType().id();
    if (id == QMetaType::QString)
        return value.toString();
    if (id == QMetaType::QByteArray) {
        const int encoding =
            int(UserDefaults::standardUserDefaults().integerForKey(defaultEncodingKey));
        return decodeBytes(value.toByteArray(), encoding);
    }
    // Nil, maps, numbers and styled text have no text here and give null, without a console line.
    if (!isArray(value))
        return {};
    return stringValueOfList(value.toList());
}

QString BoxDataObj::stringValueOfList(const QVariantList& list)
{
    QString delimiter = UserDefaults::standardUserDefaults().stringForKey(defaultDelimiterKey);
    // Just a null delimiter falls back to a newline; an empty one joins the elements with nothing
    // between them.
    if (delimiter.isNull())
        delimiter = QStringLiteral("\n");
    const ArrayMan shape(list);
    // A flat list gets delimiters between elements only: [a, b] with "," gives "a,b", while the
    // single row [[a, b]] gives "a,b," through joinRows.
    if (shape.arrayContainsOnlyStrings()) {
        QStringList texts;
        for (const QVariant& element : list)
            texts << element.toString();
        const QString joined = texts.join(delimiter);
        // Joining an empty list gives a null string; it is made empty here because null reports a
        // failure.
        return joined.isNull() ? QStringLiteral("") : joined;
    }
    if (shape.arrayIs2D())
        return joinRows(list, delimiter);
    Console::log(QStringLiteral("BoxDataObj"), QStringLiteral("stringValue"), Console::Error,
                 QStringLiteral("Array greater than 2D or otherwise a problem"));
    return {};
}

static QString payloadTypeName(const QVariant& payload)
{
    switch (payload.metaType().id()) {
    case QMetaType::UnknownType: return QStringLiteral("nil");
    case QMetaType::QString: return QStringLiteral("NSString");
    case QMetaType::QByteArray: return QStringLiteral("NSData");
    case QMetaType::QVariantList:
    case QMetaType::QStringList: return QStringLiteral("NSArray");
    case QMetaType::QVariantMap: return QStringLiteral("NSDictionary");
    default: break;
    }
    // StyledText gets its type id at run time, so it cannot be a case label above.
    if (isStyledText(payload))
        return QStringLiteral("NSAttributedString");
    return QString::fromLatin1(payload.metaType().name());
}

QString BoxDataObj::description() const
{
    const QString generic =
        QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
    // The name depends on the type alone, so an empty string or list is enough for bytes or a
    // table, and no contents are converted for it.
    const QVariant kind = std::holds_alternative<Latin1Text>(m_payload) ? QVariant(QString())
        : textTablePayload()                                            ? QVariant(QVariantList())
                             : std::get<QVariant>(m_payload);
    return cocoaFormat(QStringLiteral("BoxDataObj:%@\n\tboxSourceURL:%@\n\tboxDataObject class:%@\n"
                                      "\tboxDataSize:%d"),
                       {generic, m_boxSourceURL, payloadTypeName(kind), boxDataSize()});
}

void BoxDataObj::encodeWithCoder(Archiver& coder) const
{
    // Payload, type and URL have to be written in the order in which decodeWithCoder reads them.
    // Bytes and tables are archived as an ordinary string or list and come back in the general
    // form; the size is not stored.
    coder.encodeObject(boxDataObject());
    coder.encodeInt(m_boxDataType);
    coder.encodeObject(QVariant(m_boxSourceURL));
}

bool BoxDataObj::decodeWithCoder(Unarchiver& coder, int /*version*/)
{
    const QVariant payload = coder.decodeObject();
    const qint32 type = coder.decodeInt();
    const QString url = coder.decodeString();
    // The values are read into locals and checked before anything is assigned, so a failed read
    // leaves the object as it was.
    if (coder.failed())
        return false;
    setBoxDataObject(payload);
    m_boxDataType = type;
    m_boxSourceURL = url;
    return true;
}
