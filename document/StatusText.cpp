/*
 * Turns a box count with a byte size, or a start time, into display text through cocoaFormat,
 * keeping nothing between calls.
 */
#include "document/StatusText.h"

#include "toolkit/foundation/CocoaFormat.h"

#include <cmath>

QString StatusText::forBoxCountAndSize(int count, quint32 size)
{
    const QString word = count == 1 ? QStringLiteral("object") : QStringLiteral("objects");
    if (size == 0)
        return cocoaFormat(QStringLiteral("%d %@ (unsaved)"), {count, word});
    // Both limits are exclusive: 1048576 still prints as "1024.00 KB" and 1024 as "1024 bytes",
    // while 1536 gives "1.50 KB".
    if (size > 1048576)
        return cocoaFormat(QStringLiteral("%d %@ (%0.2f MB)"),
                           {count, word, double(float(size) / 1048576.0f)});
    if (size > 1024)
        return cocoaFormat(QStringLiteral("%d %@ (%0.2f KB)"),
                           {count, word, double(float(size) / 1024.0f)});
    return cocoaFormat(QStringLiteral("%d %@ (%d bytes)"), {count, word, qint64(size)});
}

QString StatusText::elapsedSince(const QDateTime& start)
{
    // The wall clock can be set back after the start; fabs keeps the figure positive then.
    const float seconds = start.isValid()
        ? std::fabs(float(start.msecsTo(QDateTime::currentDateTime())) / 1000.0f)
        : 0.0f;
    return cocoaFormat(QStringLiteral("Elapsed Time: %0.2f seconds"), {double(seconds)});
}
