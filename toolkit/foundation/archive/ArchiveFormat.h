#pragma once

#include <QtGlobal>

// The facts of the archive stream that its writer and its reader share. A byte of the stream
// is read as a signed number: -110 to 127 stand for themselves, the tags lie below; the
// writer puts a tag down as the same byte (-127 is 0x81).
namespace ArchiveFormat {

constexpr qint8 tagShort = -127;
constexpr qint8 tagLong = -126;
constexpr qint8 tagReal = -125;
constexpr qint8 tagNew = -124;
constexpr qint8 tagNil = -123;
constexpr qint8 tagEnd = -122;
constexpr qint8 tagWide = -121;
// The first byte that numbers an entry of a shared table rather than standing for itself.
constexpr int firstLabel = -110;

// Milliseconds between 1970-01-01 and the platform's reference date 2001-01-01 (UTC).
constexpr qint64 referenceDateMSecs = 978307200000LL;

// How deep a type string may nest.
constexpr int maxTypeNesting = 32;

} // namespace ArchiveFormat
