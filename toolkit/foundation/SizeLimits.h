#pragma once

#include "core/CoreExport.h"

#include <QString>

class UserDefaults;

// The largest document file that is opened; a larger one is refused before it is read.
inline const QString QUILPrefKeyDocumentSizeLimit =
    QStringLiteral("QUIL Pref Key Document Size Limit");
constexpr qint64 QUILDefaultDocumentSizeLimit = 256LL * 1024 * 1024;

// A size limit from the store; a value that is no positive number stands for the default.
QUILL_CORE_EXPORT qint64 sizeLimit(const UserDefaults& defaults, const QString& key,
                                   qint64 fallback);
