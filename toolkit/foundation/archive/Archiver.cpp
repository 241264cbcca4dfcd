/*
 * Turns values and objects into one byte stream by appending to m_data. An encode call writes a
 * type string and then the values it describes; writePlainValue picks the class and contents for a
 * plain value, while writeObjectValue lets an ArchivableObject write its own contents through the
 * same encode calls. Repeated strings, classes and objects shrink to labels: shared strings count
 * on m_nextSharedString, while C strings, classes and objects draw on m_nextLabel together. The
 * order in which labels are taken is therefore part of the format, and moving such a step changes
 * what later labels mean.
 */
#include "toolkit/foundation/archive/Archiver.h"

#include <QDateTime>
#include <QUrl>

#include <cmath>
#include <cstring>

#include "toolkit/foundation/Console.h"
#include "toolkit/foundation/archive/ArchiveClassRegistry.h"
#include "toolkit/foundation/archive/ArchiveClasses.h"
#include "toolkit/foundation/archive/ArchiveFormat.h"
#include "toolkit/foundation/archive/ObjCType.h"
#include "toolkit/foundation/archive/StyleValues.h"
#include "toolkit/foundation/archive/StyledText.h"

using namespace ArchiveFormat;

namespace {

// The platform's font archive keeps the PostScript name as an old-style serialized property
// list: type word 6 (UTF-16 string), byte count, then the text with a byte-order mark.
QByteArray serializedFontName(const QString& name)
{
    // The byte-order mark belongs to the text and counts in its size: "Monaco" gives 2 + 6 * 2 =
    // 14 bytes.
    QByteArray text("\xff\xfe", 2);
    // Each UTF-16 unit goes out low byte first, to match the mark; a character outside the basic
    // plane is two units and takes four bytes.
    for (QChar ch : name) {
        text.append(char(ch.unicode() & 0xff));
        text.append(char(ch.unicode() >> 8));
    }
    QByteArray out;
    auto appendWord = [&out](quint32 word) {
        for (int i = 0; i < 4; ++i)
            out.append(char((word >> (8 * i)) & 0xff));
    };
    appendWord(6);
    appendWord(quint32(text.size()));
    out.append(text);
    // The padding to a multiple of four is not in the byte count above: for "Monaco" the count
    // says 14, while 8 + 14 = 22 bytes grow to 24.
    while (out.size() % 4)
        out.append('\0');
    return out;
}

} // namespace

Archiver::Archiver()
{
    // Done at construction, so the header precedes whatever is encoded and is there even if
    // nothing is.
    writeHeader();
}

Archiver::~Archiver() = default;

QByteArray Archiver::archivedDataWithRootObject(const QVariant& root, Mutability mutability)
{
    Archiver archiver;
    archiver.encodeObject(root, mutability);
    return archiver.archiverData();
}

QByteArray Archiver::archivedDataWithRootObject(const std::shared_ptr<ArchivableObject>& root)
{
    Archiver archiver;
    archiver.encodeObject(root);
    return archiver.archiverData();
}

// The result is 04, then 0B and the eleven letters, then 81 E8 03 for 1000, which is too large for
// a single byte.
void Archiver::writeHeader()
{
    writeByte(4);
    writeChars(QByteArrayLiteral("streamtyped"));
    writeInteger(1000, false);
}

// Records the failure and returns, so encoding goes on after it. Nothing resets m_failed: one
// failure marks the whole archive, and failed() is worth asking once at the end.
void Archiver::fail(const QString& text)
{
    m_failed = true;
    Console::log(QStringLiteral("Archiver"), QStringLiteral("encode"), Console::Error, text);
}

void Archiver::writeByte(quint8 byte)
{
    m_data.append(char(byte));
}

// Picks the shortest form that holds the value: one byte, or a tag with 2, 4 or 8 bytes. Without
// allowWide the value is cut to its low 32 bits, so such callers must pass something that fits.
// Labels go through here too: the 239th label is -110 + 238 = 128 and so takes the short form.
void Archiver::writeInteger(qint64 value, bool allowWide)
{
    // Shifting the unsigned two's complement bits keeps negative numbers intact: -200 in two bytes
    // is 38 FF.
    auto writeLittle = [this](quint64 bits, int count) {
        for (int i = 0; i < count; ++i)
            writeByte(quint8((bits >> (8 * i)) & 0xff));
    };
    // The lower bound keeps plain numbers clear of the tags; -111 written as a single byte could
    // be taken for one.
    if (value >= -110 && value <= 127) {
        writeByte(quint8(qint8(value)));
    } else if (value >= -32767 && value <= 32767) {
        // The short range starts at -32767, so -32768 takes the four-byte form although two bytes
        // could hold it.
        writeByte(tagShort);
        writeLittle(quint64(value), 2);
    } else if ((value >= INT32_MIN && value <= INT32_MAX) || !allowWide) {
        writeByte(tagLong);
        writeLittle(quint64(value), 4);
    } else {
        writeByte(tagWide);
        writeLittle(quint64(value), 8);
    }
}

// Type "s" and "S" values have just two forms, one byte or tagShort with two bytes. Callers narrow
// to qint16 first, so -32768 stays short here, unlike in writeInteger.
void Archiver::writeShort(qint32 value)
{
    if (value >= -110 && value <= 127) {
        writeByte(quint8(qint8(value)));
    } else {
        writeByte(tagShort);
        writeByte(quint8(value & 0xff));
        writeByte(quint8((value >> 8) & 0xff));
    }
}

// A whole number that fits is written as an integer, by the original writer's own test.
static bool integralForm(double x, qint32& n)
{
    // The test is negated so that NaN, for which both comparisons are false, is refused as well
    // and goes out as a real.
    if (!(x >= -2147483646.0 && x < 2147483646.0))
        return false;
    // Near the ends of the range the float rounds to 2^31, which no qint32 holds; such a value
    // is not whole in the float form and is written as a real.
    const float rounded = float(x);
    if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f))
        return false;
    // The cast is defined only because the range was checked above. Going through float means that
    // a whole double which float cannot hold exactly is refused: 16777217.0 rounds to 16777216,
    // differs from x and is written as a real.
    n = qint32(rounded);
    return double(n) == x;
}

void Archiver::writeFloat(float value)
{
    qint32 n = 0;
    // A whole value such as 12.0 becomes the single byte 0C, with no real tag. The value's type is
    // known from the group's type string.
    if (integralForm(double(value), n)) {
        writeInteger(n, false);
        return;
    }
    writeByte(tagReal);
    quint32 bits = 0;
    // The bit pattern is copied through memcpy because reading a float through an integer pointer
    // would break the aliasing rules.
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        writeByte(quint8((bits >> (8 * i)) & 0xff));
}

// Same scheme as writeFloat with eight bytes after the tag: 0.5 is 83 followed by 00 00 00 00 00
// 00 E0 3F.
void Archiver::writeDouble(double value)
{
    qint32 n = 0;
    if (integralForm(value, n)) {
        writeInteger(n, false);
        return;
    }
    writeByte(tagReal);
    quint64 bits = 0;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        writeByte(quint8((bits >> (8 * i)) & 0xff));
}

// The length counts bytes, not characters, and no terminator follows, so the bytes may contain
// zeros.
void Archiver::writeChars(const QByteArray& bytes)
{
    writeInteger(bytes.size(), false);
    m_data.append(bytes);
}

void Archiver::writeSharedString(const QByteArray& string)
{
    // Null is tested before the lookup because a null and an empty QByteArray compare equal. Null
    // is written as nil, an empty string as a new string of length 0.
    if (string.isNull()) {
        writeByte(tagNil);
        return;
    }
    auto it = m_sharedStrings.constFind(string);
    if (it != m_sharedStrings.constEnd()) {
        writeInteger(it.value(), false);
        return;
    }
    // The first use writes the text in full, later ones its number. The first "@" of an archive is
    // 84 01 40 and gets label -110, so the next "@" is the single byte 92.
    writeByte(tagNew);
    writeChars(string);
    m_sharedStrings.insert(string, m_nextSharedString++);
}

void Archiver::writeCString(const QByteArray& string)
{
    if (string.isNull()) {
        writeByte(tagNil);
        return;
    }
    auto it = m_cStrings.constFind(string);
    if (it != m_cStrings.constEnd()) {
        writeInteger(it.value(), false);
        return;
    }
    writeByte(tagNew);
    // The label in the common numbering covers the C string itself; its text is then shared in the
    // other table. A new C string can thus still have a known text: the "i" of an NSNumber may
    // already be there as a type string.
    m_cStrings.insert(string, takeLabel());
    writeSharedString(string);
}

// For NSMutableString as the first class this writes NSMutableString 1, NSString 1, NSObject 0 and
// a nil. A later NSString is then just one label, since the label stands for the class with its
// whole chain.
void Archiver::writeClassChain(const QString& className)
{
    QString name = className;
    // Iterative up the chain: each new class is written, the first known one is a label.
    for (int guard = 0; guard < 64; ++guard) {
        if (name.isEmpty()) {
            writeByte(tagNil);
            return;
        }
        auto it = m_classes.constFind(name);
        if (it != m_classes.constEnd()) {
            writeInteger(it.value(), false);
            return;
        }
        writeByte(tagNew);
        // Entered before the superclass is looked at, so labels run from subclass to superclass,
        // and a chain that came back to one of its own classes would end at that label.
        m_classes.insert(name, takeLabel());
        writeSharedString(name.toUtf8());
        // An unknown version of -1 is written as 0.
        writeInteger(qMax(0, ArchiveClasses::classVersion(name)), false);
        name = ArchiveClasses::superclassName(name);
    }
    fail(QStringLiteral("class chain of %1 is too long").arg(className));
    writeByte(tagNil);
}

void Archiver::encodeObject(const std::shared_ptr<ArchivableObject>& object)
{
    writeSharedString(QByteArrayLiteral("@"));
    writeObjectValue(object);
}

void Archiver::encodeObject(const QVariant& value, Mutability mutability)
{
    writeSharedString(QByteArrayLiteral("@"));
    writePlainValue(value, mutability);
}

void Archiver::writeObjectValue(const std::shared_ptr<ArchivableObject>& object)
{
    // The call is repeated inside runOnLargeStack, and the work below runs only where
    // onLargeStack() holds. Objects can nest deeply, since encodeWithCoder may lead back here.
    if (!StackRoom::onLargeStack()) {
        StackRoom::runOnLargeStack([&] { writeObjectValue(object); });
        return;
    }
    if (!object) {
        writeByte(tagNil);
        return;
    }
    // Identity is the address, not equality: the same object met twice is written once and then as
    // a label, while two equal objects are both written in full.
    auto it = m_objects.constFind(object.get());
    if (it != m_objects.constEnd()) {
        writeInteger(it.value(), false);
        return;
    }
    const QString name = object->className();
    // Checked before tagNew is written and a label is taken, so a refused object leaves a plain
    // nil and does not shift the labels that follow.
    if (!ArchiveClassRegistry::classInfo(name)) {
        fail(QStringLiteral("class %1 is not registered for archiving").arg(name));
        writeByte(tagNil);
        return;
    }
    if (!m_stack.enough()) {
        fail(QStringLiteral("objects nested too deeply"));
        writeByte(tagNil);
        return;
    }
    // The entry must exist before encodeWithCoder runs. An object that reaches itself through its
    // contents then finds its own label, where it would otherwise recurse without end.
    writeByte(tagNew);
    // The object's label comes before its classes'.
    m_objects.insert(object.get(), takeLabel());
    m_keptObjects.push_back(object);
    writeClassChain(name);
    object->encodeWithCoder(*this);
    writeByte(tagEnd);
}

// Opens an object; the caller writes the contents and must close it with tagEnd. The label is
// taken but stored nowhere, because plain values are not looked up again. It still has to be used
// up, or the labels of all later classes and objects would be one too low.
void Archiver::beginValueObject(const QString& className)
{
    writeByte(tagNew);
    takeLabel();
    writeClassChain(className);
}

// Doubles as the test for numbers: an empty result tells writePlainValue that the value is not
// one.
static QByteArray numberType(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool: return QByteArrayLiteral("c");
    case QMetaType::Int: return QByteArrayLiteral("i");
    case QMetaType::UInt: return QByteArrayLiteral("I");
    case QMetaType::LongLong: return QByteArrayLiteral("q");
    case QMetaType::ULongLong: return QByteArrayLiteral("Q");
    case QMetaType::Float: return QByteArrayLiteral("f");
    case QMetaType::Double: return QByteArrayLiteral("d");
    default: return {};
    }
}

// Writes the value without a type string, which the caller has already put down. A first
// encodeObject of "Hi" gives "@", then tagNew, the chain NSString, NSObject, nil, then "+", 02,
// the two letters and tagEnd.
void Archiver::writePlainValue(const QVariant& value, Mutability mutability)
{
    if (!StackRoom::onLargeStack()) {
        StackRoom::runOnLargeStack([&] { writePlainValue(value, mutability); });
        return;
    }
    const bool isMutable = mutability == Mutability::Mutable;
    if (!value.isValid()) {
        writeByte(tagNil);
        return;
    }
    // Has to come before the type tests, which do not know pointer types and would end in the
    // failure branch.
    if (ArchiveClassRegistry::holdsObject(value)) {
        writeObjectValue(ArchiveClassRegistry::objectFromVariant(value));
        return;
    }
    if (!m_stack.enough()) {
        fail(QStringLiteral("values nested too deeply"));
        writeByte(tagNil);
        return;
    }
    const int type = value.metaType().id();
    const QByteArray objCType = numberType(value);
    if (type == QMetaType::QString) {
        const QString string = value.toString();
        if (string.isNull()) {
            writeByte(tagNil);
        } else {
            beginValueObject(isMutable ? QStringLiteral("NSMutableString")
                                       : QStringLiteral("NSString"));
            // The text length is in UTF-8 bytes, so "é" is written with length 2.
            writeSharedString(QByteArrayLiteral("+"));
            writeChars(string.toUtf8());
            writeByte(tagEnd);
        }
    } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        beginValueObject(isMutable ? QStringLiteral("NSMutableArray") : QStringLiteral("NSArray"));
        // The count comes first as its own "i" group, then each element in an "@" group. Elements
        // are encoded with the default mutability, so a mutable list holds immutable strings and
        // lists.
        encodeInt(qint32(list.size()));
        for (const QVariant& element : list)
            encodeObject(element);
        writeByte(tagEnd);
    } else if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        // Going through a map puts the keys in sorted order, so a hash with the same entries gives
        // the same bytes on each run.
        const QVariantMap map = value.toMap();
        beginValueObject(isMutable ? QStringLiteral("NSMutableDictionary")
                                   : QStringLiteral("NSDictionary"));
        encodeInt(qint32(map.size()));
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            encodeObject(QVariant(it.key()));
            encodeObject(it.value());
        }
        writeByte(tagEnd);
    } else if (!objCType.isEmpty()) {
        beginValueObject(QStringLiteral("NSNumber"));
        // A number carries its own type: a "*" group with the type letter, then a group of that
        // type with the value. The int 5 is "*", "i", then "i", 05.
        writeSharedString(QByteArrayLiteral("*"));
        writeCString(objCType);
        encodeValueOfObjCType(objCType.constData(), value);
        writeByte(tagEnd);
    } else if (type == QMetaType::QByteArray) {
        beginValueObject(isMutable ? QStringLiteral("NSMutableData") : QStringLiteral("NSData"));
        encodeDataObject(value.toByteArray());
        writeByte(tagEnd);
    } else if (type == QMetaType::QDateTime) {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) {
            writeByte(tagNil);
        } else {
            beginValueObject(QStringLiteral("NSDate"));
            // Seconds since the reference date, with milliseconds as the fraction. One second
            // after it is 1.0, which writeDouble puts down as the byte 01; earlier dates are
            // negative.
            encodeDouble(double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0);
            writeByte(tagEnd);
        }
    } else if (type == QMetaType::QUrl) {
        const QUrl url = value.toUrl();
        if (url.isEmpty()) {
            writeByte(tagNil);
        } else {
            beginValueObject(QStringLiteral("NSURL"));
            encodeBool(false);
            encodeObject(QVariant(QString::fromUtf8(url.toEncoded())));
            writeByte(tagEnd);
        }
    } else if (type == QMetaType::fromType<ColorValue>().id()) {
        writeColor(value.value<ColorValue>());
    } else if (type == QMetaType::fromType<FontValue>().id()) {
        const FontValue font = value.value<FontValue>();
        beginValueObject(QStringLiteral("NSFont"));
        const QByteArray name = serializedFontName(font.name);
        // The size includes the padding, since the array that follows holds the padded bytes. For
        // "Monaco" both say 24.
        encodeInt(qint32(name.size()));
        encodeArrayOfObjCType(name);
        // A size of zero or less is replaced by 12.
        encodeFloat(float(font.pointSize > 0 ? font.pointSize : 12.0));
        // Flag bytes as the platform writes them for a plain font.
        encodeBool(false);
        encodeBool(true);
        encodeBool(false);
        encodeBool(false);
        writeByte(tagEnd);
    } else if (type == QMetaType::fromType<StyledText>().id()) {
        writeStyledText(value.value<StyledText>(), isMutable);
    } else if (type == QMetaType::fromType<NullValue>().id()) {
        beginValueObject(QStringLiteral("NSNull"));
        writeByte(tagEnd);
    } else {
        fail(QStringLiteral("no archive form for a value of type %1")
                 .arg(QString::fromLatin1(value.metaType().name())));
        writeByte(tagNil);
    }
}

void Archiver::writeColor(const ColorValue& color)
{
    if (!color.isValid()) {
        writeByte(tagNil);
        return;
    }
    beginValueObject(QStringLiteral("NSColor"));
    // The first byte announces the layout: 5 is followed by five floats, 1 by four. Every space
    // other than Cmyk takes the second form, and the floats form one group in both.
    if (color.space() == ColorValue::Space::Cmyk) {
        encodeValueOfObjCType("c", 5);
        encodeValuesOfObjCTypes("fffff",
                                {color.componentF(0), color.componentF(1), color.componentF(2),
                                 color.componentF(3), color.componentF(4)});
    } else {
        encodeValueOfObjCType("c", 1);
        encodeValuesOfObjCTypes(
            "ffff",
            {color.componentF(0), color.componentF(1), color.componentF(2), color.componentF(3)});
    }
    writeByte(tagEnd);
}

void Archiver::writeStyledText(const StyledText& text, bool isMutable)
{
    beginValueObject(isMutable ? QStringLiteral("NSMutableAttributedString")
                               : QStringLiteral("NSAttributedString"));
    // A null string would be written as nil, so it is swapped for an empty one and the text object
    // is there in either case.
    encodeObject(QVariant(text.string().isNull() ? QStringLiteral("") : text.string()),
                 isMutable ? Mutability::Mutable : Mutability::Immutable);
    QList<StyledText::Run> runs = text.runs();
    // Text without runs gets one run of its full length with an empty dictionary, so that the run
    // lengths cover it; empty text gets no run.
    if (runs.isEmpty() && !text.string().isEmpty())
        runs.append(StyledText::Run{int(text.string().size()), QVariantMap()});
    // Equal attribute dictionaries share one id; ids count from 1 in order of appearance.
    QList<QVariantMap> seen;
    // Runs A of length 3, B of length 2 and A of length 4 give (1, 3) with dictionary A, (2, 2)
    // with dictionary B and (1, 4) with no dictionary. One follows only where an id appears for
    // the first time.
    for (const StyledText::Run& run : runs) {
        qsizetype id = seen.indexOf(run.attributes);
        const bool isNew = id < 0;
        if (isNew) {
            seen.append(run.attributes);
            id = seen.size() - 1;
        }
        encodeValuesOfObjCTypes("iI", {int(id + 1), uint(run.length)});
        if (isNew)
            encodeObject(QVariant(run.attributes));
    }
    writeByte(tagEnd);
}

void Archiver::encodeValueOfObjCType(const char* type, const QVariant& value)
{
    const QByteArray types(type);
    if (types == "@") {
        encodeObject(value);
        return;
    }
    encodeValuesOfObjCTypes(type, {value});
}

// Writes the whole type string once, then walks it and the values side by side. With "iI" and {1,
// 3} the type string is followed by 01 and 03.
void Archiver::encodeValuesOfObjCTypes(const char* types, const QVariantList& values)
{
    const QByteArray typeString(types);
    writeSharedString(typeString);
    qsizetype pos = 0;
    qsizetype index = 0;
    while (pos < typeString.size()) {
        // Each call handles one complete type and moves pos and index past what it used, so the
        // loop ends when the type string does.
        if (!writeOneTyped(typeString, pos, values, index, 0)) {
            fail(QStringLiteral("cannot write values of type \"%1\"")
                     .arg(QString::fromLatin1(typeString)));
            return;
        }
    }
    // Values left over mean that types and list do not match, which counts as a failure too.
    if (index != values.size())
        fail(QStringLiteral("%1 values given for type \"%2\"")
                 .arg(values.size())
                 .arg(QString::fromLatin1(typeString)));
}

// Writes one type starting at pos, calling itself for structure fields and array elements. It
// returns false for a malformed type, an unknown letter, or too few or too many values; pos and
// index are then not meaningful. The nesting limit bounds the recursion.
bool Archiver::writeOneTyped(const QByteArray& types, qsizetype& pos, const QVariantList& values,
                             qsizetype& index, int nesting)
{
    if (pos >= types.size() || nesting > 32)
        return false;
    const char letter = types.at(pos++);
    if (letter == '{') {
        // Structure: the fields one after another, nested structures flattened. The value
        // is the list of its scalar fields (or the structure's fields inline in a list).
        const qsizetype eq = types.indexOf('=', pos);
        if (eq < 0)
            return false;
        pos = eq + 1;
        if (index >= values.size())
            return false;
        QVariantList fields;
        qsizetype fieldIndex = 0;
        // Only an outermost structure has a list of its own. For
        // "{_NSRect={_NSPoint=ff}{_NSSize=ff}}" with the list {0, 0, 100, 50}, the two inner
        // structures draw two fields each from that same list, and fieldIndex ends at 4.
        const bool ownList = nesting == 0;
        if (ownList) {
            fields = values.at(index).toList();
        }
        while (pos < types.size() && types.at(pos) != '}') {
            if (ownList) {
                if (!writeOneTyped(types, pos, fields, fieldIndex, nesting + 1))
                    return false;
            } else if (!writeOneTyped(types, pos, values, index, nesting + 1)) {
                return false;
            }
        }
        if (pos >= types.size())
            return false;
        ++pos;
        if (ownList) {
            if (fieldIndex != fields.size())
                return false;
            // The whole structure used up one entry of the caller's values.
            ++index;
        }
        return true;
    }
    if (letter == '[') {
        qint64 count = 0;
        if (!ObjCType::readCount(types, pos, count))
            return false;
        // A character array takes a single QByteArray, copied raw. Its size must equal the count
        // in the type, because the stream holds no other length for it.
        if (pos + 1 < types.size() && (types.at(pos) == 'c' || types.at(pos) == 'C')
            && types.at(pos + 1) == ']') {
            pos += 2;
            if (index >= values.size())
                return false;
            const QByteArray bytes = values.at(index++).toByteArray();
            if (bytes.size() != count)
                return false;
            m_data.append(bytes);
            return true;
        }
        const qsizetype elementStart = pos;
        if (index >= values.size())
            return false;
        const QVariantList elements = values.at(index++).toList();
        if (elements.size() != count)
            return false;
        qsizetype elementIndex = 0;
        // The element type is parsed anew for each element. In "[3i]" pos goes back to 2 every
        // time, while elementIndex moves on through the list.
        for (qsizetype i = 0; i < count; ++i) {
            pos = elementStart;
            if (!writeOneTyped(types, pos, elements, elementIndex, nesting + 1))
                return false;
        }
        // With no elements the loop never passed over the element type, so it is skipped here to
        // reach the closing bracket.
        if (count == 0 && !ObjCType::skipType(types, pos))
            return false;
        if (pos >= types.size() || types.at(pos) != ']')
            return false;
        ++pos;
        return true;
    }
    if (index >= values.size())
        return false;
    const QVariant& value = values.at(index++);
    switch (letter) {
    case 'c':
    case 'C':
    // A character is one raw byte without a tag, whatever its value: 200 is just C8.
    case 'B': writeByte(quint8(value.toInt())); return true;
    case 's': writeShort(qint16(value.toInt())); return true;
    // Unsigned values are written through the signed type of the same width. 65535 becomes -1 and
    // takes one byte, FF; 40000 becomes -25536 and is 81 40 9C.
    case 'S': writeShort(qint16(quint16(value.toUInt()))); return true;
    case 'i':
    case 'l': writeInteger(qint32(value.toInt()), false); return true;
    case 'I':
    case 'L': writeInteger(qint32(value.toUInt()), false); return true;
    // Only the 64-bit letters allow the wide form, and only values outside the 32-bit range use
    // it.
    case 'q': writeInteger(value.toLongLong(), true); return true;
    case 'Q': writeInteger(qint64(value.toULongLong()), true); return true;
    case 'f': writeFloat(value.toFloat()); return true;
    case 'd': writeDouble(value.toDouble()); return true;
    // An invalid variant stands for a null pointer and is written as nil.
    case '*': writeCString(value.isValid() ? value.toByteArray() : QByteArray()); return true;
    case '%':
    case ':': writeSharedString(value.isValid() ? value.toByteArray() : QByteArray()); return true;
    case '+': writeChars(value.toByteArray()); return true;
    case '#': writeClassChain(value.toString()); return true;
    case '@': writePlainValue(value, Mutability::Immutable); return true;
    default: return false;
    }
}

// The length is part of the type string, so arrays of equal length share it: three bytes use
// "[3c]", none use "[0c]".
void Archiver::encodeArrayOfObjCType(const QByteArray& bytes)
{
    const QByteArray type = "[" + QByteArray::number(bytes.size()) + "c]";
    encodeValuesOfObjCTypes(type.constData(), {bytes});
}

void Archiver::encodeDataObject(const QByteArray& bytes)
{
    encodeInt(qint32(bytes.size()));
    encodeArrayOfObjCType(bytes);
}
