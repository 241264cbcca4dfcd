#pragma once

#include "core/CoreExport.h"

#include <QString>

// "~" and "~/..." name the home folder; the rest of the path is used as typed.
QUILL_CORE_EXPORT QString expandTildeInPath(const QString& path);
