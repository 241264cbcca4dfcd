#include "toolkit/scripting/RectStrings.h"

#include "toolkit/foundation/CocoaFormat.h"

QString RectStrings::NSStringFromRect(const QRectF& rect)
{
    // The frame is kept in single precision; print what a float holds.
    return cocoaFormat(QStringLiteral("{{%g, %g}, {%g, %g}}"),
                       {double(float(rect.x())), double(float(rect.y())),
                        double(float(rect.width())), double(float(rect.height()))});
}

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether every surrogate of the text is in a pair; other text holds no numbers.
bool isValidUtf16(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

// The length of the number at `at`, 0 for none: an optional sign, then digits with an optional
// point and fraction or a point and digits, then an optional exponent that has digits.
qsizetype numberLength(QStringView text, qsizetype at)
{
    const qsizetype size = text.size();
    auto digitsFrom = [&](qsizetype i) {
        while (i < size && isDigit(text[i]))
            ++i;
        return i;
    };
    qsizetype i = at;
    if (i < size && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const qsizetype whole = digitsFrom(i);
    if (whole > i) {
        i = whole < size && text[whole] == u'.' ? digitsFrom(whole + 1) : whole;
    } else {
        if (i >= size || text[i] != u'.' || digitsFrom(i + 1) == i + 1)
            return 0;
        i = digitsFrom(i + 1);
    }
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype digits = i + 1;
        if (digits < size && (text[digits] == u'-' || text[digits] == u'+'))
            ++digits;
        const qsizetype end = digitsFrom(digits);
        if (end > digits)
            i = end;
    }
    return i - at;
}

} // namespace

QRectF RectStrings::NSRectFromString(const QString& text)
{
    // Read by hand rather than by pattern: every box frame of a document passes here.
    double values[4] = {0, 0, 0, 0};
    if (!isValidUtf16(text))
        return QRectF();
    int found = 0;
    for (qsizetype at = 0; at < text.size() && found < 4;) {
        const qsizetype length = numberLength(text, at);
        if (!length) {
            ++at;
            continue;
        }
        bool ok = false;
        const float value = QStringView(text).mid(at, length).toFloat(&ok);
        values[found++] = ok ? double(value) : 0.0;
        at += length;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}
