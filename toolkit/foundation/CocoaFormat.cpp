#include "toolkit/foundation/CocoaFormat.h"

#include <cstdio>

namespace {
QString valueAsText(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("(null)");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}
}

QString cocoaFormat(const QString& format, const QVariantList& arguments)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype argIndex = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        qsizetype j = i + 1;
        QString spec = QStringLiteral("%");
        while (j < n && QStringLiteral("-+ #0").contains(format.at(j)))
            spec += format.at(j++);
        while (j < n && format.at(j).isDigit())
            spec += format.at(j++);
        if (j < n && format.at(j) == u'.') {
            spec += format.at(j++);
            while (j < n && format.at(j).isDigit())
                spec += format.at(j++);
        }
        while (j < n && QStringLiteral("hlqLzjt").contains(format.at(j)))
            ++j;   // lengths do not matter: arguments carry their own type
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const QChar conv = format.at(j);
        const QVariant arg = argIndex < arguments.size() ? arguments.at(argIndex) : QVariant();
        char buffer[512];
        const QByteArray s = spec.toLatin1();
        switch (conv.unicode()) {
        case '@':
        case 's': {
            QString text = valueAsText(arg);
            out += text;
            ++argIndex;
            break;
        }
        case 'd':
        case 'i':
            std::snprintf(buffer, sizeof buffer, (s + "lld").constData(),
                          static_cast<long long>(arg.toLongLong()));
            out += QString::fromLatin1(buffer);
            ++argIndex;
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            const QByteArray f = s + "ll" + char(conv.unicode());
            std::snprintf(buffer, sizeof buffer, f.constData(),
                          static_cast<unsigned long long>(arg.toLongLong()));
            out += QString::fromLatin1(buffer);
            ++argIndex;
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G': {
            const QByteArray f = s + char(conv.unicode());
            std::snprintf(buffer, sizeof buffer, f.constData(), arg.toDouble());
            out += QString::fromLatin1(buffer);
            ++argIndex;
            break;
        }
        case 'c':
            out += arg.typeId() == QMetaType::QString ? arg.toString().left(1)
                                                     : QString(QChar(char16_t(arg.toInt())));
            ++argIndex;
            break;
        default:
            out += format.mid(i, j - i + 1);
            break;
        }
        i = j;
    }
    return out;
}
