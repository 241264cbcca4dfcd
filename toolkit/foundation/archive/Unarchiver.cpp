/*
 * Reads a typed stream of version 4 into plain Qt values and registered objects. The constructor
 * takes the header; after it each decode call consumes one group, whose type string expectGroup
 * compares before the values are read, and "@" values recurse through readObject and
 * readNewObject. Strings go into m_sharedStrings, and classes, C strings and objects into m_refs,
 * in the order they are met, so a label finds its entry only when everything before it was read in
 * the order it was written. The first fault sets m_failed, after which need refuses every further
 * read, so callers may test for failure late.
 */
#include "toolkit/foundation/archive/Unarchiver.h"

#include <QDateTime>
#include <QUrl>

#include <climits>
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

// Longest line of new superclasses accepted, used both when a chain is read and when it is
// compared with the known classes.
constexpr int maxClassChain = 64;

// Inverse of the writer's font name form; an empty name when the bytes are not that form.
QString fontNameFromSerialized(const QByteArray& bytes)
{
    // Little-endian whatever the byte order of the stream, because these bytes are a block of
    // their own that the stream carries as characters. The caller makes sure that four bytes exist
    // from `at` on.
    auto word = [&bytes](int at) {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i)
            value |= quint32(quint8(bytes.at(at + i))) << (8 * i);
        return value;
    };
    // The size is tested first, since word(0) and word(4) together read the first eight bytes.
    if (bytes.size() < 8 || word(0) != 6)
        return {};
    // The length counts bytes, not characters: 4 stands for two UTF-16 units. It is compared with
    // what is left after the eight bytes of the two words, so the loop below stays inside the
    // array.
    const quint32 length = word(4);
    if (length > quint32(bytes.size() - 8) || length % 2)
        return {};
    QString name;
    for (quint32 i = 0; i + 1 < length; i += 2) {
        const char16_t unit = char16_t(quint8(bytes.at(8 + i)) | (quint8(bytes.at(9 + i)) << 8));
        // A byte order mark is dropped at the very start only; further in, the same unit stays
        // part of the name.
        if (i == 0 && unit == 0xfeff)
            continue;
        name.append(QChar(unit));
    }
    return name;
}

} // namespace

Unarchiver::Unarchiver(const QByteArray& data) : m_data(data)
{
    // A label takes at least two bytes of the stream (its tag and one of content), so a table
    // of labels reserved for that never moves as it grows (a document of many boxes has one
    // label in ten bytes); the reserve is address space only until the labels come. Strings,
    // most labels, keep no value, and other values take far more bytes.
    m_refs.reserve(std::size_t(std::min<qsizetype>(data.size() / 2, MaxCount)));
    m_values.reserve(std::size_t(std::min<qsizetype>(data.size() / 16, MaxCount)));
    // A bad header leaves the reader in the failed state instead of throwing, so whoever makes one
    // has to look at failed() or at the result of a later decode.
    readHeader();
}

Unarchiver::~Unarchiver() = default;

bool Unarchiver::startsWithHeader(const QByteArray& firstBytes, QString* error)
{
    // Making a reader already parses the header, so its state is the answer. Bytes beyond
    // MaxHeaderLength are cut off, which lets callers pass a longer first block of a file.
    const Unarchiver reader(firstBytes.left(MaxHeaderLength));
    if (reader.failed() && error)
        *error = reader.errorString();
    return !reader.failed();
}

QVariant Unarchiver::unarchiveObjectWithData(const QByteArray& data)
{
    Unarchiver reader(data);
    QVariant root = reader.decodeObject();
    // Bytes left over after the root are a fault as well, even though the root itself was read
    // well.
    if (!reader.failed() && !reader.isAtEnd())
        reader.fail(QStringLiteral("data after the root object"));
    if (reader.failed()) {
        Console::log(QStringLiteral("Unarchiver"), QStringLiteral("unarchiveObjectWithData"),
                     Console::Error, reader.errorString());
        // A nil root gives the same invalid variant, so only the log tells a fault from an archive
        // that holds nil.
        return {};
    }
    return root;
}

std::shared_ptr<ArchivableObject>
Unarchiver::unarchiveArchivableObjectWithData(const QByteArray& data)
{
    Unarchiver reader(data);
    std::shared_ptr<ArchivableObject> root = reader.decodeArchivableObject();
    // The same rule as for unarchiveObjectWithData: the root has to use up the data to its last
    // byte.
    if (!reader.failed() && !reader.isAtEnd())
        reader.fail(QStringLiteral("data after the root object"));
    if (reader.failed()) {
        Console::log(QStringLiteral("Unarchiver"),
                     QStringLiteral("unarchiveArchivableObjectWithData"), Console::Error,
                     reader.errorString());
        return nullptr;
    }
    return root;
}

void Unarchiver::fail(const QString& text)
{
    // Only the first fault is kept. Callers further out often call fail again while they return,
    // and their more general text must not replace the precise one, nor its byte position.
    if (m_failed)
        return;
    m_failed = true;
    m_error = QStringLiteral("%1 (at byte %2)").arg(text).arg(m_pos);
}

int Unarchiver::versionForClassName(const QString& className) const
{
    // Filled by readClassChain as classes are met, so a class gives -1 until its first appearance
    // in the stream has been read.
    return m_versions.value(className, -1);
}

// ---- primitives ----

bool Unarchiver::need(qint64 count)
{
    if (m_failed)
        return false;
    // Compared with the bytes left rather than by adding count to m_pos, so a huge count cannot
    // overflow the sum.
    if (count < 0 || count > m_data.size() - m_pos) {
        fail(QStringLiteral("the archive ends too early"));
        return false;
    }
    return true;
}

int Unarchiver::readByte()
{
    // The 0 returned at the end of the data is also a legal byte, so callers have to look at
    // m_failed before they use the result.
    if (!need(1))
        return 0;
    // Taken as signed, because the tags and firstLabel are compared as signed numbers.
    return qint8(m_data.at(m_pos++));
}

int Unarchiver::peekByte() const
{
    // Does not fail at the end but gives 0; callers that need a real byte call need(1) first or
    // compare m_pos with the size themselves.
    return m_pos < m_data.size() ? qint8(m_data.at(m_pos)) : 0;
}

// Joins `count` bytes, at most 8, into one number. The bytes 01 02 give 0x0201 = 513 in
// little-endian order and 0x0102 = 258 in big-endian order. The caller has checked with need that
// they exist.
static quint64 readBits(const QByteArray& data, qsizetype pos, int count, bool bigEndian)
{
    quint64 bits = 0;
    for (int i = 0; i < count; ++i) {
        const quint64 byte = quint8(data.at(pos + i));
        bits |= byte << (8 * (bigEndian ? count - 1 - i : i));
    }
    return bits;
}

bool Unarchiver::readInteger(qint64& value, bool wide)
{
    const int first = readByte();
    if (m_failed)
        return false;
    // A byte from firstLabel up is the value itself; the tags lie below it and say how many bytes
    // follow.
    if (first >= firstLabel) {
        value = first;
        return true;
    }
    int width = 0;
    if (first == tagShort)
        width = 2;
    else if (first == tagLong)
        width = 4;
    else if (first == tagWide)
        width = 8;
    if (!width) {
        fail(QStringLiteral("integer expected, found tag %1").arg(first));
        return false;
    }
    if (!need(width))
        return false;
    const quint64 bits = readBits(m_data, m_pos, width, m_bigEndian);
    m_pos += width;
    // The cast to the stored width extends the sign: two bytes FF FE in big-endian order are
    // 0xFFFE and become -2, not 65534.
    if (width == 2)
        value = qint16(bits);
    else if (width == 4)
        value = qint32(bits);
    else
        value = qint64(bits);
    // The width in the stream and the width the caller can hold are separate matters: an
    // eight-byte integer passes here as long as its value fits 32 bits.
    if (!wide && (value < INT32_MIN || value > INT32_MAX)) {
        fail(QStringLiteral("64-bit integer where a 32-bit one was expected"));
        return false;
    }
    return true;
}

bool Unarchiver::readShortValue(qint64& value)
{
    const int first = readByte();
    if (m_failed)
        return false;
    if (first >= firstLabel) {
        value = first;
        return true;
    }
    // Unlike readInteger, this takes no wider form, so a four-byte integer is a fault here even
    // when its value is small. If need has already failed, the second fail changes nothing.
    if (first != tagShort || !need(2)) {
        fail(QStringLiteral("short integer expected"));
        return false;
    }
    value = qint16(readBits(m_data, m_pos, 2, m_bigEndian));
    m_pos += 2;
    return true;
}

bool Unarchiver::readFloatValue(float& value)
{
    if (!need(1))
        return false;
    // Without the real tag the number was stored as an integer, which readInteger then reads from
    // the same byte, as that byte has only been peeked at.
    if (peekByte() == tagReal) {
        ++m_pos;
        if (!need(4))
            return false;
        const quint32 bits = quint32(readBits(m_data, m_pos, 4, m_bigEndian));
        m_pos += 4;
        // The bits are already in the machine's order after readBits, so they are copied as they
        // are; a conversion would change the number.
        std::memcpy(&value, &bits, 4);
        return true;
    }
    qint64 n = 0;
    if (!readInteger(n, true))
        return false;
    value = float(n);
    return true;
}

bool Unarchiver::readDoubleValue(double& value)
{
    if (!need(1))
        return false;
    if (peekByte() == tagReal) {
        ++m_pos;
        // As readFloatValue, but the tag is followed by eight bytes here: the tag does not tell
        // the two widths apart, only the type letter of the group does.
        if (!need(8))
            return false;
        const quint64 bits = readBits(m_data, m_pos, 8, m_bigEndian);
        m_pos += 8;
        std::memcpy(&value, &bits, 8);
        return true;
    }
    qint64 n = 0;
    if (!readInteger(n, true))
        return false;
    value = double(n);
    return true;
}

bool Unarchiver::readChars(QByteArray& bytes, bool& isNil)
{
    isNil = false;
    QByteArrayView view;
    if (!readCharsInPlace(view))
        return false;
    // A null view is nil, while a length of 0 gives a view that is empty but not null. The two are
    // kept apart because some callers accept an empty string and refuse nil.
    isNil = view.isNull();
    bytes = isNil ? QByteArray() : QByteArray(view.data(), view.size());
    return true;
}

// Gives a view into m_data without copying, so it must not outlive the reader. Nil leaves the view
// null; an empty string still points into the data.
bool Unarchiver::readCharsInPlace(QByteArrayView& bytes)
{
    bytes = QByteArrayView();
    if (!need(1))
        return false;
    if (peekByte() == tagNil) {
        ++m_pos;
        return true;
    }
    qint64 length = 0;
    if (!readInteger(length, false))
        return false;
    // Refused with its own message; need would also refuse it, but as an archive that ends too
    // early.
    if (length < 0) {
        fail(QStringLiteral("negative length %1").arg(length));
        return false;
    }
    if (!need(length))
        return false;
    bytes = QByteArrayView(m_data.constData() + m_pos, qsizetype(length));
    m_pos += length;
    return true;
}

bool Unarchiver::readText(QString& text, qsizetype& at)
{
    if (!expectGroup("+"))
        return false;
    // The position is taken after the group's type, so that textAt can read the text again without
    // expectGroup. Reading the type twice could add its string to m_sharedStrings a second time
    // and shift every later label.
    at = m_pos;
    return readTextBytes(text);
}

QString Unarchiver::textAt(qsizetype at)
{
    // Read once already, so it reads again the same.
    const qsizetype resume = std::exchange(m_pos, at);
    QString text;
    readTextBytes(text);
    m_pos = resume;
    return text;
}

bool Unarchiver::readTextBytes(QString& text)
{
    // Decoded straight from the stream; nil is the null string.
    QByteArrayView bytes;
    if (!readCharsInPlace(bytes))
        return false;
    text = bytes.isNull() ? QString() : QString::fromUtf8(bytes);
    return true;
}

bool Unarchiver::readLabelIndex(qint64 label, qsizetype tableSize, qsizetype& index)
{
    // Labels count up from firstLabel, so label firstLabel + 2 is entry 2 of the table. The caller
    // passes the table's size at this moment, which makes a label for an entry still to come a
    // fault.
    index = qsizetype(label - firstLabel);
    if (label < firstLabel || index >= tableSize) {
        fail(QStringLiteral("reference to unknown label %1").arg(label));
        return false;
    }
    return true;
}

// Shared strings have a numbering of their own, apart from m_refs: the same label means one thing
// here and another in readObject. Only a new string takes a number; nil and references take none.
bool Unarchiver::readSharedString(QByteArray& string, bool& isNil)
{
    isNil = false;
    if (!need(1))
        return false;
    const int first = peekByte();
    if (first == tagNil) {
        ++m_pos;
        isNil = true;
        string = QByteArray();
        return true;
    }
    // A new string stands here in full and gets the next number. Its contents cannot be nil,
    // because nil has its own form, handled above.
    if (first == tagNew) {
        ++m_pos;
        bool charsNil = false;
        if (!readChars(string, charsNil))
            return false;
        if (charsNil) {
            fail(QStringLiteral("nil shared string contents"));
            return false;
        }
        if (m_sharedStrings.size() >= MaxCount) {
            fail(QStringLiteral("too many shared strings"));
            return false;
        }
        m_sharedStrings.append(string);
        return true;
    }
    qint64 label = 0;
    qsizetype index = 0;
    if (!readInteger(label, false) || !readLabelIndex(label, m_sharedStrings.size(), index))
        return false;
    string = m_sharedStrings.at(index);
    return true;
}

// A C string takes a number in m_refs, the table it shares with classes and objects, while its
// characters are a shared string and may take a second number in m_sharedStrings.
bool Unarchiver::readCString(QByteArray& string, bool& isNil)
{
    isNil = false;
    if (!need(1))
        return false;
    const int first = peekByte();
    if (first == tagNil) {
        ++m_pos;
        isNil = true;
        string = QByteArray();
        return true;
    }
    if (first == tagNew) {
        ++m_pos;
        // The number is used up even if the characters were met before, since the label belongs to
        // this C string and not to its contents.
        m_refs.push_back(RefEntry{RefEntry::CString, false, int(m_cStrings.size())});
        m_cStrings.emplace_back();
        const std::size_t slot = m_cStrings.size() - 1;
        bool contentNil = false;
        if (!readSharedString(string, contentNil))
            return false;
        if (contentNil) {
            fail(QStringLiteral("nil C string contents"));
            return false;
        }
        m_cStrings[slot] = string;
        return true;
    }
    qint64 label = 0;
    qsizetype index = 0;
    if (!readInteger(label, false) || !readLabelIndex(label, qsizetype(m_refs.size()), index))
        return false;
    // The label exists but may stand for a class or an object, whose index points into another
    // table than m_cStrings.
    if (m_refs[index].kind != RefEntry::CString) {
        fail(QStringLiteral("label %1 is not a C string").arg(label));
        return false;
    }
    string = m_cStrings[std::size_t(m_refs[index].index)];
    return true;
}

// Returns the reference index of the class, -1 for nil, -2 on a fault.
int Unarchiver::readClassChain()
{
    // A class is followed by its superclass, and so on, until nil or a class already known. For
    // new A, new B, nil, this adds A and B to m_refs, links A to B, and returns the index of A; a
    // lone label returns that class, and a lone nil returns -1.
    int first = -1;
    int previous = -1;
    // One round more than maxClassChain, so that 64 new classes still have a round for the nil or
    // the label that ends them.
    for (int length = 0; length <= maxClassChain; ++length) {
        if (!need(1))
            return -2;
        const int tag = peekByte();
        int current = -1;
        bool isNew = false;
        if (tag == tagNil) {
            ++m_pos;
        } else if (tag == tagNew) {
            ++m_pos;
            isNew = true;
            // The class takes its number before its superclass is read, so the classes of a chain
            // are numbered from the subclass upwards.
            current = int(m_refs.size());
            m_refs.push_back(RefEntry{RefEntry::Class, false, int(m_classes.size())});
            m_classes.emplace_back();
            QByteArray name;
            bool nameNil = false;
            qint64 version = 0;
            if (!readSharedString(name, nameNil) || !readInteger(version, false))
                return -2;
            if (nameNil || name.isEmpty()) {
                fail(QStringLiteral("class without a name"));
                return -2;
            }
            ClassEntry& entry = classAt(current);
            entry.name = QString::fromUtf8(name);
            entry.version = int(version);
            m_versions.insert(entry.name, int(version));
        } else {
            qint64 label = 0;
            qsizetype index = 0;
            if (!readInteger(label, false)
                || !readLabelIndex(label, qsizetype(m_refs.size()), index))
                return -2;
            if (m_refs[index].kind != RefEntry::Class) {
                fail(QStringLiteral("label %1 is not a class").arg(label));
                return -2;
            }
            current = int(index);
        }
        // Also stores -1 when the chain ends in nil, which marks the last class as having no
        // superclass.
        if (previous >= 0)
            classAt(previous).superclass = current;
        if (first < 0 && length == 0)
            first = current;
        // A class met before had its own superclasses read then, so the stream does not repeat
        // them and the chain is complete here.
        if (!isNew)
            return first;
        previous = current;
    }
    fail(QStringLiteral("class chain too long"));
    return -2;
}

// ---- groups ----

bool Unarchiver::expectGroup(const char* type)
{
    // Nearly every group names its type by a one-byte label of a string read before: compared
    // in place. Anything else, a mismatch too, takes the full way and its faults.
    if (!m_failed && m_pos < m_data.size()) {
        const int first = peekByte();
        const qsizetype index = first - firstLabel;
        if (first >= firstLabel && index < m_sharedStrings.size()
            && m_sharedStrings.at(index) == type) {
            ++m_pos;
            return true;
        }
    }
    // The quick way has not moved m_pos when it does not match, so the same byte is read again
    // here, now with nil, new strings and longer labels allowed.
    QByteArray found;
    bool isNil = false;
    if (!readSharedString(found, isNil))
        return false;
    if (isNil || found != type) {
        fail(QStringLiteral("group of type \"%1\" where \"%2\" was expected")
                 .arg(QString::fromLatin1(found), QString::fromLatin1(type)));
        return false;
    }
    return true;
}

// Reads the values of a group whose type expectGroup has already consumed. The values are appended
// in the order of the types, so "iI" adds two entries.
bool Unarchiver::readTypedValues(const QByteArray& types, QVariantList& values)
{
    qsizetype pos = 0;
    if (types.isEmpty()) {
        fail(QStringLiteral("empty type string"));
        return false;
    }
    while (pos < types.size()) {
        if (!readOneTyped(types, pos, values, 0))
            return false;
    }
    return true;
}

// The letters that stand for one value on their own; arrays and structures are read by
// readOneTyped.
static bool isScalarLetter(char letter)
{
    // The test for 0 is needed because strchr also finds the terminating zero of the list, which
    // would make the end of a string count as a letter.
    return letter != 0 && std::strchr("cCBsSilILqQfd*%:+#@", letter) != nullptr;
}

// Reads the value for one type letter; the letter decides both the form in the stream and the type
// of the variant. Nil becomes an invalid variant, which callers tell apart from an empty string.
bool Unarchiver::readScalar(char letter, QVariant& value)
{
    qint64 n = 0;
    switch (letter) {
    case 'c':
    case 'C':
    case 'B': {
        if (!need(1))
            return false;
        // These letters take one raw byte with no tags, so a byte that would be a tag elsewhere is
        // plain data here. The byte 0xFF is -1 for "c" and 255 for the other two.
        const quint8 byte = quint8(m_data.at(m_pos++));
        value = letter == 'c' ? int(qint8(byte)) : int(byte);
        return true;
    }
    case 's':
    case 'S':
        if (!readShortValue(n))
            return false;
        // The stream holds the short as signed; for "S" the same bits are read as unsigned, so -1
        // becomes 65535.
        value = letter == 's' ? int(n) : int(quint16(n));
        return true;
    case 'i':
    case 'l':
        if (!readInteger(n, false))
            return false;
        value = int(n);
        return true;
    case 'I':
    case 'L':
        if (!readInteger(n, false))
            return false;
        // Unsigned values pass through the signed reader too: 4294967295 is read as -1, within the
        // 32-bit range, and the cast brings the large number back.
        value = uint(quint32(n));
        return true;
    case 'q':
        if (!readInteger(n, true))
            return false;
        value = qint64(n);
        return true;
    case 'Q':
        if (!readInteger(n, true))
            return false;
        value = quint64(n);
        return true;
    case 'f': {
        float f = 0;
        if (!readFloatValue(f))
            return false;
        value = f;
        return true;
    }
    case 'd': {
        double d = 0;
        if (!readDoubleValue(d))
            return false;
        value = d;
        return true;
    }
    case '*':
    case '%':
    case ':': {
        QByteArray string;
        bool isNil = false;
        // "*" goes through the numbered C strings, "%" and ":" straight to the shared strings.
        // Taking the wrong one would put m_refs out of step with the labels that follow.
        const bool ok =
            letter == '*' ? readCString(string, isNil) : readSharedString(string, isNil);
        if (!ok)
            return false;
        value = isNil ? QVariant() : QVariant(string);
        return true;
    }
    case '+': {
        QByteArray bytes;
        bool isNil = false;
        if (!readChars(bytes, isNil))
            return false;
        value = isNil ? QVariant() : QVariant(bytes);
        return true;
    }
    case '#': {
        const int index = readClassChain();
        // Only -2 is a fault; -1 is a nil class and becomes an invalid variant below.
        if (index == -2)
            return false;
        value = index < 0 ? QVariant() : QVariant(classAt(index).name);
        return true;
    }
    case '@': return readObjectValue(value);
    default: break;
    }
    // Callers ask for scalar letters only (isScalarLetter).
    fail(QStringLiteral("unsupported type \"%1\"").arg(QLatin1Char(letter)));
    return false;
}

// Reads one complete type at `pos` and appends one value for it, a list in the case of an array or
// a structure. On success `pos` stands just behind the type. `nesting` counts the arrays and
// structures around it and is limited because each level is a recursion.
bool Unarchiver::readOneTyped(const QByteArray& types, qsizetype& pos, QVariantList& values,
                              int nesting)
{
    if (m_failed)
        return false;
    if (pos >= types.size() || nesting > maxTypeNesting) {
        fail(QStringLiteral("malformed type string \"%1\"").arg(QString::fromLatin1(types)));
        return false;
    }
    const char letter = types.at(pos++);
    if (isScalarLetter(letter)) {
        QVariant value;
        if (!readScalar(letter, value))
            return false;
        values.append(std::move(value));
        return true;
    }
    switch (letter) {
    case '[': {
        qint64 count = 0;
        if (!ObjCType::readCount(types, pos, count) || pos >= types.size()) {
            fail(QStringLiteral("malformed array type \"%1\"").arg(QString::fromLatin1(types)));
            return false;
        }
        if (count > MaxCount) {
            fail(QStringLiteral("array of %1 elements is too long").arg(count));
            return false;
        }
        // An array of characters becomes one QByteArray instead of a list of numbers: "[12c]"
        // takes twelve raw bytes in one step.
        if ((types.at(pos) == 'c' || types.at(pos) == 'C') && pos + 1 < types.size()
            && types.at(pos + 1) == ']') {
            pos += 2;
            if (!need(count))
                return false;
            values.append(m_data.mid(m_pos, count));
            m_pos += count;
            return true;
        }
        // Every element takes at least one byte, so a count beyond the data is a lie.
        if (!need(count))
            return false;
        // The element's type stands once in the string but is walked once per element, so `pos`
        // goes back to this place before each.
        const qsizetype elementStart = pos;
        QVariantList elements;
        for (qint64 i = 0; i < count; ++i) {
            pos = elementStart;
            if (!readOneTyped(types, pos, elements, nesting + 1))
                return false;
        }
        // Skips the element type separately, because for "[0i]" the loop has not run and `pos` has
        // not moved past it.
        pos = elementStart;
        if (!ObjCType::skipType(types, pos) || pos >= types.size() || types.at(pos) != ']') {
            fail(QStringLiteral("malformed array type \"%1\"").arg(QString::fromLatin1(types)));
            return false;
        }
        ++pos;
        // Wrapped in a variant so that the list is appended as one value; given as a list, its
        // elements would be appended one by one.
        values.append(QVariant(elements));
        return true;
    }
    case '{': {
        // The structure's name, up to the "=", plays no part; only the field types after it are
        // read. "{_NSPoint=ff}" gives a list of two floats.
        const qsizetype eq = types.indexOf('=', pos);
        if (eq < 0) {
            fail(QStringLiteral("malformed structure type \"%1\"").arg(QString::fromLatin1(types)));
            return false;
        }
        pos = eq + 1;
        QVariantList fields;
        while (pos < types.size() && types.at(pos) != '}') {
            // Noted before the call, which moves `pos` past the field. With it,
            // "{_NSRect={_NSPoint=ff}{_NSSize=ff}}" gives four floats in one list rather than two
            // lists of two; an array field stays a list.
            const bool nestedStructure = types.at(pos) == '{';
            if (!readOneTyped(types, pos, fields, nesting + 1))
                return false;
            // Nested structures flatten into their parent's fields.
            if (nestedStructure)
                fields.append(fields.takeLast().toList());
        }
        if (pos >= types.size()) {
            fail(QStringLiteral("malformed structure type \"%1\"").arg(QString::fromLatin1(types)));
            return false;
        }
        ++pos;
        values.append(QVariant(fields));
        return true;
    }
    default:
        fail(QStringLiteral("unsupported type \"%1\"").arg(QString::fromLatin1(types)));
        return false;
    }
}

// ---- objects ----

bool Unarchiver::readObject(QVariant& value, std::shared_ptr<ArchivableObject>& object,
                            std::size_t& objectIndex)
{
    // Both results are cleared first, so that nil is a success with an invalid value and no
    // object. Otherwise exactly one of them is set: `value` for a plain value, or `object`
    // together with `objectIndex`, which has no meaning in the other cases.
    value = QVariant();
    object.reset();
    if (!need(1))
        return false;
    const int tag = peekByte();
    if (tag == tagNil) {
        ++m_pos;
        return true;
    }
    if (tag == tagNew) {
        ++m_pos;
        return readNewObject(value, object, objectIndex);
    }
    qint64 label = 0;
    qsizetype index = 0;
    if (!readInteger(label, false) || !readLabelIndex(label, qsizetype(m_refs.size()), index))
        return false;
    const RefEntry& entry = m_refs[std::size_t(index)];
    // Classes and C strings are numbered in the same table, so a label can exist and still not be
    // an object.
    if (entry.kind != RefEntry::Value && entry.kind != RefEntry::Text
        && entry.kind != RefEntry::Object) {
        fail(QStringLiteral("label %1 is not an object").arg(label));
        return false;
    }
    if (entry.pending) {
        // Our own objects exist from their first byte on; a plain value does not until it is
        // complete, so a value containing itself cannot be represented.
        fail(QStringLiteral("reference to value %1 inside itself").arg(label));
        return false;
    }
    if (entry.kind == RefEntry::Object) {
        objectIndex = std::size_t(entry.index);
        object = m_objects[objectIndex].object;
    } else if (entry.kind == RefEntry::Text) {
        value = textAt(entry.index);
    } else {
        value = m_values[std::size_t(entry.index)];
    }
    return true;
}

// The form for callers that want a variant whatever the archive holds: plain values pass
// unchanged, and objects are wrapped by variantOfObject.
bool Unarchiver::readObjectValue(QVariant& value)
{
    std::shared_ptr<ArchivableObject> object;
    std::size_t objectIndex = 0;
    if (!readObject(value, object, objectIndex))
        return false;
    if (object)
        value = variantOfObject(objectIndex);
    return true;
}

bool Unarchiver::readNewObject(QVariant& value, std::shared_ptr<ArchivableObject>& object,
                               std::size_t& objectIndex)
{
    // The outermost object moves the whole reading to the large stack and calls this method again
    // there. onLargeStack is then true, also when that stack could not be had, so the switch
    // happens once and not per nested object.
    if (!StackRoom::onLargeStack()) {
        bool ok = false;
        StackRoom::runOnLargeStack([&] { ok = readNewObject(value, object, objectIndex); });
        return ok;
    }
    // Nesting is limited by the stack actually left and ends in an ordinary fault, before another
    // level of calls is made.
    if (!m_stack.enough()) {
        fail(QStringLiteral("objects nested too deeply"));
        return false;
    }
    // The object takes its number before its class is read: the first object of a stream is entry
    // 0 and its new classes are 1, 2 and so on. Until the value is complete the entry is pending,
    // so that a reference from inside it is refused.
    const std::size_t index = m_refs.size();
    m_refs.push_back(RefEntry{RefEntry::Value, true, 0});
    const int classIndex = readClassChain();
    if (classIndex == -2)
        return false;
    if (classIndex < 0) {
        fail(QStringLiteral("object without a class"));
        return false;
    }
    const ClassKind kind = classKind(classIndex);
    if (kind == ClassKind::Refused)
        return false;
    const ClassEntry& entry = classAt(classIndex);

    bool ok = false;
    if (kind == ClassKind::String) {
        QString text;
        qsizetype at = 0;
        ok = readText(text, at);
        // RefEntry keeps an int, so the position serves only up to INT_MAX; a text further on is
        // stored as a value in m_values instead.
        if (ok && at <= INT_MAX) {
            m_refs[index] = RefEntry{RefEntry::Text, false, int(at)};
            value = std::move(text);
        } else if (ok) {
            m_refs[index] = RefEntry{RefEntry::Value, false, int(m_values.size())};
            value = std::move(text);
            m_values.push_back(value);
        }
    } else if (kind != ClassKind::Registered) {
        ok = readPlainValue(kind, value);
        if (ok) {
            // The pending mark goes only now, with the value complete. The index is taken before
            // the push and so points at the element about to be added.
            m_refs[index] = RefEntry{RefEntry::Value, false, int(m_values.size())};
            m_values.push_back(value);
        }
    } else {
        object = entry.factory();
        // Name and version are copied because decoding the contents can meet new classes and add
        // to the table that `entry` refers to.
        const QString className = entry.name;
        const int version = entry.version;
        if (!object) {
            fail(QStringLiteral("class %1 could not be made").arg(className));
        } else {
            // Known before its contents, so references inside it (cycles) find it.
            objectIndex = m_objects.size();
            m_refs[index] = RefEntry{RefEntry::Object, false, int(objectIndex)};
            // The third field marks the object as still being read. The last tells whether it
            // reports the class name found in the archive; only then does variantOfObject use the
            // conversion kept with the class.
            m_objects.push_back(
                ObjectEntry{object, classIndex, true, object->className() == className});
            // Lists inside an object of ours are its own fields, not part of an outer value.
            const int outerNesting = std::exchange(m_valueNesting, 0);
            // An object may return true although a read inside it failed, so both are tested. If
            // the reader had already failed, the message below does not replace the first one.
            ok = object->decodeWithCoder(*this, version) && !m_failed;
            m_valueNesting = outerNesting;
            // From here on a reference gives the object itself again, no longer an
            // EnclosingObjectReference.
            m_objects[objectIndex].enclosing = false;
            if (!ok)
                fail(QStringLiteral("object of class %1 refused its contents").arg(className));
        }
    }
    if (!ok)
        return false;
    // Every new object closes with an end tag, so an object whose decoding read too little or too
    // much is noticed here and not somewhere later in the stream.
    return expectEnd();
}

QVariant Unarchiver::variantOfObject(std::size_t objectIndex) const
{
    // `objectIndex` is the index into m_objects, not the label's index into m_refs.
    const ObjectEntry& entry = m_objects[objectIndex];
    // An object that holds such a list would otherwise hold itself.
    if (entry.enclosing)
        return QVariant::fromValue(EnclosingObjectReference{entry.object});
    // As ArchiveClassRegistry::variantFromObject, with the class's entry kept from its
    // factory instead of one looked up per reference.
    if (!entry.namesItsClass)
        return ArchiveClassRegistry::variantFromObject(entry.object);
    // Two steps: the object's classIndex counts in m_refs, and the entry there gives the place in
    // m_classes.
    const ClassEntry& type = m_classes[std::size_t(m_refs[std::size_t(entry.classIndex)].index)];
    return type.toVariant ? type.toVariant(entry.object) : QVariant::fromValue(entry.object);
}

// Decides once per class how its objects are read and keeps the answer in the class entry, so an
// archive with many objects of one class pays for the checks once. Every path to Refused has
// already called fail.
Unarchiver::ClassKind Unarchiver::classKind(int classIndex)
{
    ClassEntry& entry = classAt(classIndex);
    if (entry.kind != ClassKind::Unchecked)
        return entry.kind;
    // The superclasses are compared before anything is read or made, so a known name with a
    // different ancestry never reaches its factory.
    if (!checkClassChain(classIndex))
        return entry.kind = ClassKind::Refused;
    static const QHash<QString, ClassKind> valueKinds = {
        {QStringLiteral("NSString"), ClassKind::String},
        {QStringLiteral("NSMutableString"), ClassKind::String},
        {QStringLiteral("NSArray"), ClassKind::Array},
        {QStringLiteral("NSMutableArray"), ClassKind::Array},
        {QStringLiteral("NSSet"), ClassKind::Set},
        {QStringLiteral("NSMutableSet"), ClassKind::Set},
        {QStringLiteral("NSDictionary"), ClassKind::Dictionary},
        {QStringLiteral("NSMutableDictionary"), ClassKind::Dictionary},
        {QStringLiteral("NSNumber"), ClassKind::Number},
        {QStringLiteral("NSData"), ClassKind::Data},
        {QStringLiteral("NSMutableData"), ClassKind::Data},
        {QStringLiteral("NSDate"), ClassKind::Date},
        {QStringLiteral("NSCalendarDate"), ClassKind::Date},
        {QStringLiteral("NSURL"), ClassKind::URL},
        {QStringLiteral("NSNull"), ClassKind::Null},
        {QStringLiteral("NSAttributedString"), ClassKind::StyledText},
        {QStringLiteral("NSMutableAttributedString"), ClassKind::StyledText},
        {QStringLiteral("NSColor"), ClassKind::Color},
        {QStringLiteral("NSFont"), ClassKind::Font},
    };
    if (ArchiveClasses::isValueClass(entry.name)) {
        // A value class without an entry in the table is refused here and not looked up in the
        // registry.
        const auto found = valueKinds.constFind(entry.name);
        if (found == valueKinds.cend()) {
            fail(QStringLiteral("class %1 is not supported").arg(entry.name));
            return entry.kind = ClassKind::Refused;
        }
        return entry.kind = found.value();
    }
    const std::optional<ArchiveClassRegistry::ClassInfo> info =
        ArchiveClassRegistry::classInfo(entry.name);
    // A registered class without a factory counts as unknown, because readNewObject calls the
    // factory without testing it.
    if (!info || !info->factory) {
        fail(QStringLiteral("class %1 is not known").arg(entry.name));
        return entry.kind = ClassKind::Refused;
    }
    entry.factory = info->factory;
    entry.toVariant = info->toVariant;
    return entry.kind = ClassKind::Registered;
}

// Compares the superclasses in the archive with those ArchiveClasses knows, one class at a time
// upwards. A null expected name means the class is not known there and ends the walk; an empty one
// means it must have no superclass.
bool Unarchiver::checkClassChain(int classIndex)
{
    int current = classIndex;
    // A label can name a class read earlier in the same chain, so the superclass links may form a
    // loop; the guard ends the walk then.
    for (int guard = 0; current >= 0 && guard <= maxClassChain; ++guard) {
        const ClassEntry& entry = classAt(current);
        const QString expected = ArchiveClasses::superclassName(entry.name);
        const int super = entry.superclass;
        const QString found = super >= 0 ? classAt(super).name : QString();
        // QString compares null and empty as equal, so a root class with an empty expected name
        // matches a superclass of nil.
        if (!expected.isNull() && expected != found) {
            fail(QStringLiteral("class %1 has superclass %2 in the archive, not %3")
                     .arg(entry.name, found.isEmpty() ? QStringLiteral("nil") : found,
                          expected.isEmpty() ? QStringLiteral("nil") : expected));
            return false;
        }
        if (expected.isNull())
            return true; // unknown classes further up are not ours to judge
        current = super;
    }
    return true;
}

bool Unarchiver::expectEnd()
{
    const int tag = readByte();
    if (m_failed)
        return false;
    if (tag != tagEnd) {
        fail(QStringLiteral("end of object expected"));
        return false;
    }
    return true;
}

bool Unarchiver::readHeader()
{
    // The version is one raw byte, not a tagged integer.
    const int version = readByte();
    if (m_failed)
        return false;
    if (version != 4) {
        fail(QStringLiteral("not a typed stream of version 4"));
        return false;
    }
    QByteArray signature;
    bool isNil = false;
    if (!readChars(signature, isNil))
        return false;
    // The spelling of the signature gives the byte order of everything after it, so it has to be
    // settled before the next integer, which may take several bytes.
    if (signature == "streamtyped") {
        m_bigEndian = false;
    } else if (signature == "typedstream") {
        m_bigEndian = true;
    } else {
        fail(QStringLiteral("not a typed stream"));
        return false;
    }
    // Read only to move past it; its value is not used, and decoding starts at the byte behind it.
    qint64 systemVersion = 0;
    return readInteger(systemVersion, false);
}

// ---- the value classes ----

bool Unarchiver::readPlainValue(ClassKind kind, QVariant& value)
{
    // Every group asked for here holds one value.
    auto groupValue = [this](const char* type) { return decodeValueOfObjCType(type); };
    // An element is a whole group with its own type string, not just an object, so expectGroup
    // comes before each one.
    auto objectValue = [this](QVariant& element) {
        return expectGroup("@") && readObjectValue(element);
    };
    // A count larger than the bytes left cannot be true, and refusing it here also keeps the later
    // reserve from asking for memory out of proportion to the data.
    auto readCount = [this, &groupValue](const char* type, qint64& count) {
        const QVariant n = groupValue(type);
        if (m_failed)
            return false;
        count = n.toLongLong();
        // Every element takes at least one byte.
        if (count < 0 || count > MaxCount || count > m_data.size() - m_pos) {
            fail(QStringLiteral("implausible element count %1").arg(count));
            return false;
        }
        return true;
    };

    // Collections count their nesting while their elements are read.
    const bool collection = kind == ClassKind::Array || kind == ClassKind::Set
        || kind == ClassKind::Dictionary || kind == ClassKind::StyledText;
    struct Nesting
    {
        int& depth;
        const bool counts;
        // Adds 1 for a collection and 0 for anything else. The destructor takes the same amount
        // away on every return, faults included, so the depth stays balanced.
        Nesting(int& d, bool c) : depth(d), counts(c) { depth += counts; }
        ~Nesting() { depth -= counts; }
    };
    const Nesting nesting(m_valueNesting, collection);
    if (m_valueNesting > MaxValueNesting) {
        fail(QStringLiteral("values nested too deeply"));
        return false;
    }

    switch (kind) {
    case ClassKind::String: {
        QString text;
        qsizetype at = 0;
        if (!readText(text, at))
            return false;
        value = std::move(text);
        return true;
    }
    case ClassKind::Array:
    case ClassKind::Set: {
        const bool isSet = kind == ClassKind::Set;
        qint64 count = 0;
        // The group's type must match exactly: a set writes its count as unsigned "I" and an array
        // as "i".
        if (!readCount(isSet ? "I" : "i", count))
            return false;
        QVariantList list;
        list.reserve(qsizetype(count));
        for (qint64 i = 0; i < count; ++i) {
            QVariant element;
            if (!objectValue(element))
                return false;
            // Only nil is invalid here; an NSNull element arrives as a NullValue and an empty
            // string as a valid variant, so both are accepted.
            if (!element.isValid()) {
                fail(QStringLiteral("nil element in a collection"));
                return false;
            }
            list.append(std::move(element));
        }
        value = std::move(list);
        return true;
    }
    case ClassKind::Dictionary: {
        qint64 count = 0;
        if (!readCount("i", count))
            return false;
        QVariantMap map;
        for (qint64 i = 0; i < count; ++i) {
            QVariant key;
            QVariant element;
            if (!objectValue(key) || !objectValue(element))
                return false;
            if (key.metaType().id() != QMetaType::QString) {
                fail(QStringLiteral("dictionary key that is not a string"));
                return false;
            }
            if (!element.isValid()) {
                fail(QStringLiteral("nil value in a dictionary"));
                return false;
            }
            // A repeated key replaces the earlier value, and the map orders its entries by key, so
            // the order in the stream is lost.
            map.insert(key.toString(), std::move(element));
        }
        value = std::move(map);
        return true;
    }
    case ClassKind::Number: {
        // The number comes in two groups: a C string with one type letter, then the value in a
        // group of that type. "d" is followed by a double, for example.
        const QVariant type = groupValue("*");
        if (m_failed)
            return false;
        const QByteArray objCType = type.toByteArray();
        static const QByteArray numberTypes("cCBsSiIlLqQfd");
        // The size is tested before at(0), which also refuses a nil type, since that turns into an
        // empty array.
        if (objCType.size() != 1 || !numberTypes.contains(objCType.at(0))) {
            fail(QStringLiteral("number of unsupported type \"%1\"")
                     .arg(QString::fromLatin1(objCType)));
            return false;
        }
        const QVariant number = groupValue(objCType.constData());
        if (m_failed)
            return false;
        // A "c" number of 0 or 1 is how the platform stores a boolean.
        if (objCType == "c" && (number.toInt() == 0 || number.toInt() == 1))
            value = bool(number.toInt());
        else
            value = number;
        return true;
    }
    case ClassKind::Data: value = decodeDataObject(); return !m_failed;
    case ClassKind::Date: {
        const double seconds = groupValue("d").toDouble();
        if (m_failed)
            return false;
        // About ±300000 years: beyond that the milliseconds no longer fit a date.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13) {
            fail(QStringLiteral("date out of range"));
            return false;
        }
        // The seconds are rounded to whole milliseconds and counted from referenceDateMSecs: 1.5
        // is the moment 1500 ms after it, or before it when negative.
        value = QDateTime::fromMSecsSinceEpoch(
            referenceDateMSecs + qint64(std::llround(seconds * 1000.0)), Qt::UTC);
        // A calendar date's format and time zone follow in a layout we do not know; only
        // its moment is kept, and the rest is refused rather than guessed.
        return true;
    }
    case ClassKind::URL: {
        const bool hasBase = groupValue("c").toInt() != 0;
        if (m_failed)
            return false;
        QVariant base;
        // Nothing stands in the stream for a base that is absent, so the base is read only when
        // the flag is set.
        if (hasBase && !objectValue(base))
            return false;
        if (hasBase && base.metaType().id() != QMetaType::QUrl) {
            fail(QStringLiteral("URL base that is not a URL"));
            return false;
        }
        QVariant relative;
        if (!objectValue(relative))
            return false;
        if (relative.metaType().id() != QMetaType::QString) {
            fail(QStringLiteral("URL text that is not a string"));
            return false;
        }
        const QUrl url(relative.toString());
        // With a base, the text is taken relative to it: "a.html" on a base ending in "docs/"
        // gives one ending in "docs/a.html". Without one the text is the URL as it stands.
        value = hasBase ? base.toUrl().resolved(url) : url;
        return true;
    }
    case ClassKind::Null: value = QVariant::fromValue(NullValue{}); return true;
    case ClassKind::StyledText: return readStyledText(value);
    case ClassKind::Color: return readColor(value);
    case ClassKind::Font: {
        qint64 length = 0;
        if (!readCount("i", length))
            return false;
        // The type is built from the length just read, because expectGroup compares whole strings:
        // a length of 12 requires a group of type "[12c]".
        const QByteArray type = "[" + QByteArray::number(length) + "c]";
        const QByteArray bytes = groupValue(type.constData()).toByteArray();
        const float size = groupValue("f").toFloat();
        // Four more bytes follow, each a group of its own. Their values are not used, but they
        // must be consumed so that the end tag comes next.
        for (int i = 0; i < 4 && !m_failed; ++i)
            groupValue("c");
        if (m_failed)
            return false;
        FontValue font{fontNameFromSerialized(bytes), 0};
        // A size that is zero, negative or not finite leaves pointSize at 0, which means none
        // given. Likewise, name bytes in another form give an empty name and no fault.
        if (size > 0 && std::isfinite(size))
            font.pointSize = size;
        value = QVariant::fromValue(font);
        return true;
    }
    case ClassKind::Unchecked:
    case ClassKind::Registered:
    case ClassKind::Refused: break;
    }
    fail(QStringLiteral("an object where a plain value was expected"));
    return false;
}

// The text comes first, then pairs of an attribute number and a run length. For a text of 12 units
// the runs (1, 5), (2, 3), (1, 4) cover it, with a dictionary following each of the first two
// pairs only.
bool Unarchiver::readStyledText(QVariant& value)
{
    QVariant string;
    std::shared_ptr<ArchivableObject> object;
    std::size_t objectIndex = 0;
    if (!expectGroup("@") || !readObject(string, object, objectIndex))
        return false;
    if (string.metaType().id() != QMetaType::QString) {
        fail(QStringLiteral("styled text without a string"));
        return false;
    }
    const QString text = string.toString();
    QList<QVariantMap> dictionaries;
    QList<StyledText::Run> runs;
    qint64 covered = 0;
    // Runs follow until the end of the object.
    while (!m_failed && m_pos < m_data.size() && peekByte() != tagEnd) {
        QVariantList idAndLength;
        if (!expectGroup("iI") || !readTypedValues(QByteArrayLiteral("iI"), idAndLength))
            return false;
        const qint64 id = idAndLength.value(0).toLongLong();
        const qint64 length = idAndLength.value(1).toLongLong();
        // Summed in 64 bits and compared with the text before the length is narrowed to int below,
        // so that cast cannot lose anything.
        covered += length;
        if (covered > text.size()) {
            fail(QStringLiteral("styled-text runs longer than the text"));
            return false;
        }
        // Attribute numbers start at 1, and the next unused one announces a new dictionary right
        // behind the pair. A smaller number repeats one already read, and a larger one is a fault.
        if (id == dictionaries.size() + 1) {
            QVariant attributes;
            if (!expectGroup("@") || !readObject(attributes, object, objectIndex))
                return false;
            if (attributes.metaType().id() != QMetaType::QVariantMap) {
                fail(QStringLiteral("styled-text attributes that are not a dictionary"));
                return false;
            }
            dictionaries.append(attributes.toMap());
        } else if (id < 1 || id > dictionaries.size()) {
            fail(QStringLiteral("styled-text run with unknown attributes %1").arg(id));
            return false;
        }
        runs.append(StyledText::Run{int(length), dictionaries.at(qsizetype(id - 1))});
    }
    if (m_failed)
        return false;
    // Too long was refused inside the loop, so only runs that end before the text does are left to
    // find here.
    if (covered != text.size()) {
        fail(QStringLiteral("styled-text runs do not cover the text"));
        return false;
    }
    value = QVariant::fromValue(StyledText(text, runs));
    return true;
}

// A kind byte comes first and decides the type of the group that follows, so each case must ask
// for exactly the components its kind has.
bool Unarchiver::readColor(QVariant& value)
{
    QVariantList kind;
    if (!expectGroup("c") || !readTypedValues(QByteArrayLiteral("c"), kind))
        return false;
    QVariantList c;
    // Looks into `c` at the time of the call, so it can be defined before the group is read.
    // Values outside 0..1 are clamped, not refused.
    auto component = [&c](int i) { return float(qBound(0.0, c.value(i).toDouble(), 1.0)); };
    switch (kind.value(0).toInt()) {
    case 1:
    case 2:
        if (!expectGroup("ffff") || !readTypedValues(QByteArrayLiteral("ffff"), c))
            return false;
        value = QVariant::fromValue(
            ColorValue::fromRgbF(component(0), component(1), component(2), component(3)));
        return true;
    // Two values, a grey level and the alpha; the level is used for red, green and blue alike.
    case 3:
    case 4:
        if (!expectGroup("ff") || !readTypedValues(QByteArrayLiteral("ff"), c))
            return false;
        value = QVariant::fromValue(
            ColorValue::fromRgbF(component(0), component(0), component(0), component(1)));
        return true;
    case 5:
        if (!expectGroup("fffff") || !readTypedValues(QByteArrayLiteral("fffff"), c))
            return false;
        value = QVariant::fromValue(ColorValue::fromCmykF(component(0), component(1), component(2),
                                                          component(3), component(4)));
        return true;
    case 6:
        // A catalogue colour: its catalogue and name, then an equivalent plain colour.
        if (!expectGroup("@@@") || !readTypedValues(QByteArrayLiteral("@@@"), c))
            return false;
        // The third object went through readObject like any other, so it is a ColorValue only if
        // it was a colour itself; the catalogue and the name are read but not kept.
        if (c.value(2).metaType() != QMetaType::fromType<ColorValue>()) {
            fail(QStringLiteral("named colour without an equivalent colour"));
            return false;
        }
        value = c.value(2);
        return true;
    default:
        fail(QStringLiteral("colour of unsupported kind %1").arg(kind.value(0).toInt()));
        return false;
    }
}

// ---- the public decode calls ----

QVariant Unarchiver::decodeObject()
{
    QVariant value;
    if (!expectGroup("@") || !readObjectValue(value))
        return {};
    return value;
}

std::shared_ptr<ArchivableObject> Unarchiver::decodeArchivableObject()
{
    QVariant value;
    std::shared_ptr<ArchivableObject> object;
    std::size_t objectIndex = 0;
    if (!expectGroup("@") || !readObject(value, object, objectIndex))
        return nullptr;
    // Nil passes as a null pointer without a fault; a string, a list or another plain value is
    // one.
    if (!object && value.isValid()) {
        fail(QStringLiteral("a plain value where an object was expected"));
        return nullptr;
    }
    return object;
}

// Nil is accepted for every type and comes back invalid, so decodeString gives a null string and
// decodeArray an empty list for it. Another type is a fault, and no conversion is tried.
QVariant Unarchiver::decodeObjectOfType(int metaTypeId, const char* what)
{
    QVariant value = decodeObject();
    if (m_failed || !value.isValid())
        return {};
    if (value.metaType().id() != metaTypeId) {
        fail(QStringLiteral("%1 where %2 was expected")
                 .arg(QString::fromLatin1(value.metaType().name()), QString::fromLatin1(what)));
        return {};
    }
    return value;
}

QString Unarchiver::decodeString()
{
    return decodeObjectOfType(QMetaType::QString, "a string").toString();
}

QVariantList Unarchiver::decodeArray()
{
    return decodeObjectOfType(QMetaType::QVariantList, "an array").toList();
}

QVariantMap Unarchiver::decodeDictionary()
{
    return decodeObjectOfType(QMetaType::QVariantMap, "a dictionary").toMap();
}

QVariant Unarchiver::decodeValueOfObjCType(const char* type)
{
    // One letter, one value: the common case of every field, read without a list.
    if (isScalarLetter(type[0]) && type[1] == 0) {
        QVariant value;
        if (!expectGroup(type) || !readScalar(type[0], value))
            return {};
        return value;
    }
    const QVariantList values = decodeValuesOfObjCTypes(type);
    if (m_failed)
        return {};
    // "ii" holds two values and is refused here, whereas an array or a structure counts as one
    // value, its list.
    if (values.size() != 1) {
        fail(QStringLiteral("one value expected for type \"%1\"").arg(QString::fromLatin1(type)));
        return {};
    }
    return values.first();
}

QVariantList Unarchiver::decodeValuesOfObjCTypes(const char* types)
{
    // `types` is one group's whole type string, compared as it stands; two groups "i" and "i"
    // cannot be read with one call for "ii".
    QVariantList values;
    if (!expectGroup(types) || !readTypedValues(QByteArray(types), values))
        return {};
    return values;
}

// The length of the bytes is known only from the type string itself, so the string is read from
// the stream and taken apart instead of being compared by expectGroup.
QByteArray Unarchiver::decodeArrayOfObjCType()
{
    QByteArray type;
    bool isNil = false;
    if (!readSharedString(type, isNil))
        return {};
    // Starts behind the "[". For "[12c]" readCount takes the 12 and leaves "c]", the only ending
    // accepted.
    qsizetype pos = 1;
    qint64 count = 0;
    if (isNil || !type.startsWith('[') || !ObjCType::readCount(type, pos, count)
        || type.mid(pos) != "c]") {
        fail(QStringLiteral("group of type \"%1\" where bytes were expected")
                 .arg(QString::fromLatin1(type)));
        return {};
    }
    QVariantList values;
    if (!readTypedValues(type, values))
        return {};
    return values.value(0).toByteArray();
}

QByteArray Unarchiver::decodeDataObject()
{
    // The length is stored twice, as an integer and in the array's type, and both must agree.
    const qint64 length = decodeInt();
    if (m_failed)
        return {};
    const QByteArray bytes = decodeArrayOfObjCType();
    if (m_failed)
        return {};
    if (bytes.size() != length) {
        fail(QStringLiteral("data length %1 does not match its %2 bytes")
                 .arg(length)
                 .arg(bytes.size()));
        return {};
    }
    // Empty data is returned as an empty array that is not null, so that it is not mistaken for
    // absent data.
    return bytes.isNull() ? QByteArray("") : bytes;
}

// The shorthands read as readScalar does, without a QVariant between.
qint32 Unarchiver::decodeInt()
{
    qint64 n = 0;
    // A fault gives 0, the same as a stored 0, so callers that care ask failed() afterwards; the
    // other shorthands do likewise.
    return expectGroup("i") && readInteger(n, false) ? qint32(n) : 0;
}

bool Unarchiver::decodeBool()
{
    if (!expectGroup("c") || !need(1))
        return false;
    // One raw byte, as for "c" in readScalar; anything other than 0 counts as true.
    return m_data.at(m_pos++) != 0;
}

float Unarchiver::decodeFloat()
{
    float f = 0;
    return expectGroup("f") && readFloatValue(f) ? f : 0;
}

double Unarchiver::decodeDouble()
{
    double d = 0;
    return expectGroup("d") && readDoubleValue(d) ? d : 0;
}
