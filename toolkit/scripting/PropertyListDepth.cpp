/*
 * Measures from the raw bytes how deep a property list nests, and for the binary form also how
 * large it grows once shared objects are copied out. XML is scanned tag by tag with a running
 * depth. Binary data is walked depth first on an explicit stack, so deep input cannot exhaust the
 * call stack, and each object's totals are added to its container when it is finished. Text is
 * written to `error` only when the answer is false.
 */
#include "toolkit/scripting/PropertyListDepth.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

QString tooDeep()
{
    return QStringLiteral("property list nested too deeply");
}

// Stops at the largest value instead of wrapping, so a huge sum still compares as over the limit.
quint64 saturatedSum(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max()
                                                       : a + b;
}

bool startsAt(const QByteArray& data, qsizetype at, const char* text)
{
    return QByteArrayView(data).sliced(at).startsWith(QByteArrayView(text));
}

// Counts <array> and <dict> elements open inside one another; comments, processing
// instructions, declarations and character data are skipped whole.
bool xmlWithinLimit(const QByteArray& data, int limit, QString& error)
{
    int depth = 0;
    qsizetype at = data.indexOf('<');
    while (at >= 0) {
        // Moves behind the end mark, or to -1 when it is missing, which ends the scan.
        auto skipTo = [&data, &at](const char* end) {
            const qsizetype found = data.indexOf(end, at);
            at = found < 0 ? -1 : found + qsizetype(qstrlen(end));
        };
        if (startsAt(data, at, "<!--")) {
            skipTo("-->");
        } else if (startsAt(data, at, "<![CDATA[")) {
            skipTo("]]>");
        } else if (startsAt(data, at, "<?")) {
            skipTo("?>");
        } else {
            // An unfinished tag ends the scan without an error: only nesting is judged here, not
            // whether the XML is well formed.
            const qsizetype close = data.indexOf('>', at);
            if (close < 0)
                break;
            const QByteArrayView tag = QByteArrayView(data).sliced(at + 1, close - at - 1);
            // The name must be followed by the tag's end, a slash or white space, so "dict" does
            // not match a longer name such as "dictionary".
            auto named = [&tag](QByteArrayView name) {
                if (!tag.startsWith(name))
                    return false;
                const qsizetype after = name.size();
                return after == tag.size() || tag.at(after) == '/' || tag.at(after) == ' '
                    || tag.at(after) == '\t' || tag.at(after) == '\n' || tag.at(after) == '\r';
            };
            const bool container = named("array") || named("dict");
            // A self-closing container such as "<array/>" opens nothing and has no end tag to
            // lower the depth again.
            if (container && !tag.endsWith('/')) {
                if (++depth > limit) {
                    error = tooDeep();
                    return false;
                }
            } else if (named("/array") || named("/dict")) {
                --depth;
            }
            at = close + 1;
        }
        if (at >= 0)
            at = data.indexOf('<', at);
    }
    return true;
}

quint64 bigEndian(const QByteArray& data, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(data.at(at + i));
    return value;
}

// Follows the object references from the top object, longest path first remembered per
// object, so shared objects are measured once and a container that holds itself is found.
// What each object expands to (its nodes and its text and data bytes, shared ones counted
// at every reference, as the library copies them) is summed the same way.
bool binaryWithinLimit(const QByteArray& data, int limit, QString& error)
{
    // Without shared containers every node but the top is a reference of one byte at least,
    // so no real list expands to more nodes than it has bytes; shared texts may repeat.
    const quint64 nodeLimit =
        std::max<quint64>(PropertyListDepth::MinimumNodeLimit, quint64(data.size()));
    // The floor keeps small files from being refused for modest sharing; above it the allowance
    // grows with the file.
    const quint64 byteLimit =
        std::max<quint64>(PropertyListDepth::MinimumByteLimit,
                          quint64(data.size()) * PropertyListDepth::ByteLimitPerFileByte);
    auto malformed = [&error] {
        error = QStringLiteral("malformed binary property list");
        return false;
    };
    const qsizetype size = data.size();
    // Eight bytes of header and 32 of trailer are the least; the trailer reads below rely on this.
    if (size < 8 + 32)
        return malformed();
    const qsizetype trailer = size - 32;
    const int offsetSize = quint8(data.at(trailer + 6));
    const int refSize = quint8(data.at(trailer + 7));
    const quint64 count = bigEndian(data, trailer + 8, 8);
    const quint64 top = bigEndian(data, trailer + 16, 8);
    const quint64 table = bigEndian(data, trailer + 24, 8);
    // The offset table must fit between its start and the trailer. Dividing avoids an overflowing
    // product: with the trailer at 100, the table at 90 and 2-byte offsets, at most 5 objects
    // pass. This also bounds the vectors sized by count below, and top >= count refuses a count of
    // zero.
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || top >= count
        || table >= quint64(trailer) || count > (quint64(trailer) - table) / quint64(offsetSize))
        return malformed();
    auto offsetOf = [&](quint64 object) {
        return bigEndian(data, qsizetype(table + object * quint64(offsetSize)), offsetSize);
    };
    // The references of a container object, or none: where they start and how many; the
    // bytes a text or data object says it holds.
    auto references = [&](quint64 object, qsizetype& first, quint64& refs, quint64& bytes) {
        const quint64 offset = offsetOf(object);
        // Objects lie before the offset table, so an offset at or behind it is malformed.
        if (offset >= table)
            return false;
        qsizetype at = qsizetype(offset);
        const quint8 marker = quint8(data.at(at++));
        const int kind = marker >> 4;
        refs = 0;
        bytes = 0;
        const bool container = kind == 0xA || kind == 0xB || kind == 0xC || kind == 0xD;
        if (!container && kind != 0x4 && kind != 0x5 && kind != 0x6)
            return true;
        quint64 n = marker & 0x0F;
        // A low half of 15 means the count follows as an integer object: the bytes 5F 10 14 give
        // width 1 and a count of 20.
        if (n == 0x0F) {
            if (at >= qsizetype(table))
                return false;
            const quint8 intMarker = quint8(data.at(at++));
            const int width = 1 << (intMarker & 0x0F);
            if ((intMarker >> 4) != 0x1 || width > 8 || at + width > qsizetype(table))
                return false;
            n = bigEndian(data, at, width);
            at += width;
        }
        if (!container) {
            // Kind 0x6 counts units of two bytes each.
            bytes = kind == 0x6 ? saturatedSum(n, n) : n;
            return true;
        }
        if (kind == 0xD) {
            // Checked before doubling so that the product cannot wrap; 3 entries become 6
            // references.
            if (n > (quint64(1) << 62))
                return false;
            n *= 2; // keys, then values
        }
        // All references must fit before the table, which lets the walk read them without further
        // range checks.
        if (n > quint64(qsizetype(table) - at) / quint64(refSize))
            return false;
        first = at;
        refs = n;
        return true;
    };
    // Open objects are exactly those on the current path; Measured ones have final totals and are
    // not walked again.
    enum : quint8 { Unseen, Open, Measured };
    std::vector<quint8> state(std::size_t(count), Unseen);
    std::vector<int> height(std::size_t(count), 0);
    std::vector<quint64> nodes(std::size_t(count), 0);
    std::vector<quint64> bytes(std::size_t(count), 0);
    struct Visit
    {
        quint64 object;
        qsizetype first;
        quint64 refs;
        quint64 next;
    };
    std::vector<Visit> path;
    auto enter = [&](quint64 object) {
        qsizetype first = 0;
        quint64 refs = 0;
        if (!references(object, first, refs, bytes[std::size_t(object)]))
            return false;
        nodes[std::size_t(object)] = 1;
        state[std::size_t(object)] = Open;
        path.push_back({object, first, refs, 0});
        return true;
    };
    // The container holds the measured child once more.
    auto holds = [&](quint64 container, quint64 child) {
        const std::size_t above = std::size_t(container);
        // An object without children has height 0, and a container is one higher than its highest
        // child.
        height[above] = std::max(height[above], height[std::size_t(child)] + 1);
        if (height[above] > limit) {
            error = tooDeep();
            return false;
        }
        // Added at every reference: a child of 5 nodes held twice makes its container 1 + 5 + 5 =
        // 11 nodes.
        nodes[above] = saturatedSum(nodes[above], nodes[std::size_t(child)]);
        bytes[above] = saturatedSum(bytes[above], bytes[std::size_t(child)]);
        if (nodes[above] > nodeLimit || bytes[above] > byteLimit) {
            error = QStringLiteral("property list expanding to more than %1 nodes or %2 bytes")
                        .arg(nodeLimit)
                        .arg(byteLimit);
            return false;
        }
        return true;
    };
    if (!enter(top))
        return malformed();
    while (!path.empty()) {
        Visit& visit = path.back();
        if (visit.next == visit.refs) {
            // Copied out because pop_back destroys the visit it belongs to.
            const quint64 done = visit.object;
            state[std::size_t(done)] = Measured;
            path.pop_back();
            if (!path.empty() && !holds(path.back().object, done))
                return false;
            continue;
        }
        const quint64 child =
            bigEndian(data, visit.first + qsizetype(visit.next * quint64(refSize)), refSize);
        // Advanced before enter, whose push_back may move the stack's storage and leave `visit`
        // dangling.
        ++visit.next;
        if (child >= count)
            return malformed();
        // An open child is an ancestor or the container itself, so following it would never end.
        if (state[std::size_t(child)] == Open) {
            error = QStringLiteral("binary property list holding itself");
            return false;
        }
        if (state[std::size_t(child)] == Measured) {
            if (!holds(visit.object, child))
                return false;
            continue;
        }
        // Cuts the descent early. The path can reach limit + 2 entries, but a chain that long
        // gives the top a height of limit + 1, which holds refuses.
        if (path.size() > std::size_t(limit) + 1) {
            error = tooDeep();
            return false;
        }
        if (!enter(child))
            return malformed();
    }
    return true;
}

} // namespace

// The signature picks the reader; data without it is scanned as XML.
bool PropertyListDepth::withinLimit(const QByteArray& data, int limit, QString& error)
{
    if (data.startsWith("bplist00"))
        return binaryWithinLimit(data, limit, error);
    return xmlWithinLimit(data, limit, error);
}
