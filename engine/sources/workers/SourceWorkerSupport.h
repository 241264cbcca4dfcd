#pragma once

#include <QString>
#include <QVariant>

// Small helpers that several source workers share.
namespace SourceWorkerSupport {

// A list or value file: UTF-16 when it starts with a byte-order mark, else UTF-8 (the
// system's 8-bit encoding here, so file paths match the file system), and Latin-1 when the
// bytes are no valid UTF-8 (every byte decodes, so no line is lost). A null string when the
// file cannot be read.
QString readTextFile(const QString& path);

// Whether what a failing program or an error answer gave still travels as data: only when
// the user wants errors inline.
bool errorsTravelAsData();

// The null object a web service's answer or argument may hold.
inline QVariant nullObject()
{
    return QVariant::fromValue(nullptr);
}

inline bool isNullObject(const QVariant& value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

} // namespace SourceWorkerSupport
