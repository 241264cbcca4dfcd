#pragma once

#include <QString>

// How a source box names a local file it loads: "file://" and the path as it stands,
// unescaped ("#", "%" and blanks included), which is how the source reads it back. Drops and
// the folder source make their file URLs here.
namespace FileURLStrings {

inline QString fileURLStringWithPath(const QString& path)
{
    return QStringLiteral("file://") + path;
}

} // namespace FileURLStrings
