#pragma once

#include "core/CoreExport.h"

#include <QString>
#include <QVariantList>

// Formats the system's own texts with printf-style conversions as the platform's string
// formatting does: %@ (any value as text), %d %i %u %ld %lld %lu (integers), %f %0.0f %.2f
// %e %g (reals), %c, %s, %x, %%. Outside text is only ever an argument, never the format.
QUILL_CORE_EXPORT QString cocoaFormat(const QString& format, const QVariantList& arguments);
