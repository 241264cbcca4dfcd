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
    for (const QVariant& row : rows) {
        text += row.toStringList().join(delimiter);
        text += delimiter;
    }
    return text;
}

const bool registeredAtStart = (BoxDataObj::initialize(), true);

} // namespace

void BoxDataObj::initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ArchiveClassRegistry::ClassInfo info;
        info.className = QStringLiteral("BoxDataObj");
        info.version = 0;
        info.superclassName = QStringLiteral("NSObject");
        info.factory = [] { return std::shared_ptr<ArchivableObject>(new BoxDataObj(Unset{})); };
        info.toVariant = ArchiveClassRegistry::wrapAs<BoxDataObj>();
        ArchiveClassRegistry::registerClass(info);
        ArchiveClassRegistry::registerVariantHolder<BoxDataObj>();
    });
}

BoxDataObj::BoxDataObj() : BoxDataObj(QVariant(), KindNone, QString()) { }

BoxDataObj::BoxDataObj(const QVariant& data, int type, const QString& sourceURL)
    : m_boxDataObject(QByteArray("")), m_boxDataType(type),
      m_boxSourceURL(sourceURL.isNull() ? QStringLiteral("") : sourceURL)
{
    (void)registeredAtStart;
    initialize();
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
    return QVariant::fromValue(object);
}

std::shared_ptr<BoxDataObj> BoxDataObj::fromVariant(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<std::shared_ptr<BoxDataObj>>())
        return value.value<std::shared_ptr<BoxDataObj>>();
    return std::dynamic_pointer_cast<BoxDataObj>(ArchiveClassRegistry::objectFromVariant(value));
}

quint32 BoxDataObj::sizeOfPayload(const QVariant& payload)
{
    const int id = payload.metaType().id();
    if (id == QMetaType::QString)
        return quint32(payload.toString().size());
    if (id == QMetaType::QByteArray)
        return quint32(payload.toByteArray().size());
    if (isNonEmptyArray(payload) || isStyledText(payload))
        return quint32(Archiver::archivedDataWithRootObject(payload).size());
    return 0;
}

QVariant BoxDataObj::boxDataObject() const
{
    if (!m_latin1Text.isNull())
        return QString::fromLatin1(m_latin1Text);
    if (m_textTable)
        return QVariant(m_textTable->toList());
    return m_boxDataObject;
}

void BoxDataObj::setBoxDataObject(const QVariant& payload)
{
    if (payload.metaType() == QMetaType::fromType<TextTable>()) {
        setTextTablePayload(payload.value<TextTable>());
        return;
    }
    // Values have no identity here: an equal payload counts as the one already held.
    if (!m_latin1Text.isNull()) {
        if (payload.metaType().id() == QMetaType::QString
            && payload.toString() == QLatin1StringView(m_latin1Text))
            return;
        m_latin1Text = QByteArray();
    } else if (m_textTable) {
        if (payload.metaType().id() == QMetaType::QVariantList
            && payload.toList() == m_textTable->toList())
            return;
        m_textTable.reset();
    } else if (payload.metaType() == m_boxDataObject.metaType() && payload == m_boxDataObject
               && payload.isValid() == m_boxDataObject.isValid()) {
        return;
    }
    m_boxDataObject = payload;
    m_boxDataSize.reset();
}

quint32 BoxDataObj::boxDataSize() const
{
    if (!m_boxDataSize)
        m_boxDataSize = sizeOfPayload(m_textTable ? boxDataObject() : m_boxDataObject);
    return *m_boxDataSize;
}

void BoxDataObj::setLatin1TextPayload(const QByteArray& bytes)
{
    if (!m_latin1Text.isNull() && m_latin1Text == bytes)
        return;
    m_textTable.reset();
    if (bytes.isEmpty()) {
        m_latin1Text = QByteArray();
        setBoxDataObject(QStringLiteral(""));
        return;
    }
    m_boxDataObject = QVariant();
    m_latin1Text = bytes;
    setBoxDataSize(quint32(bytes.size()));
}

void BoxDataObj::setTextTablePayload(TextTable table)
{
    if (m_textTable && *m_textTable == table)
        return;
    m_latin1Text = QByteArray();
    m_boxDataObject = QVariant();
    m_textTable = std::make_shared<const TextTable>(std::move(table));
    m_boxDataSize.reset();
}

QVariant& BoxDataObj::mutableBoxDataObject()
{
    // The size is that of the payload as it was set, not as it is changed here.
    boxDataSize();
    if (!m_latin1Text.isNull()) {
        m_boxDataObject = QString::fromLatin1(m_latin1Text);
        m_latin1Text = QByteArray();
    } else if (m_textTable) {
        m_boxDataObject = QVariant(m_textTable->toList());
        m_textTable.reset();
    }
    return m_boxDataObject;
}

QString BoxDataObj::stringValue() const
{
    if (!m_latin1Text.isNull())
        return QString::fromLatin1(m_latin1Text);
    if (m_textTable)
        return stringValueOfList(m_textTable->toList());
    const int id = m_boxDataObject.metaType().id();
    if (id == QMetaType::QString)
        return m_boxDataObject.toString();
    if (id == QMetaType::QByteArray) {
        const int encoding =
            int(UserDefaults::standardUserDefaults().integerForKey(defaultEncodingKey));
        return decodeBytes(m_boxDataObject.toByteArray(), encoding);
    }
    if (!isArray(m_boxDataObject))
        return {};
    return stringValueOfList(m_boxDataObject.toList());
}

QString BoxDataObj::stringValueOfList(const QVariantList& list)
{
    QString delimiter = UserDefaults::standardUserDefaults().stringForKey(defaultDelimiterKey);
    if (delimiter.isNull())
        delimiter = QStringLiteral("\n");
    const ArrayMan shape(list);
    if (shape.arrayContainsOnlyStrings()) {
        QStringList texts;
        for (const QVariant& element : list)
            texts << element.toString();
        const QString joined = texts.join(delimiter);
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
    if (isStyledText(payload))
        return QStringLiteral("NSAttributedString");
    return QString::fromLatin1(payload.metaType().name());
}

QString BoxDataObj::description() const
{
    const QString generic =
        QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
    const QVariant kind = !m_latin1Text.isNull() ? QVariant(QString())
        : m_textTable                            ? QVariant(QVariantList())
                                                 : m_boxDataObject;
    return cocoaFormat(QStringLiteral("BoxDataObj:%@\n\tboxSourceURL:%@\n\tboxDataObject class:%@\n"
                                      "\tboxDataSize:%d"),
                       {generic, m_boxSourceURL, payloadTypeName(kind), boxDataSize()});
}

void BoxDataObj::encodeWithCoder(Archiver& coder) const
{
    coder.encodeObject(boxDataObject());
    coder.encodeInt(m_boxDataType);
    coder.encodeObject(QVariant(m_boxSourceURL));
}

bool BoxDataObj::decodeWithCoder(Unarchiver& coder, int /*version*/)
{
    const QVariant payload = coder.decodeObject();
    const qint32 type = coder.decodeInt();
    const QString url = coder.decodeString();
    if (coder.failed())
        return false;
    setBoxDataObject(payload);
    m_boxDataType = type;
    m_boxSourceURL = url;
    return true;
}
