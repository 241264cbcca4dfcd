/*
 * Converts libplist trees to Qt values and back by recursion, one call per node, with the depth
 * passed down and held against MaximumDepth. Failure travels upward as an invalid QVariant or a
 * null node, and each level drops its half-built container before passing it on, so a caller gets
 * a whole tree or nothing. For a file the order matters: the read is bounded first, then the raw
 * bytes are checked, and only then does the library build a tree from them.
 */
#include "toolkit/scripting/PropertyListNodes.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QVariantList>
#include <QVariantMap>

#include <cstdlib>
#include <limits>

#include "toolkit/foundation/RegularFile.h"
#include "toolkit/scripting/PropertyListDepth.h"

namespace {
// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceDateUnixSeconds = 978307200;

// Lets a unique_ptr release the keys libplist hands out: they are malloc memory, so they must go
// to free and not to delete.
struct FreeString
{
    void operator()(char* p) const { std::free(p); }
};
} // namespace

// Strings and data are copied out of the node, so the result stays good after the tree is freed.
// An empty array or dictionary still gives a valid QVariant, which is what lets the callers below
// take an invalid child as failure.
QVariant PropertyListNodes::valueFromNode(plist_t node, QString& error, int depth)
{
    if (depth > MaximumDepth) {
        error = QStringLiteral("property list nested too deeply");
        return {};
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Negative integers come back as their two's complement.
        const qint64 signedValue = qint64(value);
        // Values that fit become a plain int and the rest stay 64-bit: 5 gives an int, 3000000000
        // a qint64. All 64 bits set reads as -1 and so also gives an int.
        if (signedValue >= std::numeric_limits<int>::min()
            && signedValue <= std::numeric_limits<int>::max())
            return int(signedValue);
        return signedValue;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(text, qsizetype(length));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, qsizetype(length));
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The 64-bit constant widens the sum before it is multiplied, so no int32 second count
        // overflows. With sec 0 and usec 500000 the result is 978307200500; anything finer than a
        // millisecond is dropped.
        const qint64 ms = (kReferenceDateUnixSeconds + sec) * 1000 + usec / 1000;
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    }
    case PLIST_ARRAY: {
        QVariantList list;
        list.reserve(qsizetype(plist_array_get_size(node)));
        // The binary reader builds arrays without an index, so asking for item i walks i
        // items: iterating keeps a long array linear.
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        for (;;) {
            plist_t child = nullptr;
            plist_array_next_item(node, it, &child);
            if (!child)
                break;
            const QVariant item = valueFromNode(child, error, depth + 1);
            if (!item.isValid()) {
                std::free(it);
                return {};
            }
            list << item;
        }
        std::free(it);
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &rawKey, &item);
            // Each step hands over a newly allocated key. Owning it here frees it on the early
            // return below as well as at the end of a normal turn.
            std::unique_ptr<char, FreeString> key(rawKey);
            if (!item)
                break;
            const QVariant value = valueFromNode(item, error, depth + 1);
            if (!value.isValid()) {
                std::free(it);
                return {};
            }
            // A repeated key keeps its last value, and the map sorts by key, so the order of the
            // entries in the node is not kept.
            map.insert(QString::fromUtf8(key.get()), value);
        }
        std::free(it);
        return map;
    }
    default: error = QStringLiteral("unsupported property list element"); return {};
    }
}

// The caller owns the returned node and frees it with plist_free. A child belongs to its container
// once appended or set, so freeing the container on failure also releases the children already
// added.
plist_t PropertyListNodes::nodeFromValue(const QVariant& value, QString& error, int depth)
{
    if (depth > MaximumDepth) {
        error = QStringLiteral("property list nested too deeply");
        return nullptr;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Float:
    case QMetaType::Double: return plist_new_real(value.toDouble());
    case QMetaType::QString: return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kReferenceDateUnixSeconds * 1000;
        // Rounds down rather than toward zero, so the microseconds are never negative: -1500 ms
        // gives -2 seconds and 500000 microseconds.
        const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(int32_t(sec), int32_t((ms - sec * 1000) * 1000));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList()) {
            plist_t child = nodeFromValue(item, error, depth + 1);
            if (!child) {
                plist_free(array);
                return nullptr;
            }
            plist_array_append_item(array, child);
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t child = nodeFromValue(it.value(), error, depth + 1);
            if (!child) {
                plist_free(dict);
                return nullptr;
            }
            plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        }
        return dict;
    }
    default:
        error = QStringLiteral("value of kind %1 has no property list form")
                    .arg(QString::fromLatin1(value.isValid() ? value.typeName() : "nil"));
        return nullptr;
    }
}

QVariant PropertyListNodes::dictionaryFromFile(const QString& path, qint64 maximumBytes)
{
    // The parser takes a 32-bit length; this cap keeps the cast of data.size() below from cutting
    // it short, whatever limit the caller passes.
    maximumBytes = qMin<qint64>(maximumBytes, std::numeric_limits<int32_t>::max());
    const std::optional<QByteArray> read = RegularFile::read(path, maximumBytes);
    if (!read)
        return {};
    const QByteArray& data = *read;
    QString error;
    // valueFromNode accepts depths 0 to 256, which is 257 levels, hence the + 1. This must come
    // before plist_from_memory, which would already have built the tree.
    if (!PropertyListDepth::withinLimit(data, MaximumDepth + 1, error))
        return {};
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    if (!root)
        return {};
    // The error text ends here: callers learn only that there is no dictionary, not why.
    const QVariant value = valueFromNode(root, error);
    plist_free(root);
    return value.typeId() == QMetaType::QVariantMap ? value : QVariant();
}
