#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class StyledText;

#include "toolkit/foundation/archive/ArchivableObject.h"
#include "toolkit/foundation/archive/NullValue.h"
#include "toolkit/foundation/archive/StackRoom.h"
#include "toolkit/foundation/archive/StyleValues.h"

// Writes the platform's non-keyed archive (a typed stream, little-endian, streamer version 4,
// system version 1000) byte for byte as the platform's archiver does.
//
// Every encode call writes one group: encodeObject() a "@" group, encodeValueOfObjCType() a
// group of one value, encodeValuesOfObjCTypes() one group holding several values (use it only
// where the reader expects exactly that grouping).
//
// Plain values map to the platform's value classes: QString → NSString, QVariantList →
// NSArray, QVariantMap → NSDictionary, bool/int/qint64/quint64/float/double → NSNumber
// ("c"/"i"/"q"/"Q"/"f"/"d"), QByteArray → NSData, QDateTime → NSDate, QUrl → NSURL,
// ColorValue → NSColor, FontValue → NSFont, StyledText → NSAttributedString, NullValue → NSNull,
// an invalid QVariant or a null QString → nil. A QVariant holding a registered object pointer
// (ArchiveClassRegistry::registerVariantHolder) is written as that object, with identity.
// Plain values have no identity: each encode writes them anew.
class QUILL_CORE_EXPORT Archiver
{
public:
    // The class written for a plain string, list, dictionary, data or styled text.
    enum class Mutability { Immutable, Mutable };

    Archiver();
    ~Archiver();
    Archiver(const Archiver&) = delete;
    Archiver& operator=(const Archiver&) = delete;

    // The archive of `root` alone: the header and one "@" group.
    static QByteArray archivedDataWithRootObject(const QVariant& root,
                                                 Mutability mutability = Mutability::Immutable);
    static QByteArray archivedDataWithRootObject(const std::shared_ptr<ArchivableObject>& root);

    // Everything written so far, header included.
    QByteArray archiverData() const { return m_data; }

    // "@" groups.
    void encodeObject(const QVariant& value, Mutability mutability = Mutability::Immutable);
    void encodeObject(const std::shared_ptr<ArchivableObject>& object);
    void encodeRootObject(const QVariant& value) { encodeObject(value); }

    // One group of type `type` with one value: an integer or float type letter, "*" (a
    // QByteArray, null for NULL), "%" or ":" (a QByteArray), "@" (as encodeObject), or a
    // structure such as "{_NSRect={_NSPoint=ff}{_NSSize=ff}}" whose value is a QVariantList
    // of its scalar fields in order (nested structures flattened).
    void encodeValueOfObjCType(const char* type, const QVariant& value);
    // One group holding several values, e.g. types "iI" with two values.
    void encodeValuesOfObjCTypes(const char* types, const QVariantList& values);
    // A group "[Nc]" with the raw bytes.
    void encodeArrayOfObjCType(const QByteArray& bytes);
    // NSData's contents: "i" length, then "[Nc]".
    void encodeDataObject(const QByteArray& bytes);

    // Shorthands for one-value groups.
    void encodeInt(qint32 value) { encodeValueOfObjCType("i", value); }
    void encodeBool(bool value) { encodeValueOfObjCType("c", int(value)); }
    void encodeFloat(float value) { encodeValueOfObjCType("f", value); }
    void encodeDouble(double value) { encodeValueOfObjCType("d", value); }

    // False after a value the archiver cannot write (logged; the group holds nil instead).
    bool failed() const { return m_failed; }

private:
    void writeHeader();
    void writeByte(quint8 byte);
    void writeInteger(qint64 value, bool allowWide);
    void writeShort(qint32 value);
    void writeFloat(float value);
    void writeDouble(double value);
    void writeChars(const QByteArray& bytes);
    void writeSharedString(const QByteArray& string);
    void writeCString(const QByteArray& string);
    void writeClassChain(const QString& className);
    bool writeOneTyped(const QByteArray& types, qsizetype& pos, const QVariantList& values,
                       qsizetype& index, int nesting);
    void writeObjectValue(const std::shared_ptr<ArchivableObject>& object);
    void writeColor(const ColorValue& color);
    void writeStyledText(const StyledText& text, bool isMutable);
    int takeLabel() { return m_nextLabel++; }
    void beginValueObject(const QString& className);
    void writePlainValue(const QVariant& value, Mutability mutability);
    void fail(const QString& text);

    QByteArray m_data;
    QHash<QByteArray, int> m_sharedStrings;
    QHash<QByteArray, int> m_cStrings;
    QHash<QString, int> m_classes;
    QHash<const ArchivableObject*, int> m_objects;
    // Written objects stay alive until the archiver ends, so no address is reused.
    std::vector<std::shared_ptr<ArchivableObject>> m_keptObjects;
    int m_nextSharedString = -110;
    int m_nextLabel = -110;
    StackRoom m_stack;
    bool m_failed = false;
};
