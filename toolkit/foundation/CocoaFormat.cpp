/*
 * Expands a printf-style format with QVariant arguments. One pass over the format copies plain
 * text in runs and parses each conversion into a Spec, which formatOne turns into text: objects
 * and strings through valueAsText, numbers mostly through QString::asprintf with a rebuilt
 * specification. Arguments are taken strictly in order; a missing one counts as an invalid
 * QVariant, giving "(null)" for %@ and 0 for %d, and surplus ones are ignored.
 */
#include "toolkit/foundation/CocoaFormat.h"

#include <QDateTime>

namespace {

// Widths and precisions beyond this are cut down: a format never makes a huge string.
constexpr int kMaxField = 512;

// A width or precision of -1 means not given. A dot without digits gives precision 0, as in C.
struct Spec
{
    QByteArray flags;
    int width = -1;
    int precision = -1;
    QChar conversion;
};

QString valueAsText(const QVariant& v)
{
    // Strings go first so that a null QString prints as nothing rather than as "(null)".
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (!v.isValid() || v.isNull())
        return QStringLiteral("(null)");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Seventeen significant digits identify a double exactly, so 0.1 prints as
    // 0.10000000000000001.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // Elements are formatted by the same rules, nested ones included: 1 and "a" give "(1, a)",
        // and a map gives "{a = 1; b = 2;}".
        QStringList items;
        for (const QVariant& item : v.toList())
            items << valueAsText(item);
        return QStringLiteral("(") + items.join(QStringLiteral(", ")) + u')';
    }
    case QMetaType::QVariantMap: {
        QStringList items;
        const QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            items << it.key() + QStringLiteral(" = ") + valueAsText(it.value()) + u';';
        return QStringLiteral("{") + items.join(u' ') + u'}';
    }
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODate);
    default: return v.toString();
    }
}

QString pad(const QString& text, const Spec& spec)
{
    // Also covers an unset width, as -1 is below any length. Text is never cut here.
    if (spec.width <= text.size())
        return text;
    const QString fill(spec.width - text.size(), u' ');
    return spec.flags.contains('-') ? text + fill : fill + text;
}

// The length must match the type passed to asprintf: "ll" for the integers, which are widened to
// 64 bits, and none for a double.
QByteArray printfSpec(const Spec& spec, const char* length)
{
    QByteArray s = "%" + spec.flags;
    if (spec.width >= 0)
        s += QByteArray::number(spec.width);
    if (spec.precision >= 0)
        s += "." + QByteArray::number(spec.precision);
    return s + length + char(spec.conversion.unicode());
}

qint64 integerOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble()); // as a C cast would truncate
    return v.toLongLong();
}

QString formatOne(const Spec& spec, const QVariant& arg)
{
    switch (spec.conversion.unicode()) {
    case '@':
    case 's': {
        // Precision cuts before width pads: "%5.2s" with "abcd" gives three spaces and "ab".
        QString text = valueAsText(arg);
        if (spec.precision >= 0)
            text.truncate(spec.precision);
        return pad(text, spec);
    }
    case 'c': {
        // A string gives its first character; anything else is read as a UTF-16 code unit.
        const QString text = arg.typeId() == QMetaType::QString
            ? arg.toString().left(1)
            : QString(QChar(char16_t(arg.toInt())));
        return pad(text, spec);
    }
    case 'd':
    case 'i':
        // The common plain "%d" needs no format string parsed.
        if (spec.flags.isEmpty() && spec.width < 0 && spec.precision < 0)
            return QString::number(integerOf(arg));
        return QString::asprintf(
            printfSpec({spec.flags, spec.width, spec.precision, u'd'}, "ll").constData(),
            static_cast<long long>(integerOf(arg)));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        // Negative values wrap at 64 bits, so -1 under %x prints sixteen f's.
        return QString::asprintf(printfSpec(spec, "ll").constData(),
                                 static_cast<unsigned long long>(integerOf(arg)));
    default: // f F e E g G
        return QString::asprintf(printfSpec(spec, "").constData(), arg.toDouble());
    }
}

int readNumber(const QString& format, qsizetype& j)
{
    int value = 0;
    while (j < format.size() && format.at(j).isDigit()) {
        // Capping at each digit keeps the value from overflowing however many follow: "9999" runs
        // 9, 99, 512, 512. All the digits are still consumed.
        value = qMin(kMaxField, value * 10 + format.at(j).digitValue());
        ++j;
    }
    return value;
}

} // namespace

QString cocoaFormat(const QString& format, const QVariantList& arguments)
{
    static const QString flagChars = QStringLiteral("-+ #0");
    static const QString lengthChars = QStringLiteral("hlqLzjt");
    static const QString conversions = QStringLiteral("@sdiuxXofFeEgGc");

    QString out;
    out.reserve(format.size() + 16);
    qsizetype argIndex = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (format.at(i) != u'%' || i + 1 >= n) {
            // The text up to the next conversion, at once.
            qsizetype next = format.indexOf(u'%', i + 1);
            // A lone percent sign at the very end is plain text, so "50%" is copied whole.
            if (next < 0 || next + 1 >= n)
                next = n;
            out += QStringView(format).sliced(i, next - i);
            i = next - 1;
            continue;
        }
        if (format.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        Spec spec;
        qsizetype j = i + 1;
        while (j < n && flagChars.contains(format.at(j))) {
            // Repeated flags are kept once, which bounds the rebuilt specification.
            if (!spec.flags.contains(char(format.at(j).unicode())))
                spec.flags += char(format.at(j).unicode());
            ++j;
        }
        if (j < n && format.at(j).isDigit())
            spec.width = readNumber(format, j);
        if (j < n && format.at(j) == u'.') {
            ++j;
            spec.precision = readNumber(format, j);
        }
        while (j < n && lengthChars.contains(format.at(j)))
            ++j; // lengths do not matter: arguments carry their own type
        // For example, "%5y %d" with 7 gives "%5y 7".
        if (j >= n || !conversions.contains(format.at(j))) {
            // Not a conversion: the text stays as written and takes no argument.
            const qsizetype end = j < n ? j + 1 : n;
            out += format.mid(i, end - i);
            i = end - 1;
            continue;
        }
        spec.conversion = format.at(j);
        const QVariant arg = argIndex < arguments.size() ? arguments.at(argIndex) : QVariant();
        ++argIndex;
        out += formatOne(spec, arg);
        i = j;
    }
    return out;
}
