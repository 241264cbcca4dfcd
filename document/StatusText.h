#pragma once

#include "core/CoreExport.h"

#include <QDateTime>
#include <QString>

// The texts of a document window's status line: what the document holds outside a run, the
// time a run has taken during it.
class QUILL_CORE_EXPORT StatusText
{
public:
    // "3 objects (1.00 KB)" and its kin; a size of 0 is a document never saved.
    static QString forBoxCountAndSize(int count, quint32 size);
    // "Elapsed Time: 1.25 seconds" since the start; 0.00 without one (a cancelled run).
    static QString elapsedSince(const QDateTime& start);
};
