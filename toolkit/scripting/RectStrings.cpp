#include "toolkit/scripting/RectStrings.h"

#include "toolkit/foundation/CocoaFormat.h"

#include <QRegularExpression>

QString RectStrings::NSStringFromRect(const QRectF& rect)
{
    // The frame is kept in single precision; print what a float holds.
    return cocoaFormat(QStringLiteral("{{%g, %g}, {%g, %g}}"),
                       {double(float(rect.x())), double(float(rect.y())),
                        double(float(rect.width())), double(float(rect.height()))});
}

QRectF RectStrings::NSRectFromString(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    double values[4] = {0, 0, 0, 0};
    int found = 0;
    for (auto it = number.globalMatch(text); it.hasNext() && found < 4;) {
        bool ok = false;
        const float value = it.next().captured().toFloat(&ok);
        values[found++] = ok ? double(value) : 0.0;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}
