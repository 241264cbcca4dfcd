/*
 * Prints a QVariant tree as indented text in the old property list style, with braces for maps,
 * parentheses for lists and angle brackets for bytes. One recursive function appends to a single
 * string, passing the nesting level down, while strings and map keys go through a shared quoting
 * rule.
 */
#include "toolkit/network/PropertyListDescription.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

QString indent(int level)
{
    return QString(level * 4, u' ');
}

// Only ASCII letters and digits count, so "a-b" or an accented word gets quoted. Empty text is
// refused so that it shows as a pair of quotes instead of vanishing.
bool isPlainWord(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const bool letterOrDigit =
            (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

} // namespace

QString PropertyListDescription::quotedIfNeeded(const QString& text)
{
    if (isPlainWord(text))
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            // Remaining control characters become a backslash and three octal digits: 0x1B is
            // written \033. The zero padding keeps a digit that follows from being read as part of
            // the code.
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\%1").arg(c.unicode(), 3, 8, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

QString PropertyListDescription::describe(const QVariant& value)
{
    QString out;
    append(out, value, 0);
    return out;
}

// The caller has already indented the current line, so a value starts writing at once and indents
// only its inner lines and closing bracket. For a list under a key of the top map, items sit at 8
// spaces and the closing parenthesis at 4.
void PropertyListDescription::append(QString& out, const QVariant& value, int level)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType: out += QStringLiteral("(null)"); return;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out += QStringLiteral("{\n");
        // QVariantMap iterates in key order, so equal maps print the same text.
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out += indent(level + 1) + quotedIfNeeded(it.key()) + QStringLiteral(" = ");
            append(out, it.value(), level + 1);
            out += QStringLiteral(";\n");
        }
        out += indent(level) + u'}';
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out += QStringLiteral("(\n");
        for (qsizetype i = 0; i < list.size(); ++i) {
            out += indent(level + 1);
            append(out, list.at(i), level + 1);
            // Commas separate items, so the last has none, whereas each map entry ends in a
            // semicolon.
            out += i + 1 < list.size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += indent(level) + u')';
        return;
    }
    case QMetaType::Bool: out += value.toBool() ? u'1' : u'0'; return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    // Numbers skip the quoting rule: the number -5 prints bare, but the string "-5" gets quotes.
    case QMetaType::Double: out += value.toString(); return;
    case QMetaType::QByteArray:
        out += u'<' + QString::fromLatin1(value.toByteArray().toHex()) + u'>';
        return;
    default: out += quotedIfNeeded(value.toString()); return;
    }
}
