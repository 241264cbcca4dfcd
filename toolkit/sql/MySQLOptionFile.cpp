/*
 * Writes a password as a quoted value in a MySQL option group and passes the text to a pipe.
 */
#include "toolkit/sql/MySQLOptionFile.h"

QString MySQLOptionFile::quotedValue(const QString& password)
{
    QString value;
    value.reserve(password.size() + 2);
    value += u'"';
    for (const QChar c : password) {
        switch (c.unicode()) {
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'"': value += QStringLiteral("\\\""); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        case u'\b': value += QStringLiteral("\\b"); break;
        default: value += c;
        }
    }
    value += u'"';
    return value;
}

bool MySQLOptionFile::create(const QString& password)
{
    // The only raw line feeds are the ones written here, since quotedValue turns any in the
    // password into a backslash and n.
    return m_pipe.open("[client]\npassword=" + quotedValue(password).toUtf8() + '\n');
}
