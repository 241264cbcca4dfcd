/*
 * Reads Objective-C type strings without touching any values. Both functions take a position and
 * move it forward past what they read; a false result means the string is malformed or over a
 * limit, and the position is then not meaningful.
 */
#include "toolkit/foundation/archive/ObjCType.h"

#include "toolkit/foundation/archive/ArchiveFormat.h"

using namespace ArchiveFormat;

namespace {
constexpr qint64 maxArrayCount = qint64(1) << 30;
} // namespace

bool ObjCType::readCount(const QByteArray& types, qsizetype& pos, qint64& count)
{
    count = 0;
    const qsizetype start = pos;
    while (pos < types.size() && types.at(pos) >= '0' && types.at(pos) <= '9') {
        count = count * 10 + (types.at(pos++) - '0');
        // Checked after each digit, so count cannot overflow however many digits follow.
        if (count > maxArrayCount)
            return false;
    }
    // At least one digit is required: in "[12c]" from position 1 the count is 12 and pos ends at
    // 3.
    return pos > start;
}

bool ObjCType::skipType(const QByteArray& types, qsizetype& pos, int nesting)
{
    if (pos >= types.size() || nesting > maxTypeNesting)
        return false;
    const char letter = types.at(pos++);
    switch (letter) {
    case '{': {
        const qsizetype eq = types.indexOf('=', pos);
        const qsizetype close = types.indexOf('}', pos);
        // The equals sign must belong to this structure. In "{A}{B=i}" the first one found lies
        // behind the closing brace, so "{A}" is refused.
        if (eq < 0 || (close >= 0 && close < eq))
            return false;
        pos = eq + 1;
        while (pos < types.size() && types.at(pos) != '}') {
            if (!skipType(types, pos, nesting + 1))
                return false;
        }
        if (pos >= types.size())
            return false;
        ++pos;
        return true;
    }
    case '[': {
        qint64 count = 0;
        // An array has exactly one element type, so "[2ii]" fails at the second "i".
        if (!readCount(types, pos, count) || !skipType(types, pos, nesting + 1))
            return false;
        if (pos >= types.size() || types.at(pos) != ']')
            return false;
        ++pos;
        return true;
    }
    case 'c':
    case 'C':
    case 'B':
    case 's':
    case 'S':
    case 'i':
    case 'I':
    case 'l':
    case 'L':
    case 'q':
    case 'Q':
    case 'f':
    case 'd':
    case '*':
    case '%':
    case ':':
    case '+':
    case '#':
    case '@': return true;
    default: return false;
    }
}
