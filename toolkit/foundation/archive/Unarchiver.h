#pragma once

#include "core/CoreExport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "toolkit/foundation/archive/ArchivableObject.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/NullValue.h"
#include "toolkit/foundation/archive/StackRoom.h"

// Reads a typed-stream archive (either byte order, streamer version 4). The stream is outside
// input: lengths, counts, labels and nesting depth are checked, and the first fault (a
// truncated stream, a reference to an unknown label, an unregistered class, a group of another
// type than the one asked for, a value of the wrong kind) stops the reader for good:
// failed() turns true, errorString() says why, and every later decode answers
// nil/0/empty. The fault is also written as a log line when the top-level helper is used.
//
// Values come back as the Archiver writes them (see Archiver.h); NSSet becomes a QVariantList
// and a relative NSURL is resolved against its base. Objects of registered classes come back
// as shared instances, the same pointer for every reference to them; inside lists and
// dictionaries, a reference to an object still being read comes back as an
// EnclosingObjectReference, so decoded objects never own one another in a cycle.
class QUILL_CORE_EXPORT Unarchiver
{
public:
    // Limit on outside input; nesting is bounded by the stack left (StackRoom).
    static constexpr qint64 MaxCount = 1 << 24;
    // Lists and dictionaries directly inside one another: every walk over settings and Qt's
    // own copies and destructors recurse per level, so deeper values are refused here. An
    // object of ours inside them (a box in a connection list) starts the count afresh.
    static constexpr int MaxValueNesting = 10000;

    explicit Unarchiver(const QByteArray& data);
    ~Unarchiver();
    Unarchiver(const Unarchiver&) = delete;
    Unarchiver& operator=(const Unarchiver&) = delete;

    // The header is at most this long: the version byte, the signature with its length and
    // the system version, each integer in its longest form.
    static constexpr qsizetype MaxHeaderLength = 1 + 9 + 11 + 9;
    // Whether data starting with `firstBytes` (its first MaxHeaderLength bytes, or all of
    // it when shorter) can be a typed stream; `error` says why not, as the reader would.
    static bool startsWithHeader(const QByteArray& firstBytes, QString* error = nullptr);

    // The root value of an archive written by archivedDataWithRootObject(); invalid with a
    // log line when the data is malformed or holds anything after the root.
    static QVariant unarchiveObjectWithData(const QByteArray& data);
    static std::shared_ptr<ArchivableObject>
    unarchiveArchivableObjectWithData(const QByteArray& data);

    bool failed() const { return m_failed; }
    QString errorString() const { return m_error; }
    bool isAtEnd() const { return m_pos >= m_data.size(); }

    // A "@" group: a plain value, a registered object as its QVariant (see
    // ArchiveClassRegistry::variantFromObject), or an invalid QVariant for nil.
    QVariant decodeObject();
    // A "@" group that must hold a registered object or nil (nullptr, not a failure). The
    // object may be one whose contents are still being read (the caller or an object
    // enclosing it): a class keeps what it decodes here weakly unless it cannot be that.
    std::shared_ptr<ArchivableObject> decodeArchivableObject();
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass()
    {
        std::shared_ptr<ArchivableObject> object = decodeArchivableObject();
        if (!object)
            return nullptr;
        std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
        if (!typed)
            fail(QStringLiteral("object of class %1 where another class was expected")
                     .arg(object->className()));
        return typed;
    }
    // A "@" group that must hold an NSString or nil (a null QString).
    QString decodeString();
    // "@" groups that must hold an array / a dictionary or nil (empty then).
    QVariantList decodeArray();
    QVariantMap decodeDictionary();

    // A group that must have exactly type string `type`; the value as described in
    // Archiver::encodeValueOfObjCType ("c","C","s","S","i" → int; "I","L","l" → int/uint;
    // "q" → qint64; "Q" → quint64; "f" → float; "d" → double; structures → QVariantList).
    QVariant decodeValueOfObjCType(const char* type);
    QVariantList decodeValuesOfObjCTypes(const char* types);
    // A "[Nc]" group's bytes.
    QByteArray decodeArrayOfObjCType();
    // NSData's contents: "i" length, then "[Nc]" of that length.
    QByteArray decodeDataObject();

    // Shorthands for one-value groups ("i", "c", "f", "d"); 0 after a fault.
    qint32 decodeInt();
    bool decodeBool();
    float decodeFloat();
    double decodeDouble();

    // The version the stream's class chains hold for `className`, or -1 when absent.
    int versionForClassName(const QString& className) const;

    // Marks the stream as refused (first fault wins).
    void fail(const QString& text);

private:
    // What a class name means to the reader, worked out once per class in the stream.
    enum class ClassKind : quint8 {
        Unchecked,
        String,
        Array,
        Set,
        Dictionary,
        Number,
        Data,
        Date,
        URL,
        Null,
        StyledText,
        Color,
        Font,
        Registered, // one of ours, made by its factory
        Refused, // its chain failed the check once already
    };
    struct ClassEntry
    {
        QString name;
        int version = 0;
        int superclass = -1; // index into m_refs, -1 for nil
        ClassKind kind = ClassKind::Unchecked;
        ArchiveClassRegistry::Factory factory;
        ArchiveClassRegistry::ToVariant toVariant; // as the registry had it for the factory
    };
    // One per object, class and C string of the stream, in label order; the payload sits in
    // the table of its kind, so the common entry stays small.
    struct RefEntry
    {
        // A plain value, or one of our objects; an object whose class is still being read is
        // a Value that is pending. A string (most values) is Text: it stays where its bytes
        // are and is read again from there when referenced.
        enum Kind : quint8 { Value, Text, Object, Class, CString } kind = Value;
        bool pending = false; // an object whose contents are being read
        // Into m_values, m_objects, m_classes or m_cStrings; for Text, where its bytes start.
        int index = 0;
    };
    struct ObjectEntry
    {
        std::shared_ptr<ArchivableObject> object;
        int classIndex = 0; // into m_refs
        bool enclosing = false; // its contents are being read
        bool namesItsClass = false; // className() is the class the stream names
    };

    bool readHeader();
    bool need(qint64 count);
    int readByte();
    int peekByte() const;
    bool readInteger(qint64& value, bool wide);
    bool readShortValue(qint64& value);
    bool readFloatValue(float& value);
    bool readDoubleValue(double& value);
    bool readChars(QByteArray& bytes, bool& isNil);
    // The same bytes where they are in the stream; a null view for nil.
    bool readCharsInPlace(QByteArrayView& bytes);
    bool readSharedString(QByteArray& string, bool& isNil);
    bool readLabelIndex(qint64 first, qsizetype tableSize, qsizetype& index);
    bool readCString(QByteArray& string, bool& isNil);
    int readClassChain();
    bool expectGroup(const char* type);
    bool readTypedValues(const QByteArray& types, QVariantList& values);
    bool readOneTyped(const QByteArray& types, qsizetype& pos, QVariantList& values, int depth);
    // One value of a letter that stands alone (not an array or a structure).
    bool readScalar(char letter, QVariant& value);
    // One object group's contents: a plain value in `value` or one of our objects in
    // `object`, with its place in m_objects.
    bool readObject(QVariant& value, std::shared_ptr<ArchivableObject>& object,
                    std::size_t& objectIndex);
    // The same, with one of our objects as its QVariant (variantOfObject) in `value`.
    bool readObjectValue(QVariant& value);
    bool readNewObject(QVariant& value, std::shared_ptr<ArchivableObject>& object,
                       std::size_t& objectIndex);
    // An NSString's contents, its "+" group; `at` is where its bytes start, for textAt().
    bool readText(QString& text, qsizetype& at);
    // The text of a Text entry, read again from its bytes.
    QString textAt(qsizetype at);
    // The bytes of a "+" group after its type.
    bool readTextBytes(QString& text);
    bool readPlainValue(ClassKind kind, QVariant& value);
    bool expectEnd();
    QVariant decodeObjectOfType(int metaTypeId, const char* what);
    bool readStyledText(QVariant& value);
    bool readColor(QVariant& value);
    // Checks the chain against the known classes once per class; the class's kind after it.
    ClassKind classKind(int classIndex);
    bool checkClassChain(int classIndex);
    ClassEntry& classAt(int refIndex)
    {
        return m_classes[std::size_t(m_refs[std::size_t(refIndex)].index)];
    }
    // How a decoded object sits in a value: weakly while it is still being read.
    QVariant variantOfObject(std::size_t objectIndex) const;

    QByteArray m_data;
    qsizetype m_pos = 0;
    bool m_bigEndian = false;
    bool m_failed = false;
    QString m_error;
    StackRoom m_stack;
    QList<QByteArray> m_sharedStrings;
    std::vector<RefEntry> m_refs;
    // Every value and object of the stream stays here for later references to it, plain
    // values (most of them) apart from our objects so that neither pays for the other.
    std::vector<QVariant> m_values;
    std::vector<ObjectEntry> m_objects;
    std::vector<ClassEntry> m_classes;
    std::vector<QByteArray> m_cStrings;
    int m_valueNesting = 0; // plain collections open inside one another
    QHash<QString, int> m_versions;
};
